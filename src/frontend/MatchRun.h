// The blocks of the running fight that the match runner owns and hands down
// by pointer: the player slots, the round block, the stage, the fight
// context, the round flow and the match environment, wired to the game
// variables' teams, cache and fight screen.
#pragma once

#include "characters/Player.h"
#include "characters/PlayerFight.h"
#include "characters/PlayerLookup.h"
#include "fight/FightContext.h"
#include "fight/GameLoop.h"
#include "fight/Round.h"
#include "fight/Stage.h"
#include "frontend/Match.h"
#include "graphics/PalFX.h"

struct MatchFight {
  PlayerSlots slots;
  RoundBlock round;
  Stage stage;
  FightContext fight;
  RoundFlow flow;
  MatchEnv env;
  PlayerFightState fightState;  // the slots' round, pause and seam state
  int ready;  // MatchFightInit ran
  // the game loop's state and the stage's and screen's palette effects (MatchFightLoop.cpp)
  GameLoopState loop;
  PalFX stagePalFX, screenPalFX;
  PlayerGameView view;  // the triggers' view, kept current by the loop
  int loopReady;
};

// The match runner's blocks (zeroed until MatchFightInit).
MatchFight *MatchFightGet(void);
// Sets the blocks up from the game variables (slots sized by "helpermax") and installs every hook -> 1,
// or 0 with ErrorText. Once per program; later calls only refresh the settings.
int MatchFightInit(void);
// Copies the options, mode and sides of the game variables into the match environment and the round flow.
void MatchFightRefresh(void);
// Frees the players left in the slots and the slot table.
void MatchFightFree(void);
// Points the game loop's state at m's blocks with the game variables' settings and the front end's hooks,
// installs the loop's seams and makes it the running loop (the key ring is made once).
void MatchFightLoopRefresh(MatchFight *m);
// Frees the loop's key ring; the loop is no longer the running one.
void MatchFightLoopFree(MatchFight *m);

// Creates the game variables' character cache record and the precache state with [Misc] "precache" and the
// front end's hooks (once) -> 1, or 0 with ErrorText.
int MatchCacheCreate(void);
// Points the cache at the final character list ([Misc] "playercache").
void MatchCacheInit(void);
// Stops and joins the precache thread, then frees every cached character -> both records freed.
void MatchCacheShutdown(void);
