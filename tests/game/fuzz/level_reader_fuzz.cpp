// Any bytes as a level file: the reader never crashes, reading in pieces agrees with reading
// at once, and the set-up ends either with the whole grid or on its one failure path.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "../FakeMedia.h"
#include "LevelFile.h"
#include "MainUnit.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// The level file lives in memory and is opened by its /proc/self/fd name, so no input touches disk.
int LevelFd() {
  static const int fd = ::memfd_create("level.lvl", 0);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kloss;
  const std::optional<LevelCells> whole = ParseLevel(data, size);

  LevelParser parser;
  const size_t cut = size ? data[0] % (size + 1) : 0;
  if (parser.Feed(data, cut)) parser.Feed(data + cut, size - cut);
  Check(parser.Finish() == whole);

  const int fd = LevelFd();
  if (fd < 0 || ::ftruncate(fd, 0) != 0) return 0;
  if (size && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  const std::string folder = "/proc/self/fd/";
  // One window for the whole run: a fresh back buffer per input would dominate the time.
  static test::FakeMedia& media = *new test::FakeMedia;
  static TForm1& form = *new TForm1(media);
  media.folder = folder;
  media.canvas.texts.clear();
  media.canvas.fills.clear();
  media.sounds.clear();
  form.GameState = gsMenu;
  for (auto& row : form.Bricks)
    for (auto& b : row) b = TBrick{1, 2, 3, 4, 5, 6};
  form.InitieraNyttSpel(std::to_string(fd));

  if (whole) {
    Check(form.GameState == gsServing);
    int32_t count = 0;
    for (int r = 0; r < kBrickRows; ++r) {
      for (int c = 0; c < kBrickColumns; ++c) {
        const TBrick& b = form.Bricks[r][c];
        const TBrick want = BrickAt(r, c, (*whole)[r][c]);
        Check((*whole)[r][c] <= 9 && b.Kind == want.Kind && b.Strength == want.Strength);
        Check(b.X == want.X && b.Y == want.Y && b.Width == want.Width && b.Height == want.Height);
        count += b.Kind != 0;
      }
    }
    Check(form.BrickCount == count && form.BricksLeft == count);
  } else {
    Check(form.GameState == gsMenu && form.BrickCount == 0 && form.BricksLeft == 0);
    Check(media.canvas.texts.size() == 1 && media.canvas.texts[0].Text == "Fel vid laddning!");
    for (auto& row : form.Bricks)
      for (auto& b : row) Check(b.X == 1 && b.Kind == 5 && b.Strength == 6);
  }
  return 0;
}
