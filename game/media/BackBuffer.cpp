#include "media/BackBuffer.h"

#include <algorithm>
#include <cstring>

#include "media/Sprite.h"

namespace kloss {

BackBuffer::BackBuffer() : pixels_(static_cast<size_t>(kWidth) * kHeight, 0) {}

void BackBuffer::Fill(uint16_t colour) {
  // Every frame starts with a black fill; a byte fill is several times faster than a pixel loop.
  if ((colour & 0xFF) == (colour >> 8)) {
    std::memset(pixels_.data(), colour & 0xFF, pixels_.size() * sizeof(uint16_t));
    return;
  }
  std::fill(pixels_.begin(), pixels_.end(), colour);
}

void BackBuffer::DrawSprite(int x, int y, const Rect& source, const Sprite* sprite, bool transparent) {
  if (sprite == nullptr || sprite->Width() <= 0 || sprite->Height() <= 0) return;
  if (x > kWidth || y > kHeight) return;

  // 64-bit so that no position or rectangle a caller passes can overflow the clipping.
  int64_t dl = x, dt = y;
  int64_t dr = dl + (int64_t{source.Right} - source.Left), db = dt + (int64_t{source.Bottom} - source.Top);
  int64_t sl = source.Left, st = source.Top, sr = source.Right, sb = source.Bottom;

  // Clip the target to the back buffer, taking the same amount off the source.
  if (dl < 0) { sl -= dl; dl = 0; }
  if (dt < 0) { st -= dt; dt = 0; }
  if (dr > kWidth) { sr -= dr - kWidth; dr = kWidth; }
  if (db > kHeight) { sb -= db - kHeight; db = kHeight; }
  // Clip the source to the sprite, taking the same amount off the target.
  if (sl < 0) { dl -= sl; sl = 0; }
  if (st < 0) { dt -= st; st = 0; }
  if (sr > sprite->Width()) { dr -= sr - sprite->Width(); sr = sprite->Width(); }
  if (sb > sprite->Height()) { db -= sb - sprite->Height(); sb = sprite->Height(); }
  if (sl >= sr || st >= sb || dl >= dr || dt >= db) return;

  const int64_t w = std::min(sr - sl, dr - dl);
  const int64_t h = std::min(sb - st, db - dt);
  for (int64_t row = 0; row < h; ++row) {
    const uint16_t* from = sprite->Pixels() + (st + row) * sprite->Width() + sl;
    uint16_t* to = pixels_.data() + (dt + row) * kWidth + dl;
    if (!transparent) {
      std::memcpy(to, from, static_cast<size_t>(w) * sizeof(uint16_t));
      continue;
    }
    for (int64_t i = 0; i < w; ++i)
      if (from[i] != 0) to[i] = from[i];
  }
}

}  // namespace kloss
