#pragma once
// Which areas of the picture each of a few buffers lacks, where the buffers take turns on screen:
// a frame's changed areas go into one buffer, and every other buffer lacks them until its own
// turn. So a frame costs its own areas plus those its buffer missed, never the whole picture.
#include <cstddef>
#include <vector>

#include "media/Geometry.h"

namespace kloss {

class StaleAreas {
 public:
  // A buffer more, lacking the whole picture; returns its number.
  size_t AddBuffer() {
    buffers_.push_back(Missing{});
    return buffers_.size() - 1;
  }
  void Clear() { buffers_.clear(); }
  size_t Buffers() const { return buffers_.size(); }

  // The picture changed in these areas: every buffer lacks them.
  void Changed(const std::vector<Rect>& areas) {
    for (Missing& m : buffers_) {
      if (m.Whole) continue;
      m.Areas.insert(m.Areas.end(), areas.begin(), areas.end());
      // Beyond a few dozen areas one copy of the whole picture is the cheaper.
      if (m.Areas.size() > kMost) m.Whole = true;
    }
  }

  // What buffer `i` must be given to hold the picture (`whole`, where it lacks that), after
  // which it counts as up to date.
  std::vector<Rect> Take(size_t i, const Rect& whole) {
    Missing& m = buffers_.at(i);
    std::vector<Rect> areas = m.Whole ? std::vector<Rect>{whole} : std::move(m.Areas);
    m = Missing{false, {}};
    return areas;
  }

 private:
  static constexpr size_t kMost = 32;
  struct Missing {
    bool Whole = true;
    std::vector<Rect> Areas;
  };
  std::vector<Missing> buffers_;
};

}  // namespace kloss
