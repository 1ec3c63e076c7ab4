// CommandsUpdate of a 60-command set, once a tick as the input step calls it:
// a fighter's usual commands (motions with buttons, dashes, charges, held
// directions, single buttons) against a history fed from a scripted stream of
// button events. The time column is ns per call.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "characters/Cmd.h"
#include "core/Stream.h"
#include "core/TxtParse.h"

namespace {

std::string CommandFile() {
  static const char *const kMotions[] = {"~D, DF, F", "~D, DB, B", "~F, D, DF", "~B, D, DB",
                                         "~D, DF, F, D, DF, F"};
  static const char *const kButtons[] = {"a", "b", "c", "x", "y", "z"};
  // Dashes, charges, held directions and buttons, and buttons after a direction.
  const char *others =
      "F, F|B, B|~30B, F, a|~30D, U, x|/F|/B|/D|/$D|/$U|/N|x+y|a+b|s|/x|/a|~D, D|~x|~a|F, a|B, x|D, x|"
      "U, y|~D, DF, F, x+y|~D, DB, B, a+b|~D, DF, F, a+b|~D, DB, B, x+y|DF, x|DB, a|/$B, c|/$F, z";
  std::string f = "[Defaults]\ncommand.time = 15\ncommand.buffer.time = 1\n";
  int n = 0;
  auto add = [&](const std::string &text) {
    f += "[Command]\nname = \"c" + std::to_string(n++) + "\"\ncommand = " + text + "\n";
  };
  for (const char *m : kMotions)
    for (const char *b : kButtons) add(std::string(m) + ", " + b);
  for (std::string rest = others; !rest.empty();) {
    size_t bar = rest.find('|');
    add(rest.substr(0, bar));
    rest = bar == std::string::npos ? "" : rest.substr(bar + 1);
  }
  return f;
}

struct Fixture {
  CmdSet set{};
  InputBuf buf{};
  InputHistory hist{};
  CmdBufferState state{};
  std::vector<int> events;  // one a tick, 0 for none
  int tick = 1;

  Fixture() {
    std::string text = CommandFile();
    MFstream *s = MFstreamOpenMem(text.data(), (int)text.size());
    TxtParseFile *f = TxtParseRead(s, 0);
    MFstreamClose(s);
    if (!f || !CmdLoadSet(f, &set) || set.count != 60) abort();
    TxtParseClose(f);
    // A quarter circle with x, a dash, a held back, button mashing, with quiet ticks between.
    const int D = BUTTON_DOWN, F = BUTTON_RIGHT, B = BUTTON_LEFT, x = BUTTON_X, a = BUTTON_A, b = BUTTON_B;
    const int r = INPUTBUF_RELEASE;
    const int script[] = {D, F, D + r, x, 0, 0, x + r, F + r, 0, F,     F + r, F, 0, 0, F + r,
                          B, 0, 0,     0, 0, a, a + r, b,     0, b + r, B + r, 0, 0, 0, 0};
    events.assign(std::begin(script), std::end(script));
  }
  ~Fixture() { CmdFreeSet(&set); }

  void Tick() {
    int ev = events[(size_t)tick % events.size()];
    if (ev) InputBufPush(&buf, ev);
    ev = InputBufPop(&buf);
    hist.heldBits = InputStateToBits(&buf);
    InputRecordKey(ev, &hist, &buf, tick);
  }
};

// A set warmed up over the script; the history's newest entry is offered
// again on every call, as on a tick that recorded one.
void BM_CommandsUpdate60NewEntry(benchmark::State &st) {
  Fixture fx;
  for (; fx.tick < 200; fx.tick++) {
    fx.Tick();
    CommandsUpdate(&fx.set, &fx.state, &fx.hist, fx.tick, CMD_KIND_ORDINARY);
  }
  int newest = fx.hist.next == 0 ? INPUT_HISTORY_SIZE - 1 : fx.hist.next - 1;
  for (auto _ : st) {
    fx.hist.cursor = newest;
    CommandsUpdate(&fx.set, &fx.state, &fx.hist, fx.tick, CMD_KIND_ORDINARY);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CommandsUpdate60NewEntry);

// A tick without a new entry: only the held single-element commands are tried.
void BM_CommandsUpdate60Quiet(benchmark::State &st) {
  Fixture fx;
  for (; fx.tick < 200; fx.tick++) {
    fx.Tick();
    CommandsUpdate(&fx.set, &fx.state, &fx.hist, fx.tick, CMD_KIND_ORDINARY);
  }
  for (auto _ : st) {
    CommandsUpdate(&fx.set, &fx.state, &fx.hist, fx.tick, CMD_KIND_ORDINARY);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CommandsUpdate60Quiet);

// Tick after tick over the script, recording included: the whole per-tick cost.
void BM_RecordAndUpdate60(benchmark::State &st) {
  Fixture fx;
  for (auto _ : st) {
    fx.Tick();
    CommandsUpdate(&fx.set, &fx.state, &fx.hist, fx.tick, CMD_KIND_ORDINARY);
    fx.tick++;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RecordAndUpdate60);

}  // namespace

BENCHMARK_MAIN();
