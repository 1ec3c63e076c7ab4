// Match set-up, the reset that begins every round, and the match result:
// turning two loaded teams into a running match and keeping each round's
// state consistent. The round flow reaches these through its hooks.
#pragma once

#include <cstdint>

struct TeamSides;
struct TeamSide;
struct RoundBlock;
struct RoundFlow;
struct FightContext;
struct FightScreen;
struct ElemList;
struct SlotTable;
struct PalFX;
struct BGSet;

// What the match calls that is not built here. NULL entries are skipped.
struct MatchHooks {
  void (*soundHaltAll)(void);      // halts every mixer channel when the device is open
  void (*clearMatchSeeded)(void);  // clears the match stream's seeded flag
  void (*setupRandomTeams)(TeamSide *other, int sideIndex,
                           int flag);   // the survival's next random team
  void (*screenClearPresent)(void);     // NULL: the screen buffer cleared black and presented
  void (*framePacingReset)(void);       // FrameResetPacing when NULL
  void (*inputPauseToggleClear)(void);  // clears the input layer's pause toggle
  void (*pausesClear)(void);            // the game loop's Pause and SuperPause times and the env shake
  void (*sideReload)(TeamSides *teams, int s);  // SideReload when NULL
};

// Everything the match touches, filled by the match runner from the game
// variables (MatchFightRefresh) and handed over with MatchEnvSet.
struct MatchEnv {
  TeamSides *teams;
  RoundBlock *round;
  FightContext *fight;        // stage, camera, combo counters, pauses, players, draw list
  const FightScreen *screen;  // [Round] and [Time]
  int modeClass;              // 0 normal, 1 survival, 2 watch, 3 training
  int demo;
  int quickMatch;
  int humanSide;     // the arcade human side, 0 none
  int survivalSide;  // 1 or 2, 0 none
  int optLife;       // the options' Life, Time and Team.1VS2Life
  int optTime;       // -1 "None"
  int optTeam1VS2Life;
  int seed;                                              // the command line's "-seed"
  int overrideAi[4], overrideLife[4], overridePower[4];  // per player 1..4, -1 not given
  ElemList *elemLists[2];
  SlotTable *afterImages;  // the afterimage pool
  uint8_t *globalAsserts;  // the eleven global AssertSpecial flags
  int globalAssertCount;
  char *victoryQuote;  // emptied at the match start
  int *hitDefCounter;  // numbers executed hit definitions
  PalFX *stagePalFX, *screenPalFX;
  MatchHooks hooks;
};

// Fills env's settings from the game variables: options, command-line overrides and seed, mode class,
// quick match, the fight screen's element lists and the afterimage pool. The blocks and sides stay.
void MatchEnvFromGameVars(MatchEnv *env);
// Makes env the running match (NULL: none); RoundFlowInstallMatch wires the round flow to it.
void MatchEnvSet(MatchEnv *env);
// The running match, or NULL.
MatchEnv *MatchEnvGet(void);
// Sets flow's match hooks (reset positions, match result, next team member) to this module's.
void RoundFlowInstallMatch(RoundFlow *flow);

// Fills both sides' match values, clears the match counters and starts the first round.
void MatchSetup(void);
// The one reset that begins every round.
void RoundStartReset(void);
// The four main players at the stage's start positions and facings.
void RoundResetPositions(void);
// Applies the side's life ratio to its fighting members' maximum life; refill 1 fills their life.
void TeamSetLife(TeamSide *side, int refill);
// Between rounds of an undecided match: the next members of every side that did not win.
void MatchNextTeamMember(void);
// 0 while the match is undecided, else the winning side, 1 or 2.
int MatchGetResult(void);
