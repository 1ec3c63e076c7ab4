// The front end as a player meets it: the time from an empty process to the
// title screen's first frame (start-up's loads, the select file and one title
// frame presented, in-process, without the storyboards), against the least any
// SDL program does to show a frame (the video mode set, one frame filled and
// presented); and the peak memory of the whole program through an arcade run
// under the stress test, the title's choice made by keys fed to it.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchChild.h"
#include "BenchRatios.h"
#include "core/Clock.h"
#include "core/Input.h"
#include "frontend/CmdLine.h"
#include "frontend/GameMain.h"
#include "frontend/GameVars.h"
#include "frontend/Select.h"
#include "frontend/TitleScreen.h"
#include "support/TempWorkDir.h"

namespace {

double gTitleMs = 0, gBareMs = 0, gPeakMB = 0;
int gArcadeExit = -1;  // the arcade run's exit status; -1 not run

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Start-up, the select file and the title until its first frame is presented -> ms, or -1.
double StartToTitleFrame(void) {
  const auto start = std::chrono::steady_clock::now();
  const char *argv[] = {"tovak", "-nosound", "-nojoy"};
  CmdLineArgs args;
  CmdLineParse(&args, 3, (char **)argv);
  int normalMode = 0;
  SysInit(&normalMode, args);
  GameVars *gv = gGameVars;
  int ok = SelectCharListNew() && SelectOpenDef(gv->screens.selectFile) && SelectLoadDef();
  double ms = -1;
  if (ok) {
    // the title takes Exit at once and ends after its first frame
    gv->screens.title.fadeOutTime = 1;
    InputSetQuitFlag(1);
    TitleRun();
    ms = MsSince(start);
    InputSetQuitFlag(0);
  }
  SysDeinit(normalMode);
  return ms;
}

void BM_StartToTitleFrame(benchmark::State &state) {
  TempWorkDir dir("tovak_bench_title");
  if (system("cp -r " TOVAK_SOURCE_DIR "/game/. .") != 0) {
    state.SkipWithError("no sample game");
    return;
  }
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  double best = 0;
  for (auto _ : state) {
    const double ms = StartToTitleFrame();
    if (ms < 0) {
      state.SkipWithError("start-up did not reach the title");
      return;
    }
    if (best == 0 || ms < best) best = ms;
  }
  gTitleMs = best;
  state.counters["title_frame_ms"] = best;
}
BENCHMARK(BM_StartToTitleFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

// The peer: an SDL program that shows one frame of the same size and depth.
void BM_BareSdlFirstFrame(benchmark::State &state) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  double best = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      state.SkipWithError("no SDL video");
      return;
    }
    SDL_Surface *s = SDL_SetVideoMode(640, 480, 16, SDL_SWSURFACE);
    if (s) {
      SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 30, 20, 60));
      SDL_UpdateRect(s, 0, 0, 0, 0);
    }
    const double ms = MsSince(start);
    SDL_Quit();
    if (!s) {
      state.SkipWithError("no video mode");
      return;
    }
    if (best == 0 || ms < best) best = ms;
  }
  gBareMs = best;
}
BENCHMARK(BM_BareSdlFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

// The arcade run's keys, fed from the clock reading every frame makes: Return
// (pressed and released) on the first title until it is taken, Escape after a
// lost match (the continue screen's No) and on the title the run returns to.
int64_t ArcadeFeedNow(void) {
  static int returnsFed = 0;
  const GameVars *gv = gGameVars;
  SDL_Event peek;
  if (gv && SDL_WasInit(SDL_INIT_VIDEO) && SDL_PeepEvents(&peek, 1, SDL_PEEKEVENT, SDL_ALLEVENTS) == 0) {
    SDL_Event ev = {};
    ev.key.keysym.sym = SDLK_UNKNOWN;
    if (gv->titleRuns == 1 && returnsFed < 80) {
      ev.type = returnsFed % 2 ? SDL_KEYUP : SDL_KEYDOWN;
      ev.key.keysym.sym = SDLK_RETURN;
      returnsFed++;
    } else if (gv->titleRuns >= 2 || (returnsFed >= 80 && gv->winSide == 2)) {
      ev.type = SDL_KEYDOWN;
      ev.key.keysym.sym = SDLK_ESCAPE;
    }
    if (ev.key.keysym.sym != SDLK_UNKNOWN) {
      ev.key.type = ev.type;
      ev.key.state = ev.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      SDL_PushEvent(&ev);
    }
  }
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

// The whole program in a child process: an arcade run under the stress test,
// stopped by SIGTERM when it runs past two minutes -> its peak memory in
// kilobytes; *status its exit status (128 + the signal when it was stopped).
long ArcadePeakKb(const std::string &folder, int *status) {
  const pid_t pid = BenchForkInSampleGame(folder);
  if (pid == 0) {
    static const ClockSource kFeed = {ArcadeFeedNow, 1000000000, nullptr, 1};
    ClockSetSource(&kFeed);
    const char *argv[] = {"tovak", "-nosound", "-nojoy", "-stresstest", "1", "-seed", "7"};
    _exit(GameMain(7, (char **)argv));
  }
  if (pid < 0) return -1;
  int raw = 0;
  struct rusage use {};
  int stopped = 0;
  for (int waited = 0; wait4(pid, &raw, WNOHANG, &use) == 0; waited++) {
    if (waited == 1200) {
      kill(pid, SIGTERM);
      stopped = 1;
    }
    usleep(100000);
  }
  *status = stopped ? 128 + SIGTERM : WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return use.ru_maxrss;
}

void BM_ArcadeStressTestPeakMemory(benchmark::State &state) {
  for (auto _ : state) {
    TempFolder dir("tovak_bench_arcade");
    const long kb = ArcadePeakKb(dir.Path(), &gArcadeExit);
    if (kb < 0) {
      state.SkipWithError("the program could not be started");
      return;
    }
    gPeakMB = kb / 1024.0;
  }
  state.counters["peak_MB"] = gPeakMB;
  state.counters["exit_status"] = gArcadeExit;
}
BENCHMARK(BM_ArcadeStressTestPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char **argv) {
  return BenchRunWithRatios(argc, argv, [](const RatioReporter &) {
    printf(
        "start to the title's first frame: %.1f ms (target at most 200 ms), %.1fx a bare SDL frame (%.1f "
        "ms)\n",
        gTitleMs, gBareMs > 0 ? gTitleMs / gBareMs : 0.0, gBareMs);
    if (gArcadeExit == 0)
      printf("arcade run under the stress test: peak memory %.1f MB (target at most 64 MB)\n", gPeakMB);
    else
      printf(
          "arcade run under the stress test ended with status %i; peak memory %.1f MB (target at most 64 "
          "MB)\n",
          gArcadeExit, gPeakMB);
  });
}
