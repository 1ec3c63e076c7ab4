// An arcade run of the sample game under the stress test in this process: the select screen picks
// by itself, then the versus screen, the match and the victory screen follow through the select
// file's arcade matches, and the run returns to the title, which exits. The fight's frame loop is a
// stand-in that lets the human side win each match, so the run goes through every match (with the
// real loop the computer plays both sides and either may win; TitleArcadeTest runs the real one).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "FrontendTestDir.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "fight/GameLoop.h"
#include "frontend/GameVars.h"
#include "frontend/MatchRun.h"
#include "frontend/ModeLoop.h"
#include "frontend/Select.h"
#include "support/SampleGame.h"

namespace {

int gTitles = 0;
// Arcade once, then Exit.
int ArcadeOnce(void) { return gTitles++ == 0 ? GAME_MODE_ARCADE : GAME_MODE_EXIT; }
int gLoops = 0, gWinScreens = 0;
int HumanWins(int loopKind) {
  if (loopKind == LOOP_KIND_WIN_SCREEN) return ++gWinScreens, 1;
  if (loopKind != LOOP_KIND_MATCH) return 1;
  gLoops++;
  MatchFight *m = MatchFightGet();
  m->round.roundNo = 1;
  m->round.winner = 1;
  m->round.matchOver = 1;
  m->round.matchWinner = 1;
  return 1;
}
void FailTest(void) { ADD_FAILURE() << "fatal exit: " << ErrorTextGet(); }

size_t Count(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

TEST(SelectScreenArcade, TheStressTestRunsSelectVersusMatchesAndVictoriesToTheEnd) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  FrontendTestDir dir;
  ASSERT_EQ(0, system("cp -r " TOVAK_SOURCE_DIR "/game/. ."));
  remove("tovak.log");
  ASSERT_EQ(1, SampleGameStart()) << ErrorTextGet();
  GameVars *gv = gGameVars;
  // the continue screen would wait for an answer
  gv->screens.continueScreen.enabled = 0;
  gv->cmd.stressTest = 1;
  gv->config.speedup = 1;
  FramePacingGet()->speedup = 1;
  ASSERT_EQ(1, SelectOpenDef(gv->screens.selectFile)) << ErrorTextGet();
  ASSERT_EQ(1, SelectLoadDef()) << ErrorTextGet();
  MatchCacheInit();
  int matches = 0;
  for (int i = 0; i < SELECT_ORDER_GROUPS; i++) matches += gv->chars.arcadeMaxMatches[i];
  ModeScreens *s = ModeScreensGet();
  s->title = ArcadeOnce;
  s->fatal = FailTest;
  s->gameLoop = HumanWins;
  gTitles = gLoops = gWinScreens = 0;
  GameModeLoop(1);
  ModeScreensReset();
  EXPECT_EQ(2, gTitles) << "back to the title, which exits";
  const std::string log = FrontendTestDir::Read("tovak.log");
  EXPECT_EQ(1u, Count(log, "Select screen ended")) << log;
  const size_t fights = Count(log, "Versus screen ended");
  EXPECT_GE(fights, 1u) << log;
  EXPECT_LE(fights, (size_t)matches) << log;
  EXPECT_EQ(fights, (size_t)gLoops) << "a match after each versus screen";
  EXPECT_EQ(fights, Count(log, "Victory screen ended")) << log;
  EXPECT_EQ(1, gWinScreens) << "the arcade run was won";
  EXPECT_EQ(0u, Count(log, "Select screen escaped")) << log;
  EXPECT_EQ(1, gv->arcadeHumanSide);
  SampleGameEnd();
}

}  // namespace
