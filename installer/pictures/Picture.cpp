#include "Picture.h"

#include <QFileInfo>
#include <QRect>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::unique_ptr<unsigned char[]> ReadPictureBytes(int fd, const std::string& name, std::size_t size) {
  // Read, never mapped: a file that another program shortens under a mapping
  // would end the installer with SIGBUS.
  auto bytes = std::make_unique_for_overwrite<unsigned char[]>(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, bytes.get() + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw PictureError("Cannot read the picture file " + name + ": " + std::strerror(errno));
    if (n == 0) throw PictureError("The picture file " + name + " changed while it was read");
    done += std::size_t(n);
  }
  return bytes;
}

QImage LoadPicture(const QString& path, QSize viewport) {
  const PictureKind kind = KindFromPath(path);
  // Plain POSIX rather than QFile: this may run before the application object
  // exists, on a thread of its own, where no QObject may be made.
  const std::string name = path.toStdString();
  const std::string notAFile = "Cannot open the picture file " + name + ": not a file";
  // Without blocking: opening a named pipe would otherwise wait for a writer for ever.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int openError = errno;
    // A socket cannot be opened at all; it is still "not a file" to the user.
    struct stat info {};
    if (::stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) throw PictureError(notAFile);
    throw PictureError("Cannot open the picture file " + name + ": " + std::strerror(openError));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // The type of what was opened, not of what the name meant a moment before.
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) throw PictureError(notAFile);
  if (info.st_size == 0) throw PictureError("The picture file " + name + " is empty");
  // Read whole, so kept to the decoders' own memory limit.
  if (std::uint64_t(info.st_size) > kMaxDecodeBytes)
    throw PictureError("The picture file " + name + " is too large");
  const auto size = std::size_t(info.st_size);
  const std::unique_ptr<unsigned char[]> bytes = ReadPictureBytes(fd, name, size);
  return DecodePicture(kind, bytes.get(), size, viewport);
}

}  // namespace pictures
