#pragma once
// The text encodings the installer meets, to and from UTF-8, its own text: the UTF-8
// check, code page 1252 (scripts from Windows editors) and UTF-16 (Notepad's
// "Unicode" scripts, the strings of a shell link).
#include <cstddef>
#include <string>

namespace inst {

// Streaming UTF-8 check (no overlong forms, no surrogates, nothing past U+10FFFF).
class Utf8Check {
 public:
  void Feed(unsigned char b);
  bool Valid() const { return valid_ && need_ == 0; }
  bool Failed() const { return !valid_; }
  bool Complete() const { return need_ == 0; }

 private:
  bool valid_ = true;
  int need_ = 0;
  unsigned char lo_ = 0x80, hi_ = 0xBF;
};

// Length of the valid UTF-8 letter that starts at s[i], or 0 when the byte there
// starts none (a stray continuation byte, a cut or overlong form, a surrogate).
std::size_t Utf8LetterAt(const std::string& s, std::size_t i);

// The first n characters of a UTF-8 text (continuation bytes go with their letter).
std::string Utf8Prefix(const std::string& s, std::size_t n);

void AppendUtf8(std::string& out, char32_t cp);

std::string Cp1252ToUtf8(const std::string& s);

// UTF-8 text in which a byte that starts no valid letter is read as code page 1252,
// so damaged UTF-8 still gives valid UTF-8.
std::string RepairUtf8(const std::string& s);

// UTF-16 units of a UTF-8 text; a byte that starts no valid letter becomes U+FFFD.
std::u16string Utf8ToUtf16(const std::string& s);

// UTF-16 units to UTF-8, fed one at a time: a surrogate pair becomes its letter, a
// surrogate without its pair U+FFFD.
class Utf16Decoder {
 public:
  void Put(char16_t unit, std::string& out);
  // The end of the units: a high surrogate still waiting for its pair is U+FFFD.
  void Finish(std::string& out);

 private:
  char16_t high_ = 0;
};

}  // namespace inst
