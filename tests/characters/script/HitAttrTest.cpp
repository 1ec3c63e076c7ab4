// Hit attribute and hit flag texts as tables of text -> bits.
#include <gtest/gtest.h>

#include "characters/script/HitAttr.h"

namespace {

struct AttrCase {
  const char *text;
  int bits;
  int endOffset;  // where reading stopped
};

TEST(HitAttr, Table) {
  const AttrCase cases[] = {
      {"SCA, AA, NP", 7 | 56 | 512, 11},
      {"A, A", 4 | 4088, 4},
      {"SCA, XX", 7, 3},              // bad item: list ends before it
      {"SCA, NA, XX, HP", 7 | 8, 7},  // items after a bad one are not read
      {"Q", -1, 0},
      {"SQ", -1, 1},
      {"sca, na", 7 | 8, 7},          // letter case does not matter
      {"S, N", 1 | 8 | 64 | 512, 4},  // class alone: all three kinds
      {"C, H, ST", 2 | 32 | 256 | 2048 | 128, 8},
      {"A, NAX", 4, 1},  // followed by a letter: ends the list
      {"A, NA1", 4, 1},
      {"A, NA_", 4, 1},
      {"A, N_", 4, 1},
      {"A, AT", 4 | 64 | 128 | 256, 5},
      {"S , SP ,HA", 1 | 1024 | 32, 10},
      {"", 0, 0},
      {"SCA", 7, 3},
  };
  for (const AttrCase &c : cases) {
    const char *end = nullptr;
    EXPECT_EQ(HitAttrParse(c.text, &end), c.bits) << c.text;
    if (c.bits >= 0) EXPECT_EQ(end - c.text, c.endOffset) << c.text;
    EXPECT_EQ(HitAttrParse(c.text, nullptr), c.bits) << c.text;
  }
}

TEST(HitFlag, Table) {
  const struct {
    const char *text;
    int bits;
  } cases[] = {
      {"", 2},
      {"MAF", 2 | 12 | 16 | 32},
      {"maf", 2 | 12 | 16 | 32},
      {"H-", 4},
      {"-L", 8},
      {"MAFD+", 2 | 12 | 16 | 32 | 64 | 256},
      {"P", 2 | 128},
      {"xyz 9", 2},  // other characters are ignored
  };
  for (const auto &c : cases) EXPECT_EQ(HitFlagParse(c.text), c.bits) << c.text;
}

}  // namespace
