#include "sdl/Scaler.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "media/BackBuffer.h"

namespace kloss {
namespace {

constexpr int kWidth = BackBuffer::kWidth;
constexpr int kHeight = BackBuffer::kHeight;
constexpr int kBand = 16;  // rows compared and sent together

// RGB565 to 0x00RRGGBB, with the low bits filled so that white stays white.
const std::array<uint32_t, 65536>& Expand565() {
  static const std::array<uint32_t, 65536> table = [] {
    std::array<uint32_t, 65536> t{};
    for (uint32_t c = 0; c < 65536; ++c) {
      const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
      t[c] = ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
    }
    return t;
  }();
  return table;
}

// Each channel of a and b (0xAARRGGBB) as (a * (256 - w) + b * w) >> 8, w in 0..255: red and
// blue share one product, as neither can carry into the other. Both carry the same alpha.
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t rb = (((a & 0xFF00FF) * (256 - w) + (b & 0xFF00FF) * w) >> 8) & 0xFF00FF;
  const uint32_t g = (((a & 0x00FF00) * (256 - w) + (b & 0x00FF00) * w) >> 8) & 0x00FF00;
  return rb | g | (a & 0xFF000000);
}

#if defined(__SSE2__)
// Mix for four pixels at once, with the same arithmetic in 16-bit lanes (every product and sum
// stays below 65536), so the pixels are the same. `w01` holds the weights of pixels 0 and 1,
// each in four lanes, `w23` those of pixels 2 and 3.
inline __m128i Mix4(__m128i a, __m128i b, __m128i w01, __m128i w23) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i whole = _mm_set1_epi16(256);
  auto half = [&](__m128i x, __m128i y, __m128i w) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(x, _mm_sub_epi16(whole, w)), _mm_mullo_epi16(y, w)), 8);
  };
  return _mm_packus_epi16(half(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), w01),
                          half(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), w23));
}
#endif

// out[i] = Mix(top[i], bottom[i], w) for n pixels: the rows between two source rows, which is
// most of the work at large factors.
void MixLines(const uint32_t* top, const uint32_t* bottom, uint32_t w, uint32_t* out, int32_t n) {
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128i weight = _mm_set1_epi16(static_cast<int16_t>(w));
  for (; i + 4 <= n; i += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), Mix4(a, b, weight, weight));
  }
#endif
  for (; i < n; ++i) out[i] = Mix(top[i], bottom[i], w);
}

// The first and the last pixel where two rows of the picture differ (rows known to differ),
// looked for four pixels at a time.
int FirstDifference(const uint16_t* a, const uint16_t* b) {
  int i = 0;
  for (uint64_t x = 0, y = 0; i + 4 <= kWidth; i += 4) {
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    if (x != y) break;
  }
  while (a[i] == b[i]) ++i;
  return i;
}

int LastDifference(const uint16_t* a, const uint16_t* b) {
  int i = kWidth;  // one past the pixels still to look at
  for (uint64_t x = 0, y = 0; i >= 4; i -= 4) {
    std::memcpy(&x, a + i - 4, sizeof x);
    std::memcpy(&y, b + i - 4, sizeof y);
    if (x != y) break;
  }
  while (a[i - 1] == b[i - 1]) --i;
  return i - 1;
}

}  // namespace

std::vector<Scaler::Tap> Scaler::Taps(int out, int in) {
  std::vector<Tap> taps(static_cast<size_t>(std::max(out, 0)));
  if (out <= 0 || in <= 0) return taps;
  // Nearest-neighbour by k, the whole factor at or above out / in, gives in * k pixels, each
  // picture pixel a block of k; those are sampled linearly at the window pixels' centres. A
  // sample between two pixels of one block is that block's pixel; only between two blocks does
  // the weight count, and as the second step never enlarges, a seam blends at most one window
  // pixel. At a whole factor every sample falls on a pixel's centre: nearest-neighbour.
  const int64_t k = std::max<int64_t>(1, (int64_t{out} + in - 1) / in);
  const int64_t big = int64_t{in} * k;
  for (int o = 0; o < out; ++o) {
    // The sample in the enlarged picture, (o + 0.5) * big / out - 0.5, in 1/256 steps, rounded;
    // never below 0, as big >= out.
    const int64_t pos = (((2 * int64_t{o} + 1) * big - out) * 256 + out) / (2 * int64_t{out});
    const int64_t at = std::min(pos >> 8, big - 1);
    const int64_t next = std::min(at + 1, big - 1);
    Tap& t = taps[static_cast<size_t>(o)];
    t.First = static_cast<int32_t>(at / k);
    t.Second = static_cast<int32_t>(next / k);
    t.Weight = t.First == t.Second ? 0 : static_cast<uint32_t>(pos & 255);
    if (t.Weight == 0) t.Second = t.First;
  }
  return taps;
}

void Scaler::Configure(const Viewport& viewport, uint32_t opaque) {
  viewport_ = viewport;
  opaque_ = opaque;
  columns_ = Taps(viewport.W, kWidth);
  rows_ = Taps(viewport.H, kHeight);
  columnWeights_.resize(columns_.size());
  for (size_t c = 0; c < columns_.size(); ++c) columnWeights_[c] = static_cast<uint16_t>(columns_[c].Weight);
}

void Scaler::Span(const std::vector<Tap>& taps, int32_t from, int32_t to, int32_t& first, int32_t& last) {
  // Taps grow with the output position, so the span is one run.
  const auto begin = std::lower_bound(taps.begin(), taps.end(), from,
                                      [](const Tap& t, int32_t v) { return t.Second < v; });
  const auto end = std::lower_bound(begin, taps.end(), to, [](const Tap& t, int32_t v) { return t.First < v; });
  first = static_cast<int32_t>(begin - taps.begin());
  last = static_cast<int32_t>(end - taps.begin());
}

Rect Scaler::Render(const uint16_t* picture, const Rect& source, uint32_t* window, int pitch) const {
  int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  Span(columns_, source.Left, source.Right, x0, x1);
  Span(rows_, source.Top, source.Bottom, y0, y1);
  if (x0 >= x1 || y0 >= y1) return Rect{};
  const auto& expand = Expand565();
  // Each source row is smoothed across once; the output rows between two source rows (four or
  // more at large factors) only mix the two lines kept. The source pixels a line samples are
  // expanded once each, however many output pixels sample them.
  const int32_t width = x1 - x0;
  const int32_t sx0 = columns_[x0].First;
  const int32_t sources = columns_[x1 - 1].Second + 1 - sx0;
  lines_.resize(2 * static_cast<size_t>(width) + static_cast<size_t>(sources));
  uint32_t* expanded = lines_.data() + 2 * static_cast<size_t>(width);
  int32_t kept[2] = {-1, -1};
  auto keep = [&](int slot, int32_t sy) {
    const uint16_t* from = picture + static_cast<size_t>(sy) * kWidth + sx0;
    for (int32_t i = 0; i < sources; ++i) expanded[i] = expand[from[i]] | opaque_;
    uint32_t* line = lines_.data() + static_cast<size_t>(slot) * width;
    const Tap* col = columns_.data() + x0;
    const uint32_t* pixels = expanded - sx0;
    int32_t i = 0;
#if defined(__SSE2__)
    // Four output pixels at a time: their source pixels gathered, their weights side by side.
    auto gather = [&](int32_t Tap::*tap) {
      return _mm_set_epi32(static_cast<int32_t>(pixels[col[3].*tap]), static_cast<int32_t>(pixels[col[2].*tap]),
                           static_cast<int32_t>(pixels[col[1].*tap]), static_cast<int32_t>(pixels[col[0].*tap]));
    };
    for (; i + 4 <= width; i += 4, col += 4) {
      const __m128i four = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(columnWeights_.data() + x0 + i));
      const __m128i w = _mm_unpacklo_epi16(four, four);  // w0 w0 w1 w1 w2 w2 w3 w3
      _mm_storeu_si128(reinterpret_cast<__m128i*>(line + i),
                       Mix4(gather(&Tap::First), gather(&Tap::Second), _mm_unpacklo_epi32(w, w), _mm_unpackhi_epi32(w, w)));
    }
#endif
    for (; i < width; ++i, ++col) line[i] = Mix(pixels[col->First], pixels[col->Second], col->Weight);
    kept[slot] = sy;
  };
  for (int32_t oy = y0; oy < y1; ++oy) {
    const Tap& row = rows_[oy];
    int upper = kept[0] == row.First ? 0 : kept[1] == row.First ? 1 : -1;
    if (upper < 0) {
      upper = kept[0] == row.Second ? 1 : 0;  // never the slot that holds the lower line
      keep(upper, row.First);
    }
    int lower = kept[0] == row.Second ? 0 : kept[1] == row.Second ? 1 : -1;
    if (lower < 0) {
      lower = 1 - upper;
      keep(lower, row.Second);
    }
    const uint32_t* top = lines_.data() + static_cast<size_t>(upper) * width;
    const uint32_t* bottom = lines_.data() + static_cast<size_t>(lower) * width;
    uint32_t* out = window + static_cast<size_t>(viewport_.Y + oy) * pitch + viewport_.X + x0;
    if (row.Weight == 0)
      std::copy(top, top + width, out);
    else
      MixLines(top, bottom, row.Weight, out, width);
  }
  return Rect{viewport_.X + x0, viewport_.Y + y0, viewport_.X + x1, viewport_.Y + y1};
}

std::vector<Rect> ChangedAreas(const uint16_t* now, const uint16_t* shown, const RowSet& rows) {
  std::vector<Rect> areas;
  for (int band = 0; band < kHeight; band += kBand) {
    bool touched = false;
    for (int y = band; y < band + kBand && !touched; ++y) touched = rows.Has(y);
    if (!touched) continue;
    int left = kWidth, right = -1, top = -1, bottom = -1;
    for (int y = band; y < band + kBand; ++y) {
      const uint16_t* a = now + static_cast<size_t>(y) * kWidth;
      const uint16_t* b = shown + static_cast<size_t>(y) * kWidth;
      if (std::memcmp(a, b, kWidth * sizeof(uint16_t)) == 0) continue;
      const int l = FirstDifference(a, b), r = LastDifference(a, b);
      left = std::min(left, l);
      right = std::max(right, r);
      if (top < 0) top = y;
      bottom = y;
    }
    if (right < 0) continue;
    // Neighbouring output pixels blend in the pixels around a change.
    areas.push_back(Rect{std::max(left - 1, 0), std::max(top - 1, 0), std::min(right + 2, kWidth),
                         std::min(bottom + 2, kHeight)});
  }
  return areas;
}

}  // namespace kloss
