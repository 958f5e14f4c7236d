// Feeds arbitrary bytes to the JPEG, BMP and ICO loaders; the first byte picks the kind.
#include <cstddef>
#include <cstdint>

#include "Picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const pictures::PictureKind kKinds[] = {pictures::PictureKind::Jpeg, pictures::PictureKind::Bitmap,
                                                 pictures::PictureKind::Icon};
  const auto kind = kKinds[data[0] % 3];
  try {
    const QImage image = pictures::DecodePicture(kind, data + 1, size - 1, QSize(640, 480));
    if (image.width() > 640 || image.height() > 480) __builtin_trap();
  } catch (const pictures::PictureError&) {
  }
  return 0;
}
