// JPEG pictures through libjpeg directly. Only the rows and columns that the
// viewport shows are decoded: columns by scanline cropping, rows above by
// skipping, rows below never read, so a large photo costs little.

#include "Picture.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace pictures {
namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level) {
  // A file that ends early is decoded by libjpeg as grey filler; treat it as damaged.
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) OnError(cinfo);
}

// Memory the decoder will need beyond its small row buffers: a progressive or
// multi-scan file keeps every coefficient of the whole image.
std::size_t CoefficientBytes(const jpeg_decompress_struct& cinfo) {
  if (!cinfo.progressive_mode && !jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&cinfo)))
    return 0;
  std::size_t total = 0;
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& comp = cinfo.comp_info[c];
    total += std::size_t(comp.width_in_blocks + comp.h_samp_factor) *
             std::size_t(comp.height_in_blocks + comp.v_samp_factor) * sizeof(JBLOCK);
  }
  return total;
}

inline uchar Mul255(int a, int b) { return uchar((a * b + 127) / 255); }

// Runs steps that call libjpeg; false when libjpeg reported an error. libjpeg
// reports by longjmp, which lands here: this frame and the step's own hold no
// object with a destructor, so the jump skips nothing that must be undone.
template <typename Step>
bool RunJpegStep(ErrorManager& err, Step&& step) {
  if (setjmp(err.jump) != 0) return false;
  step();
  return true;
}

[[noreturn]] void ThrowJpegError(const ErrorManager& err) {
  throw PictureError(std::string("The JPEG picture cannot be read: ") + err.message);
}

}  // namespace

QImage DecodeJpeg(const unsigned char* data, std::size_t size, QSize viewport) {
  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.emit_message = OnMessage;

  if (!RunJpegStep(err, [&] { jpeg_create_decompress(&cinfo); })) ThrowJpegError(err);
  // Releases the decoder on every way out, the error paths included.
  struct Guard {
    jpeg_decompress_struct* cinfo;
    ~Guard() { jpeg_destroy_decompress(cinfo); }
  } guard{&cinfo};
  cinfo.mem->max_memory_to_use = long(kMaxDecodeBytes);
  if (!RunJpegStep(err, [&] {
        jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
        jpeg_read_header(&cinfo, TRUE);
      }))
    ThrowJpegError(err);

  CheckPictureSize(QSize(int(cinfo.image_width), int(cinfo.image_height)));
  if (CoefficientBytes(cinfo) > kMaxDecodeBytes)
    throw PictureError("The JPEG picture is too large to decode (" + std::to_string(cinfo.image_width) +
                       " x " + std::to_string(cinfo.image_height) + " pixels)");

  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
  if (!RunJpegStep(err, [&] { jpeg_start_decompress(&cinfo); })) ThrowJpegError(err);

  const QRect part = VisiblePart(QSize(int(cinfo.output_width), int(cinfo.output_height)), viewport);
  QImage result(part.size(), QImage::Format_RGB32);
  if (result.isNull()) throw PictureError("Not enough memory for the picture");
  std::vector<JSAMPLE> row(std::size_t(cinfo.output_width) * std::size_t(cinfo.output_components));
  JSAMPLE* const rowData = row.data();
  uchar* const pixels = result.bits();
  const qsizetype stride = result.bytesPerLine();

  const bool decoded = RunJpegStep(err, [&] {
    JDIMENSION cropX = JDIMENSION(part.x());
    JDIMENSION cropWidth = JDIMENSION(part.width());
    if (cropWidth < cinfo.output_width) jpeg_crop_scanline(&cinfo, &cropX, &cropWidth);
    const int skipColumns = part.x() - int(cropX);
    if (part.y() > 0) jpeg_skip_scanlines(&cinfo, JDIMENSION(part.y()));
    const bool adobeInverted = cinfo.saw_Adobe_marker;
    for (int y = 0; y < part.height(); ++y) {
      JSAMPROW rows[1] = {rowData};
      if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
      const JSAMPLE* src = rowData + std::size_t(skipColumns) * std::size_t(cinfo.output_components);
      auto* dst = reinterpret_cast<QRgb*>(pixels + y * stride);
      if (!cmyk) {
        std::memcpy(dst, src, std::size_t(part.width()) * 4);
        continue;
      }
      for (int x = 0; x < part.width(); ++x, src += 4) {
        int c = src[0], m = src[1], ye = src[2], k = src[3];
        if (!adobeInverted) c = 255 - c, m = 255 - m, ye = 255 - ye, k = 255 - k;
        dst[x] = qRgb(Mul255(c, k), Mul255(m, k), Mul255(ye, k));
      }
    }
    if (cinfo.output_scanline == cinfo.output_height)
      jpeg_finish_decompress(&cinfo);
    else
      jpeg_abort_decompress(&cinfo);
  });
  if (!decoded) ThrowJpegError(err);
  return result;
}

}  // namespace pictures
