#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/SprCache.h"
#include "graphics/SprSpan.h"

namespace {

struct SpanRun {
  int row, start, length;
};

std::vector<SpanRun> RunsOf(const SprSpans *sp) {
  std::vector<SpanRun> v;
  for (int r = 0; r < sp->height; r++)
    for (uint32_t k = sp->rowFirst[r]; k < sp->rowFirst[r + 1]; k++)
      v.push_back(SpanRun{r, sp->spans[k].start, sp->spans[k].length});
  return v;
}

bool operator==(const SpanRun &a, const SpanRun &b) {
  return a.row == b.row && a.start == b.start && a.length == b.length;
}

struct Image {
  int w, h;
  std::vector<uint8_t> px;
  SprPixelRows Rows() const { return SprPixelRows{px.data(), nullptr, w, w, h}; }
};

class SprSpanTest : public testing::Test {
 protected:
  void SetUp() override { SprSpansClear(); }
  void TearDown() override {
    SprSpansSetBudget((int64_t)64 << 20);
    SprSpansClear();
  }
};

TEST_F(SprSpanTest, RunsAreTheNonZeroStretchesOfEachRow) {
  struct Case {
    const char *name;
    Image im;
    std::vector<SpanRun> runs;
  } cases[] = {
      {"empty rows and a full one", {4, 3, {0, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0}}, {{1, 0, 4}}},
      {"edges and gaps",
       {6, 2, {5, 0, 0, 7, 7, 0, 0, 9, 9, 9, 0, 1}},
       {{0, 0, 1}, {0, 3, 2}, {1, 1, 3}, {1, 5, 1}}},
      {"alternating", {5, 1, {1, 0, 1, 0, 1}}, {{0, 0, 1}, {0, 2, 1}, {0, 4, 1}}},
      {"all clear", {3, 2, std::vector<uint8_t>(6, 0)}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const SprPixelRows rows = c.im.Rows();
    const SprSpans *sp = SprSpansGet(c.im.px.data(), &rows);
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(RunsOf(sp), c.runs);
    // Offsets number the run pixels in row order.
    int64_t next = 0;
    for (int k = 0; k < sp->count; k++) {
      EXPECT_EQ(sp->spans[k].offset, (uint32_t)next);
      next += sp->spans[k].length;
    }
    EXPECT_EQ(sp->pixels, next);
  }
}

TEST_F(SprSpanTest, RowTablesAndPitchesAreFollowed) {
  // A row table may point anywhere: row 0 is stored last here.
  const std::vector<uint8_t> stored = {0, 0, 3, 3, 0xEE, 1, 0, 2, 0xEE, 0xEE, 0xEE, 0xEE};
  const int32_t rows[2] = {8, 5};
  SprPixelRows withTable{stored.data(), rows, 0, 3, 2};
  const SprSpans *sp = SprSpansGet(&rows, &withTable);
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(RunsOf(sp), (std::vector<SpanRun>{{0, 0, 3}, {1, 0, 1}, {1, 2, 1}}));
  SprPixelRows pitched{stored.data(), nullptr, 4, 3, 2};
  sp = SprSpansGet(stored.data(), &pitched);
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(RunsOf(sp), (std::vector<SpanRun>{{0, 2, 1}, {1, 0, 2}}));
}

TEST_F(SprSpanTest, RefusedShapesHoldNothing) {
  std::vector<uint8_t> wide(65536, 1);
  SprPixelRows tooWide{wide.data(), nullptr, 65536, 65536, 1};
  EXPECT_EQ(SprSpansGet(wide.data(), &tooWide), nullptr);
  SprPixelRows empty{wide.data(), nullptr, 0, 0, 1};
  EXPECT_EQ(SprSpansGet(wide.data(), &empty), nullptr);
  SprPixelRows widest{wide.data(), nullptr, 65535, 65535, 1};
  const SprSpans *sp = SprSpansGet(wide.data(), &widest);
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(RunsOf(sp), (std::vector<SpanRun>{{0, 0, 65535}}));
  EXPECT_EQ(SprSpansHeld(nullptr), 1);
}

// The colours come from a table asked for twice in a row, are kept for two
// tables, and a changed table is never served old colours.
TEST_F(SprSpanTest, ColoursFollowTheTableContents) {
  Image im{3, 2, {0, 1, 2, 3, 0, 1}};
  const SprPixelRows rows = im.Rows();
  const SprSpans *sp = SprSpansGet(im.px.data(), &rows);
  ASSERT_NE(sp, nullptr);
  uint16_t a[256], b[256];
  for (int i = 0; i < 256; i++) {
    a[i] = (uint16_t)(0x1000 + i);
    b[i] = (uint16_t)(0x2000 + i);
  }
  auto expect = [&](const uint16_t *got, const uint16_t *pal) {
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(got, got + 4), (std::vector<uint16_t>{pal[1], pal[2], pal[3], pal[1]}));
  };
  EXPECT_EQ(SprSpansColours(sp, &rows, a), nullptr);
  expect(SprSpansColours(sp, &rows, a), a);
  // Two palettes drawn in turn (two players sharing a sprite) both get colours.
  EXPECT_EQ(SprSpansColours(sp, &rows, b), nullptr);
  expect(SprSpansColours(sp, &rows, b), b);
  expect(SprSpansColours(sp, &rows, a), a);
  // One changed entry is a new table: looked up until asked for again.
  a[3] = 0x7777;
  EXPECT_EQ(SprSpansColours(sp, &rows, a), nullptr);
  expect(SprSpansColours(sp, &rows, a), a);
  // A table that changes at every draw never gets colours.
  for (int frame = 0; frame < 5; frame++) {
    b[1] = (uint16_t)(0x4000 + frame);
    EXPECT_EQ(SprSpansColours(sp, &rows, b), nullptr) << frame;
  }
}

// The joined look-up answers as the two calls do, before and after the
// sprite is forgotten.
TEST_F(SprSpanTest, OneLookUpGivesRunsAndColours) {
  Image im{3, 2, {0, 1, 2, 3, 0, 1}};
  const SprPixelRows rows = im.Rows();
  uint16_t pal[256];
  for (int i = 0; i < 256; i++) pal[i] = (uint16_t)(0x3000 + i);
  for (int life = 0; life < 2; life++) {
    const uint16_t *colours = pal;
    const SprSpans *sp = SprSpansGetColours(im.px.data(), &rows, pal, &colours);
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(RunsOf(sp), (std::vector<SpanRun>{{0, 1, 2}, {1, 0, 1}, {1, 2, 1}}));
    EXPECT_EQ(colours, nullptr);  // a table is first looked up
    EXPECT_EQ(SprSpansGetColours(im.px.data(), &rows, pal, &colours), sp);
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ(std::vector<uint16_t>(colours, colours + 4),
              (std::vector<uint16_t>{pal[1], pal[2], pal[3], pal[1]}));
    EXPECT_EQ(SprSpansColours(sp, &rows, pal), colours);
    SprSpansForget(im.px.data());
    EXPECT_EQ(SprSpansHeld(nullptr), 0);
  }
}

TEST_F(SprSpanTest, ForgottenAndReshapedOwnersAreFoundAgain) {
  uint8_t px[4] = {1, 0, 0, 1};
  SprPixelRows square{px, nullptr, 2, 2, 2};
  ASSERT_NE(SprSpansGet(px, &square), nullptr);
  EXPECT_EQ(SprSpansHeld(nullptr), 1);
  // Sprites are forgotten through the decode cache, with or without one.
  SprCacheForget(px);
  EXPECT_EQ(SprSpansHeld(nullptr), 0);
  // The same owner with another shape is another image.
  ASSERT_NE(SprSpansGet(px, &square), nullptr);
  const uint8_t line[4] = {1, 1, 0, 1};
  memcpy(px, line, 4);
  SprPixelRows wide{px, nullptr, 4, 4, 1};
  const SprSpans *sp = SprSpansGet(px, &wide);
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(RunsOf(sp), (std::vector<SpanRun>{{0, 0, 2}, {0, 3, 1}}));
  EXPECT_EQ(SprSpansHeld(nullptr), 1);
}

TEST_F(SprSpanTest, TheBudgetDropsTheLeastRecentlyUsed) {
  std::vector<Image> images(4, Image{64, 64, std::vector<uint8_t>(64 * 64, 1)});
  std::vector<SprPixelRows> rows;
  for (const Image &im : images) rows.push_back(im.Rows());
  int64_t one = 0;
  ASSERT_NE(SprSpansGet(images[0].px.data(), &rows[0]), nullptr);
  SprSpansHeld(&one);
  SprSpansSetBudget(one * 2);
  ASSERT_NE(SprSpansGet(images[1].px.data(), &rows[1]), nullptr);
  ASSERT_NE(SprSpansGet(images[0].px.data(), &rows[0]), nullptr);  // 0 is now the most recent
  ASSERT_NE(SprSpansGet(images[2].px.data(), &rows[2]), nullptr);  // drops 1
  EXPECT_EQ(SprSpansHeld(nullptr), 2);
  int64_t bytes = 0;
  SprSpansHeld(&bytes);
  EXPECT_LE(bytes, one * 2);
  // Colours count against the budget too; the sprite being drawn is kept.
  uint16_t pal[256] = {0};
  SprSpansSetBudget(1);
  const SprSpans *sp = SprSpansGet(images[3].px.data(), &rows[3]);
  ASSERT_NE(sp, nullptr);
  SprSpansColours(sp, &rows[3], pal);
  EXPECT_NE(SprSpansColours(sp, &rows[3], pal), nullptr);
  EXPECT_EQ(SprSpansHeld(nullptr), 1);
}

}  // namespace
