// Players: creation, round reset and release, and the slot table's
// active-slot bookkeeping.
#include <cfloat>
#include <cstdlib>
#include <cstring>

#include "characters/Player.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "graphics/Sff.h"
#include "graphics/Sprite.h"
#include "graphics/scene/AnimPlayer.h"

// A name's position is its index, so a new one must go in at the place of its constant.
const char *const PlayerAssertNames[ASSERT_COUNT] = {
    "nostandguard",  "nocrouchguard", "noairguard",  "noautoturn", "noshadow",
    "nojugglecheck", "nowalk",        "unguardable", "invisible",
};

const char *const PlayerAIRampKindNames[AI_RAMP_COUNT] = {"arcade", "team", "survival"};
const char *const PlayerAIModeNames[AI_MODE_COUNT] = {"none", "arcade", "survival"};

namespace {

int ClampInt(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

void WarnInfo(const Player *p, WarnPlayerInfo *out) {
  out->name = p->name;
  out->id = p->id;
  out->state = p->stateno;
}

// Game width over 320, the factor of the built-in defaults.
float WidthFactor(const PlayerSlots *slots) {
  // A width of 640 gives 2.0, which turns the default yAccel of 0.35 into 0.7. Without slots or a
  // width the factor is 1.
  int w = slots && slots->gameWidth > 0 ? slots->gameWidth : 320;
  return (float)w / 320.0f;
}

// The leader is the player in slot 1 or 2, whichever equals the side. A player without a side, or
// whose leader slot is empty, leads itself.
Player *LeaderOf(Player *p) {
  PlayerSlots *s = p->slots;
  if (s && s->players && (p->side == 1 || p->side == 2) && p->side <= s->slotCount && s->players[p->side])
    return s->players[p->side];
  return p;
}

int ActiveAt(const PlayerSlots *s, int slot) {
  return slot >= 1 && slot <= s->slotCount && PlayerIsActive(s->players[slot]);
}

// Version-1.01 sprite files keep the chosen colours in (1, palno + 1): the
// player's (1, 1) takes them.
void RestoreV101Palette(SpriteSet *copy, int palNo) {
  if (!copy || !copy->sprites || !copy->palettes || !copy->source || !copy->source->palettes) return;
  // The target is looked up in the copy and the colours in its source: palNo 3 reads (1, 4). If
  // either is missing, the palette stays as it is.
  int dst = SlotTableFind(copy->palettes, 1, 1);
  int src = SlotTableFind(copy->source->palettes, 1, palNo + 1);
  if (dst >= 0 && src >= 0) SprSetRestorePalette(copy, dst, src);
}

void ClearTargets(SlotTable *targets) {
  if (!targets) return;
  // Walks the whole capacity, since entries may sit at any index.
  for (int i = 0; i < targets->capacity; i++) SlotTableRemove(targets, i);
}

// Fails PlayerCreate: the message, then everything built so far goes.
Player *CreateFailed(Player *p, const char *message) {
  // Returns null so that PlayerCreate can fail in one statement. PlayerFree can take the
  // half-built player because the record was allocated zeroed, so parts not reached yet are null.
  ErrorTextSet(message);
  PlayerFree(p);
  return nullptr;
}

}  // namespace

void PlayerInstallWarnHook(void) { WarnPlayerSetInfoHook(WarnInfo); }

// Sets up an empty table; the players are created separately. A negative helperMax counts as none.
int PlayerSlotsInit(PlayerSlots *slots, int helperMax) {
  if (!slots) return 0;
  if (helperMax < 0) helperMax = 0;
  slots->slotCount = PLAYER_MAIN_SLOTS + helperMax;
  // Slots are numbered from 1, so the array has one entry more and index 0 stays unused.
  slots->players = (Player **)MemCalloc(slots->slotCount + 1, sizeof(Player *));
  slots->activeCount = 0;
  // The empty range is 0 to -1, so a loop from lowest to highest does not run.
  slots->lowestActive = 0;
  slots->highestActive = -1;
  PlayerInstallWarnHook();
  if (!slots->players) {
    // A count of 0 keeps loops over the slots away from the null table.
    slots->slotCount = 0;
    return 0;
  }
  return 1;
}

void PlayerSlotsFree(PlayerSlots *slots) {
  if (!slots) return;
  // Frees the table only. The players in it belong to the caller and go through PlayerFree.
  free(slots->players);
  slots->players = nullptr;
  slots->slotCount = 0;
  slots->activeCount = 0;
  slots->lowestActive = 0;
  slots->highestActive = -1;
}

// With a null def this makes a blank helper record, which HelperSpawn fills later. The player is
// neither entered in the slot table nor activated here. PlayerSlotsInit must have run before,
// because arrays are sized by slotCount.
Player *PlayerCreate(PlayerSlots *slots, CharDef *def) {
  if (!slots) return nullptr;
  Player *p = (Player *)MemCalloc(1, sizeof(Player));
  if (!p) {
    ErrorTextSet("Out of memory for player.");
    return nullptr;
  }
  p->slots = slots;
  p->def = def;
  p->helper = def == nullptr;
  p->cmds = def ? &def->cmds : nullptr;
  p->id = slots->nextId++;
  p->teamIndex = -1;
  p->owner.ownerSlot = -1;
  // A copy, so that a helper can change its sizes without touching the shared character.
  if (def) p->constants = def->constants;

  p->ownSprites = SprSetCreate(slots->paletteCapacity > 0 ? slots->paletteCapacity : 0, 0);
  if (!p->ownSprites) return CreateFailed(p, "Out of memory for sprite\n");
  if (def && def->sprites) {
    if (!SprSetCopyInto(p->ownSprites, def->sprites)) return CreateFailed(p, "Out of memory for sprite\n");
    p->ownSprites2 = SprSetCopy(p->ownSprites);
    if (!p->ownSprites2) return CreateFailed(p, "Out of memory for sprite\n");
  }
  p->sprites = p->ownSprites;
  p->sprites2 = p->ownSprites2;

  p->anim = AnimPlayerCreate(def ? def->anims : nullptr, p->sprites);
  if (!p->anim) return CreateFailed(p, "Out of memory for anim\n");
  p->anim->drawList = slots->drawList;

  const PlayerFightHooks *h = &slots->hooks;
  // Hooks are optional and a null one is skipped, but a projectile hook that is present must
  // deliver an array.
  if (h->projArrayCreate) {
    p->projectiles = h->projArrayCreate(slots->projectileCapacity, def ? def->anims : nullptr, p->sprites2);
    if (!p->projectiles) return CreateFailed(p, "Can't create projectile array.");
  }
  if (def) {
    p->ownStates = def->states;
    if (h->aiEnableLearning && !h->aiEnableLearning(p))
      return CreateFailed(p, "Can't create state controller.");
    p->aiLevel = PlayerAILevel(slots);
    if (h->aiFillFromChar) h->aiFillFromChar(p);
  }

  p->targets = SlotTableCreate(PLAYER_TARGETS, sizeof(TargetEntry));
  if (!p->targets) return CreateFailed(p, "Can't create target array.");

  // Indexed by slot number, hence the extra entry. PlayerReset writes up to slotCount, so the
  // count must not grow while the player exists.
  p->lastHitSerial = (int *)MemCalloc(slots->slotCount + 1, sizeof(int));
  p->slotHitWords = (int *)MemCalloc(slots->slotCount + 1, sizeof(int));
  if (!p->lastHitSerial || !p->slotHitWords) return CreateFailed(p, "Out of memory for player.");

  if (def) snprintf(p->name, sizeof p->name, "%s", def->name);
  p->clipboard = ClipboardCreate(PLAYER_CLIPBOARD_LINES);
  if (!p->clipboard) return CreateFailed(p, "Out of memory for player.");
  // Comes last because it uses the anim player, the clipboard and the slot arrays without testing
  // them. For a blank helper record it returns at once.
  PlayerReset(p);
  return p;
}

// Brings a player back to its starting state without allocating. It keeps the id, name, side and
// position, and does nothing without a def.
void PlayerReset(Player *p) {
  if (!p || !p->def) return;
  PlayerSlots *slots = p->slots;
  const PlayerFightHooks *h = slots ? &slots->hooks : nullptr;
  const CharConstants *c = &p->constants;
  const float k = WidthFactor(slots);

  // life and power
  Player *leader = LeaderOf(p);
  p->frozen = 0;
  p->attackMul = (float)c->attack / 100.0f;
  // Defence divides the damage: 200 gives 0.5, and values below 1 count as 1, which avoids a
  // division by zero.
  p->defenceMul = 100.0f / (float)(c->defence >= 1 ? c->defence : 1);
  int percent = slots ? slots->lifePercent : 100;
  // Multiplied in 64 bits, then clamped to the int range: life 1000 at 150 percent gives 1500.
  int64_t lifeMax = (int64_t)c->life * percent / 100;
  p->lifeMax = lifeMax > INT32_MAX ? INT32_MAX : lifeMax < 0 ? 0 : (int)lifeMax;
  p->life = p->lifeBeforeHit[0] = p->lifeBeforeHit[1] = p->lifeMax;
  p->ownPower = 0;
  p->ownPowerMax = c->power;
  // Both pointers lead into the leader's record, so a side shares one power value, and that record
  // must stay allocated while others of the side use it.
  p->power = &leader->ownPower;
  p->powerMax = &leader->ownPowerMax;

  // motion
  p->velX = p->velY = 0.0f;
  p->drawOffsetX = p->drawOffsetY = 0.0f;
  p->facing = 1;
  p->pendingFacing = 0;
  p->visible = 1;
  p->screenBound = 1;
  p->widthEdgeFront = p->widthEdgeBack = p->widthPlayerFront = p->widthPlayerBack = 0;
  memset(p->asserts, 0, sizeof p->asserts);
  memset(p->pauseMoveTime, 0, sizeof p->pauseMoveTime);
  if (h && h->projRemoveAll && p->projectiles) h->projRemoveAll(p->projectiles);
  ClearTargets(p->targets);
  p->slideX = p->slideY = p->slideMin = 0.0f;
  p->slideMulX = p->slideMulY = 1.0f;
  p->slideTime = 0;

  // input and commands
  memset(&p->input, 0, sizeof p->input);
  memset(&p->history, 0, sizeof p->history);
  p->cmds = &p->def->cmds;
  memset(&p->cmdBuffer, 0, sizeof p->cmdBuffer);
  // Must follow the memset of the input, which would wipe it.
  InputBufSetFacing(&p->input, p->facing < 0);
  // By now cmds is the player's own set and the command buffer is empty, so this mainly drops the
  // owner fields.
  PlayerStateUnbindOwner(p);

  // state
  p->stateno = p->prevStateno = 0;
  memset(p->ctrlCounters, 0, sizeof p->ctrlCounters);
  p->stateTime = 0;
  p->stateType = STATETYPE_S;
  p->moveType = MOVETYPE_I;
  p->physics = PHYSICS_S;
  p->ctrl = 1;
  p->guarding = p->idleTicks = 0;
  p->hitPauseTime = p->pendingHitPauseTime = p->inHitPause = 0;
  p->posFreeze = 0;
  p->alive = 1;
  p->ticksSinceKO = 0;
  p->lastTick = -1;
  p->moveContact = p->moveContactTime = 0;

  // variables below the persist indexes; the rest carry over between rounds
  int ip = ClampInt(c->intPersistIndex, 0, PLAYER_VAR_COUNT);
  int fp = ClampInt(c->floatPersistIndex, 0, PLAYER_FVAR_COUNT);
  memset(p->var, 0, sizeof(int) * ip);
  memset(p->fvar, 0, sizeof(float) * fp);
  memset(p->sysvar, 0, sizeof p->sysvar);
  memset(p->sysfvar, 0, sizeof p->sysfvar);

  // hit state
  p->hitImmunity = 0;
  p->hittable[0] = p->hittable[1] = PLAYER_HITTABLE_ALL;
  p->hittableTime[0] = p->hittableTime[1] = 0;
  memset(&p->hitVars, 0, sizeof p->hitVars);
  p->hitVars.recoverTime = c->liedownTime;
  p->hitVars.yAccel = 0.35f * k;
  p->hitVars.fallXVel = -FLT_MAX;
  p->hitVars.fallYVel = -4.5f * k;
  memset(p->hitOverrides, 0, sizeof p->hitOverrides);
  int slotCount = slots ? slots->slotCount : 0;
  // Runs through slotCount itself, matching the extra entry allocated in PlayerCreate.
  for (int i = 0; i <= slotCount; i++) {
    p->lastHitSerial[i] = -1;
    p->slotHitWords[i] = 0;
  }
  p->ticksSinceHit = 0;
  p->juggleCost = 0;
  p->lastHitTick = -1;
  p->cornerPush = 0.0f;
  memset(&p->hitDef, 0, sizeof p->hitDef);

  // drawing
  p->angleScaleX = p->angleScaleY = 1.0f;
  p->screenSpare = -32000.0f;
  p->angle = 0.0f;
  p->angleDraw = 0;
  p->trans = -1;
  p->alphaSrc = 256;
  p->alphaDst = 0;
  // The hook has to run while the pointer is still set; clearing it first would lose the
  // after-image.
  if (h && h->afterImageRelease && p->afterImage) h->afterImageRelease(p);
  p->afterImage = nullptr;
  memset(p->hitCounters, 0, sizeof p->hitCounters);
  memset(p->hitCounterSpare, 0, sizeof p->hitCounterSpare);

  // Back on its own states, the player draws with its own sprite copies.
  p->sprites = p->ownSprites;
  p->sprites2 = p->ownSprites2;
  // The anim player holds its own references, so they are moved back to the player's data before
  // PlayerSetAction starts action 0.
  p->anim->sprites = p->sprites;
  p->anim->anims = p->def->anims;
  p->ownerAnims = 0;
  PlayerSetAction(p, 0);

  memset(&p->palFX, 0, sizeof p->palFX);
  // The factors are set after the memset, which leaves them at 0.
  p->palFX.colour = 256;
  p->palFX.mulR = p->palFX.mulG = p->palFX.mulB = 256;
  p->palFX.resetPending = 1;

  if (!p->helper && p->def->sprites && p->def->sprites->version == SFF_VERSION_1) {
    RestoreV101Palette(p->ownSprites, p->palNo);
    RestoreV101Palette(p->ownSprites2, p->palNo);
  }

  if (h && h->aiResetRoundState) h->aiResetRoundState(p);
  memset(&p->bind, 0, sizeof p->bind);
  p->nearestEnemy = nullptr;
  p->spareRef = nullptr;
  p->invalidAction = 0;
  ClipboardPrint(p->clipboard, "%s", "");
}

// Releases what the player owns; def, the states and the slot table are borrowed and stay. The
// table entry and the active count are not updated, so the slot must be deactivated and cleared by
// the caller.
void PlayerFree(Player *p) {
  if (!p) return;
  const PlayerFightHooks *h = p->slots ? &p->slots->hooks : nullptr;
  // Runs before aiFree, as it needs the AI data that aiFree releases.
  if (h && p->ai && h->aiMergeIntoChar && p->def) h->aiMergeIntoChar(p);
  ClipboardFree(p->clipboard);
  if (h && h->aiFree && p->ai) h->aiFree(p);
  SlotTableFree(p->targets);
  if (h && h->projArrayFree && p->projectiles) h->projArrayFree(p->projectiles);
  if (h && h->afterImageRelease && p->afterImage) h->afterImageRelease(p);
  // Only the own pair is freed, because sprites and sprites2 may refer to another player's sets.
  SprSetFree(p->ownSprites2);
  SprSetFree(p->ownSprites);
  AnimPlayerFree(p->anim);
  free(p->lastHitSerial);
  free(p->slotHitWords);
  free(p);
}

int PlayerIsActive(const Player *p) { return p && p->active ? 1 : 0; }

// Keeps activeCount and the lowest and highest active slot in step with the flag, so the flag
// should not be written directly for a player in the table.
void PlayerSetActive(PlayerSlots *slots, int slot, int flag) {
  if (!slots || !slots->players || slot < 1 || slot > slots->slotCount) return;
  Player *p = slots->players[slot];
  if (!p) return;
  flag = flag ? 1 : 0;
  // A repeated call must not count the slot twice.
  if (p->active == flag) return;
  if (flag) {
    if (slots->activeCount <= 0) {
      slots->lowestActive = slots->highestActive = slot;
    } else {
      if (slot < slots->lowestActive) slots->lowestActive = slot;
      if (slot > slots->highestActive) slots->highestActive = slot;
    }
  } else if (slots->activeCount <= 1) {
    slots->lowestActive = 0;
    slots->highestActive = -1;
  } else if (slot == slots->lowestActive) {
    // The search starts beside the slot, whose own flag is still set. At least one other player is
    // active, so it finds one: with 1, 2 and 5 active, removing 1 makes 2 the lowest.
    int s = slot + 1;
    while (s <= slots->slotCount && !ActiveAt(slots, s)) s++;
    slots->lowestActive = s;
  } else if (slot == slots->highestActive) {
    // The same search downwards: with 1, 2 and 5 active, removing 5 passes 4 and 3 and stops at 2.
    int s = slot - 1;
    while (s >= 1 && !ActiveAt(slots, s)) s--;
    slots->highestActive = s;
  }
  p->active = flag;
  slots->activeCount += flag ? 1 : -1;
}

void PlayerStateUnbindOwner(Player *p) {
  if (!p) return;
  // Labels are numbered per command set, so label 3 of the owner's set may be another command in
  // the player's own. Buffered labels are therefore dropped with the set.
  if (p->cmds == p->owner.cmds) {
    memset(p->cmdBuffer.remaining, 0, sizeof p->cmdBuffer.remaining);
    p->cmds = p->def ? &p->def->cmds : nullptr;
  }
  p->owner.ownerSlot = -1;
  // A null here is what PlayerStateGetOwnerRes reads as not being bound.
  p->owner.states = nullptr;
  p->owner.cmds = nullptr;
  p->owner.anims = nullptr;
}

// Gives the resources the current state runs on: the owner's while bound, otherwise the player's
// own, with null pointers if it has no def.
void PlayerStateGetOwnerRes(const Player *p, StateOwnerRes *out) {
  if (!p || !out) return;
  if (p->owner.states) {
    *out = p->owner;
    return;
  }
  out->ownerSlot = p->slot;
  out->states = p->def ? p->def->states : nullptr;
  out->cmds = p->def ? &p->def->cmds : nullptr;
  out->anims = p->def ? p->def->anims : nullptr;
}
