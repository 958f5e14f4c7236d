#include "media/BackBuffer.h"

#include <algorithm>

namespace kloss {

BackBuffer::BackBuffer() : pixels_(static_cast<size_t>(kWidth) * kHeight, 0) {}

void BackBuffer::Fill(uint16_t colour) { std::fill(pixels_.begin(), pixels_.end(), colour); }

void BackBuffer::DrawSprite(int, int, const Rect&, const Sprite*, bool) {}

}  // namespace kloss
