#pragma once
// The back buffer's text and brush canvas, drawn with SDL_ttf. Needs no window or video driver.
#include <functional>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "media/BackBuffer.h"
#include "media/Media.h"

struct _TTF_Font;
struct SDL_Surface;

namespace kloss {

// Font file for a face name, or "" when the system has no such face.
using FontLocator = std::function<std::string(const std::string& face, bool bold)>;
// Shows a problem to the user (the error box in the game).
using ErrorReporter = std::function<void(const std::string& message)>;

// Asks fontconfig; accepts only the face itself or a face the system treats as standing in for it
// (Liberation Sans for Arial), not a generic fallback.
// A font file in the program's own folder that stands for the face is taken before the system's.
std::string LocateFontWithFontconfig(const std::string& face, bool bold);
// The same, with the files of `folder` taken first.
std::string LocateFontPreferring(const std::string& folder, const std::string& face, bool bold);

class TextCanvas : public Canvas {
 public:
  explicit TextCanvas(BackBuffer& target, ErrorReporter report = {},
                      FontLocator locate = LocateFontWithFontconfig);
  ~TextCanvas() override;
  TextCanvas(const TextCanvas&) = delete;
  TextCanvas& operator=(const TextCanvas&) = delete;

  void SetBrushColor(Rgb colour) override { brush_ = colour; }
  void SetBrushStyle(BrushStyle style) override { style_ = style; }
  void FillRect(const Rect& rect) override;
  void SetFontName(const std::string& face) override { face_ = face; }
  void SetFontHeight(int cellHeight) override { height_ = cellHeight; }
  void SetFontColor(Rgb colour) override { colour_ = colour; }
  void SetFontBold(bool bold) override { bold_ = bold; }
  void TextOut(int x, int y, const std::string& text) override;

  // The settings that decide how the next fill or text is drawn.
  struct Settings {
    Rgb Brush;
    BrushStyle Style;
    std::string Face;
    int Height;
    Rgb Colour;
    bool Bold;
    friend bool operator==(const Settings&, const Settings&) = default;
  };
  Settings Current() const { return Settings{brush_, style_, face_, height_, colour_, bold_}; }
  void Restore(const Settings& s) {
    brush_ = s.Brush;
    style_ = s.Style;
    face_ = s.Face;
    height_ = s.Height;
    colour_ = s.Colour;
    bold_ = s.Bold;
  }
  // Fills and text touch only rows [top, bottom) until clipped otherwise.
  void ClipRows(int top, int bottom) {
    clipTop_ = top;
    clipBottom_ = bottom;
  }

 private:
  struct CachedText {
    _TTF_Font* Font;
    std::string Text;
    Rgb Colour;
    SDL_Surface* Surface;
  };

  _TTF_Font* Font();
  SDL_Surface* Render(_TTF_Font* font, const std::string& text);
  void Blend(const SDL_Surface* text, int x, int y);
  void Fill(int64_t left, int64_t top, int64_t right, int64_t bottom, Rgb colour);

  BackBuffer& target_;
  ErrorReporter report_;
  FontLocator locate_;
  bool ttfStarted_ = false;
  Rgb brush_{255, 255, 255};
  BrushStyle style_ = BrushStyle::Solid;
  std::string face_ = "Arial";
  int height_ = 13;
  Rgb colour_{};
  bool bold_ = false;
  int clipTop_ = 0;
  int clipBottom_ = BackBuffer::kHeight;
  std::map<std::pair<std::string, int>, _TTF_Font*> fonts_;  // by (file, cell height)
  std::map<std::pair<std::string, bool>, std::string> files_;  // by (face, bold); "" = missing
  std::set<std::string> reported_;
  std::list<CachedText> cache_;  // most recently used first
};

}  // namespace kloss
