#pragma once
// The brick grid: 7 rows of 15 bricks, the record of each cell and where it lies on the display.
#include <array>
#include <cstdint>

namespace kloss {

constexpr int kBrickRows = 7;
constexpr int kBrickColumns = 15;

// Cell (row r, column c) covers (kGridLeft + kBrickWidth * c, kGridTop + kBrickHeight * r) and
// the brick size from there; the bricks touch without gaps.
constexpr int32_t kGridLeft = 15;
constexpr int32_t kGridTop = 15;
constexpr int32_t kBrickWidth = 40;
constexpr int32_t kBrickHeight = 20;

struct TBrick {
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Kind = 0;
  uint8_t Strength = 0;  // hits still needed; 0 = no brick
};

using BrickGrid = std::array<std::array<TBrick, kBrickColumns>, kBrickRows>;

// The cell values of one level, [row][column]: 0 = no brick, otherwise the hits it takes.
using LevelCells = std::array<std::array<uint8_t, kBrickColumns>, kBrickRows>;

// The record of cell (row, column) holding `value`: its place and size, and the value as Kind and,
// in its low 8 bits, as Strength.
constexpr TBrick BrickAt(int row, int column, int32_t value) {
  return TBrick{kGridLeft + kBrickWidth * column, kGridTop + kBrickHeight * row, kBrickWidth, kBrickHeight, value,
                static_cast<uint8_t>(value)};
}

}  // namespace kloss
