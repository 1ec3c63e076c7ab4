// A fight in miniature for the state-run, executor, tick and input tests:
// one character compiled from state text, players made with PlayerCreate in
// a slot table with its own fight state and view, and the warnings kept.
#pragma once

#include <string>

#include "characters/CharDef.h"
#include "characters/Player.h"
#include "characters/PlayerFight.h"
#include "characters/PlayerLookup.h"
#include "support/StateText.h"

struct ExecWorld {
  CharDef def{};
  CharDef *chr = &def;  // the players' definition
  PlayerSlots slots{};
  PlayerGameView view{};
  PlayerFightState fight{};
  WarningCollector warnings;
  bool ok = false;
  std::string error;

  // states: the text of a state file; helpers: the helper records made empty.
  explicit ExecWorld(const std::string &states, int helpers = 2, int gameWidth = 320);
  // Players of a loaded character (not freed here) in a 320-wide game.
  explicit ExecWorld(CharDef *loaded, int helpers = 2);
  ~ExecWorld();
  ExecWorld(const ExecWorld &) = delete;
  ExecWorld &operator=(const ExecWorld &) = delete;

  // An active player in slot (side by the slot's parity) at x, facing, in state.
  Player *Add(int slot, float x = 0, int facing = 1, int state = 0);
  // p hit target with hitId: a target entry.
  void Target(Player *p, Player *target, int hitId);
  // One fight tick of every active player: the input step, the update, then
  // the animation step the fight does (outside a hit pause).
  void Tick();

 private:
  void Setup(int helpers, int gameWidth);
};
