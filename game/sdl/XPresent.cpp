#include "sdl/XPresent.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xcb/composite.h>
#include <xcb/present.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xcb/xfixes.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>

#include "sdl/EventWait.h"

namespace kloss {
namespace {

// A frame or a question that has not come back this long after its blank waits for a clock
// that stalled.
constexpr uint64_t kStall = 50000;
// A picture unchanged this long rests: the blanks are asked for less often.
constexpr uint64_t kResting = 250000;
// Whether the window is redirected is looked at again this often while a compositor runs (one
// may unredirect a full-screen window, with no word to it), and a few times soon after a change.
constexpr uint64_t kLookEvery = 2000000;
constexpr uint64_t kLookSoon[] = {50000, 200000, 500000};

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> Own(T* reply) {
  return Reply<T>(reply, &std::free);
}

// The window's visual draws 0x00RRGGBB pixels of 32 bits, as the scaler writes them. SDL picks
// a DirectColor visual where there is one (for gamma ramps), with the same pixels.
bool TrueColour(xcb_connection_t* c, uint32_t visual, uint8_t depth) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  bool wide = false;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
    if (f.data->depth == depth) wide = f.data->bits_per_pixel == 32;
  if (!wide || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
  for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
    for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
        if (v.data->visual_id == visual)
          return (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR || v.data->_class == XCB_VISUAL_CLASS_DIRECT_COLOR) &&
                 v.data->red_mask == 0xFF0000 &&
                 v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF;
  return false;
}

}  // namespace

std::unique_ptr<XPresent> XPresent::Open(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    return nullptr;
  // The window was made on SDL's connection: it must have reached the server before ours asks.
  XSync(info.info.x11.display, False);

  std::unique_ptr<XPresent> p(new XPresent);
  p->window_ = static_cast<uint32_t>(info.info.x11.window);
  xcb_connection_t* c = xcb_connect(DisplayString(info.info.x11.display), nullptr);
  p->connection_ = c;
  if (xcb_connection_has_error(c)) return nullptr;
  for (const xcb_extension_t* ext : {&xcb_present_id, &xcb_shm_id, &xcb_xfixes_id}) {
    const xcb_query_extension_reply_t* e = xcb_get_extension_data(c, const_cast<xcb_extension_t*>(ext));
    if (e == nullptr || !e->present) return nullptr;
  }
  // One round trip for all the questions.
  const auto presentAsked = xcb_present_query_version(c, 1, 2);
  const auto shmAsked = xcb_shm_query_version(c);
  const auto fixesAsked = xcb_xfixes_query_version(c, 5, 0);
  const auto attributesAsked = xcb_get_window_attributes(c, p->window_);
  const auto geometryAsked = xcb_get_geometry(c, p->window_);
  const auto present = Own(xcb_present_query_version_reply(c, presentAsked, nullptr));
  const auto shm = Own(xcb_shm_query_version_reply(c, shmAsked, nullptr));
  const auto fixes = Own(xcb_xfixes_query_version_reply(c, fixesAsked, nullptr));
  const auto attributes = Own(xcb_get_window_attributes_reply(c, attributesAsked, nullptr));
  const auto geometry = Own(xcb_get_geometry_reply(c, geometryAsked, nullptr));
  if (!present || !shm || !shm->shared_pixmaps || !fixes || fixes->major_version < 2 || !attributes || !geometry)
    return nullptr;
  p->depth_ = geometry->depth;
  p->passFd_ = shm->major_version > 1 || (shm->major_version == 1 && shm->minor_version >= 2);
  if (!TrueColour(c, attributes->visual, p->depth_)) return nullptr;

  p->root_ = geometry->root;
  p->WatchCompositor();

  p->eventId_ = xcb_generate_id(c);
  xcb_present_select_input(c, p->eventId_, p->window_,
                           XCB_PRESENT_EVENT_MASK_CONFIGURE_NOTIFY | XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY |
                               XCB_PRESENT_EVENT_MASK_IDLE_NOTIFY);
  p->opcode_ = xcb_get_extension_data(c, &xcb_present_id)->major_opcode;
  p->region_ = xcb_generate_id(c);
  xcb_xfixes_create_region(c, p->region_, 0, nullptr);
  return p;
}

void XPresent::WatchCompositor() {
  xcb_connection_t* c = connection_;
  int screen = 0;
  for (auto s = xcb_setup_roots_iterator(xcb_get_setup(c)); s.rem && s.data->root != root_; xcb_screen_next(&s)) ++screen;
  const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
  const auto atomAsked = xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.c_str());
  const xcb_query_extension_reply_t* composite = xcb_get_extension_data(c, &xcb_composite_id);
  const bool haveComposite = composite != nullptr && composite->present;
  // It answers only clients that told their version first.
  xcb_composite_query_version_cookie_t compositeAsked{};
  if (haveComposite) compositeAsked = xcb_composite_query_version(c, 0, 4);
  const auto atom = Own(xcb_intern_atom_reply(c, atomAsked, nullptr));
  if (haveComposite) {
    const auto v = Own(xcb_composite_query_version_reply(c, compositeAsked, nullptr));
    if (v && (v->major_version > 0 || v->minor_version >= 2)) compositeOpcode_ = composite->major_opcode;
  }
  // No Composite: nothing can be redirected, and the queued path is right whoever owns what.
  if (!atom || compositeOpcode_ == 0) return;
  selection_ = atom->atom;
  fixesEvent_ = xcb_get_extension_data(c, &xcb_xfixes_id)->first_event;
  xcb_xfixes_select_selection_input(c, root_, selection_,
                                    XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
  const auto owner = Own(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection_), nullptr));
  OwnerChanged(owner ? owner->owner : 0, NowMicros());
  if (owner_ != 0) LookForRedirection(NowMicros());
}

void XPresent::OwnerChanged(uint32_t owner, uint64_t now) {
  owner_ = owner;
  // A compositor takes the selection first and redirects the windows after: looked at soon, a
  // few times. One that went has its windows unredirected by the server.
  quickLooks_ = 0;
  lookAt_ = owner_ != 0 ? now + kLookSoon[0] : 0;
  if (owner_ == 0) LookForRedirection(now);
}

void XPresent::LookForRedirection(uint64_t now) {
  lookAt_ = 0;
  if (Looking()) return;  // the look under way answers for now too
  if (owner_ == 0) {
    EndLook(false, now);
    return;
  }
  // Compositors redirect the root's children (our window's frame, where a window manager
  // reparents it): the windows from ours up to the root are found first.
  path_.clear();
  treeOf_ = window_;
  treeAsked_ = xcb_query_tree(connection_, treeOf_).sequence;
  xcb_flush(connection_);
}

void XPresent::ContinueLook(uint64_t now) {
  xcb_connection_t* c = connection_;
  void* reply = nullptr;
  xcb_generic_error_t* error = nullptr;
  if (treeAsked_ != 0) {
    if (xcb_poll_for_reply(c, treeAsked_, &reply, &error) == 0) return;
    treeAsked_ = 0;
    std::free(error);
    const auto tree = Own(static_cast<xcb_query_tree_reply_t*>(reply));
    path_.push_back(treeOf_);
    const uint32_t parent = tree ? tree->parent : 0;
    if (parent != 0 && parent != root_ && path_.size() < 8) {
      treeOf_ = parent;
      treeAsked_ = xcb_query_tree(c, parent).sequence;
    } else {
      // Naming the pixmap of a window that is not redirected is refused: the pixmap's geometry,
      // asked after it, is there only for a redirected one.
      for (const uint32_t w : path_) {
        const uint32_t pixmap = xcb_generate_id(c);
        const xcb_void_cookie_t named = xcb_composite_name_window_pixmap_checked(c, w, pixmap);
        looks_.push_back({pixmap, named.sequence, xcb_get_geometry(c, pixmap).sequence});
      }
    }
    xcb_flush(c);
    return;
  }
  if (looks_.empty()) return;
  // The answers come in order: once the last is here, all are.
  if (xcb_poll_for_reply(c, looks_.back().Geometry, &reply, &error) == 0) return;
  void* const lastReply = reply;
  xcb_generic_error_t* const lastError = error;
  bool redirected = false;
  for (size_t i = 0; i < looks_.size(); ++i) {
    const Look& look = looks_[i];
    reply = lastReply;
    error = lastError;
    if (i + 1 < looks_.size()) {
      reply = nullptr;
      error = nullptr;
      xcb_poll_for_reply(c, look.Geometry, &reply, &error);
    }
    std::free(error);
    std::free(xcb_request_check(c, xcb_void_cookie_t{look.Named}));  // answered already: the geometry came after it
    if (reply != nullptr) {
      redirected = true;
      xcb_free_pixmap(c, look.Pixmap);
    }
    std::free(reply);
  }
  looks_.clear();
  EndLook(redirected, now);
}

void XPresent::EndLook(bool redirected, uint64_t now) {
  redirected_ = owner_ != 0 && redirected;
  if (owner_ == 0)
    lookAt_ = 0;
  else if (lookAt_ != 0)
    ;  // asked again meanwhile (a new owner, an expose)
  else if (quickLooks_ + 1 < static_cast<int>(std::size(kLookSoon)))
    lookAt_ = now + kLookSoon[++quickLooks_];
  else
    lookAt_ = now + kLookEvery;
}

XPresent::~XPresent() {
  if (connection_ == nullptr) return;
  FreePixmap();
  // Closing the connection frees what the server holds for it.
  xcb_disconnect(connection_);
}

void XPresent::FreePixmap() {
  // The server keeps what a frame still in flight reads; our side may let go at once.
  if (pixmap_ != 0) xcb_free_pixmap(connection_, pixmap_);
  if (segment_ != 0) xcb_shm_detach(connection_, segment_);
  if (pixels_ != nullptr && mapped_ != 0) munmap(pixels_, mapped_);
  if (pixels_ != nullptr && mapped_ == 0) shmdt(pixels_);
  xcb_flush(connection_);
  pixmap_ = segment_ = 0;
  pixels_ = nullptr;
  mapped_ = 0;
  width_ = height_ = 0;
  frameOut_ = false;
}

bool XPresent::ShareMemfd(size_t bytes, uint32_t segment, unsigned& attach) {
  const int fd = memfd_create("klossbana-frame", MFD_CLOEXEC);
  if (fd < 0) return false;
  void* memory = ftruncate(fd, static_cast<off_t>(bytes)) == 0
                     ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                     : MAP_FAILED;
  if (memory == MAP_FAILED) {
    close(fd);
    return false;
  }
  pixels_ = static_cast<uint32_t*>(memory);
  mapped_ = bytes;
  // xcb closes the descriptor once sent: the mapping and the server's hold are all that keep it.
  attach = xcb_shm_attach_fd_checked(connection_, segment, fd, 0).sequence;
  return true;
}

bool XPresent::ShareSysV(size_t bytes, uint32_t segment, unsigned& attach) {
  const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return false;
  void* memory = shmat(id, nullptr, 0);
  // Marked for removal before the server hears of it, so that it goes with the last to detach
  // even if the game dies before the server answers; Linux lets a marked segment be attached.
  shmctl(id, IPC_RMID, nullptr);
  if (memory == reinterpret_cast<void*>(-1)) return false;
  pixels_ = static_cast<uint32_t*>(memory);
  mapped_ = 0;
  // Writable: a pixmap may be drawn on by the server, so it refuses one on a read-only segment.
  attach = xcb_shm_attach_checked(connection_, segment, static_cast<uint32_t>(id), 0).sequence;
  return true;
}

bool XPresent::MakePixmap() {
  FreePixmap();
  sizeChanged_ = false;
  xcb_connection_t* c = connection_;
  const auto geometry = Own(xcb_get_geometry_reply(c, xcb_get_geometry(c, window_), nullptr));
  if (!geometry || geometry->depth != depth_ || geometry->width == 0 || geometry->height == 0) return false;
  const size_t bytes = size_t{geometry->width} * geometry->height * 4;
  // A memfd first; a server that refuses it (or a kernel without it) gets a SysV segment.
  for (const bool fd : {true, false}) {
    if (fd && !passFd_) continue;
    const uint32_t segment = xcb_generate_id(c);
    unsigned attach = 0;
    if (!(fd ? ShareMemfd(bytes, segment, attach) : ShareSysV(bytes, segment, attach))) continue;
    // Attached and made in one round trip.
    const uint32_t pixmap = xcb_generate_id(c);
    const auto made = xcb_shm_create_pixmap_checked(c, pixmap, window_, geometry->width, geometry->height, depth_,
                                                    segment, 0);
    const auto attachError = Own(xcb_request_check(c, xcb_void_cookie_t{attach}));
    const auto makeError = Own(xcb_request_check(c, made));
    // A segment the server never attached must not be detached: that would be refused too.
    if (!attachError) segment_ = segment;
    if (attachError || makeError) {
      FreePixmap();
      if (fd && attachError) {
        passFd_ = false;  // the server cannot take our memory so: SysV from now on
        continue;
      }
      return false;
    }
    pixmap_ = pixmap;
    width_ = geometry->width;
    height_ = geometry->height;
    // New memory is zero: black, but see-through where the pixels have an alpha.
    if (Opaque() != 0) std::fill_n(pixels_, size_t{geometry->width} * geometry->height, Opaque());
    return true;
  }
  return false;
}

void XPresent::Show(const std::vector<Rect>& areas, uint64_t msc, bool atOnce) {
  std::vector<xcb_rectangle_t> rects;
  rects.reserve(areas.size());
  for (const Rect& a : areas)
    rects.push_back(xcb_rectangle_t{static_cast<int16_t>(a.Left), static_cast<int16_t>(a.Top),
                                    static_cast<uint16_t>(a.Width()), static_cast<uint16_t>(a.Height())});
  xcb_xfixes_set_region(connection_, region_, static_cast<uint32_t>(rects.size()), rects.data());
  // Copied, never flipped: the one pixmap is ours again as soon as the server has copied it.
  // At once is target 0: copied as soon as the server has it.
  const uint32_t options = XCB_PRESENT_OPTION_COPY | (msc == 0 || atOnce ? XCB_PRESENT_OPTION_ASYNC : 0);
  xcb_present_pixmap(connection_, window_, pixmap_, ++serial_, XCB_NONE, region_, 0, 0, XCB_NONE, XCB_NONE,
                     XCB_NONE, options, atOnce ? 0 : msc, 0, 0, 0, nullptr);
  xcb_flush(connection_);
  frameTarget_ = msc;
  frameSent_ = NowMicros();
  frameOut_ = true;
  ++sentFrames_;
}

bool XPresent::Busy(uint64_t now) const {
  // At once: long answered unless the server is stuck. At a blank: 50 ms after it at most.
  return frameOut_ && now - frameSent_ < kStall + (frameTarget_ != 0 ? 2 * BlankClock::kSlowestPeriod : 0);
}

void XPresent::WaitIdle(BlankClock& clock, TickMargin& margin) {
  for (uint64_t now = NowMicros(); Busy(now) && !failed_; now = NowMicros()) {
    pollfd connection{xcb_get_file_descriptor(connection_), POLLIN, 0};
    const uint64_t left = kStall + 2 * BlankClock::kSlowestPeriod;  // Busy ends by then anyway
    poll(&connection, 1, static_cast<int>(left / 1000) + 1);
    Poll(clock, margin, NowMicros());
  }
}

void XPresent::Ask(const BlankClock& clock, uint64_t now) {
  if (askOpen_) return;
  // While frames go out, every blank keeps the clock true; while the picture rests (the menu),
  // a few a second keep it steady at a fraction of the cost.
  if (clock.Steady() && now - frameSent_ > kResting && now - askSent_ < kResting) return;
  // The next blank whatever its count: divisor 1, remainder 0.
  askSerial_ += 2;
  xcb_present_notify_msc(connection_, window_, askSerial_, 0, 1, 0);
  xcb_flush(connection_);
  askSent_ = now;
  askDue_ = clock.Steady() ? clock.TimeOf(clock.FirstAt(now)) : now;
  askOpen_ = true;
}

void XPresent::AskCount(uint64_t coming) {
  if (countOpen_) return;
  // Divisor 0: at blank `coming`, or at once where the server counts it already.
  countSerial_ += 2;
  xcb_present_notify_msc(connection_, window_, countSerial_, coming, 0, 0);
  xcb_flush(connection_);
  countComing_ = coming;
  countOpen_ = true;
}

bool XPresent::Stalled(const BlankClock& clock, uint64_t now) const {
  const uint64_t due = askSent_ + (clock.Steady() ? static_cast<uint64_t>(clock.Period()) : 0);
  return askOpen_ && now > due + kStall;
}

void XPresent::Poll(BlankClock& clock, TickMargin& margin, uint64_t now) {
  // Nothing else comes on this connection: one read takes what has come, the queue gives the rest.
  polled_ = now;
  if (lookAt_ != 0 && now >= lookAt_ && !failed_) LookForRedirection(now);
  for (xcb_generic_event_t* event = xcb_poll_for_event(connection_); event != nullptr;
       event = xcb_poll_for_queued_event(connection_)) {
    const auto* any = reinterpret_cast<const xcb_present_generic_event_t*>(event);
    if (event->response_type == 0) failed_ = true;  // the server refused a request
    const uint8_t type = event->response_type & 0x7F;
    if (selection_ != 0 && type == fixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY) {
      const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
      if (notify->selection == selection_)
        OwnerChanged(notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER ? notify->owner : 0, now);
    }
    const bool ours = (event->response_type & 0x7F) == XCB_GE_GENERIC && any->extension == opcode_;
    switch (ours ? any->evtype : -1) {
      case XCB_PRESENT_EVENT_COMPLETE_NOTIFY: {
        const auto* done = reinterpret_cast<const xcb_present_complete_notify_event_t*>(event);
        if (done->kind == XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC && done->serial == askSerial_) {
          askOpen_ = false;
          clock.Blank(done->msc, done->ust, now);
        } else if (done->kind == XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC && done->serial == countSerial_) {
          countOpen_ = false;
          clock.Counted(countComing_, done->msc, done->ust);
        } else if (done->kind == XCB_PRESENT_COMPLETE_KIND_PIXMAP && done->serial == serial_ && frameTarget_ != 0 &&
                   done->mode == XCB_PRESENT_COMPLETE_MODE_COPY && clock.Steady()) {
          // A frame that reached the server after its blank is copied at once, a little late.
          const bool late = done->msc > frameTarget_ || done->ust > clock.TimeOf(frameTarget_) + 1000;
          late ? margin.Missed() : margin.Made();
        }
        break;
      }
      case XCB_PRESENT_EVENT_IDLE_NOTIFY: {
        const auto* idle = reinterpret_cast<const xcb_present_idle_notify_event_t*>(event);
        if (idle->serial == serial_ && idle->pixmap == pixmap_) frameOut_ = false;
        break;
      }
      case XCB_PRESENT_EVENT_CONFIGURE_NOTIFY: {
        const auto* configure = reinterpret_cast<const xcb_present_configure_notify_event_t*>(event);
        if (configure->width != width_ || configure->height != height_) sizeChanged_ = true;
        break;
      }
      default:
        break;
    }
    std::free(event);
  }
  // What was read above holds the look's answers too.
  if (Looking() && !failed_) ContinueLook(now);
  if (xcb_connection_has_error(connection_)) failed_ = true;
}

}  // namespace kloss
