#include "frontend/TrainingMenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "characters/Player.h"
#include "core/Input.h"
#include "core/KeyCodes.h"
#include "fight/FightContext.h"
#include "frontend/GameVars.h"

namespace {

// A paused training fight with player 1 as the human and player 2 as the dummy.
class TrainingMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GameVarsAlloc());
    gv = gGameVars;
    gv->modeClass = 3;
    gv->trainingMenu.shown = 1;
    InputSetDefaultKeys();
    for (int i = 1; i <= 2; i++) {
      owned[i] = std::make_unique<Player>();
      players[i] = owned[i].get();
      players[i]->slot = i;
      players[i]->aiLevel = 4;
    }
    slots.players = players;
    slots.slotCount = 4;
    fc.players = &slots;
    fc.paused = 1;
    FightContextSet(&fc);
  }
  void TearDown() override {
    FightContextSet(nullptr);
    free(gv);
    gGameVars = nullptr;
  }
  // The human's key event code of a button.
  int Code(int button) const { return KeyCodeFromConfig(InputKeysGet()->defaultKeys[gv->startSide][button]); }
  int Press(int button) { return TrainingMenuInput(Code(button)); }
  void Run(const std::vector<int> &buttons) {
    TrainingMenuInput(0);
    for (int b : buttons) TrainingMenuInput(b ? Code(b) : 0);
  }
  Player *Dummy() { return players[gv->startSide == 1 ? 1 : 2]; }

  GameVars *gv = nullptr;
  std::unique_ptr<Player> owned[3];
  Player *players[5] = {};
  PlayerSlots slots{};
  FightContext fc{};
};

TEST_F(TrainingMenuTest, TheMenuSetsTheDummy) {
  enum { U = BUTTON_UP, D = BUTTON_DOWN, L = BUTTON_LEFT, R = BUTTON_RIGHT, N = 0 };
  struct Want {
    int ai, control, guard, mode, maxDist, minDist, jam, level, page;
  };
  struct Case {
    std::vector<int> keys;  // N is a frame's first call (code 0)
    Want want;
  } cases[] = {
      {{}, {1, 0, 0, 0, 0, 0, 0, 4, 0}},                   // the arrays start at zero: Cooperative
      {{D, R}, {1, 0, 1, 0, 0, 0, 0, 4, 0}},               // Guard mode Auto
      {{D, D, R, R}, {1, 0, 0, 2, 0, 0, 0, 4, 0}},         // Dummy mode Jump
      {{D, D, D, L}, {1, 0, 0, 0, 0, 280, 0, 4, 0}},       // Distance wraps from Any to Far
      {{D, D, D, R, R}, {1, 0, 0, 0, 150, 100, 0, 4, 0}},  // Medium
      {{U, L}, {1, 0, 0, 0, 0, 0, 7, 4, 0}},               // up wraps to Button jam, left wraps to Start
      {{R}, {1, 0, 0, 0, 0, 0, 0, 4, 1}},                  // AI chosen: the dummy follows at the next call
      {{R, N}, {1, 1, 0, 0, 0, 0, 0, 4, 1}},
      {{R, N, D, R}, {1, 1, 0, 0, 0, 0, 0, 5, 1}},  // AI Level + 1
      {{R, N, U, L, L}, {1, 1, 0, 0, 0, 0, 0, 2, 1}},
      {{L, N}, {0, 0, 0, 0, 0, 0, 0, 4, 2}},        // Manual: no computer control
      {{L, N, D, D}, {0, 0, 0, 0, 0, 0, 0, 4, 2}},  // page 2 has only Dummy control
  };
  for (const Case &c : cases) {
    gv->trainingMenu = TrainingMenuState{};
    gv->trainingMenu.shown = 1;
    *Dummy() = Player{};
    Dummy()->aiLevel = 4;
    Run(c.keys);
    const Player *d = Dummy();
    const AiTrainingSettings *t = &d->training;
    const Want got = {d->aiControlled, t->controlMode, t->guardMode, t->dummyMode,         t->maxDistance,
                      t->minDistance,  t->buttonJam,   d->aiLevel,   gv->trainingMenu.page};
    EXPECT_EQ(0, memcmp(&c.want, &got, sizeof got)) << "case of " << c.keys.size() << " keys, page "
                                                    << got.page << " ai " << got.ai << " level " << got.level;
  }
}

TEST_F(TrainingMenuTest, SettingsAreReadBackIntoTheirTables) {
  Player *d = Dummy();
  d->training.maxDistance = 100;  // no preset: reads as Far
  d->training.guardMode = 5;      // out of range: held to Auto
  TrainingMenuInput(0);
  EXPECT_EQ(0, d->training.maxDistance);
  EXPECT_EQ(280, d->training.minDistance);
  EXPECT_EQ(1, d->training.guardMode);

  gv->trainingMenu.page = 1;
  d->aiLevel = 9;  // from -ailevel 9: held to the last name
  TrainingMenuInput(0);
  EXPECT_EQ(8, d->aiLevel);
  d->aiLevel = 0;  // reads as -1 (the label alone); right gives level 1
  Run({BUTTON_DOWN});
  EXPECT_EQ(0, d->aiLevel);
  Press(BUTTON_RIGHT);
  EXPECT_EQ(1, d->aiLevel);
}

TEST_F(TrainingMenuTest, AMatchStartKeepsTheChosenPage) {
  Run({BUTTON_RIGHT, 0, BUTTON_DOWN});  // AI, on the AI Level item
  gv->trainingMenu.shown = 0;
  TrainingMenuReset(1);
  EXPECT_EQ(0, gv->trainingMenu.item);
  EXPECT_EQ(1, TrainingMenuShown());
  TrainingMenuInput(0);
  EXPECT_EQ(1, gv->trainingMenu.page);
  EXPECT_EQ(1, Dummy()->training.controlMode);
  TrainingMenuReset(0);
  EXPECT_EQ(0, TrainingMenuShown()) << "hidden outside training";
}

TEST_F(TrainingMenuTest, ZTogglesInTrainingAndButtonsEndThePause) {
  TrainingMenuState *tm = &gv->trainingMenu;
  EXPECT_EQ(0, Press(BUTTON_Z));
  EXPECT_EQ(0, tm->shown);
  EXPECT_EQ(0, Press(BUTTON_RIGHT)) << "hidden: ignored";
  EXPECT_EQ(0, tm->page);
  EXPECT_EQ(0, Press(BUTTON_Z));
  EXPECT_EQ(1, tm->shown);
  for (int b : {BUTTON_A, BUTTON_C, BUTTON_START}) EXPECT_EQ(1, Press(b)) << b;
  EXPECT_EQ(1, TrainingMenuInput(KEY_ESCAPE));
  EXPECT_EQ(1, tm->shown) << "the menu shows again at the next pause";
  EXPECT_EQ(0, TrainingMenuInput(Code(BUTTON_A) + KEY_RELEASE)) << "a release is no press";

  gv->modeClass = 0;
  EXPECT_EQ(1, Press(BUTTON_Z)) << "outside training Z is an attack button";
  EXPECT_EQ(1, tm->shown) << "Z toggles only in training";
  fc.paused = 0;
  EXPECT_EQ(0, Press(BUTTON_A));
  EXPECT_EQ(0, Press(BUTTON_RIGHT));
  EXPECT_EQ(0, tm->page) << "nothing while the fight runs";
}

TEST_F(TrainingMenuTest, PlayerTwoIsTheHumanWhenSideTwoStarted) {
  gv->startSide = 1;
  Run({BUTTON_DOWN, BUTTON_RIGHT});
  EXPECT_EQ(1, players[1]->training.guardMode);
  EXPECT_EQ(0, players[2]->training.guardMode);
}

TEST_F(TrainingMenuTest, AChangeReleasesTheDummysHeldButtons) {
  InputBuf *in = &Dummy()->input;
  in->held[BUTTON_RIGHT] = 1;  // forward while facing left: the key's own Left
  in->held[BUTTON_B] = 1;
  in->facing = 1;
  Press(BUTTON_DOWN);  // moving between items changes nothing
  EXPECT_EQ(0, InputBufPop(in));
  Press(BUTTON_RIGHT);
  std::vector<int> released;
  for (int e; (e = InputBufPop(in)) != 0;) released.push_back(e);
  EXPECT_EQ((std::vector<int>{(int)BUTTON_LEFT + INPUTBUF_RELEASE, (int)BUTTON_B + INPUTBUF_RELEASE}),
            released);
}

}  // namespace
