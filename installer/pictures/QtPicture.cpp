// Bitmaps and icons through Qt's own readers, with the size checked before
// any pixel memory is taken.

#include "Picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

namespace pictures {
namespace {

constexpr int kMaxIconImages = 256;  // more than any real icon holds

QImage VisibleCopy(const QImage& image, QSize viewport) {
  const QRect part = VisiblePart(image.size(), viewport);
  return part.size() == image.size() ? image : image.copy(part);
}

}  // namespace

QImage DecodeWithQt(const char* format, const unsigned char* data, std::size_t size, QSize viewport) {
  const std::string kind = QByteArray(format).toUpper().toStdString();
  if (size > std::size_t(std::numeric_limits<int>::max()))
    throw PictureError("The " + kind + " picture file is too large");
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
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
    if (declared.isValid()) CheckPictureSize(declared);
    QImage image = reader.read();
    if (image.isNull()) {
      if (best.isNull() && i == count - 1)
        throw PictureError("The " + kind + " picture cannot be read: " + reader.errorString().toStdString());
      continue;
    }
    if (best.isNull() || qint64(image.width()) * image.height() > qint64(best.width()) * best.height())
      best = std::move(image);
  }
  if (best.isNull()) throw PictureError("The " + kind + " picture cannot be read");
  CheckPictureSize(best.size());
  return VisibleCopy(best, viewport);
}

}  // namespace pictures
