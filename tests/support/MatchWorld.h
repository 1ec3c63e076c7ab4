// A match built in code for the round-flow and match set-up tests: the test
// character's players placed straight into the team sides' slots, a fight
// screen with short [Round] timings, a stage, and the round flow wired to
// the match. The sides' reload keeps the players that are there.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "characters/Player.h"
#include "characters/Team.h"
#include "fight/FightContext.h"
#include "fight/FightScreen.h"
#include "fight/Round.h"
#include "fight/Stage.h"
#include "frontend/Match.h"

struct Clipboard;

struct MatchWorld {
  PlayerSlots slots{};
  TeamSides teams{};
  RoundBlock round{};
  std::unique_ptr<FightScreen> screen;
  Stage stage{};
  FightContext fight{};
  RoundFlow flow{};
  MatchEnv env{};
  Clipboard *clipboard = nullptr;
  std::vector<std::string> sounds;  // "ko", "dko", "to", "fight", "round" as the round flow plays them
  int nextMemberCalls = 0;

  MatchWorld();
  ~MatchWorld();
  MatchWorld(const MatchWorld &) = delete;
  MatchWorld &operator=(const MatchWorld &) = delete;

  // Side index s: one entry per count in members, fought in mode; the first
  // entry's players are created (life constant 1000).
  void Side(int s, int mode, const std::vector<int> &members, int ai = 1);
  // The player of side index s's current entry, member m.
  Player *Member(int s, int m);
  // Round timings: start 2, intro 3, ctrl 4, slow 20, over.waittime 10, hittime 12, wintime 15, over.time 30.
  void Timings();
  // Runs RoundTick until it returns 1 or n ticks passed -> the ticks run.
  int TickUntilEnd(int n);
  // Runs RoundTick n times -> how many returned 1.
  int Ticks(int n);
  // Puts the round straight into the fight with control.
  void ToFight();
};

// The loaded test character (loaded once per program).
CharDef *MatchWorldChar(void);
