#pragma once
// A set of the picture's rows: those a frame's drawing can have changed.
#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "media/BackBuffer.h"

namespace kloss {

class RowSet {
 public:
  static RowSet All() {
    RowSet all;
    all.rows_.fill(true);
    return all;
  }
  // Adds rows [top, bottom), clipped to the picture.
  void Add(int64_t top, int64_t bottom) {
    top = std::max<int64_t>(top, 0);
    bottom = std::min<int64_t>(bottom, BackBuffer::kHeight);
    for (int64_t y = top; y < bottom; ++y) rows_[static_cast<size_t>(y)] = true;
  }
  void Add(const RowSet& other) {
    for (size_t y = 0; y < rows_.size(); ++y) rows_[y] = rows_[y] || other.rows_[y];
  }
  bool Has(int y) const { return y >= 0 && y < BackBuffer::kHeight && rows_[static_cast<size_t>(y)]; }
  bool Empty() const { return std::none_of(rows_.begin(), rows_.end(), [](bool r) { return r; }); }
  bool Whole() const { return std::all_of(rows_.begin(), rows_.end(), [](bool r) { return r; }); }
  // The runs of neighbouring rows, as [top, bottom) pairs from the top.
  std::vector<std::pair<int, int>> Runs() const {
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < BackBuffer::kHeight; ++y) {
      if (!rows_[static_cast<size_t>(y)]) continue;
      if (!runs.empty() && runs.back().second == y)
        runs.back().second = y + 1;
      else
        runs.emplace_back(y, y + 1);
    }
    return runs;
  }

 private:
  std::array<bool, BackBuffer::kHeight> rows_{};
};

}  // namespace kloss
