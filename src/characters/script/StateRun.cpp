/*
 * Advances a player's current state by one tick and chooses the state table it runs from.
 * PlayerStateRun looks the state up, applies its entry settings while the state time is 0 and no
 * hit pause holds, then walks its controllers, whose counters in the player carry persistence from
 * tick to tick. PlayerStateRunSpecial walks a state's controllers with neither entry nor counters.
 * Both gather the player's relatives afresh, pass them to the controllers, and stop once one
 * changes the state or destroys the player.
 */
#include "characters/script/StateRun.h"

#include <cfloat>
#include <cstring>

#include "characters/Player.h"
#include "characters/PlayerLookup.h"
#include "characters/script/SCtrl.h"
#include "characters/script/SCtrlExec.h"
#include "characters/script/Trig.h"
#include "core/Containers.h"
#include "core/Log.h"

namespace {

StateDefTable *RunTable(const Player *p) { return p->owner.states ? p->owner.states : p->ownStates; }

StateDef *FindIn(StateDefTable *t, int n) {
  if (!t || !t->states) return nullptr;
  return (StateDef *)SlotTableGet(n, 0, t->states);
}

void ClearTickCommands(Player *p) {
  if (p->ai) p->ai->tickCmds[0] = -1;
}

// A result of -1, or -FLT_MAX for a velocity, keeps what the player has. hitdefpersist is
// evaluated before anything is reset, so its expression still sees the values left from before the
// entry; the result is used twice below.
void EntrySequence(Player *p, StateDef *sd, const PlayerRelatives *rel) {
  int hitdefPersist = ExprEvalInt(p, &sd->hitdefpersist, 1);
  if (!ExprEvalInt(p, &sd->hitcountpersist, 1)) p->hitCounters[1] = p->hitCounters[2] = 0;
  if (!ExprEvalInt(p, &sd->movehitpersist, 1)) p->moveContact = p->moveContactTime = 0;
  if (!hitdefPersist) p->hitDef.active = p->hitDef.attr = 0;
  if (sd->sprPriorityGiven) p->sprPriority = ExprEvalInt(p, &sd->sprPriority, 1);
  int count = sd->controllers ? sd->controllers->count : 0;
  // Checked before the memset, which clears one byte per controller in an array of fixed size.
  if (count > PLAYER_CTRL_COUNTERS)
    ErrExitf("state %i can only have max of %i controllers", p->stateno, (int)PLAYER_CTRL_COUNTERS);
  memset(p->ctrlCounters, 0, (size_t)count);
  if (sd->type != -1) p->stateType = sd->type;
  if (sd->movetype != -1) p->moveType = sd->movetype;
  if (sd->physics != -1) p->physics = sd->physics;
  if (rel->nearestEnemy && ExprEvalInt(p, &sd->facep2, 1) && PlayerXDistTo(p, rel->nearestEnemy) < 0)
    PlayerTurn(p);
  int juggle = ExprEvalInt(p, &sd->juggle, 1);
  if (juggle < -1)
    WarnPlayer(p, "Illegal juggle points");
  else if (juggle >= 0)
    p->hitDef.juggle = juggle;
  if (!hitdefPersist) p->hitDef.guardDist = p->constants.attackDist;
  float vx = ExprEvalFloat(p, &sd->velsetX);
  // Facing is read after the facep2 turn above, so the velocity follows the direction the player
  // ends up with.
  if (vx != -FLT_MAX) p->velX = PlayerToGameUnits(p, vx) * (float)p->facing;
  float vy = ExprEvalFloat(p, &sd->velsetY);
  if (vy != -FLT_MAX) p->velY = PlayerToGameUnits(p, vy);
  int anim = ExprEvalInt(p, &sd->anim, 1);
  if (anim < -1)
    WarnPlayer(p, "illegal anim number");
  else if (anim >= 0)
    PlayerChangeAnim(p, anim);
  // -1 keeps the current control flag; 2 warns and counts as 1, while -2 warns and changes
  // nothing.
  int ctrl = ExprEvalInt(p, &sd->ctrl, 1);
  if (ctrl < -1 || ctrl > 1) WarnPlayer(p, "ctrl in statedef should be 1 or 0");
  if (ctrl > 1)
    p->ctrl = 1;
  else if (ctrl == 0 || ctrl == 1)
    p->ctrl = ctrl;
  Player *leader = rel->sideLeader ? rel->sideLeader : p;
  int add = ExprEvalInt(p, &sd->poweradd, 1);
  PlayerSetPower(leader, (leader->power ? *leader->power : 0) + add);
}

}  // namespace

void PlayerGetRelatives(PlayerRelatives *out, Player *p) {
  memset(out, 0, sizeof *out);
  if (!p) return;
  const PlayerSlots *s = p->slots;
  int gameType = PlayerGameViewOf(p)->gameType;
  out->nearestEnemy = gameType == 0 ? p->nearestEnemy : nullptr;
  out->sideLeader = p;
  if (gameType == 0 && (p->side == 1 || p->side == 2) && s && s->players && s->slotCount >= p->side)
    out->sideLeader = s->players[p->side] ? s->players[p->side] : p;
  // Partner slot by own slot: 1 pairs with 3, and 2 with 4.
  static const int kPartner[PLAYER_MAIN_SLOTS + 1] = {0, 3, 4, 1, 2};
  if (s && s->players)
    for (int i = 1; i <= PLAYER_MAIN_SLOTS && i <= s->slotCount; i++)
      if (s->players[i] == p && kPartner[i] <= s->slotCount) out->partner = s->players[kPartner[i]];
  // The id must still match, so a parent record that now carries another id yields no parent.
  if (p->helper && p->parent && p->parent->id == p->parentId) out->parent = p->parent;
  out->root = p->root;
}

StateDef *PlayerStateFind(Player *p, int n) { return p ? FindIn(RunTable(p), n) : nullptr; }

int PlayerStateRun(Player *p) {
  PlayerRelatives rel;
  PlayerGetRelatives(&rel, p);
  StateDef *sd = PlayerStateFind(p, p->stateno);
  if (p->hitPauseTime <= 0) {
    if (!sd) {
      p->stateExists = 0;
      if (p->stateTime == 0) {
        p->hitCounters[1] = p->hitCounters[2] = 0;
        p->moveContact = p->moveContactTime = 0;
        p->hitDef.attr = 0;
      }
      return 0;
    }
    p->stateExists = 1;
    if (p->stateTime == 0) EntrySequence(p, sd, &rel);
  }
  if (!sd || !sd->controllers) return 0;
  int changed = 0;
  SlotTable *t = sd->controllers;
  // A state entered in a hit pause has not passed the entry check yet:
  // controllers past the counters stay idle until it has.
  int pos = 0;
  for (int i = 0; i < t->capacity && pos < PLAYER_CTRL_COUNTERS; i++) {
    SCtrlElem *c = (SCtrlElem *)SlotTableAt(t, i);
    if (!c) continue;
    // Counters go by position among the filled slots, so gaps in the table use none up.
    uint8_t &counter = p->ctrlCounters[pos++];
    int awake = p->hitPauseTime <= 0 || c->ignoreHitPause;
    if (counter == 0 && awake) {
      ClearTickCommands(p);
      if (TrigArrayTest(p, c->groupCount, c->triggers)) {
        // Persistence 3 stores 3, and the step below makes it 2 in the same tick; it reaches 0 two
        // ticks later, so the controller can fire again on the third tick. Persistence 0 stores 1,
        // which nothing here counts down, so it fires once per entry.
        counter = c->persistent > 0 ? (uint8_t)(c->persistent & 0xFF) : 1;
        int r = PlayerSCtrlRunElem(p, c, &rel);
        if (r & SCTRL_RESULT_BY_CTRL) changed = 1;
        if (r & (SCTRL_RESULT_CHANGED | SCTRL_RESULT_DESTROYED)) return changed;
      }
    }
    if (c->persistent > 0 && awake) {
      counter = (uint8_t)(counter - 1);
      // A counter already at 0 wraps to 255, reads as -1 and goes back to 0.
      if ((int8_t)counter < 0) counter = 0;
    }
  }
  return changed;
}

void PlayerStateRunSpecial(Player *p, int n, int flags) {
  PlayerRelatives rel;
  PlayerGetRelatives(&rel, p);
  int custom = p->owner.states != nullptr;
  StateDefTable *t = (flags & STATE_RUN_OWN_TABLE) ? p->ownStates : RunTable(p);
  if (!t) return;
  // A player counts as custom while an owner table is bound. STATE_RUN_OWN_TABLE changes the table
  // searched, not the outcome of these two tests.
  if (!custom && !(flags & STATE_RUN_IF_OWN)) return;
  if (custom && !(flags & STATE_RUN_IF_CUSTOM)) return;
  StateDef *sd = FindIn(t, n);
  if (!sd || !sd->controllers) return;
  SlotTable *ct = sd->controllers;
  for (int i = 0; i < ct->capacity; i++) {
    SCtrlElem *c = (SCtrlElem *)SlotTableAt(ct, i);
    if (!c) continue;
    if (p->hitPauseTime > 0 && !c->ignoreHitPause) continue;
    ClearTickCommands(p);
    if (!TrigArrayTest(p, c->groupCount, c->triggers)) continue;
    if (PlayerSCtrlRunElem(p, c, &rel) & (SCTRL_RESULT_CHANGED | SCTRL_RESULT_DESTROYED)) return;
  }
}

void PlayerStateBindOwner(Player *p, const StateOwnerRes *res) {
  if (!p || !res) return;
  p->owner.states = res->states;
  p->owner.ownerSlot = res->ownerSlot;
  p->owner.anims = res->anims;
  p->owner.cmds = res->cmds;
  // The remaining times belong to the commands of the old set, so they are cleared only when the
  // set really changes.
  if (p->cmds != res->cmds) {
    memset(p->cmdBuffer.remaining, 0, sizeof p->cmdBuffer.remaining);
    p->cmds = res->cmds;
  }
}
