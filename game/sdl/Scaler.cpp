#include "sdl/Scaler.h"

#include <algorithm>
#include <array>
#include <cstring>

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

inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t w) {
  if (w == 0) return a;
  const uint32_t rb = (((a & 0xFF00FF) * (256 - w) + (b & 0xFF00FF) * w) >> 8) & 0xFF00FF;
  const uint32_t g = (((a & 0x00FF00) * (256 - w) + (b & 0x00FF00) * w) >> 8) & 0x00FF00;
  return rb | g;
}

}  // namespace

void Scaler::Configure(const Viewport& viewport) {
  viewport_ = viewport;
  const bool whole = viewport.WholeFactor();
  // Taps of `out` output pixels over `in` source pixels.
  auto build = [whole](int out, int in, std::vector<Tap>& taps) {
    taps.assign(static_cast<size_t>(std::max(out, 0)), Tap{});
    for (int o = 0; o < out; ++o) {
      Tap& t = taps[static_cast<size_t>(o)];
      if (whole) {
        t.First = t.Second = static_cast<int32_t>(int64_t{o} * in / out);
        continue;
      }
      // Centre of the output pixel in source pixels, in 1/256 steps: (o + 0.5) * in / out - 0.5.
      const int64_t pos = std::max<int64_t>(0, ((2 * int64_t{o} + 1) * in - out) * 256 / (2 * int64_t{out}));
      t.First = static_cast<int32_t>(std::min<int64_t>(pos >> 8, in - 1));
      t.Second = std::min<int32_t>(t.First + 1, in - 1);
      t.Weight = static_cast<uint32_t>(pos & 255);
    }
  };
  build(viewport.W, kWidth, columns_);
  build(viewport.H, kHeight, rows_);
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
  // more at large factors) only mix the two lines kept.
  const int32_t width = x1 - x0;
  lines_.resize(2 * static_cast<size_t>(width));
  int32_t kept[2] = {-1, -1};
  auto keep = [&](int slot, int32_t sy) {
    const uint16_t* from = picture + static_cast<size_t>(sy) * kWidth;
    uint32_t* line = lines_.data() + static_cast<size_t>(slot) * width;
    for (int32_t ox = x0; ox < x1; ++ox) {
      const Tap& col = columns_[ox];
      line[ox - x0] = Mix(expand[from[col.First]], expand[from[col.Second]], col.Weight);
    }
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
    if (row.Weight == 0) {
      std::copy(top, top + width, out);
      continue;
    }
    for (int32_t i = 0; i < width; ++i) out[i] = Mix(top[i], bottom[i], row.Weight);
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
      int l = 0, r = kWidth - 1;
      while (a[l] == b[l]) ++l;
      while (a[r] == b[r]) --r;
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
