#pragma once
// Level files: the text format read into the brick grid, and the discovery beside the program.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "BrickGrid.h"

namespace kloss {

// Reads the 7 rows of a level from a byte stream fed in pieces. A line ends at CR (an LF
// right after it goes with it) or at a lone LF; byte 26 ends the text; only the first 15
// characters of the first 7 lines are kept, each a digit 0..9, so memory stays fixed whatever the input size.
class LevelParser {
 public:
  // Feeds the next bytes; returns false once the outcome is known and no more input is needed.
  bool Feed(const uint8_t* data, size_t size);
  // Ends the input and gives the grid, or nothing when the text is not a well-formed level.
  std::optional<LevelCells> Finish();

 private:
  void EndLine();
  enum class State { Cells, SkipToLineEnd, Done, Failed };
  LevelCells cells_{};
  int row_ = 0;
  int column_ = 0;
  bool afterCr_ = false;  // the previous byte ended a line with CR
  State state_ = State::Cells;
};

std::optional<LevelCells> ParseLevel(const uint8_t* data, size_t size);

// Reads a level file; nothing when it cannot be opened or read or is not a well-formed level.
std::optional<LevelCells> ReadLevelFile(const std::string& path);

// Names (without folder) of the level files in `folder`, sorted for play; none for an empty folder.
std::vector<std::string> ListLevelFiles(const std::string& folder);

// Case-insensitive, locale-collated order with byte order as the tie-break.
void SortLevelNames(std::vector<std::string>& names);

}  // namespace kloss
