// The fight tick of two sample fighters in the middle of a round, once
// without drawing and once with the whole frame drawn into the screen buffer.
// Prints the microseconds per tick and how many times real time (a tick every
// 16.7 ms) one core keeps up with, from this run's times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "BenchRatios.h"
#include "characters/Player.h"
#include "core/Clock.h"
#include "core/KeyCodes.h"
#include "fight/GameLoop.h"
#include "support/FightWorld.h"

namespace {

std::string GameDir() {
  std::string here = __FILE__;
  size_t cut = here.rfind("/bench/");
  return (cut == std::string::npos ? std::string(".") : here.substr(0, cut)) + "/game";
}

// The sample fight after its intro, side 1 walked up to side 2.
FightWorld &Shared() {
  static FightWorld *world = [] {
    FightWorld *w = new FightWorld(FightWorldSample(GameDir()));
    if (!w->ok) {
      fprintf(stderr, "fight bench: %s\n", w->error.c_str());
      return w;
    }
    w->script = [](FightWorld &w, int f) {
      if (f == 200) w.Key('d', 1);
      if (f == 260) w.Key('d', 0);
    };
    w->Run(300);
    w->script = nullptr;
    return w;
  }();
  return *world;
}

// One frame's logic: both fighters punch now and then, nobody is knocked out and the clock never runs down.
void Tick(FightWorld &w, int draw) {
  FramePacing *fp = FramePacingGet();
  w.view.gameTick = fp->gameTick;
  int phase = fp->gameTick % 40;
  for (int s = 0; s < 2; s++) {
    Player *p = w.Member(s, 0);
    if (phase == 20 * s) InputBufPush(&p->input, BUTTON_X);
    if (phase == 20 * s + 2) InputBufPush(&p->input, BUTTON_X | INPUTBUF_RELEASE);
    p->life = p->lifeMax;
  }
  w.round.timer = 5000;
  FightTick();
  if (draw) GameLoopDrawFrame(0);
  fp->gameTick++;
}

void Ticks(benchmark::State &state, int draw) {
  FightWorld &w = Shared();
  if (!w.ok) {
    state.SkipWithError("the sample fight did not load");
    return;
  }
  for (auto _ : state) Tick(w, draw);
}

void BM_FightTick(benchmark::State &state) { Ticks(state, 0); }
BENCHMARK(BM_FightTick);

void BM_FightTickDrawn(benchmark::State &state) { Ticks(state, 1); }
BENCHMARK(BM_FightTickDrawn);

}  // namespace

int main(int argc, char **argv) {
  return BenchRunWithRatios(argc, argv, [](const RatioReporter &r) {
    const double frameUs = 1e6 / 60.0;
    const char *names[2] = {"BM_FightTick", "BM_FightTickDrawn"};
    const char *what[2] = {"tick without drawing", "tick with the frame drawn"};
    for (int i = 0; i < 2; i++) {
      double us = r.Ns(names[i]) / 1000.0;
      if (us > 0)
        printf("%-26s %8.2f us per tick, %7.1f x real time on one core\n", what[i], us, frameUs / us);
    }
  });
}
