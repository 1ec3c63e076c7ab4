/*
 * Builds a world of players in memory and produces sample trigger expressions. The constructor
 * prepares the slot table and view and installs a debug clipboard; definitions come next, then
 * players that point to them, then helpers and targets that point to those players. The world owns
 * definitions and players, while the slot table and players hold plain pointers to them. Warnings
 * gather in the clipboard until they are taken.
 */
#include "support/TrigWorld.h"

#include <cstdio>
#include <cstring>

#include "characters/script/Trig.h"
#include "core/Containers.h"
#include "core/Log.h"

TrigWorld::TrigWorld(int helperMax) {
  PlayerSlotsInit(&slots, helperMax);
  slots.gameWidth = 640;
  slots.nextId = 1;
  view.gameHeight = 480.0f;
  view.stageScale = 1.0f;
  view.ticksPerSecond = 60;
  slots.view = &view;
  clipboard = ClipboardCreate(32);
  DebugClipboardSet(clipboard);
}

TrigWorld::~TrigWorld() {
  // Unset before the free, so the debug clipboard never points at released memory.
  DebugClipboardSet(nullptr);
  ClipboardFree(clipboard);
  for (auto &p : players) SlotTableFree(p->targets);
  PlayerSlotsFree(&slots);
}

CharDef *TrigWorld::Def(const char *name, float scale) {
  // Held by unique_ptr, so the returned pointer stays valid when the vector grows.
  defs.push_back(std::make_unique<CharDef>());
  CharDef *d = defs.back().get();
  snprintf(d->name, sizeof d->name, "%s", name);
  snprintf(d->author, sizeof d->author, "%s", "Nessa Quill");
  d->coordMap.xScale = d->coordMap.yScale = scale;
  d->version = CHAR_VERSION_1_0;
  return d;
}

Player *TrigWorld::Add(int slot, CharDef *def, int side, float x, int facing) {
  players.push_back(std::make_unique<Player>());
  Player *p = players.back().get();
  p->def = def;
  p->slots = &slots;
  p->slot = slot;
  p->side = side;
  // Ids count up from 1 in order of adding, whatever the slot: a first player in slot 3 still gets
  // id 1.
  p->id = slots.nextId++;
  p->x = x;
  p->facing = facing;
  p->alive = 1;
  p->life = p->lifeMax = 1000;
  p->attackMul = 1.0f;
  p->drawScale = 1.0f;
  p->stateType = STATETYPE_S;
  p->owner.ownerSlot = -1;
  p->targets = SlotTableCreate(PLAYER_TARGETS, sizeof(TargetEntry));
  // A null def is accepted; name and constants then keep their initial values.
  if (def) {
    snprintf(p->name, sizeof p->name, "%s", def->name);
    p->constants = def->constants;
  }
  // Stored first, as PlayerSetActive is given only the table and slot number. Reusing a slot
  // replaces this pointer, but the earlier player lives on in players.
  slots.players[slot] = p;
  PlayerSetActive(&slots, slot, 1);
  return p;
}

Player *TrigWorld::AddHelper(int slot, Player *parent, int helperId, int helperType) {
  Player *h = Add(slot, parent->def, parent->side, parent->x, parent->facing);
  h->helper = 1;
  h->helperId = helperId;
  h->helperType = helperType;
  h->parent = parent;
  h->parentId = parent->id;
  // Roots stay flat: if A adds B and B adds C, C has parent B but root A.
  h->root = parent->root ? parent->root : parent;
  return h;
}

void TrigWorld::Target(Player *p, Player *target, int hitId) { TargetAdd(p, target, hitId); }

// Changes both sides: p gains an entry keyed by the target's id, and the target's chainId becomes
// hitId.
void TargetAdd(Player *p, Player *target, int hitId) {
  TargetEntry t{};
  t.target = target;
  t.hitId = hitId;
  target->hitVars.chainId = hitId;
  SlotTableInsert(p->targets, &t, target->id, 0);
}

std::string TrigWorld::TakeWarnings() {
  std::string all;
  for (int i = 0; i < ClipboardLineCount(clipboard); i++) all += ClipboardLine(clipboard, i);
  // Emptied by replacement, so the new clipboard must be installed again. Lines are joined without
  // a separator.
  ClipboardFree(clipboard);
  clipboard = ClipboardCreate(32);
  DebugClipboardSet(clipboard);
  return all;
}

// The smallest text of each family for a row.
std::string TrigSampleText(const TrigName &t) {
  std::string n = t.name;
  switch (t.syntax) {
    case TRIG_SYNTAX_AXIS:
      return n + " x";
    case TRIG_SYNTAX_FUNC: {
      std::string args = "1";
      // Starts from one argument, so arity 3 gives "1, 1, 1", and arity 0 or 1 gives "1".
      for (int i = 1; i < TrigFuncArity(t.code); i++) args += ", 1";
      return n + "(" + args + ")";
    }
    case TRIG_SYNTAX_COND:
      return n + "(1, 2, 3)";
    case TRIG_SYNTAX_NAMED:
      if (t.code == TRIG_CODE_CONST) return n + "(data.life)";
      if (t.code == TRIG_CODE_GETHITVAR) return n + "(damage)";
      return n + "(info.name) = \"Dunmere\"";
    case TRIG_SYNTAX_ANIMELEM:
      return n + " = 1";
    case TRIG_SYNTAX_TIMEMOD:
      return n + " = 2, 1";
    case TRIG_SYNTAX_PROJ:
      return n + " = 1";
    case TRIG_SYNTAX_COMMAND:
      return n + " = \"QCF_x\"";
    case TRIG_SYNTAX_STATETYPE:
      return n + " = S";
    case TRIG_SYNTAX_MOVETYPE:
      return n + " = A";
    case TRIG_SYNTAX_STRING:
      return n + " = \"Orrin\"";
    case TRIG_SYNTAX_TEAMMODE:
      return n + " = simul";
    case TRIG_SYNTAX_HITDEFATTR:
      return n + " = SC, NA";
    default:
      return n;
  }
}
