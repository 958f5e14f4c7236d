#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Profile.h"
#include "ProfileText.h"
#include "TempDir.h"

using inst::GetProfileSection;
using inst::GetProfileString;
using insttest::ProfileSectionFromText;
using insttest::ProfileStringFromText;
using insttest::IsValidUtf8;
using insttest::Utf16File;

namespace {

const std::string kData = KLOSS_CORE_TEST_DATA;

std::string Repeat(const std::string& piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

struct LookupCase {
  const char* what;
  std::string text;
  const char* section;
  const char* key;
  const char* def;
  std::string expected;
};

// Names the case in test listings.
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.what; }

class ProfileLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(ProfileLookup, ReadsLikeTheWindowsReader) {
  const LookupCase& c = GetParam();
  const std::string got = ProfileStringFromText(c.text, c.section, c.key, c.def);
  EXPECT_EQ(got, c.expected) << c.what;
  EXPECT_TRUE(IsValidUtf8(got)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ProfileLookup,
    testing::Values(
        LookupCase{"plain", "[Init]\nName=Klossbana\n", "Init", "Name", "d", "Klossbana"},
        LookupCase{"names ignore case", "[init]\nNAME=Klossbana\n", "Init", "Name", "d", "Klossbana"},
        LookupCase{"value keeps case", "[Init]\nName=KlossBANA\n", "INIT", "name", "d", "KlossBANA"},
        LookupCase{"blanks trimmed", "  [ Init ]  \n \t Name \t=\t Kloss bana \t\n", "Init", "Name", "d", "Kloss bana"},
        LookupCase{"double quotes lose one pair", "[Init]\nName=\"\"x\"\"\n", "Init", "Name", "d", "\"x\""},
        LookupCase{"single quotes lose one pair", "[Init]\nName=' x '\n", "Init", "Name", "d", " x "},
        LookupCase{"mismatched quotes stay", "[Init]\nName=\"x'\n", "Init", "Name", "d", "\"x'"},
        LookupCase{"lone quote stays", "[Init]\nName=\"\n", "Init", "Name", "d", "\""},
        LookupCase{"comment line", "[Init]\n;Name=a\n  ; Name=b\nName=c\n", "Init", "Name", "d", "c"},
        LookupCase{"no inline comments", "[Init]\nName=b ;c\n", "Init", "Name", "d", "b ;c"},
        LookupCase{"lines before a section ignored", "Name=a\n[Init]\n", "Init", "Name", "d", "d"},
        LookupCase{"section name ends at first ]", "[Init]x]\nName=a\n", "Init", "Name", "d", "a"},
        LookupCase{"first duplicate key wins", "[Init]\nName=a\nname=b\n", "Init", "Name", "d", "a"},
        LookupCase{"first duplicate section read", "[Init]\nName=a\n[init]\nName=b\nInfo=c\n", "Init", "Info", "d", "d"},
        LookupCase{"empty value is empty", "[Init]\nName=\n", "Init", "Name", "d", ""},
        LookupCase{"missing key gives default", "[Init]\nInfo=x\n", "Init", "Name", "def", "def"},
        LookupCase{"missing section gives default", "[Files]\nName=x\n", "Init", "Name", "def", "def"},
        LookupCase{"default loses trailing blanks", "", "Init", "Name", "def  ", "def"},
        LookupCase{"= in value kept", "[Init]\nName=a=b\n", "Init", "Name", "d", "a=b"},
        LookupCase{"CR LF ends lines", "[Init]\r\nName=a\r\nInfo=b\r\n", "Init", "Info", "d", "b"},
        LookupCase{"lone CR ends lines", "[Init]\rName=a\rInfo=b", "Init", "Info", "d", "b"},
        LookupCase{"value cut at 2047", "[Init]\nName=" + std::string(3000, 'x') + "\n", "Init", "Name", "d", std::string(2047, 'x')},
        LookupCase{"CP1252 letters", "[Init]\nName=\xe5\xe4\xf6\xc5\xc4\xd6\n", "Init", "Name", "d", "åäöÅÄÖ"},
        LookupCase{"CP1252 0x80..0x9F", "[Init]\nName=\x80\x96\x85\x81\n", "Init", "Name", "d", "€–…\xc2\x81"},
        LookupCase{"UTF-8 throughout", "[Init]\nName=Ünïcødé €\n", "Init", "Name", "d", "Ünïcødé €"},
        LookupCase{"UTF-8 cut counts characters", "[Init]\nName=" + std::string(2046, 'x') + "åå\n", "Init", "Name", "d", std::string(2046, 'x') + "å"},
        LookupCase{"Latin-1 names ignore case", "[Init]\nNÄMN=a\n", "init", "nämn", "d", "a"},
        LookupCase{"zero byte ends a value", std::string("[Init]\nName=ab\0cd\n", 18), "Init", "Name", "d", "ab"}),
    [](const testing::TestParamInfo<LookupCase>& info) { return "case" + std::to_string(info.index); });

// Where scripts written by hand or by other editors meet the Windows reader's own
// rules; each expected value is the Windows result.
INSTANTIATE_TEST_SUITE_P(
    WindowsAgreement, ProfileLookup,
    testing::Values(
        // A header without its ']' still opens the section, whatever follows on the line.
        LookupCase{"header without ] opens the section", "[Init\nName=a\n", "Init", "Name", "d", "a"},
        LookupCase{"header without ] ends the one before", "[ShortCut]\r\nName=Link\r\n[Files\r\n1=a.exe|a.exe\r\n", "ShortCut", "1", "d", "d"},
        LookupCase{"key under a header without ]", "[ShortCut]\r\nName=Link\r\n[Files\r\n1=a.exe|a.exe\r\n", "Files", "1", "d", "a.exe|a.exe"},
        LookupCase{"header without ] loses trailing blanks", "[Init \t\x1A\r\nName=a\r\n", "init", "name", "d", "a"},
        LookupCase{"lone CR inside a header", "[Init\r]\r\nName=x", "Init", "Name", "d", "x"},
        LookupCase{"lone [ is the empty-named section", "[\nName=e\n", "", "Name", "d", "e"},
        LookupCase{"[] is the empty-named section", "[Init]\nName=a\n[]\nName=e\n", "", "Name", "d", "e"},
        LookupCase{"header still ends at its first ]", "[Init]]\nName=a\n", "Init", "Name", "d", "a"},
        // Ctrl-Z, form feed and vertical tab are blanks like space and tab.
        LookupCase{"DOS end-of-file mark after a value", "[Files]\r\n1=readme.txt|readme.txt\x1A", "Files", "1", "d", "readme.txt|readme.txt"},
        LookupCase{"Ctrl-Z line at the end", "[Init]\r\nName=a\r\n\x1A", "Init", "Name", "d", "a"},
        LookupCase{"FF and VT around key and value", "[Init]\n\f\vName\f\v=\v\fx\f\v\n", "Init", "Name", "d", "x"},
        LookupCase{"every blank around the section name", "\x1A\f\v [\x1A\f\v\tInit\t\v\f\x1A] \x1A\nName=x\n", "Init", "Name", "d", "x"},
        LookupCase{"blanks inside a value stay", "[Init]\nName=a\x1A\f\vb\n", "Init", "Name", "d", "a\x1A\f\vb"},
        LookupCase{"Ctrl-Z before a quoted value", "[Init]\nName=\x1A\"x\"\x1A\n", "Init", "Name", "d", "x"},
        // Blanks inside the brackets go.
        LookupCase{"blanks inside brackets", "[ Init ]\nName=x\n", "Init", "Name", "d", "x"},
        LookupCase{"tabs inside brackets", "[\tInit\t]\nName=x\n", "Init", "Name", "d", "x"},
        LookupCase{"blank inside a section name stays", "[In it]\nName=x\n", "In it", "Name", "d", "x"},
        // A line without '=' names a key without a value: its lookup gives the default,
        // and met first it hides a later value of that name.
        LookupCase{"line without = gives the default", "[Init]\nName\n", "Init", "Name", "d", "d"},
        LookupCase{"line without = with an empty default", "[Init]\nName\n", "Init", "Name", "", ""},
        LookupCase{"line without = hides a later key", "[Init]\nName\nName=b\n", "Init", "Name", "d", "d"},
        LookupCase{"line without = hides a key of other case", "[Init]\nNAME\nname=b\n", "Init", "Name", "d", "d"},
        LookupCase{"line without = after the key", "[Init]\nName=a\nName\n", "Init", "Name", "d", "a"},
        LookupCase{"line without = loses its blanks", "[Init]\n \x1AName \f\nName=b\n", "Init", "name", "d", "d"},
        LookupCase{"line without = of another name", "[Init]\nNamn\nName=b\n", "Init", "Name", "d", "b"},
        LookupCase{"conformance section: name3", "[section1]\r\nname1=val1\r\nname2=\r\nname3\r\nname4=val4\r\n[section2]\r\n", "section1", "name3", "default", "default"},
        LookupCase{"conformance section: name4", "[section1]\r\nname1=val1\r\nname2=\r\nname3\r\nname4=val4\r\n[section2]\r\n", "section1", "name4", "default", "val4"},
        LookupCase{"comment without = is no key", "[Init]\n;Name\n", "Init", ";Name", "d", "d"},
        // Kept where the Windows reader differs from Wine's.
        LookupCase{"comment with = is no key", "[Init]\n;Name=a\n", "Init", ";Name", "d", "d"},
        LookupCase{"default keeps its quotes", "", "Init", "Name", "\"d\"", "\"d\""},
        LookupCase{"default of blanks only is empty", "[Init]\n", "Init", "Name", "   ", ""},
        // A UTF-16LE script (Notepad's "Unicode").
        LookupCase{"UTF-16 script", Utf16File(u"[Init]\r\nName=Klossbana\r\n"), "Init", "Name", "d", "Klossbana"},
        LookupCase{"UTF-16 letters", Utf16File(u"[Spår]\r\nNamn=åäö € ‰\r\n"), "SPÅR", "NAMN", "d", "åäö € ‰"},
        LookupCase{"UTF-16 surrogate pair", Utf16File(u"[Init]\nName=a\U0001F600b\n"), "Init", "Name", "d", "a\U0001F600b"},
        LookupCase{"UTF-16 lone high surrogate", Utf16File(u"[Init]\nName=a\xD83D" u"b\n"), "Init", "Name", "d", "a\uFFFDb"},
        LookupCase{"UTF-16 lone low surrogate", Utf16File(u"[Init]\nName=a\xDE00" u"b\n"), "Init", "Name", "d", "a\uFFFDb"},
        LookupCase{"UTF-16 high surrogate at the end", Utf16File(u"[Init]\nName=a\xD83D"), "Init", "Name", "d", "a\uFFFD"},
        LookupCase{"UTF-16 odd last byte dropped", Utf16File(u"[Init]\nName=ab") + "c", "Init", "Name", "d", "ab"},
        LookupCase{"UTF-16 zero unit ends a value", Utf16File(std::u16string(u"[Init]\nName=ab\0cd\n", 18)), "Init", "Name", "d", "ab"},
        LookupCase{"UTF-16 blanks and lone CR", Utf16File(u"[ Init \x1A\rName\v=\fx\x1A"), "Init", "Name", "d", "x"},
        LookupCase{"UTF-16 value cut at 2047", Utf16File(u"[Init]\nName=" + std::u16string(3000, u'å')), "Init", "Name", "d", Repeat("å", 2047)},
        LookupCase{"UTF-16 mark only", "\xFF\xFE", "Init", "Name", "d", "d"},
        LookupCase{"UTF-16 mark and one byte", "\xFF\xFE[", "Init", "Name", "d", "d"},
        LookupCase{"UTF-16 mark then 8-bit text", "\xFF\xFE[Init]\nName=x\n", "Init", "Name", "d", "d"},
        LookupCase{"UTF-16 big-endian mark is not UTF-16", std::string("\xFE\xFF\0[\0I\0n\0i\0t\0]\0", 14), "Init", "Name", "d", "d"},
        // A UTF-8 file with a byte-order mark that is not valid UTF-8 throughout.
        LookupCase{"UTF-8 mark, code page 1252 value", "\xEF\xBB\xBF[Init]\nName=Kl\xF6ssbana \x80\n", "Init", "Name", "d", "Klössbana €"},
        LookupCase{"UTF-8 mark, valid and invalid mixed", "\xEF\xBB\xBF[Init]\nName=\xC3\xA5\xE5\x80\xC3\n", "Init", "Name", "d", "åå€Ã"},
        LookupCase{"UTF-8 mark, cut letters byte by byte", "\xEF\xBB\xBF[Init]\nName=\xE2\x82x\xF0\x9F\x98\n", "Init", "Name", "d", "â‚xðŸ˜"},
        LookupCase{"UTF-8 mark, overlong and surrogate forms", "\xEF\xBB\xBF[Init]\nName=\xC0\xAF\xED\xA0\x80\n", "Init", "Name", "d", "À¯í\xC2\xA0€"},
        LookupCase{"UTF-8 mark, code page 1252 names", "\xEF\xBB\xBF[Sp\xE5r]\nN\xC4MN=x\n", "spår", "nämn", "d", "x"},
        LookupCase{"UTF-8 mark, value cut at 2047 letters", "\xEF\xBB\xBF[Init]\nName=" + std::string(2046, 'x') + "\xE5\xE5\n", "Init", "Name", "d", std::string(2046, 'x') + "å"}),
    [](const testing::TestParamInfo<LookupCase>& info) { return "case" + std::to_string(info.index); });

struct ListingCase {
  const char* what;
  std::string text;
  std::vector<std::string> expected;
  const char* section = "Files";
};

void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.what; }

class ProfileListing : public testing::TestWithParam<ListingCase> {};

TEST_P(ProfileListing, ListsFilesLikeTheWindowsReader) {
  const ListingCase& c = GetParam();
  const std::vector<std::string> got = ProfileSectionFromText(c.text, c.section);
  EXPECT_EQ(got, c.expected) << c.what;
  for (const std::string& line : got) EXPECT_TRUE(IsValidUtf8(line)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    WindowsAgreement, ProfileListing,
    testing::Values(
        ListingCase{"header without ] opens [Files]", "[ShortCut]\r\nName=Link\r\n[Files\r\n1=a.exe|a.exe\r\n", {"1=a.exe|a.exe"}},
        ListingCase{"header without ] ends [Files]", "[Files]\r\n1=a\r\n[Other\r\n2=b\r\n", {"1=a"}},
        ListingCase{"Ctrl-Z after the last line", "[Files]\r\n1=a|b\r\n\x1A", {"1=a|b"}},
        ListingCase{"Ctrl-Z, FF, VT around keys and values", "[\x1A" "Files\f]\n\v1\x1A=\fa|b\x1A\n", {"1=a|b"}},
        // Lines without '=' are not enumerated (the Windows conformance section: name3 goes).
        ListingCase{"conformance section", "[section1]\r\nname1=val1\r\nname2=\r\nname3\r\nname4=val4\r\n[section2]\r\n",
                    {"name1=val1", "name2=", "name4=val4"}, "section1"},
        ListingCase{"note lines are not listed", "[Files]\r\n# the game and its levels\r\n1=game|game\r\nreadme.txt\r\n2=b|b\r\n",
                    {"1=game|game", "2=b|b"}},
        ListingCase{"only lines without =", "[Files]\nnote\nanother note\n", {}},
        ListingCase{"line without = hides a later key", "[Files]\n1\n1=a|a\n", {"1="}},
        ListingCase{"line without = after the key", "[Files]\n1=a|a\n1\n", {"1=a|a"}},
        ListingCase{"nameless line without = does not end the list", std::string("[Files]\n\0note\n1=a\n", 19), {"1=a"}},
        ListingCase{"long line without = takes no room", "[Files]\n" + std::string(20000, 'x') + "\n1=a\n", {"1=a"}},
        ListingCase{"UTF-16 [Files]", Utf16File(u"[Files]\r\n1=spår.exe|spår.exe\r\n2=b|b"), {"1=spår.exe|spår.exe", "2=b|b"}},
        ListingCase{"UTF-8 mark with a code page 1252 entry", "\xEF\xBB\xBF[Files]\n1=sp\xE5r|sp\xE5r\n2=\xC3\xA5|x\n", {"1=spår|spår", "2=å|x"}}),
    [](const testing::TestParamInfo<ListingCase>& info) { return "case" + std::to_string(info.index); });

TEST(ProfileSection, ListsEveryKeyLookedUpByName) {
  const std::string text =
      "[Files]\n1=a.exe|b.exe\n2=\n3=x\n1=other\n;4=comment\nnokey\n[Other]\n5=y\n[files]\n6=z\n";
  EXPECT_EQ(ProfileSectionFromText(text, "files"),
            (std::vector<std::string>{"1=a.exe|b.exe", "2=", "3=x", "1=a.exe|b.exe"}));
  EXPECT_TRUE(ProfileSectionFromText(text, "Missing").empty());
  EXPECT_TRUE(ProfileSectionFromText("", "Files").empty());
}

// A [Files] section: an optional first key `first`, then `count` keys made of `prefix`
// and a running number from 10000000 (so each name is the prefix and eight digits),
// then the lines in `tail`.
std::string LongFiles(const std::string& first, const std::string& prefix, int count,
                      const std::string& tail = "") {
  std::string text = "[Files]\r\n";
  if (!first.empty()) text += first + "=first\r\n";
  for (int i = 0; i < count; ++i)
    text += prefix + std::to_string(10000000 + i) + "=v" + std::to_string(i) + "\r\n";
  return text + tail;
}

TEST(ProfileSection, KeyListCutWhereTheBufferEnds) {
  // Nine-character names take ten bytes each: 1638 fit whole in 16384 bytes, leaving
  // four; the next name is cut to the two letters before the closing two zero bytes.
  // The cut name is listed and looked up like any other: here it finds a later key.
  std::vector<std::string> lines = ProfileSectionFromText(LongFiles("", "k", 2000, "K1=found\r\n"), "Files");
  ASSERT_EQ(lines.size(), 1639u);
  EXPECT_EQ(lines[1637], "k10001637=v1637");
  EXPECT_EQ(lines.back(), "k1=found");

  // ... or an earlier key, the first of that name ...
  // (the two first names take ten bytes, as one generated name does)
  lines = ProfileSectionFromText(LongFiles("", "k", 2000, "k1=late\r\n").insert(9, "k1=early\r\nzzzzzz=x\r\n"), "Files");
  ASSERT_EQ(lines.size(), 1640u);
  EXPECT_EQ(lines.front(), "k1=early");
  EXPECT_EQ(lines.back(), "k1=early");

  // ... or nothing, and its value is empty.
  lines = ProfileSectionFromText(LongFiles("", "k", 2000), "Files");
  ASSERT_EQ(lines.size(), 1639u);
  EXPECT_EQ(lines.back(), "k1=");

  // The section's end, before the cut name is found, leaves it empty as well.
  lines = ProfileSectionFromText(LongFiles("", "k", 2000, "[Other]\r\nk1=other\r\n"), "Files");
  ASSERT_EQ(lines.size(), 1639u);
  EXPECT_EQ(lines.back(), "k1=");
}

TEST(ProfileSection, KeyListCutCountsOnlyLinesWithEquals) {
  // A note line after every key changes nothing of where the list is cut.
  std::string text = "[Files]\r\nnote before\r\n";
  for (int i = 0; i < 2000; ++i)
    text += "k" + std::to_string(10000000 + i) + "=v" + std::to_string(i) + "\r\nnote " + std::to_string(i) + "\r\n";
  std::vector<std::string> lines = ProfileSectionFromText(text + "K1=found\r\n", "Files");
  ASSERT_EQ(lines.size(), 1639u);
  EXPECT_EQ(lines[1637], "k10001637=v1637");
  EXPECT_EQ(lines.back(), "k1=found");

  // The cut name is looked up like any name: a line without '=' met first hides the value,
  // whether it comes after the cut or before the list.
  lines = ProfileSectionFromText(LongFiles("", "k", 2000, "k1\r\nK1=found\r\n"), "Files");
  ASSERT_EQ(lines.size(), 1639u);
  EXPECT_EQ(lines.back(), "k1=");
  lines = ProfileSectionFromText(LongFiles("", "k", 2000, "K1=found\r\n").insert(9, "K1\r\n"), "Files");
  ASSERT_EQ(lines.size(), 1639u);
  EXPECT_EQ(lines.front(), "k10000000=v0");
  EXPECT_EQ(lines.back(), "k1=");
}

TEST(ProfileSection, KeyListBoundaries) {
  // Ten-character names take eleven bytes; 1489 of them take 16379. The first key's
  // length decides how many bytes are left for the next name; the reader stops while
  // two are left, or cuts the name to leave room for the two closing zero bytes.
  struct Case {
    const char* what;
    std::string first;
    std::size_t lines;
    std::string last;
  } cases[] = {
      {"last name just fits, one byte left", "abc", 1490, "kk10001488=v1488"},
      {"two bytes left: the list ends", "ab", 1490, "kk10001488=v1488"},
      {"three bytes left: one letter", "a", 1491, "k="},
      {"five bytes left: three letters", "", 1490, "kk1="},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = ProfileSectionFromText(LongFiles(c.first, "kk", 1600), "Files");
    ASSERT_EQ(lines.size(), c.lines) << c.what;
    EXPECT_EQ(lines.front(), c.first.empty() ? "kk10000000=v0" : c.first + "=first") << c.what;
    EXPECT_EQ(lines.back(), c.last) << c.what;
  }
}

TEST(ProfileSection, KeyListMeasuresTheFilesOwnUnits) {
  // Code page 1252: one byte per letter, so as with nine ASCII letters.
  std::vector<std::string> lines = ProfileSectionFromText(LongFiles("", "\xe5", 2000), "Files");
  ASSERT_EQ(lines.size(), 1639u);
  EXPECT_EQ(lines[1637], "å10001637=v1637");
  EXPECT_EQ(lines.back(), "å1=");

  // UTF-16: one unit per letter here, the same cut.
  std::u16string utf16 = u"[Files]\r\n";
  for (int i = 0; i < 2000; ++i) {
    const std::string digits = std::to_string(10000000 + i);
    utf16 += u"å" + std::u16string(digits.begin(), digits.end()) + u"=v\r\n";
  }
  lines = ProfileSectionFromText(Utf16File(utf16), "Files");
  ASSERT_EQ(lines.size(), 1639u);
  EXPECT_EQ(lines.back(), "å1=");

  // UTF-8: the file's bytes, two for "å"; eleven-byte names leave five bytes, three
  // for the cut name, which never ends inside a letter.
  lines = ProfileSectionFromText(LongFiles("", "å", 2000), "Files");
  ASSERT_EQ(lines.size(), 1490u);
  EXPECT_EQ(lines.back(), "å1=");
  lines = ProfileSectionFromText(LongFiles("", "xå", 2000), "Files");  // four bytes left
  ASSERT_EQ(lines.size(), 1366u);  // 1365 twelve-byte names take 16380
  EXPECT_EQ(lines.back(), "x=");
  lines = ProfileSectionFromText(LongFiles("abcdefghijkl", "åx", 2000), "Files");  // three left
  ASSERT_EQ(lines.size(), 1365u);
  EXPECT_EQ(lines.back(), "åx10001363=v1363");
}

TEST(ProfileSection, EmptyKeyNameEndsTheList) {
  EXPECT_EQ(ProfileSectionFromText("[Files]\n1=a\n=b\n2=c\n", "Files"),
            (std::vector<std::string>{"1=a"}));
}

TEST(ProfileFile, FixturesAndMissingFile) {
  EXPECT_EQ(GetProfileString(kData + "/nothing.inf", "Init", "Name", "Tegelbruk Installer"),
            "Tegelbruk Installer");
  EXPECT_TRUE(GetProfileSection(kData + "/nothing.inf", "Files").empty());
  EXPECT_EQ(GetProfileString(kData, "Init", "Name", "d"), "d");  // a folder reads as missing

  EXPECT_EQ(GetProfileString(kData + "/cp1252.inf", "Init", "Name", ""), "Tegelbruk åäö");
  EXPECT_EQ(GetProfileString(kData + "/cp1252.inf", "Init", "Info", ""), "Välj € och –");
  EXPECT_EQ(GetProfileSection(kData + "/cp1252.inf", "Files"),
            (std::vector<std::string>{"1=spår.exe|spår.exe"}));
  EXPECT_EQ(GetProfileString(kData + "/utf8-bom.inf", "init", "name", ""), "Klossbana åäö");
  EXPECT_EQ(GetProfileString(kData + "/utf8-bom.inf", "ShortCut", "Name", ""), "Snö");
  EXPECT_EQ(GetProfileString(kData + "/utf8.inf", "Init", "Name", ""), "Räksmörgås");

  EXPECT_EQ(GetProfileString(kData + "/Install.inf", "Init", "Background", ""), "bakgrund.jpg");
  EXPECT_EQ(GetProfileSection(kData + "/Install.inf", "Files"),
            (std::vector<std::string>{"1=Klossbana.exe|Klossbana.exe", "2=bana01.lvl|bana01.lvl",
                                      "3=bana02.lvl|bana02.lvl"}));
}

TEST(ProfileFile, PipeInPlaceOfTheScriptReadsAsMissing) {
  insttest::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "Install.inf").c_str(), 0644), 0);
  EXPECT_EQ(GetProfileString(dir / "Install.inf", "Init", "Name", "d"), "d");
  EXPECT_TRUE(GetProfileSection(dir / "Install.inf", "Files").empty());
}

TEST(ProfileFile, OpenedAfreshAtEachReading) {
  insttest::TempDir dir;
  const std::string file = dir / "Install.inf";
  insttest::WriteFile(file, "[Init]\nName=a\n");
  EXPECT_EQ(GetProfileString(file, "Init", "Name", ""), "a");
  insttest::WriteFile(file, "[Init]\nName=b\n");
  EXPECT_EQ(GetProfileString(file, "Init", "Name", ""), "b");
  EXPECT_EQ(insttest::ReadFile(file), "[Init]\nName=b\n");
}

TEST(ProfileBadInput, ReadWithoutCrashWithDefaultsForTheRest) {
  // A line of several megabytes, binary bytes, no line ends, missing '=' and ']'.
  std::string huge = "[Init]\nInfo=" + std::string(3u << 20, 'y') + "\nName=after\n";
  EXPECT_EQ(ProfileStringFromText(huge, "Init", "Name", "d"), "after");
  EXPECT_EQ(ProfileStringFromText(huge, "Init", "Info", "d"), std::string(2047, 'y'));

  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 131) & 0xFF);
  EXPECT_EQ(ProfileStringFromText(binary + "\n[Init]\nName=x", "Init", "Name", "d"), "x");
  EXPECT_EQ(ProfileStringFromText(std::string(1u << 20, '['), "Init", "Name", "d"), "d");
  EXPECT_EQ(ProfileStringFromText("[Init]Name=a", "Init", "Name", "d"), "d");
  EXPECT_EQ(ProfileStringFromText("[Init", "Init", "Name", "d"), "d");
  EXPECT_EQ(ProfileStringFromText("[Init]\nName", "Init", "Name", "d"), "d");
  EXPECT_TRUE(ProfileSectionFromText(std::string(1u << 20, '='), "Files").empty());
}

TEST(ProfileBadInput, MixedScriptGivesTheWindowsResults) {
  // Every line end, blanks of every kind, headers with and without ']', zero bytes.
  const char raw[] =
      "\x1A\f; comment\r"
      "[Init\v\r\n"
      "Name\t=\x1AKloss\0bana\n"
      "Info\r\r\n"
      "[ ShortCut ]\n\r"
      "File = spel\x1A\r\n"
      "[Files\f\n"
      "1=a.exe|a.exe\r"
      "readme\x1A\n"
      "\0hidden=x\n"
      "2=b|b\n";
  const std::string text(raw, sizeof raw - 1);
  EXPECT_EQ(ProfileStringFromText(text, "Init", "Name", "d"), "Kloss");
  EXPECT_EQ(ProfileStringFromText(text, "Init", "Info", "d"), "d");
  EXPECT_EQ(ProfileStringFromText(text, "ShortCut", "File", "d"), "spel");
  EXPECT_EQ(ProfileStringFromText(text, "ShortCut", "Name", "d"), "d");
  // "readme" has no '=' and is not listed; a name that starts with a zero byte is an
  // empty name, which ends the key list.
  EXPECT_EQ(ProfileSectionFromText(text, "Files"), (std::vector<std::string>{"1=a.exe|a.exe"}));
}

TEST(ProfileBadInput, DamagedUtf16ReadsInBoundedPieces) {
  // A byte-order mark followed by odd bytes, or by an odd number of bytes.
  const char odd[] = "\xFF\xFE[\0I\0n\0i\0t\0]\0\n\0N\0a\0m\0e\0=\0x\0\x01";
  const std::string oddTail(odd, sizeof odd - 1);
  EXPECT_EQ(ProfileStringFromText(oddTail, "Init", "Name", "d"), "x");
  std::string noise = "\xFF\xFE";
  for (int i = 0; i < 8191; ++i) noise += static_cast<char>((i * 131) & 0xFF);
  EXPECT_TRUE(IsValidUtf8(ProfileStringFromText(noise, "Init", "Name", "d")));
  for (const std::string& line : ProfileSectionFromText(noise + "\n", "Files")) EXPECT_TRUE(IsValidUtf8(line));
  // After an even count of noise the units line up again.
  EXPECT_EQ(ProfileStringFromText(noise + "\x01" + Utf16File(u"\n[Init]\nName=x").substr(2), "Init", "Name", "d"), "x");

  // Zero units before a key leave it without a name.
  EXPECT_EQ(ProfileStringFromText(Utf16File(std::u16string(u"[Init]\n\0\0Name=x", 15)), "Init", "Name", "d"), "d");

  // Megabytes without a line end keep only the first part of the line.
  std::u16string huge = u"[Init]\r\nName=" + std::u16string(3u << 20, u'y') + u"\r\nInfo=z";
  EXPECT_EQ(ProfileStringFromText(Utf16File(huge), "Init", "Name", "d"), std::string(2047, 'y'));
  EXPECT_EQ(ProfileStringFromText(Utf16File(huge), "Init", "Info", "d"), "z");
}

}  // namespace
