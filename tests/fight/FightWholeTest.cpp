// Whole fights of the sample fighter, in process and headless, through the
// game loop: scripted keys reach a KO, a time over and a double KO; a team of
// two fights one; and the layers of a drawn frame stack in their order.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <vector>

#include "characters/Player.h"
#include "core/Clock.h"
#include "fight/Camera.h"
#include "fight/FightScreen.h"
#include "fight/GameLoop.h"
#include "fight/Lifebar.h"
#include "graphics/render/ScreenBuffer.h"
#include "graphics/scene/BG.h"
#include "graphics/scene/DrawList.h"
#include "support/AnimBGFixtures.h"
#include "support/FightWorld.h"
#include "support/TempWorkDir.h"

namespace {

::testing::Environment *const tempFolder =
    ::testing::AddGlobalTestEnvironment(new TempWorkDirEnv("tovak_fightwhole"));

FightWorldSetup Sample() { return FightWorldSample(TOVAK_SOURCE_DIR "/game"); }

// Side 1 walks forward from the first frame of control and punches (X) every ten frames.
void WalkAndPunch(FightWorld &w, int f) {
  if (w.round.state != ROUND_FIGHT) return;
  if (f % 10 == 0) w.Key('u', 1);
  if (f % 10 == 2) w.Key('u', 0);
  if (f % 10 == 5) w.Key('d', 1);
}

// Runs until the first round's result is counted at its win time (or max frames) -> frames run.
int FirstRound(FightWorld &w, int max, std::function<void(FightWorld &, int)> moves = nullptr) {
  w.script = [moves](FightWorld &w, int f) {
    if (moves) moves(w, f);
    if (w.round.ended) w.loop.quit = 1;
  };
  return w.Run(max);
}

TEST(FightWhole, ScriptedPunchesKnockOutTheOpponent) {
  FightWorldSetup setup = Sample();
  setup.life[1] = 60;
  FightWorld w(setup);
  ASSERT_TRUE(w.ok) << w.error;
  int frames = FirstRound(w, 2000, WalkAndPunch);
  EXPECT_LT(frames, 2000);
  EXPECT_EQ(w.round.endKind, ROUND_END_KO);
  EXPECT_EQ(w.round.winner, 1);
  EXPECT_EQ(w.round.wins[0], 1);
  EXPECT_EQ(w.round.winKind[0][0], WINICON_NORMAL) << "a KO by a normal attack";
  EXPECT_EQ(w.Member(1, 0)->life, 0);
  EXPECT_EQ(w.Member(1, 0)->alive, 0);
  EXPECT_EQ(w.Member(0, 0)->life, w.Member(0, 0)->lifeMax);
}

TEST(FightWhole, NobodyFightingEndsInATimeOverDraw) {
  FightWorldSetup setup = Sample();
  setup.optTime = 2;
  FightWorld w(setup);
  ASSERT_TRUE(w.ok) << w.error;
  EXPECT_LT(FirstRound(w, 2000), 2000);
  EXPECT_EQ(w.round.endKind, ROUND_END_TIMEOVER);
  EXPECT_EQ(w.round.winner, 0);
  EXPECT_EQ(w.round.drawnRounds, 1);
  EXPECT_EQ(w.round.timer, 0);
}

TEST(FightWhole, BothDownAtOnceIsADoubleKO) {
  FightWorld w(Sample());
  ASSERT_TRUE(w.ok) << w.error;
  w.loop.allowDebugKeys = 1;
  int ctrlAt = 0;
  // One keyboard code a frame: Ctrl first, F1 on the next frame with Ctrl held.
  int frames = FirstRound(w, 2000, [&ctrlAt](FightWorld &w, int f) {
    if (w.round.state != ROUND_FIGHT) return;
    if (!ctrlAt) {
      w.Key(SDLK_LCTRL, 1);
      ctrlAt = f;
    } else if (f == ctrlAt + 1) {
      w.Key(SDLK_F1, 1);
    }
  });
  EXPECT_LT(frames, 2000);
  EXPECT_EQ(w.round.endKind, ROUND_END_DKO);
  EXPECT_EQ(w.round.winner, 0);
  EXPECT_EQ(w.Member(0, 0)->life, 0);
  EXPECT_EQ(w.Member(1, 0)->life, 0);
}

TEST(FightWhole, TwoFightersTogetherBeatOne) {
  FightWorldSetup setup = Sample();
  setup.sides[0] = {"talvi", "talvi"};
  setup.mode[0] = TEAM_MODE_SIMUL;
  setup.life[1] = 60;
  FightWorld w(setup);
  ASSERT_TRUE(w.ok) << w.error;
  ASSERT_NE(w.Member(0, 1), nullptr);
  int ticks[3] = {};
  int frames = FirstRound(w, 3000, [&ticks](FightWorld &w, int f) {
    WalkAndPunch(w, f);
    Player *who[3] = {w.Member(0, 0), w.Member(0, 1), w.Member(1, 0)};
    for (int i = 0; i < 3; i++)
      ticks[i] += PlayerIsActive(who[i]) && who[i]->lastTick == FramePacingGet()->gameTick - 1;
  });
  EXPECT_LT(frames, 3000);
  EXPECT_EQ(w.slots.players[3], w.Member(0, 1));
  for (int t : ticks) EXPECT_GT(t, frames / 2) << "all three fought";
  EXPECT_EQ(w.round.endKind, ROUND_END_KO);
  EXPECT_EQ(w.round.winner, 1);
  EXPECT_EQ(w.Member(1, 0)->life, 0);
}

TEST(FightWhole, TwoComputerPlayersFightARoundToItsEnd) {
  FightWorldSetup setup = Sample();
  setup.ai[0] = setup.ai[1] = 1;
  setup.life[0] = setup.life[1] = 150;
  FightWorld w(setup);
  ASSERT_TRUE(w.ok) << w.error;
  FramePacingGet()->frameSkip = 15;  // the logic of every frame, the drawing of one in sixteen
  int frames = FirstRound(w, 6000);
  EXPECT_LT(frames, 6000);
  EXPECT_EQ(w.round.endKind, ROUND_END_KO);
  ASSERT_TRUE(w.round.winner == 1 || w.round.winner == 2);
  EXPECT_EQ(w.Member(2 - w.round.winner, 0)->life, 0);
  EXPECT_GT(w.loop.framesSkipped, frames / 2);
}

// What one layer covers: pixels that keep their value whatever lay under them.
struct Layer {
  std::vector<uint16_t> pixels;
  std::vector<bool> covers;
};

Layer Alone(FixtureTarget &t, const std::function<void()> &draw) {
  std::vector<uint16_t> under[2];
  for (int k = 0; k < 2; k++) {
    t.Fill(k ? 0x1234 : 0xEDCB);
    draw();
    for (int y = 0; y < t.height; y++)
      for (int x = 0; x < t.width; x++) under[k].push_back(t.Pixel(x, y));
  }
  Layer l;
  l.pixels = under[0];
  for (size_t i = 0; i < under[0].size(); i++) l.covers.push_back(under[0][i] == under[1][i]);
  return l;
}

// Stage back < players < stage front < life-bar layer 2: every pixel of the drawn frame shows the
// topmost of these that covers it.
TEST(FightWhole, DrawnLayersStackInTheirOrder) {
  FightWorld w(Sample());
  ASSERT_TRUE(w.ok) << w.error;
  w.Run(220);
  Player *a = w.Member(0, 0);
  a->y = -330;  // up under the garland of the stage's front layer
  for (int i = 1; i <= 2; i++) PlayerScreenPos(w.slots.players[i]);
  FixtureTarget &t = *w.target;
  ScreenBufferSelect(t.buffer);
  Layer players = Alone(t, [&] {
    for (int i = 1; i <= 2; i++) PlayerDraw(w.slots.players[i], 1.0f);
    DrawListExecute(w.drawList);
    DrawListClear(w.drawList);
  });
  Layer front = Alone(t, [&] { BGDraw(w.stage.bg, 1); });
  Layer bars = Alone(t, [&] { LifebarDrawLayer(2); });

  w.loop.lifebarsShown = 1;
  GameLoopDrawFrame(0);
  int shown[3] = {}, overlaps[3] = {};
  const Layer *order[3] = {&bars, &front, &players};
  for (int y = 0; y < t.height; y++)
    for (int x = 0; x < t.width; x++) {
      size_t i = (size_t)y * t.width + x;
      for (int k = 0; k < 3; k++) {
        if (!order[k]->covers[i]) continue;
        ASSERT_EQ(t.Pixel(x, y), order[k]->pixels[i]) << "layer " << k << " at " << x << "," << y;
        shown[k]++;
        for (int below = k + 1; below < 3; below++) overlaps[k] += order[below]->covers[i];
        break;
      }
    }
  for (int k = 0; k < 3; k++) EXPECT_GT(shown[k], 0) << k;
  EXPECT_GT(overlaps[0], 0) << "the bars lie over the garland";
  EXPECT_GT(overlaps[1], 0) << "the garland lies over the player";
}

}  // namespace
