#include "frontend/TitleScreen.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "SampleScreens.h"
#include "frontend/Motif.h"

namespace {

const auto *kEnv = ::testing::AddGlobalTestEnvironment(new SampleGameDir("tovak_title"));

class TitleTest : public SampleScreens {
 protected:
  // Hides every item not in shown.
  void ShowOnly(const std::set<int> &shown) {
    for (int i = 0; i < MOTIF_ITEM_COUNT; i++)
      if (!shown.count(i)) gv->screens.title.itemNames[i][0] = '\0';
  }
};

TEST_F(TitleTest, TheHighlightStartsOnAShownItemAndWrapsOverHiddenOnes) {
  const std::set<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  struct Case {
    std::set<int> shown;
    int lastMode;
    std::vector<SDLKey> keys;  // after the fade-in
    int mode, side;
  } cases[] = {
      {{10}, 0, {SDLK_RETURN}, 10, 0},   // only Exit: the highlight is on it
      {{1, 8}, 9, {SDLK_RETURN}, 1, 0},  // a hidden last mode moves on, wrapping after 10
      {{1, 8}, 2, {SDLK_DOWN, SDLK_DOWN, SDLK_RETURN}, 8, 0},  // down skips hidden items and wraps
      {all, 0, {SDLK_UP, SDLK_RETURN}, 10, 0},                 // up from 0 wraps to 10
      {all, 10, {SDLK_DOWN, SDLK_RETURN}, 0, 0},               // down from 10 wraps to 0
      {all, 2, {SDLK_DOWN, SDLK_DOWN, SDLK_f}, 4, 1},          // player 2's button: side 1
  };
  const MotifTitleInfo shipped = gv->screens.title;
  for (const Case &c : cases) {
    gv->screens.title = shipped;
    ShowOnly(c.shown);
    gv->gameMode = c.lastMode;
    gv->startSide = 1 - c.side;
    Idle(gv->screens.title.fadeInTime + 1);
    Keys(c.keys);
    EXPECT_EQ(c.mode, TitleRun()) << c.lastMode;
    EXPECT_EQ(c.mode, gv->gameMode);
    EXPECT_EQ(c.side, gv->startSide) << c.lastMode;
  }
}

TEST_F(TitleTest, PressesDuringTheFadeInAreIgnored) {
  gv->gameMode = 0;
  Keys({SDLK_DOWN, SDLK_RETURN});  // frames 0 and 1 of a 10-frame fade-in
  Idle(gv->screens.title.fadeInTime);
  Push(SDLK_RETURN);
  EXPECT_EQ(0, TitleRun());
}

TEST_F(TitleTest, NoItemShownStartsTheDemoOrExits) {
  ShowOnly({});
  EXPECT_EQ(10, TitleRun()) << "no characters: Exit";
  gv->chars.count = 1;
  EXPECT_EQ(1, TitleRun());
  EXPECT_EQ(1, gv->demoMode);
  gv->chars.count = 0;
}

TEST_F(TitleTest, IdlePastTheWaitTimeStartsTheDemoAndTheNextTitleStartsAtTheTop) {
  gv->chars.count = 1;  // the demo needs a character to pick
  gv->screens.demo.titleWaitTime = 30;
  gv->gameMode = 5;
  const size_t at = LogMark();
  EXPECT_EQ(1, TitleRun());  // nothing pressed at all
  EXPECT_EQ(1, gv->demoMode);
  EXPECT_EQ(0, gv->startSide);
  EXPECT_EQ(std::string::npos, LogSince(at).find("Options Screen"));

  gv->screens.demo.titleWaitTime = -1;
  Idle(gv->screens.title.fadeInTime + 1);
  Push(SDLK_RETURN);
  EXPECT_EQ(0, TitleRun()) << "after the demo the highlight is on the first item";
  EXPECT_EQ(0, gv->demoMode);
  gv->chars.count = 0;
}

TEST_F(TitleTest, PressesKeepTheDemoAway) {
  gv->chars.count = 1;
  gv->screens.demo.titleWaitTime = 30;
  for (int i = 0; i < 4; i++) {
    Idle(25);
    Push(SDLK_LEFT);  // no menu action, but a press
  }
  Push(SDLK_ESCAPE);
  EXPECT_EQ(10, TitleRun());
  EXPECT_EQ(0, gv->demoMode);
  gv->chars.count = 0;
}

TEST_F(TitleTest, EscapeReturnsExitAfterTheFadeOut) {
  const int fadeOut = gv->screens.title.fadeOutTime;
  ASSERT_GT(fadeOut, 6);
  Idle(20);
  Push(SDLK_ESCAPE);
  Idle(fadeOut / 2);
  Push(SDLK_F12);  // still running, half faded
  Idle(fadeOut);
  Push(SDLK_F12);  // after the fade-out: never seen
  EXPECT_EQ(10, TitleRun());
  EXPECT_EQ(1u, Shots().size()) << "one shot during the fade-out, none after it";
}

TEST_F(TitleTest, OptionsReturnToTheTitleWithTheHighlightKept) {
  gv->gameMode = 9;
  const size_t at = LogMark();
  Idle(gv->screens.title.fadeInTime + 1);
  Push(SDLK_RETURN);  // Options
  Idle(3);
  Push(SDLK_ESCAPE);  // leaves the options screen
  Push(SDLK_DOWN);    // during the title's new fade-in: ignored
  Idle(gv->screens.title.fadeInTime);
  Keys({SDLK_DOWN, SDLK_RETURN});  // Options + 1
  EXPECT_EQ(10, TitleRun());
  const std::string log = LogSince(at);
  EXPECT_NE(std::string::npos, log.find("Options Screen\nReturn from Options Screen\n")) << log;
}

TEST_F(TitleTest, F1OpensTheBoxWhichBlocksTheMenu) {
  Idle(gv->screens.title.fadeInTime + 1);
  Keys({SDLK_F1, SDLK_DOWN, SDLK_RETURN, SDLK_F1, SDLK_RETURN});
  EXPECT_EQ(0, TitleRun()) << "down and Return went to the box";
}

// The title after its fade-in, with the information box and without, and the options screen, against
// pictures checked by eye.
TEST_F(TitleTest, LooksAsRecorded) {
  gv->gameMode = 0;
  Idle(40);
  Push(SDLK_F12);
  Push(SDLK_F1);
  Idle(40);
  Push(SDLK_F12);
  Push(SDLK_F1);
  Idle(3);
  Push(SDLK_ESCAPE);
  EXPECT_EQ(10, TitleRun());
  Idle(5);
  Push(SDLK_F12);
  Push(SDLK_ESCAPE);
  OptionsRun();
  const char *const names[3] = {"title.png", "title-info.png", "options.png"};
  const std::vector<std::string> shots = Shots();
  ASSERT_EQ(3u, shots.size());
  for (int i = 0; i < 3; i++) {
    const std::string &shot = shots[i];
    const std::string golden = std::string(TOVAK_SOURCE_DIR "/tests/frontend/golden/") + names[i];
    if (getenv("TOVAK_RECORD_GOLDEN")) {
      EXPECT_EQ(0, system(("cp " + shot + " " + golden).c_str()));
    }
    EXPECT_EQ("0", Compare(shot, golden)) << names[i];
  }
}

}  // namespace
