#include "Picture.h"

#include <QFile>
#include <QFileInfo>
#include <QRect>

namespace pictures {

PictureKind KindFromPath(const QString& path) {
  const QString ext = QFileInfo(path).suffix();
  const QString lower = ext.toLower();
  if (lower == u"bmp") return PictureKind::Bitmap;
  if (lower == u"ico") return PictureKind::Icon;
  if (lower == u"wmf") return PictureKind::Metafile;
  if (lower == u"emf") return PictureKind::EnhancedMetafile;
  if (lower == u"jpg" || lower == u"jpeg") return PictureKind::Jpeg;
  throw PictureError("Unknown picture file extension (." + ext.toStdString() + ")");
}

QRect VisiblePart(QSize picture, QSize viewport) {
  // Same arithmetic as drawing the picture centred: offset (view - pic) / 2, truncated.
  const int w = std::min(picture.width(), viewport.width());
  const int h = std::min(picture.height(), viewport.height());
  const int x = picture.width() > viewport.width() ? -((viewport.width() - picture.width()) / 2) : 0;
  const int y = picture.height() > viewport.height() ? -((viewport.height() - picture.height()) / 2) : 0;
  return QRect(x, y, w, h);
}

void CheckPictureSize(QSize size) {
  if (size.width() <= 0 || size.height() <= 0)
    throw PictureError("The picture has no valid size");
  const auto pixels = std::size_t(size.width()) * std::size_t(size.height());
  if (size.width() > kMaxSide || size.height() > kMaxSide || pixels * 4 > kMaxDecodeBytes)
    throw PictureError("The picture is too large (" + std::to_string(size.width()) + " x " +
                       std::to_string(size.height()) + " pixels)");
}

QImage DecodePicture(PictureKind kind, const unsigned char* data, std::size_t size, QSize viewport) {
  switch (kind) {
    case PictureKind::Jpeg:
      return DecodeJpeg(data, size, viewport);
    case PictureKind::Bitmap:
      return DecodeWithQt("bmp", data, size, viewport);
    case PictureKind::Icon:
      return DecodeWithQt("ico", data, size, viewport);
    case PictureKind::Metafile:
    case PictureKind::EnhancedMetafile:
      return DecodeMetafile(kind, data, size, viewport);
  }
  throw PictureError("Unknown picture kind");
}

QImage LoadPicture(const QString& path, QSize viewport) {
  const PictureKind kind = KindFromPath(path);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw PictureError("Cannot open the picture file " + path.toStdString() + ": " +
                       file.errorString().toStdString());
  if (file.size() == 0) throw PictureError("The picture file " + path.toStdString() + " is empty");
  // Mapped, so a large JPEG of which only the middle is decoded is never read whole.
  const qint64 size = file.size();
  uchar* mapped = file.map(0, size);
  if (mapped != nullptr) {
    QImage image = DecodePicture(kind, mapped, std::size_t(size), viewport);
    file.unmap(mapped);
    return image;
  }
  const QByteArray bytes = file.readAll();
  if (bytes.size() != size)
    throw PictureError("Cannot read the picture file " + path.toStdString());
  return DecodePicture(kind, reinterpret_cast<const unsigned char*>(bytes.constData()),
                       std::size_t(bytes.size()), viewport);
}

}  // namespace pictures
