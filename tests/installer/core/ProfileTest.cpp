#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Profile.h"
#include "TempDir.h"

using inst::GetProfileSection;
using inst::GetProfileString;
using inst::ProfileSectionFromText;
using inst::ProfileStringFromText;

namespace {

const std::string kData = KLOSS_CORE_TEST_DATA;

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
  EXPECT_EQ(ProfileStringFromText(c.text, c.section, c.key, c.def), c.expected) << c.what;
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
        LookupCase{"line without = is no key", "[Init]\nName\nName=b\n", "Init", "Name", "d", "b"},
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
        LookupCase{"missing ] is no section", "[Init\nName=a\n", "Init", "Name", "d", "d"},
        LookupCase{"zero byte ends a value", std::string("[Init]\nName=ab\0cd\n", 18), "Init", "Name", "d", "ab"}),
    [](const testing::TestParamInfo<LookupCase>& info) { return "case" + std::to_string(info.index); });

TEST(ProfileSection, ListsEveryKeyLookedUpByName) {
  const std::string text =
      "[Files]\n1=a.exe|b.exe\n2=\n3=x\n1=other\n;4=comment\nnokey\n[Other]\n5=y\n[files]\n6=z\n";
  EXPECT_EQ(ProfileSectionFromText(text, "files"),
            (std::vector<std::string>{"1=a.exe|b.exe", "2=", "3=x", "1=a.exe|b.exe"}));
  EXPECT_TRUE(ProfileSectionFromText(text, "Missing").empty());
  EXPECT_TRUE(ProfileSectionFromText("", "Files").empty());
}

TEST(ProfileSection, KeyListHoldsOnlyNamesThatFitWhole) {
  // Nine-character names take ten bytes each; with the closing zero 1638 fit in 16384.
  std::string text = "[Files]\n";
  for (int i = 0; i < 2000; ++i) text += "k" + std::to_string(10000000 + i) + "=v\n";
  std::vector<std::string> lines = ProfileSectionFromText(text, "Files");
  ASSERT_EQ(lines.size(), 1638u);
  EXPECT_EQ(lines.back(), "k10001637=v");

  // The reader's buffer holds the file's own bytes: one per letter in code page 1252.
  std::string cp1252 = "[Files]\n";
  for (int i = 0; i < 2000; ++i) cp1252 += "\xe5" + std::to_string(10000000 + i) + "=v\n";
  lines = ProfileSectionFromText(cp1252, "Files");
  ASSERT_EQ(lines.size(), 1638u);
  EXPECT_EQ(lines.back(), "å10001637=v");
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

}  // namespace
