#include "Profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Utf.h"

namespace inst {
namespace {

// Bytes of one line that are kept; the rest of a longer line is dropped, which
// keeps memory bounded while every value still gets its full 2047 characters.
constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

class FileSource : public ByteSource {
 public:
  explicit FileSource(std::FILE* f) : f_(f) {}
  ~FileSource() override { std::fclose(f_); }
  std::size_t Read(char* buf, std::size_t n) override { return std::fread(buf, 1, n, f_); }
  void Rewind() override { std::rewind(f_); }

 private:
  std::FILE* f_;
};

// Case-insensitive form of a UTF-8 name: ASCII and the Latin-1 letters.
std::string Fold(const std::string& s) {
  std::string out = s;
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto b = static_cast<unsigned char>(out[i]);
    if (b >= 'A' && b <= 'Z') {
      out[i] = static_cast<char>(b + 32);
    } else if (b == 0xC3 && i + 1 < out.size()) {
      auto c = static_cast<unsigned char>(out[i + 1]);
      if (c >= 0x80 && c <= 0x9E && c != 0x97) out[i + 1] = static_cast<char>(c + 32);
      ++i;
    }
  }
  return out;
}

// The Windows reader's blanks: space, tab, vertical tab, form feed and Ctrl-Z, the
// end-of-file mark DOS editors leave at the end of a script.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A'; }

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// A value or name comes back as a zero-terminated text, so it ends at a zero byte.
std::string CutAtZero(std::string s) {
  std::size_t z = s.find('\0');
  if (z != std::string::npos) s.resize(z);
  return s;
}

// How the script's bytes are read. A UTF-16 script reaches the line reader already
// turned into UTF-8 (Utf16Source), but its names are measured in UTF-16 units.
enum class Encoding { kCp1252, kUtf8, kUtf16 };

// Notepad's "Unicode" (a little-endian byte-order mark) is UTF-16; editors here write
// UTF-8: a byte-order mark or valid UTF-8 throughout means UTF-8; anything else is
// code page 1252.
Encoding DetectEncoding(ByteSource& src) {
  src.Rewind();
  std::vector<char> buf(65536);
  Utf8Check check;
  bool first = true;
  for (;;) {
    std::size_t n = src.Read(buf.data(), buf.size());
    if (n == 0) break;
    if (first && n >= 2 && std::memcmp(buf.data(), "\xFF\xFE", 2) == 0) return Encoding::kUtf16;
    if (first && n >= 3 && std::memcmp(buf.data(), "\xEF\xBB\xBF", 3) == 0) return Encoding::kUtf8;
    first = false;
    for (std::size_t i = 0; i < n; ++i) check.Feed(static_cast<unsigned char>(buf[i]));
    if (check.Failed()) break;
  }
  return check.Valid() ? Encoding::kUtf8 : Encoding::kCp1252;
}

// The bytes of a UTF-16LE file after its byte-order mark, as UTF-8. A surrogate
// without its pair becomes U+FFFD; an odd last byte is no unit and is dropped.
class Utf16Source : public ByteSource {
 public:
  explicit Utf16Source(ByteSource& in) : in_(in), raw_(65536) {}
  std::size_t Read(char* buf, std::size_t n) override {
    while (pos_ == out_.size() && !done_) Refill();
    std::size_t k = std::min(n, out_.size() - pos_);
    std::memcpy(buf, out_.data() + pos_, k);
    pos_ += k;
    return k;
  }
  void Rewind() override {
    in_.Rewind();
    out_.clear();
    pos_ = 0;
    done_ = false;
    atStart_ = true;
    haveLow_ = false;
    decoder_ = Utf16Decoder();
  }

 private:
  void Refill() {
    out_.clear();
    pos_ = 0;
    std::size_t n = in_.Read(raw_.data(), raw_.size());
    if (n == 0) {
      done_ = true;
      decoder_.Finish(out_);
      return;
    }
    for (std::size_t i = 0; i < n; ++i) {
      auto b = static_cast<unsigned char>(raw_[i]);
      if (!haveLow_) {
        low_ = b;
        haveLow_ = true;
        continue;
      }
      haveLow_ = false;
      const auto unit = static_cast<char16_t>(low_ | (b << 8));
      if (atStart_) {
        atStart_ = false;
        if (unit == 0xFEFF) continue;
      }
      decoder_.Put(unit, out_);
    }
  }

  ByteSource& in_;
  std::vector<char> raw_;
  std::string out_;
  std::size_t pos_ = 0;
  bool done_ = false;
  bool atStart_ = true;
  bool haveLow_ = false;
  unsigned char low_ = 0;
  Utf16Decoder decoder_;
};

// Length in bytes of the letter at s[i] as the line holds it, and in *units its room in
// the reader's key buffer: the file's own bytes, or UTF-16 units for a UTF-16 file.
std::size_t LetterAt(const std::string& s, std::size_t i, Encoding enc, std::size_t* units) {
  std::size_t n = enc == Encoding::kCp1252 ? 0 : Utf8LetterAt(s, i);
  if (n == 0) {
    *units = 1;
    return 1;
  }
  *units = enc == Encoding::kUtf16 ? (n == 4 ? 2 : 1) : n;
  return n;
}

std::size_t Units(const std::string& s, Encoding enc) {
  std::size_t total = 0, units = 0;
  for (std::size_t i = 0; i < s.size(); total += units) i += LetterAt(s, i, enc, &units);
  return total;
}

// The longest run of whole letters from the start of s that takes at most max units.
std::string CutToUnits(const std::string& s, std::size_t max, Encoding enc) {
  std::size_t i = 0, total = 0, units = 0;
  while (i < s.size()) {
    std::size_t n = LetterAt(s, i, enc, &units);
    if (total + units > max) break;
    total += units;
    i += n;
  }
  return s.substr(0, i);
}

// Calls onLine for every line until it returns false; CR LF, LF and a lone CR end a line.
void ForEachLine(ByteSource& src, const std::function<bool(const std::string&)>& onLine) {
  std::vector<char> buf(65536);
  std::string line;
  bool pendingCr = false;
  bool any = false;
  for (;;) {
    std::size_t n = src.Read(buf.data(), buf.size());
    if (n == 0) break;
    for (std::size_t i = 0; i < n; ++i) {
      char c = buf[i];
      if (pendingCr) {
        pendingCr = false;
        if (c == '\n') continue;
      }
      if (c == '\r' || c == '\n') {
        if (!onLine(line)) return;
        line.clear();
        any = false;
        pendingCr = (c == '\r');
        continue;
      }
      any = true;
      if (line.size() < kMaxLineBytes) line += c;
    }
  }
  if (any) onLine(line);
}

// Text of a name or value as the file holds it, as UTF-8.
std::string TextOf(const std::string& raw, Encoding enc) {
  return enc == Encoding::kCp1252 ? Cp1252ToUtf8(raw) : RepairUtf8(raw);
}

// One line inside the section: its key (trimmed, ended at a zero byte) and where its
// '=' is, if it has one.
struct Entry {
  const std::string& line;
  std::size_t eq;
  std::string rawKey;
  std::string folded;
  bool HasValue() const { return eq != std::string::npos; }
};

// The value of an entry that has one: trimmed, one pair of quotes taken off, cut to
// the reader's length.
std::string ValueOf(const Entry& e, Encoding enc) {
  std::string v = CutAtZero(Trim(e.line.substr(e.eq + 1)));
  if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
  if (enc == Encoding::kCp1252) return Cp1252ToUtf8(v.substr(0, kMaxValueLength));
  return Utf8Prefix(RepairUtf8(v.substr(0, 4 * kMaxValueLength)), kMaxValueLength);
}

// Calls onEntry for each key line of the first section whose name matches, until it
// returns false; the section ends at the next header, and later sections of that name
// are ignored.
void ScanSection(ByteSource& file, Encoding enc, const std::string& section,
                 const std::function<bool(const Entry&)>& onEntry) {
  file.Rewind();
  std::optional<Utf16Source> utf16;
  ByteSource* src = &file;
  if (enc == Encoding::kUtf16) src = &utf16.emplace(file);
  const std::string wanted = Fold(section);
  bool inside = false;
  bool firstLine = true;
  ForEachLine(*src, [&](const std::string& rawLine) {
    std::string line = rawLine;
    if (firstLine && enc == Encoding::kUtf8 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
      line.erase(0, 3);
    firstLine = false;
    line = Trim(line);
    if (line.empty() || line[0] == ';') return true;
    if (line[0] == '[') {
      // A header ends at its first ']'; without one the rest of the line is the name.
      if (inside) return false;
      std::size_t close = line.find(']');
      std::string name = close == std::string::npos ? line.substr(1) : line.substr(1, close - 1);
      inside = Fold(TextOf(CutAtZero(Trim(name)), enc)) == wanted;
      return true;
    }
    if (!inside) return true;
    const std::size_t eq = line.find('=');
    std::string rawKey = CutAtZero(Trim(line.substr(0, eq)));
    std::string folded = Fold(TextOf(rawKey, enc));
    return onEntry(Entry{line, eq, std::move(rawKey), std::move(folded)});
  });
}

// The section's key names as the reader lists them. They go through one zero-separated
// buffer of the reader's size, filled while two bytes are left; a name that does not
// fit is cut there and still listed, the list ending after it. An empty name ends the
// list too. A line without '=' (a note, a forgotten value) is never listed and takes
// no room.
std::vector<std::string> ListKeys(ByteSource& file, Encoding enc, const std::string& section) {
  std::vector<std::string> keys;
  std::size_t room = kKeyListBytes;
  ScanSection(file, enc, section, [&](const Entry& e) {
    if (!e.HasValue()) return true;
    if (e.rawKey.empty() || room <= 2) return false;
    const std::size_t units = Units(e.rawKey, enc);
    if (units + 2 <= room) {
      room -= units + 1;
      keys.push_back(TextOf(e.rawKey, enc));
      return true;
    }
    std::string cut = TextOf(CutToUnits(e.rawKey, room - 2, enc), enc);
    if (!cut.empty()) keys.push_back(std::move(cut));
    return false;
  });
  return keys;
}

// Looks up each of the folded names: the first line of a name gives its value, or none
// where that line has no '=' (such a line hides a later value; the lookup gives the
// default).
std::unordered_map<std::string, std::optional<std::string>> LookUp(
    ByteSource& file, Encoding enc, const std::string& section,
    const std::unordered_set<std::string>& names) {
  std::unordered_map<std::string, std::optional<std::string>> values;
  ScanSection(file, enc, section, [&](const Entry& e) {
    if (!names.count(e.folded) || values.count(e.folded)) return true;
    values.emplace(e.folded, e.HasValue() ? std::optional<std::string>(ValueOf(e, enc)) : std::nullopt);
    return values.size() < names.size();
  });
  return values;
}

std::string DefaultValue(const std::string& def) {
  std::string d = def.substr(0, kMaxValueLength);
  while (!d.empty() && d.back() == ' ') d.pop_back();
  return d;
}

// Only a regular file is read: a pipe or device in the script's place reads as missing.
std::unique_ptr<ByteSource> OpenFile(const std::string& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat st {};
  std::FILE* f = nullptr;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) f = ::fdopen(fd, "rb");
  if (!f) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<FileSource>(f);
}

}  // namespace

std::string ProfileString(ByteSource& src, const std::string& section, const std::string& key,
                          const std::string& def) {
  const std::string folded = Fold(key);
  const auto values = LookUp(src, DetectEncoding(src), section, {folded});
  auto it = values.find(folded);
  return it == values.end() || !it->second ? DefaultValue(def) : *it->second;
}

std::vector<std::string> ProfileSection(ByteSource& src, const std::string& section) {
  std::vector<std::string> lines;
  const Encoding enc = DetectEncoding(src);
  const std::vector<std::string> keys = ListKeys(src, enc, section);
  if (keys.empty()) return lines;
  std::unordered_set<std::string> names;
  for (const std::string& key : keys) names.insert(Fold(key));
  const auto values = LookUp(src, enc, section, names);
  for (const std::string& key : keys) {
    auto it = values.find(Fold(key));
    lines.push_back(key + '=' + (it == values.end() ? std::string() : it->second.value_or("")));
  }
  return lines;
}

std::string GetProfileString(const std::string& file, const std::string& section,
                             const std::string& key, const std::string& def) {
  const std::unique_ptr<ByteSource> src = OpenFile(file);
  return src ? ProfileString(*src, section, key, def) : DefaultValue(def);
}

std::vector<std::string> GetProfileSection(const std::string& file, const std::string& section) {
  const std::unique_ptr<ByteSource> src = OpenFile(file);
  return src ? ProfileSection(*src, section) : std::vector<std::string>();
}

}  // namespace inst
