#include "sdl/DrawList.h"

#include <algorithm>

namespace kloss {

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

RowSet DrawList::Differences(const TextCanvas::Settings& start) const {
  // Only a frame that starts from a whole fill is free of what lay in the buffer before it, and
  // the same calls from the same settings then give the same pixels where no differing call draws.
  if (!known_ || calls_.size() != last_.size() || !(start == lastStart_) || calls_.front().What != DrawCall::Kind::Fill)
    return RowSet::All();
  RowSet rows;
  int64_t height = start.Height;
  for (size_t i = 0; i < calls_.size(); ++i) {
    const DrawCall& now = calls_[i];
    const DrawCall& before = last_[i];
    if (now.What == DrawCall::Kind::FontHeight) height = now.Value;
    if (now == before) continue;
    if (now.What != before.What) return RowSet::All();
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
        return RowSet::All();  // a fill or a setting reaches every later call
    }
  }
  return rows;
}

void DrawList::Run(const DrawCall& call, bool draw, int top, int bottom) {
  switch (call.What) {
    case DrawCall::Kind::Fill:
      if (!draw) break;
      if (top == 0 && bottom == BackBuffer::kHeight) {
        back_.Fill(static_cast<uint16_t>(call.Value));
      } else {
        uint16_t* pixels = back_.Pixels();
        std::fill(pixels + static_cast<size_t>(top) * BackBuffer::kWidth,
                  pixels + static_cast<size_t>(bottom) * BackBuffer::kWidth, static_cast<uint16_t>(call.Value));
      }
      break;
    case DrawCall::Kind::Sprite: {
      if (!draw) break;
      // The sprite's rows inside [top, bottom), each still drawn from its own source row.
      const int64_t y = call.Y, height = int64_t{call.Area.Bottom} - call.Area.Top;
      const int64_t from = std::max<int64_t>(y, top), to = std::min<int64_t>(y + height, bottom);
      if (from >= to) break;
      Rect source = call.Area;
      source.Top = static_cast<int32_t>(call.Area.Top + (from - y));
      source.Bottom = static_cast<int32_t>(call.Area.Bottom - (y + height - to));
      back_.DrawSprite(call.X, static_cast<int>(from), source, call.Image, call.Value != 0);
      break;
    }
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

RowSet DrawList::Draw() {
  if (calls_.empty()) return RowSet{};
  const TextCanvas::Settings start = text_.Current();
  const RowSet rows = Differences(start);
  // Each run of changed rows is drawn from the frame's first call, which fills it; elsewhere the
  // buffer already holds the frame's pixels. The canvas ends with the frame's settings either way.
  if (rows.Whole()) {
    for (const DrawCall& call : calls_) Run(call, true);
  } else {
    for (const auto& [top, bottom] : rows.Runs()) {
      text_.ClipRows(top, bottom);
      for (size_t i = 0; i < calls_.size(); ++i) Run(calls_[i], true, top, bottom);
      text_.ClipRows(0, BackBuffer::kHeight);
      // Settings run again in the next run; from the same start they end the same.
      text_.Restore(start);
    }
    for (const DrawCall& call : calls_) Run(call, false);
  }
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
