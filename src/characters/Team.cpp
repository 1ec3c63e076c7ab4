// Team sides: loading a side's current entry into players and back, the
// saved persistent variables, detaching a player before it is freed and the
// order of a side's remaining entries.
#include "characters/Team.h"

#include <cstring>

#include "characters/CharCache.h"
#include "characters/Helper.h"
#include "core/Clock.h"
#include "core/Input.h"
#include "core/Log.h"

const char *const TeamModeNames[TEAM_MODE_COUNT] = {"single", "simul", "tag", "turns"};
static_assert(sizeof(TeamModeNames) / sizeof(TeamModeNames[0]) == TEAM_MODE_COUNT, "a name per team mode");

namespace {

int ClampInt(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Accepts s from 0 to TEAM_SIDES - 1 and refuses a null teams, so callers can index sides, saved
// and matchEntry once this passes.
int ValidSide(const TeamSides *teams, int s) { return teams && s >= 0 && s < TEAM_SIDES; }

// The stored count is clamped, so loops up to this value stay inside the members array even when
// the entry holds a bad count.
int MemberCount(const TeamEntry *e) { return ClampInt(e->memberCount, 0, TEAM_MAX_MEMBERS); }

int ValidMainSlot(int slot) { return slot >= 1 && slot <= PLAYER_MAIN_SLOTS; }

// Slots count from 1 and slotCount itself is a valid slot. A missing player table, a slot out of
// range and an empty slot all give null.
Player *SlotPlayer(const TeamSides *teams, int slot) {
  const PlayerSlots *ps = teams->slots;
  if (!ps || !ps->players || slot < 1 || slot > ps->slotCount) return nullptr;
  return ps->players[slot];
}

TeamEntry *CurrentEntry(TeamSides *teams, int s) {
  TeamSide *side = &teams->sides[s];
  if (side->currentEntry < 0 || side->currentEntry >= TEAM_MAX_ENTRIES) return nullptr;
  return &side->entries[side->currentEntry];
}

// The persist indexes of p's character, kept inside the variable arrays.
void PersistRange(const Player *p, int *intFrom, int *floatFrom) {
  // A player without a definition falls back on its own constants. Variables from the persist
  // index up to the end of the array are the ones carried over, so a clamped index equal to the
  // count carries none and a negative one carries all.
  const CharConstants *c = p->def ? &p->def->constants : &p->constants;
  *intFrom = ClampInt(c->intPersistIndex, 0, PLAYER_VAR_COUNT);
  *floatFrom = ClampInt(c->floatPersistIndex, 0, PLAYER_FVAR_COUNT);
}

void ClearVars(TeamSavedMember *m) {
  memset(m->var, 0, sizeof m->var);
  memset(m->fvar, 0, sizeof m->fvar);
}

// Each slot gets one bit: slot 1 sets bit 0 of word 1, slot 32 bit 31 of word 1, slot 33 bit 0 of
// word 2. The shift is unsigned because bit 31 would not fit a signed 1. Other slots leave the
// whole mask zero.
void SetPalFXMasks(Player *p, int slot) {
  memset(p->palFXMask, 0, sizeof p->palFXMask);
  if (slot >= 1 && slot <= 32)
    p->palFXMask[1] = (int)(1u << (slot - 1));
  else if (slot >= 33 && slot <= 64)
    p->palFXMask[2] = (int)(1u << (slot - 33));
}

// Power lives behind the pointer when there is one, else in the player itself; SetPlayerPower
// picks its target by the same test.
int PlayerPower(const Player *p) { return p->power ? *p->power : p->ownPower; }

void SetPlayerPower(Player *p, int power) {
  if (p->power)
    *p->power = power;
  else
    p->ownPower = power;
  p->displayedPower = power;
  p->lastPowerLevel = power;
}

// Moves entry `from` of the side (with its saved records and turns faces) to
// the last of its count entries; the entries after it move one place forward.
void MoveEntryToBack(TeamSides *teams, int s, int from, int count) {
  TeamSide *side = &teams->sides[s];
  int last = count - 1;
  // The moved entry is copied out first because the shift below overwrites its place. Entries,
  // saved records, faces and scales are parallel arrays and must move together. With from 1 and
  // count 4, X A B C becomes X B C A.
  TeamEntry entry = side->entries[from];
  TeamSavedMember saved[TEAM_MAX_MEMBERS];
  memcpy(saved, side->saved[from], sizeof saved);
  SpriteSet *faces = teams->turnsFaces[s][from];
  float scale = teams->turnsFaceScale[s][from];
  for (int i = from; i < last; i++) {
    side->entries[i] = side->entries[i + 1];
    memcpy(side->saved[i], side->saved[i + 1], sizeof side->saved[i]);
    teams->turnsFaces[s][i] = teams->turnsFaces[s][i + 1];
    teams->turnsFaceScale[s][i] = teams->turnsFaceScale[s][i + 1];
  }
  side->entries[last] = entry;
  memcpy(side->saved[last], saved, sizeof saved);
  teams->turnsFaces[s][last] = faces;
  teams->turnsFaceScale[s][last] = scale;
}

int KeyHeld(const int *keys, int button) { return KeyStateGet(KeyCodeFromConfig(keys[button])) != 0; }

}  // namespace

void SideClearSavedVars(TeamSides *teams, int s) {
  if (!ValidSide(teams, s)) return;
  for (auto &entry : teams->sides[s].saved)
    for (TeamSavedMember &m : entry) ClearVars(&m);
}

void SideReload(TeamSides *teams, int s) {
  if (!ValidSide(teams, s)) return;
  if (teams->hooks.palFXListClear)
    teams->hooks.palFXListClear();
  else
    PalFXListClear();

  // Side 0 is led by slot 1 and side 1 by slot 2. The power is read now because unloading frees
  // this player.
  int leaderSlot = s + 1;
  Player *leader = SlotPlayer(teams, leaderSlot);
  int hadPower = leader != nullptr;
  int power = leader ? PlayerPower(leader) : 0;

  // Unloading comes first: it stores the persistent variables that loading then reads back, and
  // empties the slots.
  if (!SideUnloadPlayers(teams, s) || !SideLoadPlayers(teams, s)) {
    if (teams->hooks.fatalExit) {
      teams->hooks.fatalExit();
      return;
    }
    ErrExit();
  }

  leader = SlotPlayer(teams, leaderSlot);
  if (hadPower && leader) SetPlayerPower(leader, power);

  if (teams->hooks.palFXListBuild)
    teams->hooks.palFXListBuild();
  else
    PalFXListBuild();

  // Recorded only after the load, since SideUnloadPlayers walks matchEntry to find the players in
  // play, even when currentEntry has moved on since.
  if (TeamEntry *e = CurrentEntry(teams, s)) teams->matchEntry[s] = *e;

  // Covers both sides, not just the reloaded one.
  if (teams->forceAi) {
    for (int side = 0; side < TEAM_SIDES; side++) {
      const TeamEntry *e = CurrentEntry(teams, side);
      if (!e) continue;
      for (int j = 0; j < MemberCount(e); j++)
        if (Player *p = SlotPlayer(teams, e->members[j].slot)) p->aiControlled = 1;
    }
  }
}

int SideLoadPlayers(TeamSides *teams, int s) {
  if (!ValidSide(teams, s) || !teams->slots || !teams->slots->players) {
    ErrorTextSet("No player slots for the team side.");
    return 0;
  }
  TeamSide *side = &teams->sides[s];
  const TeamEntry *e = CurrentEntry(teams, s);
  if (!e) {
    ErrorTextSetf("Bad current team entry %i of side %i", side->currentEntry, s + 1);
    return 0;
  }
  int count = MemberCount(e);
  // All definitions are loaded before any player is created, so a character that fails to load
  // stops the side with no new player in a slot. This pass also checks the slots that the second
  // pass uses unchecked.
  for (int j = 0; j < count; j++) {
    const TeamMember *m = &e->members[j];
    if (m->selectIndex == -1) continue;
    if (!ValidMainSlot(m->slot)) {
      ErrorTextSetf("Bad player slot %i of side %i", m->slot, s + 1);
      return 0;
    }
    int start = ClockNow();
    CharDef *def = CharCacheGet(teams->cache, m->selectIndex);
    teams->loadTime[m->slot] = ClockNow() - start;
    if (!def) {
      ErrorTextAppendf("\nError loading p%i", m->slot);
      return 0;
    }
    teams->slotDefs[m->slot] = def;
  }

  PlayerSlots *ps = teams->slots;
  for (int j = 0; j < count; j++) {
    const TeamMember *m = &e->members[j];
    // A member without a character has no definition to create a player from.
    if (m->selectIndex == -1) continue;
    Player *p = PlayerCreate(ps, teams->slotDefs[m->slot]);
    if (!p) {
      // A reason already recorded is kept; the general text only fills an empty one.
      if (!ErrorTextGet()[0]) ErrorTextSetf("Can't create player %i", m->slot);
      return 0;
    }
    ps->players[m->slot] = p;
    p->teamIndex = s;
    p->side = s == 0 ? 1 : 2;
    // Entry and member are kept on the player so that SideUnloadPlayers can find the saved record
    // to write.
    p->teamEntry = side->currentEntry;
    p->teamMember = j;

    const TeamSavedMember *saved = &side->saved[side->currentEntry][j];
    int intFrom, floatFrom;
    PersistRange(p, &intFrom, &floatFrom);
    // Only variables from the persist index upward are restored; lower ones keep what PlayerCreate
    // gave them.
    for (int i = intFrom; i < PLAYER_VAR_COUNT; i++) p->var[i] = saved->var[i];
    for (int i = floatFrom; i < PLAYER_FVAR_COUNT; i++) p->fvar[i] = saved->fvar[i];

    p->keys = teams->keySets[m->inputSide ? 1 : 0];
    if (m->ai) p->aiControlled = 1;
    p->palNo = m->palette;
    if (!p->active) PlayerSetActive(ps, m->slot, 1);
    PlayerCheckRequired(p);
    p->slot = m->slot;
    SetPalFXMasks(p, m->slot);
  }
  return 1;
}

int SideUnloadPlayers(TeamSides *teams, int s) {
  if (!ValidSide(teams, s) || !teams->slots || !teams->slots->players) return 1;
  const TeamEntry *e = &teams->matchEntry[s];
  for (int j = 0; j < MemberCount(e); j++) {
    int slot = e->members[j].slot;
    Player *p = ValidMainSlot(slot) ? SlotPlayer(teams, slot) : nullptr;
    if (!p) continue;
    if (p->active) PlayerSetActive(teams->slots, slot, 0);

    // A player whose recorded place is out of range is still freed, but its variables are not
    // saved.
    if (p->teamIndex >= 0 && p->teamIndex < TEAM_SIDES && p->teamEntry >= 0 &&
        p->teamEntry < TEAM_MAX_ENTRIES && p->teamMember >= 0 && p->teamMember < TEAM_MAX_MEMBERS) {
      TeamSavedMember *saved = &teams->sides[p->teamIndex].saved[p->teamEntry][p->teamMember];
      // Cleared first, so entries below the persist index hold zero rather than values from an
      // earlier save.
      ClearVars(saved);
      int intFrom, floatFrom;
      PersistRange(p, &intFrom, &floatFrom);
      for (int i = intFrom; i < PLAYER_VAR_COUNT; i++) saved->var[i] = p->var[i];
      for (int i = floatFrom; i < PLAYER_FVAR_COUNT; i++) saved->fvar[i] = p->fvar[i];
    }

    // Taken before PlayerFree, after which p must not be read. The cache use goes back only once
    // the player is gone.
    CharDef *def = p->def;
    PlayerDetach(teams, p);
    PlayerFree(p);
    if (def) CharCacheRelease(teams->cache, def->selectIndex, 0);
    teams->slotDefs[slot] = nullptr;
    teams->slots->players[slot] = nullptr;
  }
  return 1;
}

int PlayerDetach(TeamSides *teams, Player *p) {
  if (!p) return 1;
  const TeamHooks *h = teams ? &teams->hooks : nullptr;
  if (h && h->explodRemoveById) h->explodRemoveById(p->id, -1);
  if (h && h->dropTargets) h->dropTargets(p);
  if (p->afterImage) {
    if (p->slots && p->slots->hooks.afterImageRelease) p->slots->hooks.afterImageRelease(p);
    p->afterImage = nullptr;
  }

  PlayerSlots *ps = p->slots;
  if (!ps || !ps->players) return 1;
  // Both bounds are fixed before the loop and kept within 1 to slotCount; with highestActive at -1
  // the loop does not run.
  int last = ClampInt(ps->highestActive, -1, ps->slotCount);
  for (int slot = ClampInt(ps->lowestActive, 1, ps->slotCount + 1); slot <= last; slot++) {
    Player *q = ps->players[slot];
    if (!q || q == p) continue;
    if (q->parent == p) {
      if (h && h->explodRemoveById) h->explodRemoveById(q->id, -1);
      if (h && h->helperRemove)
        h->helperRemove(q);
      else
        HelperRemove(q);
      // The child has just been removed, so the reference checks below must not touch it.
      continue;
    }
    // Ownership is matched by slot number, so p->slot must still be set when a player is detached.
    if (q->owner.states && q->owner.ownerSlot == p->slot) PlayerStateUnbindOwner(q);
    if (q->nearestEnemy == p) q->nearestEnemy = nullptr;
    if (q->spareRef == p) q->spareRef = nullptr;
    if (q->bind.to == p && q->bind.time != 0) {
      q->bind.time = 0;
      q->bind.to = nullptr;
    }
  }
  return 1;
}

void SideRotateOrderBy(TeamSides *teams, int s, int left, int right, int up) {
  if (!ValidSide(teams, s)) return;
  TeamSide *side = &teams->sides[s];
  int count = ClampInt(side->entryCount, 0, TEAM_MAX_ENTRIES);
  int cur = side->currentEntry;
  int remaining = count - cur;
  if (cur < 0 || remaining <= 1) return;
  const TeamEntry *e = &side->entries[cur];
  if (MemberCount(e) < 1 || e->members[0].ai) return;

  int d = 0;
  if (left) d = -1;
  if (right) d = 1;
  // Side 1 is mirrored: left and right swap their effect. With both held, right has already won
  // over left.
  if (s == 1) d = -d;
  // With exactly four entries left, up overrides left and right and brings the third of them to
  // the front.
  if (up && remaining == 4) d = 2;
  // Turns a step back into forward moves: d = -1 with 3 remaining gives (-1 + 3) % 3 = 2, so A B C
  // becomes B C A, then C A B. Entries before cur stay put, and d = 0 moves nothing.
  int n = ((d % remaining) + remaining) % remaining;
  for (int i = 0; i < n; i++) MoveEntryToBack(teams, s, cur, count);
}

void SideRotateOrder(TeamSides *teams, int s) {
  if (!ValidSide(teams, s)) return;
  const TeamSide *side = &teams->sides[s];
  int cur = side->currentEntry;
  if (cur < 0 || cur >= TEAM_MAX_ENTRIES || side->entryCount - cur <= 1) return;
  const TeamEntry *e = &side->entries[cur];
  // A side whose current entry is led by the computer keeps its order, as no one holds keys for
  // it.
  if (MemberCount(e) < 1 || e->members[0].ai) return;
  const int *keys = teams->keySets[e->members[0].inputSide ? 1 : 0];
  if (!keys) return;
  SideRotateOrderBy(teams, s, KeyHeld(keys, BUTTON_LEFT), KeyHeld(keys, BUTTON_RIGHT),
                    KeyHeld(keys, BUTTON_UP));
}
