/*
 * Checks the ASCII text helpers, file types by extension, rounding, date parsing, the language
 * code and the mapping between coordinate spaces. Most tests run a table of inputs and wanted
 * results and print the failing entry. The language code is kept between calls, so its test ends
 * with it cleared.
 */
#include "core/StrUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "core/Coord.h"

TEST(StrUtil, CharacterTestsAreAsciiOnly) {
  for (int c = -1; c < 256; c++) {
    bool space = c == ' ' || (c >= '\t' && c <= '\r');
    EXPECT_EQ(CharIsSpace(c), space ? 1 : 0) << c;
    EXPECT_EQ(CharIsDigit(c), (c >= '0' && c <= '9') ? 1 : 0) << c;
    int lower = (c >= 'A' && c <= 'Z') ? c + 32 : c;
    EXPECT_EQ(CharToLower(c), lower) << c;
  }
  // Bytes of other encodings never fold: 0xC0 is not 0xE0.
  EXPECT_EQ(StrNEqNoCase("\xC0", "\xE0", 1), 0);
  EXPECT_EQ(StrPrefixNoCase("\xC9t\xE9", "\xC9T\xE9"), 1);
}

TEST(StrUtil, Comparisons) {
  // An empty text on either side counts as a match, while "B]" fails at its second character,
  // where ']' meets 'e'.
  struct Case {
    const char *a, *b;
    int prefix;
  } prefixes[] = {
      {"Begin Action 200]", "begin action", 1},
      {"B]", "Begin", 0},
      {"", "anything", 1},
      {"abc", "", 1},
      {"ABC", "abd", 0},
  };
  for (const Case &c : prefixes) EXPECT_EQ(StrPrefixNoCase(c.a, c.b), c.prefix) << c.a << " / " << c.b;

  // The count must lie within both texts: "abc" equals "abc" for 3 but not for 4, where the
  // terminator stands. A count of 0 compares nothing and matches.
  struct NCase {
    const char *a, *b;
    int n, noCase, exact;
  } ns[] = {
      {"abc", "ABD", 2, 1, 0},  {"abc", "abc", 4, 0, 0}, {"abc", "abc", 3, 1, 1},
      {"abc", "abcd", 4, 0, 0}, {"x", "y", 0, 1, 1},
  };
  for (const NCase &c : ns) {
    EXPECT_EQ(StrNEqNoCase(c.a, c.b, c.n), c.noCase) << c.a << " / " << c.b << " " << c.n;
    EXPECT_EQ(StrNEq(c.a, c.b, c.n), c.exact) << c.a << " / " << c.b << " " << c.n;
  }

  struct ECase {
    const char *a, *b;
    int eq, sign;
  } es[] = {
      {"HitDef", "hitdef", 1, 0}, {"abc", "abcd", 0, -1}, {"b", "A", 0, 1}, {"", "", 1, 0},
      {"\xc4", "\xe4", 0, -1},  // bytes above 127 have no case
  };
  for (const ECase &c : es) {
    EXPECT_EQ(StrEqNoCase(c.a, c.b), c.eq) << c.a << " / " << c.b;
    int r = StrCmpNoCase(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
  }
  EXPECT_EQ(StrEqNoCase(nullptr, nullptr), 1);
  EXPECT_EQ(StrEqNoCase("a", nullptr), 0);
}

TEST(StrUtil, FileTypesByExtension) {
  // Something must stand before the dot, so ".xm" and "xm" are unknown while "a.xm" is not. The
  // last extension decides, hence "x.mp3.bak" is unknown.
  struct Case {
    const char *path;
    int type;
  } cases[] = {
      {"ab.XM", FILETYPE_MOD},         {"a.xm", FILETYPE_MOD},      {"xm", FILETYPE_UNKNOWN},
      {".xm", FILETYPE_UNKNOWN},       {".mp3", FILETYPE_UNKNOWN},  {"a.mp3", FILETYPE_MP3},
      {"sound/Hit.WAV", FILETYPE_WAV}, {"tarvo.sff", FILETYPE_SFF}, {"tarvo.SND", FILETYPE_SND},
      {"x.pcx", FILETYPE_PCX},         {"x.mid", FILETYPE_MID},     {"x.mod", FILETYPE_MOD},
      {"x.s3m", FILETYPE_MOD},         {"track.da", FILETYPE_DA},   {"tarvo.zip", FILETYPE_ZIP},
      {"x.ogg", FILETYPE_OGG},         {"shot.png", FILETYPE_PNG},  {"x.txt", FILETYPE_UNKNOWN},
      {"x.mp3.bak", FILETYPE_UNKNOWN}, {"", FILETYPE_UNKNOWN},      {"mp3", FILETYPE_UNKNOWN},
  };
  for (const Case &c : cases) EXPECT_EQ(FileTypeFromExt(c.path), c.type) << c.path;
  EXPECT_EQ(FileTypeFromExt(nullptr), FILETYPE_UNKNOWN);
}

TEST(StrUtil, RoundingHalfUp) {
  // The results follow floor(x + 0.5), so ties go up and not away from zero: -1.5 gives -1. Values
  // beyond int stop at its limits and NaN gives 0, as a plain cast of them would be undefined.
  struct Case {
    float x;
    int want;
  } cases[] = {
      {-0.5f, 0}, {2.5f, 3},        {-1.6f, -2},       {-1.5f, -1}, {0.49f, 0},
      {7.0f, 7},  {1e20f, INT_MAX}, {-1e20f, INT_MIN}, {NAN, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(RoundHalfUp(c.x), c.want) << c.x;
}

TEST(StrUtil, DateTriples) {
  // Month, day and year become year * 10000 + month * 100 + day: 20100000 + 600 + 29 for the first
  // row. 0 reports text that gives no such date.
  struct Case {
    const char *text;
    int want;
  } cases[] = {
      {"06,29,2010", 20100629},
      {"08,09,2011", 20110809},  // zero-padded months are decimal, not octal
      {"12, 31, 1999", 19991231},
      {"2010", 0},
      {"06,29", 0},
      {"", 0},
      {"a,b,c", 0},
      {"1,1,999999999", 0},  // too large for an int
  };
  for (const Case &c : cases) EXPECT_EQ(VersionParseDateTriple(c.text), c.want) << c.text;
  EXPECT_EQ(VersionParseDateTriple(nullptr), 0);
}

TEST(StrUtil, LanguageCode) {
  // A code is cut to three characters, hence "jap". The result tells whether a code is set now:
  // empty text and null both clear it.
  EXPECT_EQ(SetLanguageCode("japanese"), 1);
  EXPECT_STREQ(LanguageCodeGet(), "jap");
  EXPECT_EQ(SetLanguageCode("ja"), 1);
  EXPECT_STREQ(LanguageCodeGet(), "ja");
  EXPECT_EQ(SetLanguageCode(""), 0);
  EXPECT_STREQ(LanguageCodeGet(), "");
  SetLanguageCode("en");
  EXPECT_EQ(SetLanguageCode(nullptr), 0);
  EXPECT_STREQ(LanguageCodeGet(), "");
}

TEST(Coord, MapsCentreToCentreWithOneScale) {
  CoordSpace from = {320, 240, 0.75f, 160, 0};
  CoordSpace to = {640, 480, 0.75f, 320, 10};
  CoordTransform t;
  // The scale is the ratio of the widths, 640 / 320 = 2. The offset then puts centre on centre:
  // 320 - 160 * 2 = 0 across and 10 - 0 * 2 = 10 down.
  CoordMapRect(&t, &from, &to);
  EXPECT_FLOAT_EQ(t.xScale, 2.0f);
  EXPECT_FLOAT_EQ(t.yScale, 2.0f);
  EXPECT_FLOAT_EQ(t.xOffset, 0.0f);
  EXPECT_FLOAT_EQ(t.yOffset, 10.0f);
  // A wide space onto a narrow one: the height does not change the scale.
  CoordSpace wide = {1280, 720, 0.5625f, 640, 360};
  CoordMapRect(&t, &wide, &from);
  EXPECT_FLOAT_EQ(t.xScale, 0.25f);
  EXPECT_FLOAT_EQ(t.yScale, 0.25f);
  EXPECT_FLOAT_EQ(t.xOffset, 0.0f);
  EXPECT_FLOAT_EQ(t.yOffset, -90.0f);
  CoordSpace zero = {0, 0, 0, 5, 5};
  // A width of 0 cannot be divided by, so the scale falls back to 1.
  CoordMapRect(&t, &zero, &from);
  EXPECT_FLOAT_EQ(t.xScale, 1.0f);
}
