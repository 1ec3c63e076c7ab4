// The mode loop's order of screens, driven by stand-in screens and matches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/GameVars.h"
#include "frontend/ModeLoop.h"

namespace {

struct Script {
  std::vector<int> titles;   // what the title returns in turn; Exit after them
  std::vector<int> selects;  // what the select screen returns in turn; 0 after them
  int vs = 1;
  int reselectOnce = 0;  // the first match asks for the select screen again
  int humanSide = 0;     // the side the select screen makes the arcade human side
};

struct Seen {
  std::string order;  // one letter per screen: T title, S select, V versus, M match, W victory
  std::vector<int> matchCounters;
  std::vector<std::string> stages;
  std::vector<int> vsMatchNos;  // the arcade match number each versus screen shows
};

Script gScript;
Seen gSeen;
int gTitleNo, gSelectNo;

int Title(void) {
  gSeen.order += 'T';
  int i = gTitleNo++;
  return i < (int)gScript.titles.size() ? gScript.titles[i] : GAME_MODE_EXIT;
}
int Select(int, int) {
  gSeen.order += 'S';
  gGameVars->arcadeHumanSide = gScript.humanSide;
  int i = gSelectNo++;
  return i < (int)gScript.selects.size() ? gScript.selects[i] : 0;
}
int Vs(void) {
  gSeen.order += 'V';
  gSeen.vsMatchNos.push_back(gGameVars->arcadeMatchNo);
  return gScript.vs;
}
int Victory(void) { return gSeen.order += 'W', 1; }
int Continue(void) { return 0; }
void Storyboard(const char *) { gSeen.order += 'B'; }
int Match(void) {
  gSeen.order += 'M';
  gSeen.matchCounters.push_back(gGameVars->flow.matchCounter);
  gSeen.stages.push_back(gGameVars->flow.stagePath);
  if (gScript.reselectOnce) {
    gScript.reselectOnce = 0;
    gGameVars->flow.reselect = 1;
  }
  return 1;
}
int Loop(int) { return 1; }
void Fatal(void) { ADD_FAILURE() << "fatal exit"; }

class ModeLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GameVarsAlloc());
    gv = gGameVars;
    snprintf(gv->config.startStage, sizeof gv->config.startStage, "stages/start.def");
    *ModeScreensGet() = ModeScreens{Title, Select, Vs, Victory, Continue, Storyboard, Match, Loop, Fatal};
    gSeen = Seen{};
    gTitleNo = gSelectNo = 0;
  }
  void TearDown() override {
    ModeScreensReset();
    GameVarsFree();
  }
  GameVars *gv = nullptr;
};

TEST_F(ModeLoopTest, ScreensFollowInTheirOrder) {
  struct Case {
    const char *what;
    Script script;
    int normalMode;
    const char *order;
    std::vector<int> counters;
  } cases[] = {
      {"Escape on versus ends the run without a match", {{GAME_MODE_VERSUS}, {1}, 0}, 1, "TSVST", {}},
      {"a versus match, its victory screen, then select again",
       {{GAME_MODE_VERSUS}, {1}, 1},
       1,
       "TSVMWST",
       {1}},
      {"reselect after a match fights the next with the same counter",
       {{GAME_MODE_VERSUS}, {1, 1}, 1, 1},
       1,
       "TSVMSVMWST",
       {1, 1}},
      {"Exit at once", {{}, {}, 1}, 1, "T", {}},
      {"a quick match is one match and no screen", {{}, {}, 1}, 0, "M", {1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    gScript = c.script;
    gSeen = Seen{};
    gTitleNo = gSelectNo = 0;
    gv->flow = ModeFlow{};
    gv->QuickVsFlag = !c.normalMode;
    GameModeLoop(c.normalMode);
    std::string order = gSeen.order;
    EXPECT_EQ(c.order, order);
    EXPECT_EQ(c.counters, gSeen.matchCounters);
  }
}

TEST_F(ModeLoopTest, AQuickMatchWithoutAStageTakesTheStartStage) {
  gv->QuickVsFlag = 1;
  GameModeLoop(0);
  ASSERT_EQ(1u, gSeen.stages.size());
  EXPECT_EQ("stages/start.def", gSeen.stages[0]);
}

// Every arcade run's first versus screen says match 1, not the count the last run left.
TEST_F(ModeLoopTest, EachArcadeRunCountsItsMatchesFromOne) {
  gScript = Script{{GAME_MODE_ARCADE, GAME_MODE_ARCADE}, {1, 1}, 1};
  gScript.humanSide = 1;
  int32_t order[4];  // an empty list still ends its arcade order
  gv->chars.order = order;
  gv->chars.orderCapacity = 4;
  GameModeLoop(1);
  gv->chars.order = nullptr;
  EXPECT_EQ(std::vector<int>({1, 1}), gSeen.vsMatchNos) << gSeen.order;
}

}  // namespace
