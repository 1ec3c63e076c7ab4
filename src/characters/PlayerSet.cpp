// The small setters of a player: state, life, power, animation and facing,
// the computer-player level and the check for required sprites and actions.
#include "characters/Player.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "graphics/Anim.h"
#include "graphics/Sprite.h"
#include "graphics/scene/AnimPlayer.h"

namespace {

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// A non-null owner.states is the only mark of a custom state; the code below tests it to choose
// between borrowed and own tables.
int InCustomState(const Player *p) { return p->owner.states != nullptr; }

// (first group .. first group + groups - 1, number), groups varying fastest.
struct RequiredSpriteRow {
  int group, groups, number;
};

// Each row expands over its groups: {5000, 3, 10} asks for the sprites 5000,10, 5001,10 and
// 5002,10.
const RequiredSpriteRow kRequiredSprites[] = {
    {5000, 3, 0},  {5000, 3, 10}, {5000, 3, 20}, {5010, 3, 0},  {5010, 3, 10}, {5010, 3, 20},
    {5020, 1, 0},  {5020, 1, 10}, {5020, 1, 20}, {5030, 3, 0},  {5030, 3, 10}, {5030, 3, 20},
    {5030, 3, 30}, {5030, 3, 40}, {5030, 3, 50}, {5040, 3, 0},  {5040, 3, 10}, {5040, 3, 20},
    {5060, 3, 0},  {5060, 3, 10}, {5070, 3, 0},  {5070, 3, 10}, {5070, 3, 20},
};

const int kRequiredActions[] = {
    0,    10,   11,   12,   20,   21,   40,   41,   42,   43,   47,   100,  105,  120,  121,
    122,  130,  131,  132,  140,  141,  142,  150,  151,  152,  5000, 5001, 5002, 5005, 5006,
    5007, 5010, 5011, 5012, 5015, 5016, 5017, 5020, 5021, 5022, 5025, 5026, 5027, 5030, 5040,
    5050, 5070, 5080, 5090, 5100, 5160, 5170, 5110, 5120, 5200, 5210, 5300,
};

enum { REQUIRED_LISTED_MAX = 8 };

// One list of missing items: a header at the first, at most 8 entries, then
// " (more)".
struct MissingList {
  Clipboard *clip;
  const Player *p;
  const char *header;
  int missing;
};

// Counts the item before any early return, so the total is right even without a clipboard or past
// the listing limit. The header's format must take a name and an id, in that order.
void ListMissing(MissingList *l, int a, int b, int pair) {
  l->missing++;
  // The ninth item still gets through, because it is the one that writes the " (more)" mark. From
  // the tenth on, items are only counted.
  if (l->missing > REQUIRED_LISTED_MAX + 1) return;
  if (!l->clip) return;
  if (l->missing == 1) ClipboardAppend(l->clip, l->header, l->p->name, l->p->id);
  if (l->missing == REQUIRED_LISTED_MAX + 1) {
    ClipboardAppendText(l->clip, " (more)");
    return;
  }
  if (l->missing > 1) ClipboardAppendText(l->clip, ", ");
  if (pair)
    ClipboardAppend(l->clip, "%i,%i", a, b);
  else
    ClipboardAppend(l->clip, "%i", a);
}

// Ends the line only if something was listed, so a complete character leaves no output.
void EndList(MissingList *l) {
  if (l->missing && l->clip) ClipboardAppendText(l->clip, "\n");
}

}  // namespace

// Makes the switch even when the state does not exist: the result and the warning report it, but
// stateno already holds n. The state code itself does not run here.
int PlayerChangeState(Player *p, int n) {
  if (!p) return 0;
  int valid = 1;
  // State 0 is accepted without a lookup.
  if (n != 0) {
    // In a custom state the number refers to the owner's table, so the player's own states are not
    // consulted.
    const StateDefTable *t = InCustomState(p) ? p->owner.states : p->ownStates;
    valid = t && t->states && SlotTableFind(t->states, n, 0) >= 0;
  }
  int prev = p->stateno;
  p->prevStateno = prev;
  p->stateno = n;
  // Time 0 marks the entry into a state, which the engine's rules in the player tick test for.
  p->stateTime = 0;
  if (!valid) WarnPlayerf(p, "changed to invalid state %i (from state %i)\n", n, prev);
  return valid;
}

// Only stores the value and reports the win icon. The alive flag is left alone here; the tick's
// KnockOut clears it when it finds life below 1.
void PlayerSetLife(Player *p, int value) {
  if (!p) return;
  const PlayerSlots *s = p->slots;
  // Once the round has been over for overHitTime, the life of a player still alive is frozen.
  if (s && s->roundState == ROUND_STATE_OVER && p->alive && s->roundStateTime >= s->overHitTime) return;
  p->life = Clamp(value, 0, p->lifeMax);
  // Must follow the clamp, which is what brings a lethal value to exactly 0.
  if (s && s->noKO && p->life == 0) p->life = 1;
  // Helpers of other types than 1 cannot reach 0 life; they stay at 1.
  if (p->helper && p->helperType != 1 && p->life <= 0) p->life = 1;
  if (p->life <= 0 && !p->helper && s && s->roundState == ROUND_STATE_FIGHT) {
    Player *attacker = p->hitVars.attacker;
    // With a known attacker its side gets the icon, along with the attribute of the hit. Without
    // one, the side opposite to p gets it.
    if (attacker) {
      if (s->hooks.winIconRecord) s->hooks.winIconRecord(attacker->side, p->side, p->hitVars.attr);
    } else if (s->hooks.winIconSet) {
      s->hooks.winIconSet(6, p->side == 1 ? 2 : 1, 0);
    }
  }
}

// Current and maximum power are both read through pointers, and without either the call does
// nothing. Changes are ignored once the round is over, and a negative maximum is treated as 0.
void PlayerSetPower(Player *p, int value) {
  if (!p || !p->power || !p->powerMax) return;
  const PlayerSlots *s = p->slots;
  if (s && (s->roundState == ROUND_STATE_OVER || s->roundState == ROUND_STATE_END)) return;
  *p->power = Clamp(value, 0, *p->powerMax < 0 ? 0 : *p->powerMax);
}

// The animation restarts only when the action was found. A failure raises invalidAction, which the
// next successful change clears again.
void PlayerSetAction(Player *p, int action) {
  if (!p || !p->anim) return;
  int ok = AnimPlayerSetAction(action, p->anim);
  p->invalidAction = !ok;
  if (ok)
    AnimPlayerReset(p->anim);
  else
    WarnPlayerf(p, "Changed to invalid action %i", action);
}

void PlayerSetActionElem(Player *p, int action, int element) {
  if (!p || !p->anim) return;
  // Elements are counted from 1, as the scripts name them.
  int ok = AnimPlayerSetAction(action, p->anim) && AnimPlayerSetElement(p->anim, element - 1);
  p->invalidAction = !ok;
  if (ok) return;
  // Sets the action once more just to learn which part failed: if it works alone, the element was
  // at fault.
  if (!AnimPlayerSetAction(action, p->anim))
    WarnPlayerf(p, "Changed to invalid action %i", action);
  else
    WarnPlayerf(p, "Changed to invalid animelem %i within action %i", element, action);
}

void PlayerChangeAnim(Player *p, int action) {
  if (!p || !p->anim) return;
  // The set must be switched before the action is chosen, because the lookup goes through p->anim.
  // This also ends an earlier use of an owner's set.
  p->anim->anims = p->def ? p->def->anims : nullptr;
  p->ownerAnims = 0;
  PlayerSetAction(p, action);
}

void PlayerChangeAnimElem(Player *p, int action, int element) {
  if (!p || !p->anim) return;
  p->anim->anims = p->def ? p->def->anims : nullptr;
  p->ownerAnims = 0;
  PlayerSetActionElem(p, action, element);
}

namespace {

// Outside a custom state, or when the owner has no set, the player's own set is used. ownerAnims
// becomes 1 in each of these cases, so it does not prove that a borrowed set is shown.
void SelectOwnerAnims(Player *p) {
  if (!InCustomState(p)) WarnPlayer(p, "used Anim2 outside of custom state");
  if (InCustomState(p) && p->owner.anims)
    p->anim->anims = p->owner.anims;
  else
    p->anim->anims = p->def ? p->def->anims : nullptr;
  p->ownerAnims = 1;
}

}  // namespace

void PlayerChangeAnim2(Player *p, int action) {
  if (!p || !p->anim) return;
  SelectOwnerAnims(p);
  PlayerSetAction(p, action);
}

void PlayerChangeAnim2Elem(Player *p, int action, int element) {
  if (!p || !p->anim) return;
  SelectOwnerAnims(p);
  PlayerSetActionElem(p, action, element);
}

// The input buffer keeps its own note of the direction, so it is updated together with facing.
void PlayerTurn(Player *p) {
  if (!p) return;
  p->facing = -p->facing;
  InputBufSetFacing(&p->input, p->facing < 0);
}

void PlayerAutoTurn(Player *p, Player *enemy) {
  if (!p || !enemy) return;
  int roundState = p->slots ? p->slots->roundState : 0;
  // Up to the fight state a player needs control to turn; in later round states it turns without
  // it.
  if (!p->ctrl && roundState <= ROUND_STATE_FIGHT) return;
  // A positive product means the enemy is behind: p at 100 facing right with the enemy at 50 gives
  // 50. Equal positions cause no turn.
  if ((p->x - enemy->x) * (float)p->facing <= 0.0f || p->asserts[ASSERT_NOAUTOTURN]) return;
  PlayerTurn(p);
  if (!p->anim) return;
  // Standing and crouching have turn actions; other state types keep their animation. The direct
  // call neither warns nor touches invalidAction if the action is missing.
  if (p->stateType == STATETYPE_S)
    AnimPlayerSetAction(5, p->anim);
  else if (p->stateType == STATETYPE_C)
    AnimPlayerSetAction(6, p->anim);
}

int PlayerAILevel(const PlayerSlots *slots) {
  if (!slots) return 0;
  // Makes the first match 0 on the ramp's scale.
  int m = slots->matchNumber - 1;
  int level = slots->difficulty;
  const PlayerAIRamp *r;
  switch (slots->aiMode) {
    case AI_MODE_NONE:
      return level;
    case AI_MODE_ARCADE:
      r = &slots->aiRamps[slots->opponentIsTeam ? AI_RAMP_TEAM : AI_RAMP_ARCADE];
      break;
    case AI_MODE_SURVIVAL:
      // Survival climbs by wins instead of matches and starts from level 4, whatever the
      // difficulty setting.
      m = slots->survivalWins;
      r = &slots->aiRamps[AI_RAMP_SURVIVAL];
      level = 4;
      break;
    default:
      LogPrintf("Unknown computer-player mode %i\n", slots->aiMode);
      return level;
  }
  int s = r->startMatch, e = r->endMatch;
  if (m <= s)
    level += r->startOffset;
  else if (m >= e)
    level += r->endOffset;
  else if (s < e)
    level += r->startOffset + (int)((int64_t)(r->endOffset - r->startOffset) * (m - s) / (e - s));
  // Only ramped levels are limited to 1..8; the early returns hand back the difficulty as it is.
  return Clamp(level, 1, 8);
}

// Returns 1 only if no sprite and no action is missing. Both lists are checked in full, so one
// call reports everything up to the listing limit.
int PlayerCheckRequired(Player *p) {
  if (!p) return 0;
  SpriteSet *sprites = p->def ? p->def->sprites : nullptr;
  AnimSet *anims = p->def ? p->def->anims : nullptr;
  MissingList l{DebugClipboardGet(), p, "%s (%i) missing required sprites:\n", 0};
  for (const RequiredSpriteRow &row : kRequiredSprites)
    for (int g = row.group; g < row.group + row.groups; g++)
      if (!SprSetFindSprite(sprites, g, row.number)) ListMissing(&l, g, row.number, 1);
  EndList(&l);
  // The sprite count must be saved here, because l is rebuilt for the actions with its count back
  // at 0.
  int missing = l.missing;
  l = MissingList{l.clip, p, "%s (%i) missing required animation actions:\n", 0};
  for (int action : kRequiredActions)
    if (!AnimSetFindAction(anims, action)) ListMissing(&l, action, 0, 0);
  EndList(&l);
  return missing + l.missing == 0;
}
