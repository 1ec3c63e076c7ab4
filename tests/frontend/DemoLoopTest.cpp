// The whole program in this process under the stress test with the attract
// demo on: nobody presses anything, so the title idles into the demo twice,
// and a terminate signal, on the title after the second demo or as the second
// demo starts, ends the run through the normal shut-down.
#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "FrontendTestDir.h"
#include "core/Clock.h"
#include "frontend/GameMain.h"
#include "frontend/GameVars.h"
#include "support/TempWorkDir.h"

namespace {

class SampleGameCopy : public TempWorkDirEnv {
 public:
  SampleGameCopy() : TempWorkDirEnv("tovak_demoloop") {}
  void SetUp() override {
    TempWorkDirEnv::SetUp();
    ASSERT_EQ(0, system("cp -r " TOVAK_SOURCE_DIR "/game/. ."));
    // short idles and short demo fights keep the run quick
    ASSERT_EQ(0, system("sed -i -e 's/^title.waittime = .*/title.waittime = 60/' "
                        "-e 's/^fight.endtime = .*/fight.endtime = 200/' data/system.def"));
    remove("tovak.log");
  }
};
const auto *kEnv = ::testing::AddGlobalTestEnvironment(new SampleGameCopy);

// When the signal is sent: on the title the second demo returns to, or as the
// second demo leaves the title for its select screen.
struct Moment {
  const char *name;
  int titleRuns, inDemo;
  size_t fights;
};
const Moment *gMoment = nullptr;
int64_t gNow = 0;
bool gSignalled = false;

// 20 ms a reading, so no frame ever waits; sends the signal once at the moment.
int64_t WatchingNow(void) {
  const GameVars *gv = gGameVars;
  if (gv && !gSignalled && SDL_WasInit(SDL_INIT_VIDEO) && gv->titleRuns == gMoment->titleRuns &&
      gv->demoMode == gMoment->inDemo) {
    gSignalled = true;
    raise(SIGTERM);
  }
  return gNow += 20000000;
}

size_t Count(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

void RunOnce(void) {
  static const ClockSource kWatching = {WatchingNow, 1000000000, nullptr, 1};
  ClockShutdown();
  ClockSetSource(&kWatching);
  const char *argv[] = {"tovak", "-nosound", "-nojoy", "-stresstest", "1", "-seed", "7"};
  EXPECT_EQ(0, GameMain(7, (char **)argv));
  ClockSetSource(nullptr);

  EXPECT_TRUE(gSignalled);
  const std::string log = FrontendTestDir::Read("tovak.log");
  EXPECT_EQ(gMoment->fights, Count(log, "Start of game loop\n")) << log;
  EXPECT_EQ(gMoment->fights, Count(log, "End of game loop\n")) << log;
  const char *const steps[] = {
      "\nEntering main loop\n",
      "Returned from main loop\n",
      "Deinitializing...\n",
      "Successful program termination.\n\nLog file successfully closed.\n",
  };
  size_t at = 0;
  for (const char *step : steps) {
    const size_t found = log.find(step, at);
    ASSERT_NE(std::string::npos, found) << "missing in order: " << step << "\nlog:\n" << log;
    at = found;
  }
  // the handler the video layer put in for the run is gone again
  struct sigaction now = {};
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(SIG_DFL, now.sa_handler);
}

// The program runs once a process: each moment runs in a child of its own,
// which reports its failures and exits 0 only when none happened.
TEST(DemoLoop, StressTestLoopsTheDemoTwiceAndEndsCleanlyOnTerminate) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  static const Moment kMoments[] = {
      {"on the title after two demos", 3, 0, 2},
      {"as the second demo starts", 2, 1, 1},
  };
  for (const Moment &moment : kMoments) {
    SCOPED_TRACE(moment.name);
    gMoment = &moment;
    remove("tovak.log");
    EXPECT_EXIT(
        {
          RunOnce();
          fflush(stdout);
          _exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
