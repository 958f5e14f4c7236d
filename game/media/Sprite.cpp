#include "media/Sprite.h"

namespace kloss {

void Sprite::Load(const Bitmap&) {}

Rect SpriteRect(const Sprite* sprite) { return Rect{0, 0, SpriteWidth(sprite), SpriteHeight(sprite)}; }
int SpriteWidth(const Sprite* sprite) { return sprite ? sprite->Width() : 0; }
int SpriteHeight(const Sprite* sprite) { return sprite ? sprite->Height() : 0; }

}  // namespace kloss
