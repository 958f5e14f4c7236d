#pragma once
// A frame's drawing kept as a list of calls and drawn into the back buffer when the frame is
// presented. Held against the list of the frame drawn before, it tells which rows can have
// changed: a frame that repeats the last one (the menu, a status screen) is not drawn at all,
// and one that moves the ball is compared and sent only in the rows of the calls that differ.
#include <cstdint>
#include <string>
#include <vector>

#include "media/BackBuffer.h"
#include "media/Media.h"
#include "sdl/RowSet.h"
#include "sdl/TextCanvas.h"

namespace kloss {

struct DrawCall {
  enum class Kind : uint8_t { Fill, Sprite, BrushColor, BrushStyle, FillRect, FontName, FontHeight, FontColor, FontBold, Text };
  Kind What = Kind::Fill;
  int32_t X = 0, Y = 0;           // sprite and text position
  Rect Area{};                    // sprite source, filled rectangle
  const Sprite* Image = nullptr;
  int32_t Value = 0;              // fill pixel, transparency, brush style, font height, bold
  Rgb Colour{};
  std::string Text;               // font name, text
  friend bool operator==(const DrawCall&, const DrawCall&) = default;
};

class DrawList : public Canvas {
 public:
  DrawList(BackBuffer& back, TextCanvas& text) : back_(back), text_(text) {}

  void Fill(uint16_t colour);
  void DrawSprite(int x, int y, const Rect& source, const Sprite* sprite, bool transparent);
  void SetBrushColor(Rgb colour) override { Add(DrawCall::Kind::BrushColor).Colour = colour; }
  void SetBrushStyle(BrushStyle style) override { Add(DrawCall::Kind::BrushStyle).Value = static_cast<int32_t>(style); }
  void FillRect(const Rect& rect) override { Add(DrawCall::Kind::FillRect).Area = rect; }
  void SetFontName(const std::string& face) override { Add(DrawCall::Kind::FontName).Text = face; }
  void SetFontHeight(int cellHeight) override { Add(DrawCall::Kind::FontHeight).Value = cellHeight; }
  void SetFontColor(Rgb colour) override { Add(DrawCall::Kind::FontColor).Colour = colour; }
  void SetFontBold(bool bold) override { Add(DrawCall::Kind::FontBold).Value = bold ? 1 : 0; }
  void TextOut(int x, int y, const std::string& text) override;

  // Draws the calls recorded since the last time into the back buffer, in the rows where they
  // can differ from the frame drawn last (nowhere for a repeated frame), and returns those rows.
  RowSet Draw();
  // The back buffer was cleared behind the list's back (a restore): calls recorded before it are
  // dropped, as the clearing would have wiped them, but their canvas settings still hold.
  void Cleared();
  // Sprites were loaded or freed: the same call may draw other pixels now.
  void SpritesChanged() { known_ = false; }

 private:
  DrawCall& Add(DrawCall::Kind what) {
    calls_.emplace_back();
    calls_.back().What = what;
    return calls_.back();
  }
  RowSet Differences(const TextCanvas::Settings& start) const;
  // Runs one call; drawing, when `draw`, only in rows [top, bottom).
  void Run(const DrawCall& call, bool draw, int top = 0, int bottom = BackBuffer::kHeight);

  BackBuffer& back_;
  TextCanvas& text_;
  std::vector<DrawCall> calls_;  // this frame's, not yet drawn
  std::vector<DrawCall> last_;   // the frame the back buffer holds
  TextCanvas::Settings lastStart_{};
  bool known_ = false;  // the back buffer holds exactly what `last_` drew
};

}  // namespace kloss
