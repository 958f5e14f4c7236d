#pragma once
// Background pictures for the installer's main window, chosen by file extension.
// Only the part that the window can show is kept: a picture larger than the
// viewport comes back as its centred viewport-sized middle.

#include <QImage>
#include <QSize>
#include <QString>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

namespace pictures {

// A picture that cannot be shown; what() is the text for the error box.
class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class PictureKind { Bitmap, Icon, Metafile, EnhancedMetafile, Jpeg };

// Limits that keep a hostile or oversized file from taking the machine's memory.
inline constexpr int kMaxSide = 65535;
inline constexpr std::size_t kMaxDecodeBytes = std::size_t{256} << 20;

// The kind for a path's extension, without regard to case; throws
// "Unknown picture file extension (.<ext>)" for any other.
PictureKind KindFromPath(const QString& path);

// Loads the file (a relative path is taken from the current directory). Anything
// but a regular file (a pipe, a socket, a device, a folder) is refused unopened or
// unread, so nothing can block.
QImage LoadPicture(const QString& path, QSize viewport);

// size bytes from fd; a file that ends sooner (shortened meanwhile) is an error.
std::unique_ptr<unsigned char[]> ReadPictureBytes(int fd, const std::string& name, std::size_t size);

// Decodes bytes already in memory as the given kind.
QImage DecodePicture(PictureKind kind, const unsigned char* data, std::size_t size, QSize viewport);

// The rectangle of a width x height picture that a centred viewport shows.
QRect VisiblePart(QSize picture, QSize viewport);

// Refuses sizes over the limits (sides, or 4 bytes a pixel over kMaxDecodeBytes).
void CheckPictureSize(QSize size);

QImage DecodeJpeg(const unsigned char* data, std::size_t size, QSize viewport);
QImage DecodeWithQt(const char* format, const unsigned char* data, std::size_t size, QSize viewport);
QImage DecodeMetafile(PictureKind kind, const unsigned char* data, std::size_t size, QSize viewport);

}  // namespace pictures
