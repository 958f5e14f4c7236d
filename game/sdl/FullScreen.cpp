#include "sdl/FullScreen.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>

namespace kloss {
namespace {

constexpr int kTrueColor = 4;
constexpr int kDirectColor = 5;

bool RgbPixels(const VisualOffer& v) {
  return v.BitsPerPixel == 32 && v.Red == 0xFF0000 && v.Green == 0xFF00 && v.Blue == 0xFF;
}

bool X11Info(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
}

// Marks a window that is not yet mapped full screen, as the window manager reads it when it maps
// the window.
void MarkFullScreenBeforeMapping(Display* display, Window window) {
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&fullScreen), 1);
}

std::vector<VisualOffer> VisualsOf(Display* display, int screen) {
  std::vector<VisualOffer> offers;
  int formatCount = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display, &formatCount);
  XVisualInfo wanted{};
  wanted.screen = screen;
  int count = 0;
  XVisualInfo* visuals = XGetVisualInfo(display, VisualScreenMask, &wanted, &count);
  for (int i = 0; i < count; ++i) {
    VisualOffer v;
    v.Id = static_cast<uint32_t>(visuals[i].visualid);
    v.Depth = visuals[i].depth;
    v.Class = visuals[i].c_class;
    v.Red = static_cast<uint32_t>(visuals[i].red_mask);
    v.Green = static_cast<uint32_t>(visuals[i].green_mask);
    v.Blue = static_cast<uint32_t>(visuals[i].blue_mask);
    for (int f = 0; f < formatCount; ++f)
      if (formats[f].depth == v.Depth) v.BitsPerPixel = formats[f].bits_per_pixel;
    offers.push_back(v);
  }
  if (visuals != nullptr) XFree(visuals);
  if (formats != nullptr) XFree(formats);
  return offers;
}

SDL_Window* MakeHidden(const char* title, const Area& area) {
  // Resizable: SDL gives any other window a fixed size in its hints, and a window manager could
  // then not fit it to a screen that changes size.
  return SDL_CreateWindow(title, area.X, area.Y, area.W, area.H,
                          SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE);
}

}  // namespace

Area CoveringArea(int x, int y, int w, int h) {
  Area a{x, y, std::min(w, kLargestWindow), std::min(h, kLargestWindow)};
  a.X += (w - a.W) / 2;
  a.Y += (h - a.H) / 2;
  return a;
}

uint32_t ChooseVisual(const std::vector<VisualOffer>& offers, uint32_t current) {
  const auto mine = std::find_if(offers.begin(), offers.end(), [&](const VisualOffer& v) { return v.Id == current; });
  // SDL converts to the usual packed formats itself; deeper pixels it cannot make at all.
  if (mine != offers.end() && (mine->Class == kTrueColor || mine->Class == kDirectColor) &&
      (mine->Depth <= 24 || RgbPixels(*mine)))
    return current;
  for (const int depth : {24, 32})
    for (const VisualOffer& v : offers)
      if (v.Class == kTrueColor && v.Depth == depth && RgbPixels(v)) return v.Id;
  return 0;
}

std::string NoVisualText(const VisualOffer& current) {
  static const char* const kClasses[] = {"StaticGray", "GrayScale", "StaticColor",
                                         "PseudoColor", "TrueColor", "DirectColor"};
  const char* name = current.Class >= 0 && current.Class < 6 ? kClasses[current.Class] : "unknown";
  return "the screen offers no TrueColor visual of 24 or 32 bits (its own is " + std::to_string(current.Depth) +
         "-bit " + name + ")";
}

SDL_Window* FullScreenWindow::Create(const char* title, const SDL_Rect& screen) {
  const Area area = CoveringArea(screen.x, screen.y, screen.w, screen.h);
  // On X11 SDL asks for full screen only once the window is mapped, then waits a tenth of a
  // second to see the window change, which a window made at the screen's size never does: the
  // game would start that much later. The same request, made as the window is mapped, costs
  // nothing. SDL then takes the window for an ordinary one of the screen's size, which it is.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && SDL_strcmp(driver, "x11") == 0) {
    SDL_Window* window = MakeHidden(title, area);
    if (window == nullptr) return nullptr;
    SDL_SysWMinfo info;
    if (X11Info(window, info)) {
      Display* display = info.info.x11.display;
      XWindowAttributes attributes{};
      XGetWindowAttributes(display, info.info.x11.window, &attributes);
      const uint32_t current = static_cast<uint32_t>(XVisualIDFromVisual(attributes.visual));
      const std::vector<VisualOffer> offers = VisualsOf(display, XScreenNumberOfScreen(attributes.screen));
      const uint32_t chosen = ChooseVisual(offers, current);
      if (chosen == 0) {
        const auto mine = std::find_if(offers.begin(), offers.end(), [&](const VisualOffer& v) { return v.Id == current; });
        unusable_ = NoVisualText(mine != offers.end() ? *mine : VisualOffer{});
      } else if (chosen != current) {
        // A deep-colour screen (30 bits): its pixels are nothing SDL or our scaler writes, but
        // the server shows a 24- or 32-bit window on it all the same.
        char id[32];
        std::snprintf(id, sizeof id, "0x%x", chosen);
        SDL_SetHintWithPriority(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, id, SDL_HINT_OVERRIDE);
        SDL_DestroyWindow(window);
        window = MakeHidden(title, area);
        if (window == nullptr) return nullptr;
        if (!X11Info(window, info)) {
          SDL_ShowWindow(window);
          return window;
        }
      }
      window_ = window;
      display_ = display;
      xWindow_ = info.info.x11.window;
      root_ = attributes.root;
      XWindowAttributes rootAttributes{};
      XGetWindowAttributes(display, root_, &rootAttributes);
      rootW_ = rootAttributes.width;
      rootH_ = rootAttributes.height;
      follows_ = area == CoveringArea(0, 0, rootW_, rootH_);
      // The screen's new sizes come as the root window's configure events; SDL passes them on.
      XSelectInput(display, root_, rootAttributes.your_event_mask | StructureNotifyMask);
      SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
      MarkFullScreenBeforeMapping(display, xWindow_);
      SDL_ShowWindow(window);
      return window;
    }
    SDL_DestroyWindow(window);
  }
  return SDL_CreateWindow(title, area.X, area.Y, area.W, area.H, SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS);
}

bool FullScreenWindow::Examine(const SDL_SysWMmsg& message) {
  if (display_ == nullptr || message.subsystem != SDL_SYSWM_X11) return false;
  const XEvent& event = message.msg.x11.event;
  if (event.type == ConfigureNotify && event.xconfigure.window == root_) {
    Follow(event.xconfigure.width, event.xconfigure.height);
    return false;
  }
  if ((event.type != FocusIn && event.type != FocusOut) || event.xfocus.window != xWindow_ ||
      event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab || event.xfocus.detail == NotifyInferior)
    return false;
  // SDL hears only of a focus given to the window itself; one that follows the pointer (where
  // no window manager sets it, or one has just gone) it ignores, and the game would wait for good.
  const bool was = pointerFocus_;
  pointerFocus_ = event.type == FocusIn && event.xfocus.detail == NotifyPointer;
  if (event.type == FocusOut) TakeFocusIfNobodyHolds();
  return pointerFocus_ != was;
}

void FullScreenWindow::Follow(int width, int height) {
  if (width == rootW_ && height == rootH_) return;
  rootW_ = width;
  rootH_ = height;
  // A window manager fits a full-screen window to its monitor itself; the request does the same
  // where none runs. A window made for one monitor of several is the window manager's to place.
  if (!follows_ || window_ == nullptr) return;
  const Area now = CoveringArea(0, 0, width, height);
  XMoveResizeWindow(display_, xWindow_, now.X, now.Y, static_cast<unsigned>(now.W), static_cast<unsigned>(now.H));
  XFlush(display_);
}

void FullScreenWindow::TakeFocusIfNobodyHolds() {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  if (focus != None) return;
  char name[32];
  std::snprintf(name, sizeof name, "WM_S%d", DefaultScreen(display_));
  if (XGetSelectionOwner(display_, XInternAtom(display_, name, False)) != None) return;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display_, xWindow_, &attributes) == 0 || attributes.map_state != IsViewable) return;
  XSetInputFocus(display_, xWindow_, RevertToPointerRoot, CurrentTime);
  XFlush(display_);
}

}  // namespace kloss
