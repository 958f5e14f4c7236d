#include "LevelFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <locale.h>
#include <memory>
#include <system_error>
#include <utility>

namespace kloss {

namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr uint8_t kEndOfText = 26;  // Ctrl-Z

}  // namespace

void LevelParser::EndLine() {
  if (column_ < kBrickColumns) {
    state_ = State::Failed;
    return;
  }
  ++row_;
  column_ = 0;
  state_ = row_ == kBrickRows ? State::Done : State::Cells;
}

bool LevelParser::Feed(const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    if (state_ == State::Done || state_ == State::Failed) return false;
    const uint8_t b = data[i];
    if (b == kEndOfText) {
      // Nothing after Ctrl-Z is text: the open line ends here, and a level still short of its
      // rows is refused.
      EndLine();
      if (state_ != State::Done) state_ = State::Failed;
      return false;
    }
    if (afterCr_) {
      afterCr_ = false;
      if (b == kLf) continue;
    }
    if (b == kCr || b == kLf) {
      afterCr_ = b == kCr;
      EndLine();
      continue;
    }
    if (state_ == State::SkipToLineEnd) continue;
    if (b < '0' || b > '9') {
      state_ = State::Failed;
      return false;
    }
    cells_[row_][column_] = static_cast<uint8_t>(b - '0');
    if (++column_ == kBrickColumns) state_ = State::SkipToLineEnd;
  }
  return state_ != State::Done && state_ != State::Failed;
}

std::optional<LevelCells> LevelParser::Finish() {
  if (state_ == State::Cells || state_ == State::SkipToLineEnd) {
    EndLine();  // the end of the input ends the last line
    if (state_ != State::Done) state_ = State::Failed;
  }
  if (state_ != State::Done) return std::nullopt;
  return cells_;
}

std::optional<LevelCells> ParseLevel(const uint8_t* data, size_t size) {
  LevelParser parser;
  parser.Feed(data, size);
  return parser.Finish();
}

std::optional<LevelCells> ReadLevelFile(const std::string& path) {
  // Non-blocking open, so a pipe put in a level file's place cannot stall the game; only a
  // regular file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(::fdopen(fd, "rb"), &std::fclose);
  if (!file) {
    ::close(fd);
    return std::nullopt;
  }
  LevelParser parser;
  uint8_t buffer[4096];
  for (;;) {
    const size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    if (got > 0 && !parser.Feed(buffer, got)) break;
    if (got < sizeof buffer) {
      if (std::ferror(file.get())) return std::nullopt;
      break;
    }
  }
  return parser.Finish();
}

namespace {

bool HasLevelExtension(const std::string& name) {
  if (name.size() < 4) return false;
  const char* ext = name.c_str() + name.size() - 4;
  return ext[0] == '.' && (ext[1] | 0x20) == 'l' && (ext[2] | 0x20) == 'v' && (ext[3] | 0x20) == 'l';
}

// The user's collation, or the byte order of the C locale where none is configured.
class UserCollation {
 public:
  UserCollation() {
    locale_ = newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (!locale_) locale_ = newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
  }
  ~UserCollation() {
    if (locale_) freelocale(locale_);
  }
  UserCollation(const UserCollation&) = delete;
  UserCollation& operator=(const UserCollation&) = delete;

  // A key whose wide-string order is the case-folded collation order of `name`.
  std::wstring Key(const std::string& name) const {
    std::wstring wide = Widen(name);
    for (auto& ch : wide) ch = static_cast<wchar_t>(locale_ ? towlower_l(static_cast<wint_t>(ch), locale_)
                                                            : std::towlower(static_cast<wint_t>(ch)));
    if (!locale_) return wide;
    const size_t need = wcsxfrm_l(nullptr, wide.c_str(), 0, locale_);
    std::wstring key(need + 1, L'\0');
    wcsxfrm_l(key.data(), wide.c_str(), key.size(), locale_);
    key.resize(need);
    return key;
  }

 private:
  // Decodes in the user's character set; bytes it cannot decode stand for themselves.
  std::wstring Widen(const std::string& name) const {
    std::wstring out;
    std::mbstate_t state{};
    const locale_t previous = locale_ ? uselocale(locale_) : static_cast<locale_t>(nullptr);
    const char* p = name.c_str();
    const char* end = p + name.size();
    while (p < end) {
      wchar_t ch = 0;
      const size_t n = std::mbrtowc(&ch, p, static_cast<size_t>(end - p), &state);
      if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2) || n == 0) {
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
        state = std::mbstate_t{};
        ++p;
      } else {
        out.push_back(ch);
        p += n;
      }
    }
    if (previous) uselocale(previous);
    return out;
  }

  locale_t locale_ = static_cast<locale_t>(nullptr);
};

}  // namespace

void SortLevelNames(std::vector<std::string>& names) {
  const UserCollation collation;
  std::vector<std::pair<std::wstring, std::string>> keyed;
  keyed.reserve(names.size());
  for (auto& name : names) keyed.emplace_back(collation.Key(name), std::move(name));
  std::sort(keyed.begin(), keyed.end());  // key first, then the bytes: always the same order
  names.clear();
  for (auto& entry : keyed) names.push_back(std::move(entry.second));
}

std::vector<std::string> ListLevelFiles(const std::string& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  if (folder.empty()) return names;  // no folder known: no level files, not the current directory's
  std::error_code ec;
  fs::directory_iterator it{fs::path(folder), ec};
  const fs::directory_iterator end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!HasLevelExtension(name)) continue;
    std::error_code statError;
    // status() follows links: a link to a regular file counts, a dangling one does not.
    if (!fs::is_regular_file(it->status(statError)) || statError) continue;
    names.push_back(name);
  }
  SortLevelNames(names);
  return names;
}

}  // namespace kloss
