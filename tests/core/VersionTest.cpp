#include <gtest/gtest.h>

#include "core/Version.h"

namespace {

TEST(VersionWords, Parsers) {
  struct Case {
    const char *text;
    int numeric, date, product;
  } cases[] = {
      {"1.0", 1, 0x01000000, 0x01000000},
      {"1.1", 1, 0x01010A00, 0x01010A00},
      {"1.01", 1, 0x01000100, 0x01000100},
      {"2.29", 1, 0x02021D00, 0x02021D00},  // 29 from the digits, not 28 from a binary fraction
      {"7", 1, 0x07000000, 0x07000000},
      {"99.9", 1, 0x63095A00, 0x63095A00},
      {"127", 1, 0x7F000000, 0},                   // product numbers stop below 100
      {"150.5", 1, 0, 0},                          // a major that does not fit its byte
      {"06,29,2010", 0, 20100629 - 0x1000000, 0},  // after 2009-09: no product date
      {"08,31,2009", 0, 20090831 - 0x1000000, 20090831 - 0x1000000},
      {"1,1,1600", 0, 0, 0},  // a packed date not above 0x1000000
      {"v1.0", 0, 0, 0},
      {"", 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(VersionIsNumeric(c.text), c.numeric);
    EXPECT_EQ(VersionParseDate(c.text), c.date);
    EXPECT_EQ(VersionParseProduct(c.text), c.product);
  }
  EXPECT_LT(VersionParseDate("06,29,2010"), 0x01000000);
  EXPECT_EQ(VersionParseDate(nullptr), 0);
  EXPECT_EQ(VersionParseProduct(nullptr), 0);
}

}  // namespace
