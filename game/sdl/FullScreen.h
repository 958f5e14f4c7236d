#pragma once
// The game's full-screen window on the window system: made full screen as it is mapped, in a
// visual whose pixels the picture can be written in, kept covering the screen when the screen's
// size changes, and told of the focus X gives it where no window manager does. Apart from the
// other SDL files, since the X headers it needs define names (DisplayWidth, ...) that the media
// layer uses.
#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Rect;
struct SDL_SysWMmsg;
struct _XDisplay;

namespace kloss {

// SDL makes no window wider or taller than this.
constexpr int kLargestWindow = 16384;

struct Area {
  int X = 0, Y = 0, W = 0, H = 0;
  bool operator==(const Area&) const = default;
};

// The window's place on a screen at (x, y) of w by h: the screen itself, or the largest window
// SDL allows, centred on it.
Area CoveringArea(int x, int y, int w, int h);

// One visual the screen offers, as far as the choice of the window's visual needs it.
struct VisualOffer {
  uint32_t Id = 0;
  int Depth = 0;
  int BitsPerPixel = 0;  // of the screen's pixmap format for that depth
  int Class = 0;  // X's numbering: 3 PseudoColor, 4 TrueColor, 5 DirectColor, ...
  uint32_t Red = 0, Green = 0, Blue = 0;
};

// The visual the window is to be made in, given the one SDL made it in (`current`): that one
// where SDL can make the window's pixels of it (up to 24 bits, or 0x00RRGGBB in 32), else a
// TrueColor one with 0x00RRGGBB pixels, a depth of 24 before 32; 0 where the screen has none.
uint32_t ChooseVisual(const std::vector<VisualOffer>& offers, uint32_t current);
// The words for a screen without such a visual, naming the one it has.
std::string NoVisualText(const VisualOffer& current);

class FullScreenWindow {
 public:
  // Makes and shows a borderless window covering `screen`, full screen by the window manager's
  // leave. Null (SDL's error set) when no window could be made.
  SDL_Window* Create(const char* title, const SDL_Rect& screen);
  // Why the window's pixels cannot be made (no usable visual); empty when they can.
  const std::string& Unusable() const { return unusable_; }
  // An X event SDL passed on: a new screen size is followed, the focus noted. True when
  // PointerFocus changed.
  bool Examine(const SDL_SysWMmsg& message);
  // The keyboard follows the pointer (the focus is PointerRoot) and the pointer is in the window:
  // the window has the input focus, though SDL reports none.
  bool PointerFocus() const { return pointerFocus_; }
  // The window is gone.
  void Forget() {
    window_ = nullptr;
    display_ = nullptr;
  }

 private:
  // Follows the screen's new size, where the window covered the old one.
  void Follow(int width, int height);
  // Takes the focus where nobody holds it and no window manager would give it.
  void TakeFocusIfNobodyHolds();

  SDL_Window* window_ = nullptr;
  _XDisplay* display_ = nullptr;  // SDL's connection; null off X11
  unsigned long xWindow_ = 0;
  unsigned long root_ = 0;
  int rootW_ = 0;
  int rootH_ = 0;
  bool follows_ = false;  // the window was made covering the whole screen, and follows its size
  bool pointerFocus_ = false;
  std::string unusable_;
};

}  // namespace kloss
