// Trigger texts come from state files: compile any text as an expression
// for a character with commands (in either version mode), and evaluate
// what compiled over a small world of two sides, a helper and a target.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "characters/CharDef.h"
#include "characters/Player.h"
#include "characters/PlayerLookup.h"
#include "characters/script/Expr.h"
#include "characters/script/Trig.h"
#include "core/Containers.h"
#include "core/Log.h"

namespace {

// The world points into itself: names into n0 and n1, and slots, players and def at its other
// members. It must therefore stay at one address; a copy would still refer to the first.
struct World {
  PlayerSlots slots{};
  PlayerGameView view{};
  CharDef def{};
  Player players[5]{};
  Cmd cmds[2]{};
  char n0[8] = "QCF_x", n1[8] = "back";
  char *names[2] = {n0, n1};
};

World *MakeWorld(void) {
  static World w;
  PlayerSlotsInit(&w.slots, 4);
  w.slots.gameWidth = 640;
  w.view.stageScale = 1.0f;
  w.view.ticksPerSecond = 60;
  w.view.stageName = "Dunmere";
  w.slots.view = &w.view;
  w.def.coordMap.xScale = 1.0f;
  w.def.version = CHAR_VERSION_1_0;
  snprintf(w.def.name, sizeof w.def.name, "%s", "Orrin");
  w.cmds[0].label = 1;
  w.cmds[1].label = 3;
  w.def.cmds.cmds = w.cmds;
  w.def.cmds.names = w.names;
  w.def.cmds.count = 2;
  const int slotOf[5] = {1, 2, 3, 4, 5};
  for (int i = 0; i < 5; i++) {
    Player *p = &w.players[i];
    p->def = &w.def;
    p->slots = &w.slots;
    p->slot = slotOf[i];
    p->id = i + 1;
    // Odd slots are on side 1 and even slots on side 2; the fifth player, the helper, shares side
    // 1 with its parent.
    p->side = i == 4 ? 1 : 2 - (slotOf[i] & 1);
    p->x = (float)(i * 25 - 50);
    p->facing = i & 1 ? -1 : 1;
    p->owner.ownerSlot = -1;
    p->stateType = 1;
    p->targets = SlotTableCreate(PLAYER_TARGETS, sizeof(TargetEntry));
    w.slots.players[p->slot] = p;
    PlayerSetActive(&w.slots, p->slot, 1);
  }
  Player *h = &w.players[4];
  h->helper = 1;
  h->helperId = 2;
  h->parent = h->root = &w.players[0];
  h->parentId = 1;
  // This needs a pass of its own, after all five players are placed and active; inside the loop
  // above, the first search would run before the other players were set up.
  for (int i = 0; i < 5; i++) w.players[i].nearestEnemy = PlayerNearestEnemy(&w.players[i]);
  TargetEntry t{};
  t.target = &w.players[1];
  SlotTableInsert(w.players[0].targets, &t, 2, 0);
  return &w;
}

// Int-only operators meeting a float end the program by design.
int MayRun(const std::string &text) {
  // The search is over raw characters, so "&&" and "||" are turned away too. Such texts are still
  // compiled, copied and freed, just not evaluated.
  return text.size() <= 256 && text.find_first_of("&|^%~:") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  static World *w = MakeWorld();
  // Bit 0 picks the version and the bits above it the player: a first byte of 7 gives
  // CHAR_VERSION_1_0 and (7 >> 1) % 5 = 3, the fourth player.
  w->def.version = data[0] & 1 ? CHAR_VERSION_1_0 : 0x00FF0000;
  std::string text((const char *)data + 1, size - 1);
  Expr e = {};
  if (!ExprCompile(text.c_str(), &e, &w->def, nullptr, EXPR_WANT_ANY)) return 0;
  Expr copy = {};
  ExprCopy(&e, &copy);
  if (MayRun(text)) {
    int i = 0;
    float f = 0.0f;
    Player *p = &w->players[(data[0] >> 1) % 5];
    ExprEval(p, &e, &i, &f);
    ExprEval(p, &copy, &i, &f);
    // The world outlives each input, so variables that an expression assigned are cleared here;
    // otherwise a result could depend on earlier inputs.
    for (Player &q : w->players) {
      memset(q.var, 0, sizeof q.var);
      memset(q.fvar, 0, sizeof q.fvar);
    }
  }
  ExprFree(&copy);
  ExprFree(&e);
  return 0;
}
