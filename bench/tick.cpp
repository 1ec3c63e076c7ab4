// PlayerTick of one player whose state -1 holds 200 generated controllers
// with typical triggers, and a whole tick (input step and update) of four
// players, against plain C++ doing the same controllers' work. Prints the
// microseconds per tick, the share of a 16.7 ms frame and the ratio to the
// plain code, all from this run's times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "BenchRatios.h"
#include "characters/PlayerTick.h"
#include "support/ExecWorld.h"

namespace {

enum { CONTROLLERS = 200 };

// Four kinds in turn: a counter, a guarded set, a timed velocity nudge and a
// sprite priority; each with a trigger of the kind content uses most.
std::string Generated() {
  std::string s = "[Statedef -1]\n";
  for (int i = 0; i < CONTROLLERS; i++) {
    int v = i % 50;
    s += "[State -1, c" + std::to_string(i) + "]\n";
    switch (i % 4) {
      case 0:
        s += "type = VarAdd\ntrigger1 = time % 7 = 0 && ctrl\nv = " + std::to_string(v) + "\nvalue = 1\n";
        break;
      case 1:
        s += "type = VarSet\ntrigger1 = stateno = 0\ntrigger1 = var(" + std::to_string(v) +
             ") > 1000\nv = " + std::to_string(v) + "\nvalue = 0\n";
        break;
      case 2:
        s += "type = VelAdd\ntrigger1 = time >= 0 && time <= 10\nx = 0\n";
        break;
      default:
        s += "type = SprPriority\ntrigger1 = vel x >= 0 || pos y < -20\nvalue = 2\n";
        break;
    }
  }
  return s + "[Statedef 0]\ntype = S\nphysics = S\nctrl = 1\n[State 0, n]\ntype = Null\ntrigger1 = 1\n";
}

struct World {
  ExecWorld w{Generated()};
  Player *p[4] = {};
  World() {
    for (int i = 0; i < 4; i++) p[i] = w.Add(i + 1, (float)(i * 40 - 60), i % 2 ? -1 : 1, 0);
  }
};

World &Shared() {
  static World *world = new World();
  return *world;
}

void BM_TickOnePlayer(benchmark::State &state) {
  World &world = Shared();
  Player *p = world.p[0];
  for (auto _ : state) {
    PlayerTick(p);
    benchmark::DoNotOptimize(p->var[0]);
  }
}
BENCHMARK(BM_TickOnePlayer);

void BM_TickFourPlayers(benchmark::State &state) {
  World &world = Shared();
  for (auto _ : state) {
    world.w.Tick();
    benchmark::DoNotOptimize(world.p[3]->var[0]);
  }
}
BENCHMARK(BM_TickFourPlayers);

// The same 200 controllers written out by hand.
void PlainTick(Player *p) {
  for (int i = 0; i < CONTROLLERS; i++) {
    int v = i % 50;
    switch (i % 4) {
      case 0:
        if (p->stateTime % 7 == 0 && p->ctrl) p->var[v]++;
        break;
      case 1:
        if (p->stateno == 0 && p->var[v] > 1000) p->var[v] = 0;
        break;
      case 2:
        if (p->stateTime >= 0 && p->stateTime <= 10) p->velX += 0;
        break;
      default:
        if (p->velX >= 0 || p->y < -20) p->sprPriority = 2;
        break;
    }
  }
  p->stateTime++;
}

void BM_PlainOnePlayer(benchmark::State &state) {
  World &world = Shared();
  Player *p = world.p[1];
  for (auto _ : state) {
    PlainTick(p);
    benchmark::DoNotOptimize(p->var[0]);
  }
}
BENCHMARK(BM_PlainOnePlayer);

}  // namespace

int main(int argc, char **argv) {
  return BenchRunWithRatios(argc, argv, [](const RatioReporter &r) {
    const double frameUs = 1e6 / 60.0;
    double one = r.Ns("BM_TickOnePlayer") / 1000.0, four = r.Ns("BM_TickFourPlayers") / 1000.0;
    double plain = r.Ns("BM_PlainOnePlayer") / 1000.0;
    printf("one player, 200 controllers: %.2f us per tick, %.2f%% of a frame\n", one, 100.0 * one / frameUs);
    printf("four players, whole tick:    %.2f us per tick, %.2f%% of a frame\n", four,
           100.0 * four / frameUs);
    if (plain > 0) printf("ratio to plain C++ (one player): %.1f\n", one / plain);
  });
}
