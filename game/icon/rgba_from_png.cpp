// Build step: turns the 8-bit RGBA PNG of the window icon into a C++ table of raw pixels, so the
// game carries its icon without a PNG decoder or a file beside it.
//   rgba_from_png <icon.png> <out.cpp>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "rgba_from_png: %s\n", why.c_str());
  std::exit(1);
}

uint32_t Be32(const std::string& s, size_t at) {
  if (at + 4 > s.size()) Fail("truncated file");
  return uint32_t{static_cast<uint8_t>(s[at])} << 24 | uint32_t{static_cast<uint8_t>(s[at + 1])} << 16 |
         uint32_t{static_cast<uint8_t>(s[at + 2])} << 8 | uint32_t{static_cast<uint8_t>(s[at + 3])};
}

int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) Fail("usage: rgba_from_png <icon.png> <out.cpp>");
  std::ifstream in(argv[1], std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) Fail(std::string(argv[1]) + " is not a PNG file");

  uint32_t width = 0, height = 0;
  std::string packed;
  for (size_t at = 8; at < file.size();) {
    const uint32_t length = Be32(file, at);
    if (at + 12 + uint64_t{length} > file.size()) Fail("truncated chunk");
    const std::string type = file.substr(at + 4, 4);
    const std::string data = file.substr(at + 8, length);
    if (type == "IHDR") {
      if (length != 13) Fail("bad IHDR");
      width = Be32(data, 0);
      height = Be32(data, 4);
      // 8-bit RGBA, standard compression and filters, not interlaced.
      if (data[8] != 8 || data[9] != 6 || data[10] != 0 || data[11] != 0 || data[12] != 0)
        Fail("the icon must be an 8-bit RGBA PNG without interlacing");
      if (width == 0 || height == 0 || width > 1024 || height > 1024) Fail("icon size out of range");
    } else if (type == "IDAT") {
      packed += data;
    } else if (type == "IEND") {
      break;
    }
    at += 12 + length;
  }
  if (width == 0) Fail("no IHDR");

  const size_t stride = size_t{width} * 4;
  std::vector<uint8_t> raw((stride + 1) * height);
  uLongf rawSize = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(packed.data()),
                 static_cast<uLong>(packed.size())) != Z_OK ||
      rawSize != raw.size())
    Fail("cannot inflate the pixel data");

  std::vector<uint8_t> pixels(stride * height);
  for (size_t y = 0; y < height; ++y) {
    const uint8_t filter = raw[y * (stride + 1)];
    const uint8_t* line = &raw[y * (stride + 1) + 1];
    uint8_t* out = &pixels[y * stride];
    const uint8_t* up = y > 0 ? &pixels[(y - 1) * stride] : nullptr;
    for (size_t i = 0; i < stride; ++i) {
      const int a = i >= 4 ? out[i - 4] : 0;
      const int b = up ? up[i] : 0;
      const int c = up && i >= 4 ? up[i - 4] : 0;
      int predicted = 0;
      switch (filter) {
        case 0: break;
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: predicted = Paeth(a, b, c); break;
        default: Fail("unknown row filter");
      }
      out[i] = static_cast<uint8_t>(line[i] + predicted);
    }
  }

  std::ostringstream text;
  text << "// Generated from " << argv[1] << " by game/icon/rgba_from_png.cpp; do not edit.\n"
       << "#include \"sdl/Icon.h\"\n\nnamespace kloss::embedded {\n\n"
       << "const int kIconWidth = " << width << ";\nconst int kIconHeight = " << height << ";\n"
       << "const uint8_t kIconRgba[] = {";
  for (size_t i = 0; i < pixels.size(); ++i) text << (i % 24 == 0 ? "\n" : "") << int{pixels[i]} << ",";
  text << "\n};\n\n}  // namespace kloss::embedded\n";
  std::ofstream out(argv[2], std::ios::binary);
  out << text.str();
  if (!out) Fail(std::string("cannot write ") + argv[2]);
  return 0;
}
