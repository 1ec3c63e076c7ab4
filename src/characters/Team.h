// Team sides: the two sides' teams of up to four entries fought one after
// the other, turning a side's current entry into players and back, the
// members' saved persistent variables, and the order a human side picks for
// its remaining entries.
#pragma once

#include <cstdint>

#include "characters/Player.h"

struct CharCache;
struct SpriteSet;

enum {
  TEAM_SIDES = 2,
  TEAM_MAX_ENTRIES = 4,
  TEAM_MAX_MEMBERS = 4,
  TEAM_SLOT_COUNT = 5  // per player slot tables: 0 the stage, 1..4 the main players
};

enum TeamMode {
  TEAM_MODE_SINGLE = 0,
  TEAM_MODE_SIMUL = 1,
  TEAM_MODE_TAG = 2,
  TEAM_MODE_TURNS = 3,
  TEAM_MODE_COUNT
};
extern const char *const TeamModeNames[TEAM_MODE_COUNT];

struct TeamMember {
  int32_t slot;         // 1..4: side index + 1 + 2 x the position in the entry
  int32_t selectIndex;  // select-list entry and cache slot; -1 none
  int32_t palette;      // 0-based
  int32_t inputSide;    // 0 or 1: whose key set controls the member
  int32_t ai;           // computer-controlled
};

struct TeamEntry {
  int32_t mode;  // TeamMode; the entries of a side in turns carry 0
  int32_t pairControl;
  int32_t memberCount;  // 0..4
  TeamMember members[TEAM_MAX_MEMBERS];
};
static_assert(sizeof(TeamEntry) == 23 * 4, "TeamEntry is 23 words");

// A member's variables kept across matches and turns.
struct TeamSavedMember {
  int32_t var[PLAYER_VAR_COUNT];
  float fvar[PLAYER_FVAR_COUNT];
  int32_t quote;  // victory quote index, -1 none
};

struct TeamSide {
  int32_t currentEntry;
  int32_t entryCount;  // 0..4
  int32_t totalMembers;
  TeamEntry entries[TEAM_MAX_ENTRIES];
  TeamSavedMember saved[TEAM_MAX_ENTRIES][TEAM_MAX_MEMBERS];  // by (entry, member)

  // match values, written by the match set-up and the round start
  int32_t lifeRefillBase;
  float lifeRefillBonus;
  float lifeRefillWeight;
  int32_t refillEachRound;  // 0: life carries over from round to round
  float lifeRatio;
  int32_t roundsToWin;
  int32_t maxDraws;
  float avgLifeRatio;
};

// What the sides call in the fight layer above them; the fight fills these
// (FightInstallHooks). NULL entries are skipped (a NULL helperRemove removes the
// helper here).
struct TeamHooks {
  void (*explodRemoveById)(int id, int number);  // the fight explod list; number -1 all
  void (*dropTargets)(Player *p);                // PlayerDropTargets(p, none)
  void (*helperRemove)(Player *helper);          // frees the helper and clears its slot
  void (*palFXListClear)(void);                  // PalFXListClear when NULL
  void (*palFXListBuild)(void);                  // PalFXListBuild when NULL
  void (*fatalExit)(void);                       // ErrExit with the error text when NULL
};

// Both sides and what the game keeps beside them for the players they load.
// The front end owns one and hands it down by pointer.
struct TeamSides {
  TeamSide sides[TEAM_SIDES];
  TeamEntry matchEntry[TEAM_SIDES];    // copy of each side's current entry at its last reload
  CharDef *slotDefs[TEAM_SLOT_COUNT];  // per slot 1..4: the loaded definition
  int32_t loadTime[TEAM_SLOT_COUNT];   // hundredths; 0 is the stage background's
  SpriteSet *turnsFaces[TEAM_SIDES][TEAM_MAX_ENTRIES];  // waiting members' faces of a side in turns
  float turnsFaceScale[TEAM_SIDES][TEAM_MAX_ENTRIES];
  const int *keySets[2];  // the key arrays of input sides 0 and 1 (13 ints)

  PlayerSlots *slots;  // where the players go
  CharCache *cache;    // where their definitions come from
  int forceAi;         // stress test or demo: every loaded player is computer-controlled
  TeamHooks hooks;
};

// Clears the 100 variable values of the side's 16 saved member records; the
// quote indexes stay.
void SideClearSavedVars(TeamSides *teams, int s);
// Unloads the side's players and loads its current entry's, keeping the
// leader's power; a failure takes the fatal exit with the load's error text.
void SideReload(TeamSides *teams, int s);
// Loads the characters of the side's current entry and creates its players
// -> 1, or 0 with ErrorText set.
int SideLoadPlayers(TeamSides *teams, int s);
// Saves, detaches and frees the players of the side's match entry and gives
// back their cache uses -> 1.
int SideUnloadPlayers(TeamSides *teams, int s);
// Removes every link between p and the other players of its slot table -> 1.
int PlayerDetach(TeamSides *teams, Player *p);
// Reorders the side's remaining entries by the direction its human leader
// holds (forward: the second comes first; back: the last; up with four: the third).
void SideRotateOrder(TeamSides *teams, int s);
// The rotation itself, by held directions: left, right and up as 0/1.
void SideRotateOrderBy(TeamSides *teams, int s, int left, int right, int up);
