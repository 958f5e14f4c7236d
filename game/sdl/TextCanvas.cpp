/*
 * Text and filled rectangles are drawn into the 16-bit back buffer, within its width and the clip
 * rows. TextOut asks Font for an open font of the current face, weight and height, has Render turn
 * the line into a surface, and blends that over the picture. Font files, opened fonts and recent
 * lines are all remembered, since finding, opening and rendering are repeated for the same texts.
 * The font search takes a file beside the program first, then Fontconfig's match, and refuses mere
 * generic substitutes.
 */
#include "sdl/TextCanvas.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "media/Sprite.h"
#include "sdl/ProgramFolder.h"

namespace kloss {
namespace {

// Rendered lines kept for reuse: the menu and the counter repeat the same few texts every frame.
constexpr size_t kCachedTexts = 16;

std::string Lower(std::string s) {
  // The cast matters: tolower is undefined for negative values, which bytes above 127 are where
  // char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

uint16_t Pack(int r, int g, int b) { return ToRgb565(Rgb{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)}); }

// True when the font file is of the weight asked for and one of its family names is accepted.
bool FontFileFits(const std::string& file, const std::vector<std::string>& accepted, bool bold) {
  int faces = 0;
  FcPattern* font = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(file.c_str()), 0, nullptr, &faces);
  if (font == nullptr) return false;
  int weight = -1;
  bool fits = false;
  // The weight must be exactly regular or bold, so a semi-bold file fits neither request.
  if (FcPatternGetInteger(font, FC_WEIGHT, 0, &weight) == FcResultMatch &&
      weight == (bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR)) {
    FcChar8* family = nullptr;
    // A font can carry several family names, for instance in different languages; one accepted
    // name is enough.
    for (int i = 0; !fits && FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i)
      fits = std::find(accepted.begin(), accepted.end(), Lower(reinterpret_cast<const char*>(family))) != accepted.end();
  }
  FcPatternDestroy(font);
  return fits;
}

// The first TrueType or OpenType file in `folder` (in name order) that fits, or "".
std::string FontFileIn(const std::string& folder, const std::vector<std::string>& accepted, bool bold) {
  namespace fs = std::filesystem;
  std::error_code error;
  std::vector<std::string> files;
  // Errors end the walk instead of throwing, so a folder that is missing simply offers no fonts.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string ext = Lower(it->path().extension().string());
    std::error_code kind;
    if ((ext == ".ttf" || ext == ".otf") && it->is_regular_file(kind)) files.push_back(it->path().string());
  }
  // Directory order is unspecified; sorting makes the choice the same on every run.
  std::sort(files.begin(), files.end());
  for (const std::string& file : files)
    if (FontFileFits(file, accepted, bold)) return file;
  return {};
}

}  // namespace

std::string LocateFontWithFontconfig(const std::string& face, bool bold) {
  return LocateFontPreferring(ProgramFolder(), face, bold);
}

std::string LocateFontPreferring(const std::string& folder, const std::string& face, bool bold) {
  // The library keeps its configuration for the whole run; loading it again per face costs time.
  if (FcInit() != FcTrue) return {};
  // Borrowed from Fontconfig, so it is not released here, unlike the two patterns.
  FcConfig* config = FcConfigGetCurrent();
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // This adds the configured aliases to the pattern's families, so it has to come before the
  // accepted names are collected.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);

  // Families the request accepts: the face and those bound to it strongly (metric-compatible
  // stand-ins); weakly bound ones are the generic fallback that any name would get.
  std::vector<std::string> accepted;
  FcValue value;
  FcValueBinding binding = FcValueBindingWeak;
  for (int i = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
    if (value.type != FcTypeString || binding == FcValueBindingWeak) continue;
    accepted.push_back(Lower(reinterpret_cast<const char*>(value.u.s)));
  }

  // A font shipped beside the program comes first: the package carries the face the game was made
  // with, whatever stand-in the system would pick.
  std::string file = FontFileIn(folder, accepted, bold);
  FcResult result = FcResultNoMatch;
  // Fontconfig returns its nearest font even when the face is not installed, so the match counts
  // only if its family is among the accepted ones. Otherwise the result stays empty.
  FcPattern* match = file.empty() ? FcFontMatch(config, pattern, &result) : nullptr;
  if (match != nullptr) {
    FcChar8* matchedFamily = nullptr;
    FcChar8* path = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch &&
        FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
      const std::string name = Lower(reinterpret_cast<const char*>(matchedFamily));
      if (std::find(accepted.begin(), accepted.end(), name) != accepted.end())
        file = reinterpret_cast<const char*>(path);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return file;
}

TextCanvas::TextCanvas(BackBuffer& target, ErrorReporter report, FontLocator locate)
    : target_(target), report_(std::move(report)), locate_(std::move(locate)) {
  // A failed start is remembered; Font then returns null and TextOut draws nothing.
  ttfStarted_ = TTF_Init() == 0;
}

TextCanvas::~TextCanvas() {
  for (auto& entry : cache_) SDL_FreeSurface(entry.Surface);
  // Fonts must be closed while SDL_ttf is still running, so this comes before TTF_Quit.
  for (auto& [key, font] : fonts_) TTF_CloseFont(font);
  if (ttfStarted_) TTF_Quit();
}

// The right and bottom edges are exclusive. Coordinates are 64-bit so that a position plus a text
// width cannot overflow: a span from -10 to 700 is cut to 0 to 640. The rows are bounded by
// clipTop_ and clipBottom_ alone.
void TextCanvas::Fill(int64_t left, int64_t top, int64_t right, int64_t bottom, Rgb colour) {
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, clipTop_);
  right = std::min<int64_t>(right, BackBuffer::kWidth);
  bottom = std::min<int64_t>(bottom, clipBottom_);
  const uint16_t pixel = ToRgb565(colour);
  for (int64_t y = top; y < bottom; ++y)
    std::fill(target_.Pixels() + y * BackBuffer::kWidth + left, target_.Pixels() + y * BackBuffer::kWidth + right,
              pixel);
}

void TextCanvas::FillRect(const Rect& rect) {
  if (style_ == BrushStyle::Clear) return;
  Fill(rect.Left, rect.Top, rect.Right, rect.Bottom, brush_);
}

_TTF_Font* TextCanvas::Font() {
  if (!ttfStarted_ || height_ <= 0) return nullptr;
  // Each face and weight is searched for once. A failed search is kept as an empty name, so later
  // calls skip the costly lookup.
  auto [where, fresh] = files_.try_emplace({face_, bold_});
  if (fresh) where->second = locate_ ? locate_(face_, bold_) : std::string();
  const std::string& file = where->second;
  if (file.empty()) {
    const std::string label = face_ + (bold_ ? " bold" : "");
    // The insert succeeds only the first time, so a missing font is reported once and not with
    // every text drawn.
    if (reported_.insert(label).second && report_) report_("Cannot find the font " + label);
    return nullptr;
  }
  auto found = fonts_.find({file, height_});
  if (found != fonts_.end()) return found->second;

  // The largest point size whose line (ascent plus descent) fits the requested cell height.
  TTF_Font* font = nullptr;
  // The size starts at the cell height and shrinks by one until the line fits: with a height of
  // 16, a font 19 high at size 16 is tried at 15, then 14, and so on. The file is opened once and
  // then only resized.
  for (int size = height_; size > 0; --size) {
    if (font == nullptr) {
      font = TTF_OpenFont(file.c_str(), size);
      if (font == nullptr) break;
    } else if (TTF_SetFontSize(font, size) != 0) {
      break;
    }
    if (TTF_FontHeight(font) <= height_) break;
  }
  if (font == nullptr) {
    if (reported_.insert(file).second && report_) report_("Cannot open the font file " + file);
    return nullptr;
  }
  // Keyed by file and height, so two faces that lead to the same file share one font.
  fonts_[{file, height_}] = font;
  return font;
}

// The surface returned belongs to the cache and the caller must not free it; a later call may
// evict it. The font's address can serve as a key because no method here closes a font before the
// destructor.
SDL_Surface* TextCanvas::Render(_TTF_Font* font, const std::string& text) {
  for (auto it = cache_.begin(); it != cache_.end(); ++it) {
    if (it->Font == font && it->Colour == colour_ && it->Text == text) {
      // Moves the hit to the front, so the last entry is the one unused for longest and is evicted
      // first.
      cache_.splice(cache_.begin(), cache_, it);
      return cache_.front().Surface;
    }
  }
  SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{colour_.R, colour_.G, colour_.B, 255});
  if (surface == nullptr) return nullptr;
  // Blend reads pixels as 32-bit values with alpha in the top byte, so the layout is fixed here.
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(surface);
  if (argb == nullptr) return nullptr;
  if (cache_.size() == kCachedTexts) {
    SDL_FreeSurface(cache_.back().Surface);
    cache_.pop_back();
  }
  cache_.push_front(CachedText{font, text, colour_, argb});
  return argb;
}

void TextCanvas::Blend(const SDL_Surface* text, int x, int y) {
  // The limits are in the text's own columns and rows: at x = -5 drawing starts with column 5, and
  // at x = 630 a text 20 wide stops after 10 columns.
  const int left = std::max(0, -x), top = std::max(0, clipTop_ - y);
  const int right = std::min(text->w, BackBuffer::kWidth - x), bottom = std::min(text->h, clipBottom_ - y);
  for (int row = top; row < bottom; ++row) {
    // Rows are found by the pitch, as a surface may pad them beyond its width.
    const auto* from = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(text->pixels) + row * text->pitch);
    uint16_t* line = target_.Pixels() + (y + row) * BackBuffer::kWidth;
    for (int col = left; col < right; ++col) {
      const uint32_t argb = from[col];
      const int a = static_cast<int>(argb >> 24);
      if (a == 0) continue;
      const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
      if (a == 255) {
        line[x + col] = Pack(r, g, b);
        continue;
      }
      const uint16_t under = line[x + col];
      // Widens the 5- and 6-bit channels to 0 to 255 before mixing: 31 becomes 255 and 16 becomes
      // 131. White text with alpha 128 over black then gives 128 in each channel.
      const int ur = ((under >> 11) & 0x1F) * 255 / 31, ug = ((under >> 5) & 0x3F) * 255 / 63, ub = (under & 0x1F) * 255 / 31;
      line[x + col] = Pack((r * a + ur * (255 - a)) / 255, (g * a + ug * (255 - a)) / 255, (b * a + ub * (255 - a)) / 255);
    }
  }
}

void TextCanvas::TextOut(int x, int y, const std::string& text) {
  if (text.empty()) return;
  TTF_Font* font = Font();
  if (font == nullptr) return;
  SDL_Surface* surface = Render(font, text);
  if (surface == nullptr) return;
  // The background is painted first, since Blend mixes soft edges with what lies beneath. With any
  // other brush style the picture shows through around the letters.
  if (style_ == BrushStyle::Solid)
    Fill(x, y, int64_t{x} + surface->w, int64_t{y} + TTF_FontHeight(font), brush_);
  Blend(surface, x, y);
}

}  // namespace kloss
