// Any bytes as a bitmap: a clear BitmapError or a picture that loads and draws within bounds.
#include <cstddef>
#include <cstdint>
#include <span>

#include "media/BackBuffer.h"
#include "media/Bitmap.h"
#include "media/Sprite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kloss::Bitmap bitmap;
  try {
    bitmap = kloss::Bitmap::FromBytes(std::span<const uint8_t>(data, size));
  } catch (const kloss::BitmapError&) {
    return 0;
  }
  kloss::Sprite sprite;
  sprite.Load(bitmap);
  static kloss::BackBuffer back;
  const int x = size > 0 ? static_cast<int8_t>(data[0]) * 6 : 0;
  const int y = size > 1 ? static_cast<int8_t>(data[1]) * 5 : 0;
  back.DrawSprite(x, y, kloss::SpriteRect(&sprite), &sprite, true);
  back.DrawSprite(600 - x, 440 - y, kloss::Rect{-3, -3, 50, 50}, &sprite, false);
  return 0;
}
