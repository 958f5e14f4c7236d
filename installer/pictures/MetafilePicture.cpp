// Windows metafiles: libwmf (WMF) and libemf2svg (EMF) turn them into SVG,
// which Qt SVG draws at the metafile's own size.

#include "Picture.h"

#include <QByteArray>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdlib>
#include <vector>

#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>

namespace pictures {
namespace {

QByteArray WmfToSvg(const unsigned char* data, std::size_t size) {
  // The length is passed to libwmf as a long, so a larger size must be refused before the cast.
  if (size > std::size_t(std::numeric_limits<long>::max())) throw PictureError("The WMF picture file is too large");
  wmfAPI_Options options{};
  options.function = wmf_svg_function;
  // WMF_OPT_FUNCTION makes libwmf take the device from options.function; without it the SVG data
  // fetched below would not be there.
  const unsigned long flags =
      WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  wmfAPI* api = nullptr;
  if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
    if (api != nullptr) wmf_api_destroy(api);
    throw PictureError("The WMF reader could not be started");
  }
  struct Guard {
    wmfAPI* api;
    ~Guard() { wmf_api_destroy(api); }
  } guard{api};

  // libwmf reads but does not write the buffer; it only lacks the const.
  std::vector<unsigned char> copy(data, data + size);
  wmfD_Rect bbox{};
  // The scan has to precede the size query and the playing, as it works out the bounding box that
  // both the device and wmf_play are given.
  if (wmf_mem_open(api, copy.data(), long(copy.size())) != wmf_E_None ||
      wmf_scan(api, 0, &bbox) != wmf_E_None)
    throw PictureError("The WMF picture cannot be read");
  unsigned int width = 0, height = 0;
  if (wmf_display_size(api, &width, &height, 96, 96) != wmf_E_None)
    throw PictureError("The WMF picture has no valid size");
  // Capped before the cast, since an unsigned value over the int range could turn negative. The
  // cap of 1048576 is still above kMaxSide, so an oversized picture stays refused.
  CheckPictureSize(QSize(int(std::min(width, 1u << 20)), int(std::min(height, 1u << 20))));

  wmf_svg_t* device = WMF_SVG_GetData(api);
  // With no file given, the stream collects the SVG in memory and wmf_stream_destroy hands over
  // the text.
  device->out = wmf_stream_create(api, nullptr);
  device->Description = nullptr;
  device->bbox = bbox;
  device->width = width;
  device->height = height;
  // The result is only checked after the stream has been closed, so a failed play closes it too.
  const wmf_error_t played = wmf_play(api, 0, &bbox);
  char* svg = nullptr;
  unsigned long length = 0;
  wmf_stream_destroy(api, device->out, &svg, &length);
  // A copy of the text, so it stays valid when the guard destroys the api on return.
  QByteArray result(svg, svg != nullptr ? qsizetype(length) : 0);
  if (played != wmf_E_None || result.isEmpty()) throw PictureError("The WMF picture cannot be drawn");
  return result;
}

// An enhanced metafile's own size: its frame (in 0.01 mm) at the screen's 96 pixels an inch.
QSize EmfFrameSize(const unsigned char* data, std::size_t size) {
  constexpr std::size_t kHeaderMin = 88;
  // The frame lies in bytes 24 to 39, so this check must come before the first read.
  if (size < kHeaderMin) throw PictureError("The EMF picture cannot be read: damaged header");
  auto frame = [data](int i) {
    const unsigned char* p = data + 24 + 4 * i;
    // Put together byte by byte as little-endian, which needs no alignment. Widening to 64 bits
    // keeps the subtraction and the multiplication by 96 from overflowing.
    return int64_t(int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24));
  };
  // An inch is 2540 units and 1270 rounds to the nearest pixel: a frame 21000 wide gives 794. An
  // empty or reversed frame comes out as 0 or less and is refused.
  const int64_t w = ((frame(2) - frame(0)) * 96 + 1270) / 2540;
  const int64_t h = ((frame(3) - frame(1)) * 96 + 1270) / 2540;
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
    throw PictureError("The EMF picture is too large or has no size");
  return QSize(int(w), int(h));
}

QByteArray EmfToSvg(const unsigned char* data, std::size_t size) {
  generatorOptions options{};
  options.nameSpace = nullptr;  // plain SVG elements, no prefix
  options.svgDelimiter = true;
  options.emfplus = true;
  char* svg = nullptr;
  std::size_t length = 0;
  std::vector<char> copy(data, data + size);
  const int ok = emf2svg(copy.data(), copy.size(), &svg, &length, &options);
  QByteArray result(svg, svg != nullptr ? qsizetype(length) : 0);
  // The buffer is the caller's to free, and result already has its own copy; this comes before the
  // check so that a failure frees it as well.
  std::free(svg);
  if (!ok || result.isEmpty()) throw PictureError("The EMF picture cannot be read");
  return result;
}

}  // namespace

QImage DecodeMetafile(PictureKind kind, const unsigned char* data, std::size_t size, QSize viewport) {
  QSize own;
  // Read first, so a bad EMF header is refused before any conversion. For a WMF own stays invalid
  // and is taken from the SVG further down.
  if (kind == PictureKind::EnhancedMetafile) own = EmfFrameSize(data, size);
  const QByteArray svg = kind == PictureKind::Metafile ? WmfToSvg(data, size) : EmfToSvg(data, size);
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) throw PictureError("The metafile picture cannot be drawn");
  if (!own.isValid()) own = renderer.defaultSize();
  CheckPictureSize(own);
  const QRect part = VisiblePart(own, viewport);
  QImage image(part.size(), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) throw PictureError("Not enough memory for the picture");
  // A new QImage holds undefined pixels, and the drawing need not cover all of them.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  // Moves the visible part to the image's corner: a 1000 x 600 picture in a 640 x 480 viewport is
  // shifted by -180, -60. The drawing below still uses the full own size, so the picture is
  // cropped, not scaled.
  painter.translate(-part.x(), -part.y());
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(own)));
  painter.end();
  return image;
}

}  // namespace pictures
