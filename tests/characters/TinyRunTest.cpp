// The tiny test character driven headless by scripted button events: stand,
// walk, stop, jump and land, crouch, stand up, and the attack its "tap"
// command starts. The positions are worked out by hand from its constants
// (yaccel .43, stand.friction .84) and the states below.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "characters/CharDef.h"
#include "characters/Player.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "support/ExecWorld.h"
#include "support/TempWorkDir.h"
#include "support/TestChar.h"

namespace {

const ::testing::Environment *const kEnv =
    ::testing::AddGlobalTestEnvironment(new TempWorkDirEnv("tovak_tinyrun"));

const char kStates[] =
    "[Statedef 0]\ntype = S\nphysics = S\nctrl = 1\n"
    "[State 0, anim]\ntype = ChangeAnim\ntrigger1 = Anim != 0\nvalue = 0\n"
    "[Statedef 10]\ntype = C\nphysics = C\n"
    "[State 10, down]\ntype = ChangeState\ntrigger1 = 1\nvalue = 11\n"
    "[Statedef 11]\ntype = C\nphysics = C\nctrl = 1\n"
    "[State 11, n]\ntype = Null\ntrigger1 = 1\n"
    "[Statedef 12]\ntype = S\nphysics = S\n"
    "[State 12, up]\ntype = ChangeState\ntrigger1 = 1\nvalue = 0\nctrl = 1\n"
    "[Statedef 20]\ntype = S\nphysics = S\nctrl = 1\n"
    "[State 20, walk]\ntype = VelSet\ntrigger1 = 1\nx = 2.3\n"
    "[Statedef 40]\ntype = S\nphysics = S\nctrl = 0\n"
    "[State 40, off]\ntype = ChangeState\ntrigger1 = 1\nvalue = 50\n"
    "[Statedef 50]\ntype = A\nphysics = A\nvelset = 0, -8.3\n"
    "[State 50, n]\ntype = Null\ntrigger1 = 1\n"
    "[Statedef 52]\ntype = S\nphysics = S\nvelset = 0, 0\n"
    "[State 52, ground]\ntype = PosSet\ntrigger1 = Time = 0\ny = 0\n"
    "[State 52, done]\ntype = ChangeState\ntrigger1 = Time >= 3\nvalue = 0\nctrl = 1\n"
    "[Statedef 200]\ntype = S\nmovetype = A\nphysics = S\nctrl = 0\nanim = 200\n"
    "[State 200, back]\ntype = ChangeState\ntrigger1 = AnimTime = 0\nvalue = 0\nctrl = 1\n";

CharDef *Load() {
  TestCharFiles c = TestCharDefault();
  c.Set("tamsk.st", kStates);
  if (!TestCharWrite(c, "chars/tamsk")) return nullptr;
  CharLoadSettings g{};
  g.gameCoord = CoordSpace{320.0f, 240.0f, 0.75f, 159.0f, 119.0f};
  return CharLoad(&g, "chars/tamsk", kTestCharDef);
}

enum { U = 1, F = 2, D = 3, X = 8, RELEASE = INPUTBUF_RELEASE };

TEST(TinyRun, StandWalkJumpCrouchAttack) {
  CharDef *def = Load();
  ASSERT_TRUE(def) << ErrorTextGet();
  {
    ExecWorld w(def);
    ASSERT_TRUE(w.ok) << w.error;
    Player *p = w.Add(1, 0, 1, 0);
    const std::map<int, int> events = {{5, F},  {15, F | RELEASE}, {25, U}, {26, U | RELEASE},
                                       {80, D}, {85, D | RELEASE}, {90, X}, {95, X | RELEASE}};
    struct Expect {
      int tick, state;
      float x, y;
    };
    // Walking adds 2.3 a tick; after the release each tick adds the velocity
    // left by friction (2.3 x .84 = 1.932, then x .84 again) until it falls
    // below 1 (320 / 320). The jump: y after n airborne ticks is -8.3 n +
    // .43 n (n - 1) / 2, first at or below the ground for n = 40 (tick 64).
    // A button press is recorded on the first tick without an event (91);
    // action 200 lasts 6 ticks of the animation step.
    const Expect expects[] = {
        {4, 0, 0, 0},
        {5, 20, 2.3f, 0},
        {14, 20, 23.0f, 0},
        {15, 0, 24.932f, 0},
        {16, 0, 26.55488f, 0},
        {18, 0, 29.06320f, 0},
        {24, 0, 29.06320f, 0},
        {25, 50, 29.0632f, -8.3f},
        {44, 50, 29.0632f, -84.3f},
        {63, 50, 29.0632f, -5.07f},
        {64, 52, 29.0632f, 0},
        {66, 52, 29.0632f, 0},
        {67, 0, 29.0632f, 0},
        {80, 11, 29.0632f, 0},
        {84, 11, 29.0632f, 0},
        {85, 0, 29.0632f, 0},
        {90, 0, 29.0632f, 0},
        {91, 200, 29.0632f, 0},
        {96, 200, 29.0632f, 0},
        {97, 0, 29.0632f, 0},
    };
    size_t next = 0;
    for (int tick = 0; tick <= 100 && next < sizeof expects / sizeof expects[0]; tick++) {
      auto e = events.find(tick);
      if (e != events.end()) InputBufPush(&p->input, e->second);
      w.Tick();
      const Expect &x = expects[next];
      if (x.tick != tick) continue;
      next++;
      EXPECT_EQ(p->stateno, x.state) << "tick " << tick;
      EXPECT_NEAR(p->x, x.x, 1e-3) << "tick " << tick;
      EXPECT_NEAR(p->y, x.y, 1e-2) << "tick " << tick;
    }
    EXPECT_EQ(next, sizeof expects / sizeof expects[0]);
    EXPECT_EQ(w.warnings.Text(), "");
  }
  CharFreeDef(def);
}

}  // namespace
