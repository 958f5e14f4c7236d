/*
 * Converts text between UTF-8, code page 1252 and UTF-16. Utf8Check is a byte-fed state machine,
 * and Utf8LetterAt runs a fresh one at a position to learn whether a whole letter starts there.
 * RepairUtf8 and Utf8ToUtf16 both step through a string by that answer and move one byte on when
 * it is 0, so damaged input cannot stall them. New UTF-8 is built by AppendUtf8, while
 * Utf16Decoder keeps a high surrogate between calls and so needs Finish after the last unit.
 */
#include "Utf.h"

#include <array>

namespace inst {
namespace {

// Code points of 0x80..0x9F in code page 1252; the five unassigned bytes map to
// the C1 control of the same number, as the Windows converter does.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendCp1252(std::string& out, unsigned char b) {
  if (b < 0x80) out += static_cast<char>(b);
  else if (b < 0xA0) AppendUtf8(out, kCp1252High[b - 0x80]);
  else AppendUtf8(out, b);
}

// The code point of the valid letter of n bytes at s[i].
char32_t CodePointAt(const std::string& s, std::size_t i, std::size_t n) {
  // Indexed by letter length, so n must be 1 to 4; entry 0 only fills the gap. Each mask strips
  // the length marker from the lead byte.
  static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t cp = static_cast<unsigned char>(s[i]) & kLeadBits[n];
  for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return cp;
}

constexpr bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

void Utf8Check::Feed(unsigned char b) {
  if (!valid_) return;
  if (need_ == 0) {
    if (b < 0x80) return;
    // C0 and C1 fall through to the failure branch, since they could only start overlong forms of
    // ASCII.
    if (b >= 0xC2 && b <= 0xDF) { need_ = 1; lo_ = 0x80; hi_ = 0xBF; }
    else if (b == 0xE0) { need_ = 2; lo_ = 0xA0; hi_ = 0xBF; }
    else if (b == 0xED) { need_ = 2; lo_ = 0x80; hi_ = 0x9F; }
    else if (b >= 0xE1 && b <= 0xEF) { need_ = 2; lo_ = 0x80; hi_ = 0xBF; }
    else if (b == 0xF0) { need_ = 3; lo_ = 0x90; hi_ = 0xBF; }
    else if (b >= 0xF1 && b <= 0xF3) { need_ = 3; lo_ = 0x80; hi_ = 0xBF; }
    else if (b == 0xF4) { need_ = 3; lo_ = 0x80; hi_ = 0x8F; }
    else valid_ = false;
    return;
  }
  // Only the second byte has a narrowed range: E0 80 is overlong, ED A0 a surrogate and F4 90 past
  // U+10FFFF. The full range is restored below for the bytes after it.
  if (b < lo_ || b > hi_) {
    valid_ = false;
    return;
  }
  --need_;
  lo_ = 0x80;
  hi_ = 0xBF;
}

std::size_t Utf8LetterAt(const std::string& s, std::size_t i) {
  Utf8Check check;
  for (std::size_t k = i; k < s.size() && k < i + 4; ++k) {
    check.Feed(static_cast<unsigned char>(s[k]));
    // Tested before Complete(), because a bad lead byte leaves need_ at 0 and would otherwise pass
    // as a whole letter.
    if (check.Failed()) return 0;
    if (check.Complete()) return k - i + 1;
  }
  return 0;
}

std::string Utf8Prefix(const std::string& s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t count = 0; i < s.size() && count < n; ++count) {
    // The first byte counts whatever it is, then its continuation bytes are taken along: C3 A5 62
    // with n = 1 gives C3 A5.
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return s.substr(0, i);
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // U+00E5 gives C3 A5: the top bits 3 go into the lead byte, the low six bits 25 (hex) into the
    // next.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Cp1252ToUtf8(const std::string& s) {
  std::string out;
  out.reserve(s.size() + s.size() / 2);
  for (char ch : s) AppendCp1252(out, static_cast<unsigned char>(ch));
  return out;
}

std::string RepairUtf8(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = Utf8LetterAt(s, i);
    if (n > 0) {
      out.append(s, i, n);
      i += n;
    } else {
      // Only this one byte is converted and the next is tried afresh: in E5 72 the E5 becomes C3
      // A5 and the 72 stays a plain letter.
      AppendCp1252(out, static_cast<unsigned char>(s[i]));
      ++i;
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(const std::string& s) {
  std::u16string out;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = Utf8LetterAt(s, i);
    char32_t cp = n > 0 ? CodePointAt(s, i, n) : 0xFFFD;
    i += n > 0 ? n : 1;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      // U+1F600 leaves F600 after the subtraction, which splits into D83D and DE00.
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

void Utf16Decoder::Put(char16_t unit, std::string& out) {
  if (high_ != 0) {
    if (IsLowSurrogate(unit)) {
      AppendUtf8(out, 0x10000 + ((char32_t{high_} - 0xD800) << 10) + (unit - 0xDC00));
      high_ = 0;
      return;
    }
    // The waiting high surrogate is given up, but the current unit is still handled below and may
    // itself be a new high one.
    AppendUtf8(out, 0xFFFD);
    high_ = 0;
  }
  if (IsHighSurrogate(unit)) high_ = unit;
  else if (IsLowSurrogate(unit)) AppendUtf8(out, 0xFFFD);
  else AppendUtf8(out, unit);
}

void Utf16Decoder::Finish(std::string& out) {
  if (high_ != 0) AppendUtf8(out, 0xFFFD);
  high_ = 0;
}

}  // namespace inst
