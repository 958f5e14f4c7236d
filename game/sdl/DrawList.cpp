#include "sdl/DrawList.h"

#include <algorithm>

namespace kloss {

void RowSpan::Add(int64_t top, int64_t bottom) {
  top = std::max<int64_t>(top, 0);
  bottom = std::min<int64_t>(bottom, BackBuffer::kHeight);
  if (top >= bottom) return;
  if (Empty()) {
    Top = static_cast<int>(top);
    Bottom = static_cast<int>(bottom);
    return;
  }
  Top = std::min(Top, static_cast<int>(top));
  Bottom = std::max(Bottom, static_cast<int>(bottom));
}

void DrawList::Fill(uint16_t colour) { Add(DrawCall::Kind::Fill).Value = colour; }

void DrawList::DrawSprite(int x, int y, const Rect& source, const Sprite* sprite, bool transparent) {
  DrawCall& call = Add(DrawCall::Kind::Sprite);
  call.X = x;
  call.Y = y;
  call.Area = source;
  call.Image = sprite;
  call.Value = transparent ? 1 : 0;
}

void DrawList::TextOut(int x, int y, const std::string& text) {
  DrawCall& call = Add(DrawCall::Kind::Text);
  call.X = x;
  call.Y = y;
  call.Text = text;
}

RowSpan DrawList::Differences(const TextCanvas::Settings& start) const {
  // Only a frame that starts from a whole fill is free of what lay in the buffer before it, and
  // the same calls from the same settings then give the same pixels where no differing call draws.
  if (!known_ || calls_.size() != last_.size() || !(start == lastStart_) || calls_.front().What != DrawCall::Kind::Fill)
    return RowSpan::All();
  RowSpan rows;
  int64_t height = start.Height;
  for (size_t i = 0; i < calls_.size(); ++i) {
    const DrawCall& now = calls_[i];
    const DrawCall& before = last_[i];
    if (now.What == DrawCall::Kind::FontHeight) height = now.Value;
    if (now == before) continue;
    if (now.What != before.What) return RowSpan::All();
    switch (now.What) {
      case DrawCall::Kind::Sprite:
        for (const DrawCall* c : {&now, &before}) rows.Add(c->Y, int64_t{c->Y} + c->Area.Bottom - c->Area.Top);
        break;
      case DrawCall::Kind::FillRect:
        for (const DrawCall* c : {&now, &before}) rows.Add(c->Area.Top, c->Area.Bottom);
        break;
      case DrawCall::Kind::Text:
        // A line's pixels lie within its cell; twice the cell leaves room for any font's overhang.
        for (const DrawCall* c : {&now, &before}) rows.Add(int64_t{c->Y} - 1, c->Y + 2 * std::max<int64_t>(height, 0) + 2);
        break;
      default:
        return RowSpan::All();  // a fill or a setting reaches every later call
    }
  }
  return rows;
}

void DrawList::Run(const DrawCall& call, bool draw) {
  switch (call.What) {
    case DrawCall::Kind::Fill: if (draw) back_.Fill(static_cast<uint16_t>(call.Value)); break;
    case DrawCall::Kind::Sprite: if (draw) back_.DrawSprite(call.X, call.Y, call.Area, call.Image, call.Value != 0); break;
    case DrawCall::Kind::BrushColor: text_.SetBrushColor(call.Colour); break;
    case DrawCall::Kind::BrushStyle: text_.SetBrushStyle(static_cast<BrushStyle>(call.Value)); break;
    case DrawCall::Kind::FillRect: if (draw) text_.FillRect(call.Area); break;
    case DrawCall::Kind::FontName: text_.SetFontName(call.Text); break;
    case DrawCall::Kind::FontHeight: text_.SetFontHeight(call.Value); break;
    case DrawCall::Kind::FontColor: text_.SetFontColor(call.Colour); break;
    case DrawCall::Kind::FontBold: text_.SetFontBold(call.Value != 0); break;
    case DrawCall::Kind::Text: if (draw) text_.TextOut(call.X, call.Y, call.Text); break;
  }
}

RowSpan DrawList::Draw() {
  if (calls_.empty()) return RowSpan{};
  const TextCanvas::Settings start = text_.Current();
  const RowSpan rows = Differences(start);
  // A repeated frame is not drawn: the buffer holds its pixels, the canvas its end settings.
  if (!rows.Empty())
    for (const DrawCall& call : calls_) Run(call, true);
  lastStart_ = start;
  last_.swap(calls_);
  calls_.clear();
  known_ = true;
  return rows;
}

void DrawList::Cleared() {
  for (const DrawCall& call : calls_) Run(call, false);
  calls_.clear();
  known_ = false;
}

}  // namespace kloss
