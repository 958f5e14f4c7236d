/*
 * Checks the conversions between UTF-8 and UTF-16 with tables of input and expected output, where
 * damaged input must give U+FFFD and never an error. Decode feeds the streaming decoder one unit
 * at a time, and the round-trip test joins both directions.
 */
#include <gtest/gtest.h>

#include <string>

#include "Utf.h"

namespace {

std::string Decode(const std::u16string& units) {
  // Finish has to follow the last Put: a high surrogate at the end of the text can only be judged
  // unpaired once no more units come.
  inst::Utf16Decoder decoder;
  std::string out;
  for (char16_t u : units) decoder.Put(u, out);
  decoder.Finish(out);
  return out;
}

// Text from elsewhere (a script, a path on disk) may be any bytes: each byte that starts
// no valid letter becomes one U+FFFD, and the next byte is read afresh.
TEST(Utf, Utf8ToUtf16) {
  // Some literals are split, as in "a\x80" "b", because a hex escape would otherwise take the
  // following b as another digit.
  struct Case {
    const char* what;
    std::string in;
    std::u16string out;
  } cases[] = {
      {"ASCII", "Kloss", u"Kloss"},
      {"two and three bytes", "å€", u"å€"},
      {"four bytes make a pair", "a\U0001F3AEb", u"a\xD83C\xDFAE" u"b"},
      {"stray continuation byte", "a\x80" "b", u"a\uFFFDb"},
      {"code page 1252 byte", "\xE5r", u"\uFFFDr"},
      {"overlong form", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"letter cut at the end", "x\xF0\x9F\x98", u"x\uFFFD\uFFFD\uFFFD"},
      {"cut letter before a letter", "\xC3" "å", u"\uFFFDå"},
  };
  for (const Case& c : cases) EXPECT_EQ(inst::Utf8ToUtf16(c.in), c.out) << c.what;
}

TEST(Utf, Utf16Decoder) {
  // D83C DFAE is 0x10000 + (0x3C << 10) + 0x3AE = U+1F3AE. With two highs before the low, the
  // first becomes U+FFFD and the second still pairs.
  struct Case {
    const char* what;
    std::u16string in;
    std::string out;
  } cases[] = {
      {"letters", u"Räksmörgås €", "Räksmörgås €"},
      {"surrogate pair", u"a\xD83C\xDFAE" u"b", "a\U0001F3AEb"},
      {"lone high surrogate", u"a\xD83C" u"b", "a\uFFFDb"},
      {"lone low surrogate", u"a\xDFAE" u"b", "a\uFFFDb"},
      {"high surrogate at the end", u"a\xD83C", "a\uFFFD"},
      {"two highs, then a low", u"\xD83C\xD83C\xDFAE", "\uFFFD\U0001F3AE"},
      {"low before high", u"\xDFAE\xD83C", "\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.in), c.out) << c.what;
}

// The code points sit on both sides of each change in UTF-8 length (7F/80, 7FF/800, FFFF/10000)
// and of the surrogate gap (D7FF/E000). A genuine U+FFFD must survive too.
TEST(Utf, ValidTextRoundTrips) {
  std::string text;
  for (char32_t cp : {0x1u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFDu, 0xFFFFu, 0x10000u, 0x10FFFFu})
    inst::AppendUtf8(text, cp);
  EXPECT_EQ(Decode(inst::Utf8ToUtf16(text)), text);
  EXPECT_EQ(inst::RepairUtf8(text), text);
}

// The count is in code points: two letters of "åäö" are four bytes, and U+1F3AE counts once
// although UTF-16 needs two units for it.
TEST(Utf, Utf8Prefix) {
  EXPECT_EQ(inst::Utf8Prefix("åäö", 2), "åä");
  EXPECT_EQ(inst::Utf8Prefix("a\U0001F3AE", 2), "a\U0001F3AE");
  EXPECT_EQ(inst::Utf8Prefix("ab", 5), "ab");
  EXPECT_EQ(inst::Utf8Prefix("ab", 0), "");
}

}  // namespace
