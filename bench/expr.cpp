// ExprEval over a table of typical script expressions, against plain C++
// functions computing the same values and against Lua 5.4 running the same
// expressions precompiled (globals cached as locals, the player's values
// read through C functions, as an embedding sets Lua up for speed). The
// trigger-bearing rows run over a world of four players.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "characters/Player.h"
#include "characters/PlayerLookup.h"
#include "characters/script/Expr.h"
#include "support/TrigWorld.h"

namespace {

// Set by SetUp, where a non-null value also marks the world as built. The Lua C functions read it
// directly, since their fixed signature has no room for a player argument.
Player *gPlayer = nullptr;

// Each plain function returns what ExprEval returns and fills the same outs.
typedef int (*PlainFn)(Player *p, int *i, float *f);

int PlainConst(Player *, int *i, float *) {
  *i = 3;
  return EXPR_EVAL_INT;
}

int PlainTimeCtrl(Player *p, int *i, float *) {
  *i = p->stateTime % 5 == 0 && p->ctrl != 0;
  return EXPR_EVAL_INT;
}

// The sum is done in unsigned arithmetic because signed overflow is undefined. The row writes its
// variable, so each evaluation leaves var[3] one higher; CheckSameValues has to restore it between
// the three versions.
int PlainIncrement(Player *p, int *i, float *) {
  *i = p->var[3] = (int)((unsigned)p->var[3] + 1u);
  return EXPR_EVAL_INT;
}

int PlainInterval(Player *p, int *i, float *) {
  *i = p->stateTime >= 0 && p->stateTime <= 10;
  return EXPR_EVAL_INT;
}

// With SetUp's stateTime 10 and var[2] 5 this is (12 * 3 - 5) / 4 = 31 / 4 = 7. C++ truncates
// toward zero while Lua's // rounds down, so the two agree here only because the dividend is not
// negative.
int PlainArith(Player *p, int *i, float *) {
  *i = ((p->stateTime + 2) * 3 - p->var[2]) / 4;
  return EXPR_EVAL_INT;
}

// The same number stands as a literal in the command row's Lua body, command(4), so both must
// change together.
enum { QCF_X_LABEL = 4 };

int PlainBodyDist(Player *p, int *i, float *) {
  const Player *p2 = p->nearestEnemy;
  *i = GameToPlayerUnits(p, PlayerFrontDistTo(p, p2)) < 30.0f;
  return EXPR_EVAL_INT;
}

int PlainEnemyNearState(Player *p, int *i, float *) {
  const Player *e = PlayerOpponentNearFar(p, 0);
  *i = e->stateno >= 200 && e->stateno <= 299;
  return EXPR_EVAL_INT;
}

int PlainCommand(Player *p, int *i, float *) {
  *i = p->cmdBuffer.remaining[QCF_X_LABEL] > 0;
  return EXPR_EVAL_INT;
}

// The conditions nest to the right: ctrl is read only when var[1] is zero. With var[1] = 0 and
// ctrl = 1 the result is 2.
int PlainNestedCond(Player *p, int *i, float *) {
  *i = p->var[1] ? p->stateTime + 1 : p->ctrl ? 2 : 3;
  return EXPR_EVAL_INT;
}

struct BenchExpr {
  const char *name;
  const char *text;  // ours
  PlainFn plain;
  const char *lua;  // the body of a Lua function
};

// A row's position is its identity: it indexes gCompiled and gLuaRefs and is the benchmark
// argument. The Lua bodies compare with ~= 0 because 0 counts as true in Lua, so a bare ctrl() or
// var(1) would take the wrong branch.
const BenchExpr kExprs[] = {
    {"constant", "3", PlainConst, "return 3"},
    {"time%5=0 && ctrl", "time % 5 = 0 && ctrl", PlainTimeCtrl, "return time() % 5 == 0 and ctrl() ~= 0"},
    {"var(3):=var(3)+1", "var(3) := var(3) + 1", PlainIncrement,
     "local v = var(3) + 1 setvar(3, v) return v"},
    {"interval", "time = [0, 10]", PlainInterval, "local t = time() return t >= 0 and t <= 10"},
    {"nested arithmetic", "((time + 2) * 3 - var(2)) / 4", PlainArith,
     "return ((time() + 2) * 3 - var(2)) // 4"},
    {"p2bodydist x < 30", "p2bodydist x < 30", PlainBodyDist, "return p2bodydistx() < 30"},
    {"enemynear stateno", "enemynear, stateno = [200,299]", PlainEnemyNearState,
     "local s = enemynearstateno() return s >= 200 and s <= 299"},
    {"command", "command = \"QCF_x\"", PlainCommand, "return command(4) > 0"},
    {"nested cond", "cond(var(1), time + 1, cond(ctrl, 2, 3))", PlainNestedCond,
     "if var(1) ~= 0 then return time() + 1 elseif ctrl() ~= 0 then return 2 else return 3 end"},
};
const int EXPR_N = (int)(sizeof kExprs / sizeof kExprs[0]);

Expr gCompiled[EXPR_N];
lua_State *gLua = nullptr;
// Registry references, one per row, that keep the compiled Lua functions from being collected
// until the state is closed.
int gLuaRefs[EXPR_N];

int LuaTime(lua_State *L) {
  lua_pushinteger(L, gPlayer->stateTime);
  return 1;
}

int LuaCtrl(lua_State *L) {
  lua_pushinteger(L, gPlayer->ctrl);
  return 1;
}

// An index outside the variable array reads as 0. The returned 1 tells Lua how many values were
// pushed.
int LuaVar(lua_State *L) {
  lua_Integer i = lua_tointeger(L, 1);
  lua_pushinteger(L, i >= 0 && i < PLAYER_VAR_COUNT ? gPlayer->var[i] : 0);
  return 1;
}

// An index out of range is ignored. Nothing is returned to Lua, which is why the increment row
// keeps the new value in a local and returns that.
int LuaSetVar(lua_State *L) {
  lua_Integer i = lua_tointeger(L, 1);
  if (i >= 0 && i < PLAYER_VAR_COUNT) gPlayer->var[i] = (int)lua_tointeger(L, 2);
  return 0;
}

int LuaBodyDist(lua_State *L) {
  lua_pushnumber(L, GameToPlayerUnits(gPlayer, PlayerFrontDistTo(gPlayer, gPlayer->nearestEnemy)));
  return 1;
}

int LuaEnemyNearState(lua_State *L) {
  lua_pushinteger(L, PlayerOpponentNearFar(gPlayer, 0)->stateno);
  return 1;
}

int LuaCommand(lua_State *L) {
  lua_Integer i = lua_tointeger(L, 1);
  lua_pushinteger(L, i >= 0 && i < CMD_LABEL_COUNT ? gPlayer->cmdBuffer.remaining[i] : 0);
  return 1;
}

// Two players a side; the first one's character has the command "QCF_x".
TrigWorld *gWorld = nullptr;
// Static storage, because the character definition is given pointers to the command and its name
// list rather than the objects themselves.
Cmd gCmd;
char gCmdName[] = "QCF_x";
char *gCmdNames[] = {gCmdName};

// Every benchmark calls this, but only the first call builds anything. Players come first, then
// the values the rows read, then the compiled forms of each row.
void SetUp() {
  if (gPlayer) return;
  gWorld = new TrigWorld();
  CharDef *a = gWorld->Def("Orrin"), *b = gWorld->Def("Vesk", 0.5f);
  a->constants.groundFront = b->constants.groundFront = 16;
  a->constants.groundBack = b->constants.groundBack = 12;
  gCmd.label = QCF_X_LABEL;
  a->cmds.cmds = &gCmd;
  a->cmds.names = gCmdNames;
  a->cmds.count = 1;
  gPlayer = gWorld->Add(1, a, 1, 0.0f);
  Player *e1 = gWorld->Add(2, b, 2, 60.0f, -1);
  gWorld->Add(3, a, 1, -30.0f);
  Player *e2 = gWorld->Add(4, b, 2, 90.0f, -1);
  // One enemy's state lies inside [200,299] and the other's outside, so the enemynear row's answer
  // depends on which enemy is picked.
  e1->stateno = 210;
  e2->stateno = 0;
  // Done after all four players are added, so that both enemies can be considered. The body
  // distance functions use this pointer without a null check.
  gPlayer->nearestEnemy = PlayerNearestEnemy(gPlayer);
  gPlayer->cmdBuffer.remaining[QCF_X_LABEL] = 3;
  // 10 is a multiple of 5 and also the inclusive end of [0, 10], so the modulo and interval rows
  // both come out as 1.
  gPlayer->stateTime = 10;
  gPlayer->ctrl = 1;
  gPlayer->var[2] = 5;
  for (int n = 0; n < EXPR_N; n++)
    if (!ExprCompile(kExprs[n].text, &gCompiled[n], a, nullptr, EXPR_WANT_ANY))
      fprintf(stderr, "bench_expr: cannot compile %s\n", kExprs[n].text);
  gLua = luaL_newstate();
  luaL_openlibs(gLua);
  // The globals must exist before the chunks below run, because each chunk copies them into locals
  // at that moment.
  lua_register(gLua, "time", LuaTime);
  lua_register(gLua, "ctrl", LuaCtrl);
  lua_register(gLua, "var", LuaVar);
  lua_register(gLua, "setvar", LuaSetVar);
  lua_register(gLua, "p2bodydistx", LuaBodyDist);
  lua_register(gLua, "enemynearstateno", LuaEnemyNearState);
  lua_register(gLua, "command", LuaCommand);
  for (int n = 0; n < EXPR_N; n++) {
    // Running the chunk returns the inner function, which holds the C functions as upvalues. A
    // timed call therefore skips the lookups in the global table.
    std::string chunk = std::string(
                            "local time, ctrl, var, setvar = time, ctrl, var, setvar\n"
                            "local p2bodydistx, enemynearstateno = p2bodydistx, enemynearstateno\n"
                            "local command = command\n"
                            "return function() ") +
                        kExprs[n].lua + " end";
    // Either step leaves one error message on the stack when it fails. It is replaced by nil so
    // that luaL_ref below still has one value to pop and the stack stays level.
    if (luaL_loadstring(gLua, chunk.c_str()) != LUA_OK || lua_pcall(gLua, 0, 1, 0) != LUA_OK) {
      fprintf(stderr, "bench_expr: lua: %s\n", lua_tostring(gLua, -1));
      lua_pop(gLua, 1);
      lua_pushnil(gLua);
    }
    gLuaRefs[n] = luaL_ref(gLua, LUA_REGISTRYINDEX);
  }
}

// The results must agree, or the ratios mean nothing.
void CheckSameValues() {
  // var[3] is put back after each of the three evaluations, so the increment row starts from the
  // same value every time. A mismatch is only printed; the benchmarks still run.
  for (int n = 0; n < EXPR_N; n++) {
    int saved = gPlayer->var[3];
    int ours = ExprEvalInt(gPlayer, &gCompiled[n], 0);
    gPlayer->var[3] = saved;
    int pi = 0;
    float pf = 0;
    kExprs[n].plain(gPlayer, &pi, &pf);
    gPlayer->var[3] = saved;
    lua_rawgeti(gLua, LUA_REGISTRYINDEX, gLuaRefs[n]);
    lua_call(gLua, 0, 1);
    // Comparison rows return Lua booleans, which lua_tointeger would turn into 0 even when true,
    // so they are converted to 0 or 1 separately.
    long lua = lua_isboolean(gLua, -1) ? lua_toboolean(gLua, -1) : (long)lua_tointeger(gLua, -1);
    lua_pop(gLua, 1);
    gPlayer->var[3] = saved;
    if (ours != pi || ours != lua)
      fprintf(stderr, "bench_expr: %s: ours %d, plain %d, lua %ld\n", kExprs[n].name, ours, pi, lua);
  }
}

void BM_Ours(benchmark::State &state) {
  SetUp();
  const Expr *e = &gCompiled[state.range(0)];
  int i = 0;
  float f = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ExprEval(gPlayer, e, &i, &f));
    benchmark::DoNotOptimize(i);
  }
  state.SetLabel(kExprs[state.range(0)].name);
}

void BM_Plain(benchmark::State &state) {
  SetUp();
  // Through a pointer, as a table of expressions would call them.
  PlainFn fn = kExprs[state.range(0)].plain;
  // Hides the pointer's value from the optimizer, which could otherwise inline the function and
  // drop the indirect call.
  benchmark::DoNotOptimize(fn);
  int i = 0;
  float f = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fn(gPlayer, &i, &f));
    benchmark::DoNotOptimize(i);
  }
  state.SetLabel(kExprs[state.range(0)].name);
}

void BM_Lua(benchmark::State &state) {
  SetUp();
  int ref = gLuaRefs[state.range(0)];
  for (auto _ : state) {
    // lua_call consumes the function, so it must be fetched again for each call, and that fetch is
    // part of the measured time. The pop below keeps the stack from growing over the iterations.
    lua_rawgeti(gLua, LUA_REGISTRYINDEX, ref);
    lua_call(gLua, 0, 1);
    benchmark::DoNotOptimize(lua_toboolean(gLua, -1));
    lua_pop(gLua, 1);
  }
  state.SetLabel(kExprs[state.range(0)].name);
}

// DenseRange includes its upper end, hence the - 1. With nine rows the runs are named BM_Ours/0 to
// BM_Ours/8, the names main looks up.
BENCHMARK(BM_Ours)->DenseRange(0, EXPR_N - 1);
BENCHMARK(BM_Plain)->DenseRange(0, EXPR_N - 1);
BENCHMARK(BM_Lua)->DenseRange(0, EXPR_N - 1);

// Prints the runs as usual, then ns per evaluation and the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Keyed by the full run name including the argument. The values are nanoseconds because these
  // benchmarks keep the library's default time unit.
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &r : runs)
      if (r.iterations > 0) ns[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  // Runs before any benchmark, so the values can be compared first and the later SetUp calls
  // return at once.
  SetUp();
  CheckSameValues();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double sumOurs = 0, sumPlain = 0, sumLua = 0;
  int all = 1;
  printf("\n%-20s %10s %10s %10s %12s %12s\n", "expression", "ours ns", "C++ ns", "Lua ns", "ours/C++",
         "Lua/ours");
  for (int n = 0; n < EXPR_N; n++) {
    std::string arg = "/" + std::to_string(n);
    // Looking up a missing name in the map yields 0, so a row left out by a benchmark filter is
    // skipped below.
    double o = reporter.ns["BM_Ours" + arg], c = reporter.ns["BM_Plain" + arg],
           l = reporter.ns["BM_Lua" + arg];
    if (o <= 0 || c <= 0 || l <= 0) {
      // The mean divides by EXPR_N, so it is printed only when no row is missing.
      all = 0;
      continue;
    }
    sumOurs += o;
    sumPlain += c;
    sumLua += l;
    printf("%-20s %10.2f %10.2f %10.2f %12.2f %12.2f\n", kExprs[n].name, o, c, l, o / c, l / o);
  }
  // The ratios here are taken between the sums, so slow rows weigh more than they would in an
  // average of the rows' own ratios.
  if (all && sumOurs > 0 && sumPlain > 0)
    printf("%-20s %10.2f %10.2f %10.2f %12.2f %12.2f\n", "mean of the table", sumOurs / EXPR_N,
           sumPlain / EXPR_N, sumLua / EXPR_N, sumOurs / sumPlain, sumLua / sumOurs);
  printf(
      "ns per evaluation; ours/C++ is ExprEval's time over the plain C++ function's (target at most 2), "
      "Lua/ours how many times faster than Lua 5.4 (target above 1)\n");
  for (Expr &e : gCompiled) ExprFree(&e);
  lua_close(gLua);
  delete gWorld;
  benchmark::Shutdown();
  return 0;
}
