/*
 * Checks the clock, frame pacing and frame rate counter against a scripted time source, so no test
 * depends on real time. Time is the global fakeNow: it moves when a test adds to it, when the code
 * under test sleeps, or by autoAdvance on each reading. The fixture resets these globals and
 * installs the source at 1000 units a second before each test, then removes it. At rate 60 a frame
 * period is therefore 17 units.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/Clock.h"

namespace {

int64_t fakeNow = 0;
int autoAdvance = 0;  // units added on every reading, so that spinning ends
std::vector<int> sleeps;

int64_t FakeNow(void) {
  int64_t now = fakeNow;
  fakeNow += autoAdvance;
  return now;
}

void FakeSleep(int ms) {
  sleeps.push_back(ms);
  fakeNow += ms;  // 1 kHz: a unit is a millisecond
}

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeNow = 1000000;
    autoAdvance = 0;
    sleeps.clear();
    ClockSource src = {FakeNow, 1000, FakeSleep, 0};
    // The source has to be in place before ClockInit, which takes the starting time from it; the
    // rate is set before the pacing is reset.
    ClockSetSource(&src);
    ClockInit();
    FramePacing *p = FramePacingGet();
    p->frameSkip = -1;
    p->speedup = 0;
    FrameRateSet(60);
    FrameResetPacing();
  }
  void TearDown() override { ClockSetSource(nullptr); }
};

// Halves round up: 1000 / 80 = 12.5 gives 13, while 1000 / 70 = 14.29 gives 14. Rate 0 gives the
// same period as rate 1.
TEST_F(ClockTest, PeriodRoundsToNearestUnit) {
  struct Case {
    int64_t frequency;
    int rate;
    int64_t period;
  } cases[] = {
      {1000, 60, 17},       {1000, 70, 14},  {1000, 1, 1000},
      {1000000, 60, 16667}, {1000, 0, 1000}, {1000000000, 60, 16666667},
      {1000, 80, 13},       {1000, 2000, 1},
  };
  for (const Case &c : cases) {
    ClockSource src = {FakeNow, c.frequency, FakeSleep, 0};
    ClockSetSource(&src);
    ClockInit();
    FrameRateSet(c.rate);
    EXPECT_EQ(ClockGet()->framePeriod, c.period) << c.frequency << " Hz, rate " << c.rate;
  }
}

TEST_F(ClockTest, ClockNowCountsHundredthsSinceInit) {
  EXPECT_EQ(ClockNow(), 0);
  fakeNow += 1239;
  EXPECT_EQ(ClockNow(), 123);
}

TEST_F(ClockTest, FixedSkipDrawsOneFrameInNPlusOne) {
  FramePacingGet()->frameSkip = 2;
  std::vector<int> drawn;
  for (int frame = 1; frame <= 9; frame++) {
    if (!FramePacingGet()->skipFlag) drawn.push_back(frame);
    fakeNow += 16;
    FrameEndPacing();
  }
  EXPECT_EQ(drawn, (std::vector<int>{1, 4, 7}));
}

TEST_F(ClockTest, AutomaticSkipByFramesBehind) {
  struct Case {
    int behind;
    int speedup;
    int skip;
    int reset;
  } cases[] = {
      {0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 1, 0}, {3, 0, 1, 0}, {4, 0, 1, 0}, {5, 0, 0, 1}, {3, 1, 0, 0},
  };
  for (const Case &c : cases) {
    FramePacingGet()->speedup = c.speedup;
    FrameResetPacing();
    int resets = ClockGet()->resetCount;
    // One frame finished, late by `behind` whole periods.
    fakeNow += ClockGet()->framePeriod * (c.behind + 1);
    // The finished frame uses up one period itself: behind 3 moves the time by 4 x 17 = 68 units,
    // of which 51 are lateness. A lag of 2 to 4 skips a frame, 5 resets the pacing instead, and
    // speedup turns the skipping off.
    EXPECT_EQ(FrameEndPacing(), c.behind);
    EXPECT_EQ(FramePacingGet()->skipFlag, c.skip) << "behind " << c.behind;
    EXPECT_EQ(ClockGet()->resetCount - resets, c.reset) << "behind " << c.behind;
  }
}

TEST_F(ClockTest, FrameWaitSleepsThenSpinsToTheDueTime) {
  autoAdvance = 1;
  FrameResetPacing();
  int64_t origin = ClockGet()->frameOrigin;
  FrameEndPacing();
  EXPECT_EQ(FrameWait(), 0);
  ASSERT_EQ(sleeps.size(), 1u);
  const int64_t period = ClockGet()->framePeriod;
  // The sleep must stop short of the full period; the rest is spent reading the clock until the
  // frame is due.
  EXPECT_LE(sleeps[0], period - 1);
  EXPECT_GE(fakeNow - ClockGet()->origin, origin + period);

  // Late by two and a half periods: no sleep, two frames behind.
  sleeps.clear();
  autoAdvance = 0;
  FrameResetPacing();
  FrameEndPacing();
  // 3 x 17 + 8 = 59 units pass and the frame was due after 17, so it is 42 late, which is two
  // whole periods.
  fakeNow += period * 3 + period / 2;
  EXPECT_EQ(FrameWait(), 2);
  EXPECT_TRUE(sleeps.empty());
}

TEST_F(ClockTest, FpsStaysUnknownUntilIntervalPlusOneCalls) {
  FpsReset();
  for (int i = 0; i < 30; i++) {
    fakeNow += 10;
    EXPECT_FLOAT_EQ(FpsUpdate(), -1.0f);
  }
  fakeNow += 10;
  EXPECT_FLOAT_EQ(FpsUpdate(), 100.0f);  // 31 frames in 310 ms
}

}  // namespace
