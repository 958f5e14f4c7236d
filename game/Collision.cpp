#include "MainUnit.h"

namespace kloss {

uint8_t BounceDirection(uint8_t direction, uint8_t) { return direction; }
void MoveBall(int32_t&, int32_t&, uint8_t, uint8_t, uint8_t) {}

bool TForm1::CollisionStep(const Sprite*, Media&, Rect, int32_t&, int32_t&, int32_t&, uint8_t&) { return true; }
uint8_t TForm1::BrickHitSides(Rect, Rect) const { return 0; }

}  // namespace kloss
