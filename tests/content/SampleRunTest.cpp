// The sample fighter with the common states, run headless by scripted button
// events: it stands, walks, jumps and lands, and its "x" command starts its
// standing light punch, which ends back in the stand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "characters/CharDef.h"
#include "characters/Player.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "support/ExecWorld.h"

namespace {

enum { U = 1, F = 2, X = 8, RELEASE = INPUTBUF_RELEASE };

// Element t of each vector is the value read right after tick t, so an index is also a tick
// number.
struct Trace {
  std::vector<int> states;  // per tick
  std::vector<float> y;
  // Scans from tick `from` onwards and gives the first tick spent in that state, or -1 when the
  // state does not come up again; the checks below also reject that -1.
  int First(int state, int from) const {
    for (int t = from; t < (int)states.size(); t++)
      if (states[t] == state) return t;
    return -1;
  }
};

TEST(SampleRun, StandWalkJumpLandAndPunch) {
  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  ASSERT_EQ(chdir((std::string(TOVAK_SOURCE_DIR) + "/game").c_str()), 0);
  CharLoadSettings g{};
  g.gameCoord = CoordSpace{320.0f, 240.0f, 0.75f, 159.0f, 119.0f};
  CharDef *def = CharLoad(&g, "chars/talvi", "talvi.def");
  // The old folder is restored before def is checked, so a failed load does not leave later tests
  // running in game/.
  ASSERT_EQ(chdir(cwd), 0);
  ASSERT_TRUE(def) << ErrorTextGet();
  Trace trace;
  std::string warnings;
  {
    // The world is built on def, so this block ends its life before CharFreeDef runs; the warnings
    // are copied out first.
    ExecWorld w(def);
    ASSERT_TRUE(w.ok) << w.error;
    Player *p = w.Add(1, 0, 1, 0);
    Player *q = w.Add(2, 120, -1, 0);
    p->nearestEnemy = q;
    q->nearestEnemy = p;
    const std::map<int, int> events = {{5, F},   {20, F | RELEASE}, {30, U}, {31, U | RELEASE},
                                       {150, X}, {151, X | RELEASE}};
    for (int tick = 0; tick < 240; tick++) {
      auto e = events.find(tick);
      // Pushed before the tick, so a press can act in that same tick: F at 5 shows as state 20 at
      // tick 5.
      if (e != events.end()) InputBufPush(&p->input, e->second);
      w.Tick();
      trace.states.push_back(p->stateno);
      trace.y.push_back(p->y);
    }
    warnings = w.warnings.Text();
  }
  CharFreeDef(def);
  EXPECT_EQ(trace.states[4], 0);
  int walk = trace.First(20, 0);
  EXPECT_EQ(walk, 5);
  EXPECT_GT(trace.First(0, 20), 19);
  EXPECT_LE(trace.First(0, 20), 22);
  int jump = trace.First(40, 25);
  EXPECT_EQ(jump, 30);
  int air = trace.First(50, 30);
  // air is used as an index into trace.y, so the test has to stop here on -1. Height is negative
  // y.
  ASSERT_GT(air, 0);
  EXPECT_LT(trace.y[air + 5], -10.0f);
  int land = trace.First(52, air);
  ASSERT_GT(land, air);
  EXPECT_NEAR(trace.y[land + 1], 0.0f, 1e-3);
  EXPECT_GT(trace.First(0, land), land);
  int punch = trace.First(200, 140);
  EXPECT_EQ(punch, 152) << "the press is recorded on the first tick without an event";
  EXPECT_GT(trace.First(0, punch), punch);
  EXPECT_EQ(warnings, "");
}

}  // namespace
