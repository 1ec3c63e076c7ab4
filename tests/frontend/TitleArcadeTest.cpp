// The whole program in this process from its start, through the title into an
// arcade run under the stress test (the computer plays both sides), back to the
// title and out, driven by keys fed one a frame as the screens come.
#include <SDL.h>
#include <gtest/gtest.h>
#include <time.h>

#include <string>

#include "FrontendTestDir.h"
#include "core/Clock.h"
#include "frontend/GameMain.h"
#include "frontend/GameVars.h"
#include "support/TempWorkDir.h"

namespace {

class SampleGameCopy : public TempWorkDirEnv {
 public:
  SampleGameCopy() : TempWorkDirEnv("tovak_arcade") {}
  void SetUp() override {
    TempWorkDirEnv::SetUp();
    ASSERT_EQ(0, system("cp -r " TOVAK_SOURCE_DIR "/game/. ."));
    remove("tovak.log");
  }
};
const auto *kEnv = ::testing::AddGlobalTestEnvironment(new SampleGameCopy);

int gReturnsFed = 0;
int64_t gNow = 0;

// A clock that runs 20 ms a reading (no frame waits) and feeds the keys of the
// screen up: an attack button through the storyboards, Return on the first
// title, Escape once the first match has a winner (out of the victory or the
// continue screen, back to the title) and on the title the run returns to.
int64_t FeedingNow(void) {
  const GameVars *gv = gGameVars;
  SDL_Event peek;
  if (gv && SDL_WasInit(SDL_INIT_VIDEO) && SDL_PeepEvents(&peek, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) == 0) {
    SDLKey key = SDLK_UNKNOWN;
    bool down = true;
    if (gv->titleRuns == 0) {
      key = SDLK_z;
    } else if (gv->titleRuns == 1 && gReturnsFed < 80) {
      key = SDLK_RETURN;
      down = gReturnsFed++ % 2 == 0;
    } else if (gv->titleRuns >= 2 || (gReturnsFed >= 80 && gv->winSide != 0)) {
      key = SDLK_ESCAPE;
    }
    if (key != SDLK_UNKNOWN) {
      SDL_Event ev = {};
      ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      ev.key.type = ev.type;
      ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
      ev.key.keysym.sym = key;
      SDL_PushEvent(&ev);
    }
  }
  return gNow += 20000000;
}

TEST(TitleArcade, FromTheTitleThroughAnArcadeRunAndOut) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  static const ClockSource kFeeding = {FeedingNow, 1000000000, nullptr, 1};
  ClockShutdown();
  ClockSetSource(&kFeeding);
  const char *argv[] = {"tovak", "-nosound", "-nojoy", "-stresstest", "1", "-seed", "7"};
  EXPECT_EQ(0, GameMain(7, (char **)argv));
  ClockSetSource(nullptr);

  const std::string log = FrontendTestDir::Read("tovak.log");
  // in this order, whichever side wins
  const char *const steps[] = {
      "Storyboard playback canceled",  // the logo
      "\nEntering main loop\n",
      "Select screen ended",
      "Versus screen ended",
      "Start of game loop\n",
      "End of game loop\n",
      "Returned from main loop\n",
      "Successful program termination.\n",
  };
  size_t at = 0;
  for (const char *step : steps) {
    const size_t found = log.find(step, at);
    ASSERT_NE(std::string::npos, found) << "missing in order: " << step << "\nlog:\n" << log;
    at = found;
  }
}

}  // namespace
