// Bitmaps and icons through Qt's own readers, with the size checked before
// any pixel memory is taken.

#include "Picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <cstring>

namespace pictures {
namespace {

// Decodes picture bytes held in memory into the part of a QImage that the viewport shows.
// DecodeWithQt leads: a BMP first passes CheckBitmapHeader, which picks fields out of the raw
// header with ReadLE, then Qt's reader decodes under a memory limit, and VisibleCopy crops the
// result. Refusals leave as PictureError.
constexpr int kMaxIconImages = 256;  // more than any real icon holds

template <typename T>
T ReadLE(const unsigned char* p) {
  T value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) value |= T(T(p[i]) << (8 * i));
  return value;
}

// Qt's reader fills a bitmap that ends early with black; here that is a damaged file.
// The size is checked before Qt allocates anything.
void CheckBitmapHeader(const unsigned char* data, std::size_t size) {
  constexpr std::size_t kFileHeader = 14;
  // The 30 bytes asked for here reach to the end of the bit count at offset 28.
  if (size < kFileHeader + 16 || data[0] != 'B' || data[1] != 'M')
    throw PictureError("The BMP picture cannot be read: not a bitmap file");
  const uint32_t offBits = ReadLE<uint32_t>(data + 10);
  const uint32_t infoSize = ReadLE<uint32_t>(data + 14);
  int64_t width = 0, height = 0;
  uint32_t bitCount = 0, compression = 0;
  if (infoSize == 12) {  // the old OS/2 header with 16-bit sizes
    width = ReadLE<uint16_t>(data + 18);
    height = ReadLE<uint16_t>(data + 20);
    bitCount = ReadLE<uint16_t>(data + 24);
  } else {
    if (size < kFileHeader + 20 || infoSize < 16) throw PictureError("The BMP picture cannot be read: damaged header");
    width = ReadLE<int32_t>(data + 18);
    height = ReadLE<int32_t>(data + 22);
    bitCount = ReadLE<uint16_t>(data + 28);
    compression = size >= kFileHeader + 20 ? ReadLE<uint32_t>(data + 30) : 0;
  }
  // A negative height marks rows stored top down; in 64 bits even -2147483648 can be negated.
  height = height < 0 ? -height : height;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
    throw PictureError("The BMP picture is too large or has no size (" + std::to_string(width) + " x " +
                       std::to_string(height) + " pixels)");
  CheckPictureSize(QSize(int(width), int(height)));
  constexpr uint32_t kRgb = 0, kBitFields = 3;
  if ((compression == kRgb || compression == kBitFields) && bitCount > 0 && bitCount <= 32) {
    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, so (72 + 31) / 32 = 3 words, or
    // 12 bytes.
    const uint64_t stride = ((uint64_t(width) * bitCount + 31) / 32) * 4;
    if (uint64_t(offBits) + stride * uint64_t(height) > size)
      throw PictureError("The BMP picture cannot be read: the file ends before its pixels");
  }
}

QImage VisibleCopy(const QImage& image, QSize viewport) {
  const QRect part = VisiblePart(image.size(), viewport);
  return part.size() == image.size() ? image : image.copy(part);
}

}  // namespace

QImage DecodeWithQt(const char* format, const unsigned char* data, std::size_t size, QSize viewport) {
  const std::string kind = QByteArray(format).toUpper().toStdString();
  if (size > std::size_t(std::numeric_limits<int>::max()))
    throw PictureError("The " + kind + " picture file is too large");
  if (std::strcmp(format, "bmp") == 0) CheckBitmapHeader(data, size);
  // The bytes are borrowed, not copied, so data must stay valid until decoding ends.
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  // Qt counts this limit in megabytes and takes 0 as no limit, so kMaxDecodeBytes must not fall
  // below 1 MiB.
  reader.setAllocationLimit(int(kMaxDecodeBytes >> 20));
  reader.setDecideFormatFromContent(false);
  if (!reader.canRead())
    throw PictureError("The " + kind + " picture cannot be read: " + reader.errorString().toStdString());

  // An icon holds several images; the largest one is shown.
  const int count = reader.imageCount() > 1 ? std::min(reader.imageCount(), kMaxIconImages) : 1;
  QImage best;
  for (int i = 0; i < count; ++i) {
    if (i > 0 && !reader.jumpToImage(i)) break;
    const QSize declared = reader.size();
    // Some formats give no size before decoding, which is why the finished image is checked again
    // below.
    if (declared.isValid()) CheckPictureSize(declared);
    QImage image = reader.read();
    if (image.isNull()) {
      // One unreadable image does not spoil an icon; Qt's message is thrown only if the last one
      // fails too and nothing was decoded.
      if (best.isNull() && i == count - 1)
        throw PictureError("The " + kind + " picture cannot be read: " + reader.errorString().toStdString());
      continue;
    }
    // On equal areas the earlier image stays: 48 x 48 (2304) replaces 32 x 32 (1024), a second 48
    // x 48 does not.
    if (best.isNull() || qint64(image.width()) * image.height() > qint64(best.width()) * best.height())
      best = std::move(image);
  }
  // Reached with nothing decoded when a jump failed after unreadable images.
  if (best.isNull()) throw PictureError("The " + kind + " picture cannot be read");
  CheckPictureSize(best.size());
  return VisibleCopy(best, viewport);
}

}  // namespace pictures
