// A whole match as its players would time it: the program's "-speedtest"
// quick match of the sample fighter against itself (its game rate, logged as
// "Avg game rate", against the 60 ticks a second of real time, and the
// program's peak memory), and the time from an empty process to the first
// fight frame: start-up's loads, the quick match's set-up, the stage and both
// fighters, measured in-process up to the game loop's first call.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchChild.h"
#include "BenchRatios.h"
#include "fight/FightTestFiles.h"
#include "frontend/CmdLine.h"
#include "frontend/GameVars.h"
#include "frontend/MatchRun.h"
#include "frontend/ModeLoop.h"
#include "frontend/Select.h"
#include "support/SampleGame.h"
#include "support/TempWorkDir.h"

namespace {

double gGameRate = -1;  // the last program run's "Avg game rate", -1 when not logged
double gPeakMB = 0;
double gFirstFrameMs = 0;

// Runs the speed-test match in a fresh copy of the sample game -> its peak memory in kilobytes, -1 on
// failure.
long RunProgramMatch(const std::string &folder) {
  const pid_t pid = BenchForkInSampleGame(folder);
  if (pid == 0) {
    execl(TOVAK_BINARY_DIR "/tovak", "tovak", "talvi", "talvi", "-p1.ai", "1", "-p2.ai", "1", "-s", "terrace",
          "-rounds", "1", "-speedtest", "-seed", "7", "-nosound", "-nojoy", (char *)nullptr);
    _exit(127);
  }
  int status = 0;
  struct rusage use {};
  if (pid < 0 || wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  const std::string log = ReadTextFile((folder + "/tovak.log").c_str());
  size_t at = log.rfind("Avg game rate: ");
  gGameRate = at == std::string::npos ? -1 : atof(log.c_str() + at + 15);
  return use.ru_maxrss;
}

void BM_SpeedTestMatchProgram(benchmark::State &state) {
  for (auto _ : state) {
    TempFolder dir("tovak_bench_match");
    long kb = RunProgramMatch(dir.Path());
    if (kb < 0) {
      state.SkipWithError("the program's match failed");
      return;
    }
    gPeakMB = kb / 1024.0;
  }
  state.counters["game_rate"] = gGameRate;
  state.counters["peak_MB"] = gPeakMB;
}
BENCHMARK(BM_SpeedTestMatchProgram)->Unit(benchmark::kMillisecond)->Iterations(2);

int gLoopCalls;
std::chrono::steady_clock::time_point gFirstFrame;
int FirstFrame(int) {
  if (gLoopCalls++ == 0) gFirstFrame = std::chrono::steady_clock::now();
  return 1;
}
void NoFatal(void) {}

// Start-up's loads and the quick match up to its first fight frame -> 1 when the game loop was reached.
int StartToFirstFrame(void) {
  auto start = std::chrono::steady_clock::now();
  gLoopCalls = 0;
  int ok = SampleGameStart();
  GameVars *gv = gGameVars;
  if (ok) {
    gv->cmd.seed = 7;
    gv->QuickVsFlag = 1;
  }
  if (ok) {
    CmdLineArgs args{};
    snprintf(args.names[0], CMDLINE_NAME_SIZE, "talvi");
    snprintf(args.names[1], CMDLINE_NAME_SIZE, "talvi");
    snprintf(args.stage, CMDLINE_NAME_SIZE, "terrace");
    args.rounds = 1;
    for (int i = 0; i < 4; i++) args.color[i] = -1;
    ok = MatchQuickVsBuild(&args);
    MatchCacheInit();
  }
  if (ok) {
    ModeScreens *s = ModeScreensGet();
    s->gameLoop = FirstFrame;
    s->fatal = NoFatal;
    ok = MatchRun() && gLoopCalls > 0;
    ModeScreensReset();
  }
  if (ok) gFirstFrameMs = std::chrono::duration<double, std::milli>(gFirstFrame - start).count();
  SampleGameEnd();
  return ok;
}

void BM_StartToFirstFightFrame(benchmark::State &state) {
  TempWorkDir dir("tovak_bench_first");
  if (system("cp -r " TOVAK_SOURCE_DIR "/game/. .") != 0) {
    state.SkipWithError("no sample game");
    return;
  }
  double best = 0;
  for (auto _ : state) {
    if (!StartToFirstFrame()) {
      state.SkipWithError("the match did not reach its first frame");
      return;
    }
    if (best == 0 || gFirstFrameMs < best) best = gFirstFrameMs;
  }
  gFirstFrameMs = best;
  state.counters["first_frame_ms"] = best;
}
BENCHMARK(BM_StartToFirstFightFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char **argv) {
  return BenchRunWithRatios(argc, argv, [](const RatioReporter &) {
    if (gGameRate > 0)
      printf("speed-test game rate / real time (60): %.1fx (target at least 100x)\n", gGameRate / 60.0);
    else
      printf("speed-test game rate: not logged by the game loop\n");
    printf("program peak memory: %.1f MB (target at most 64 MB)\n", gPeakMB);
    printf("start to first fight frame: %.1f ms (target at most 200 ms)\n", gFirstFrameMs);
  });
}
