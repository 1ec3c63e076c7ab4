// A small world of players built in code for the lookup and trigger tests
// and the expression benchmark: main players in slots 1-4, helpers from 5,
// one character definition per scale, targets, and the fight's view.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "characters/CharDef.h"
#include "characters/Player.h"
#include "characters/PlayerLookup.h"

struct Clipboard;
struct TrigName;

// The shortest text of a trigger table row's family (commands name "QCF_x").
std::string TrigSampleText(const TrigName &row);

// Adds target to p's target list as hit by hitId (its last received hit id).
void TargetAdd(Player *p, Player *target, int hitId);

struct TrigWorld {
  PlayerSlots slots{};
  PlayerGameView view{};
  std::vector<std::unique_ptr<Player>> players;
  std::vector<std::unique_ptr<CharDef>> defs;
  Clipboard *clipboard = nullptr;

  explicit TrigWorld(int helperMax = 8);
  ~TrigWorld();
  TrigWorld(const TrigWorld &) = delete;
  TrigWorld &operator=(const TrigWorld &) = delete;

  // A definition named name whose coordinates map by scale onto the game.
  CharDef *Def(const char *name, float scale = 1.0f);
  // An active player in slot of the definition on side at x facing right;
  // its target list is made.
  Player *Add(int slot, CharDef *def, int side, float x, int facing = 1);
  // An active helper of parent in slot, with the parent's side and root.
  Player *AddHelper(int slot, Player *parent, int helperId, int helperType = 0);
  // Adds target to p's target list, as hit by hitId.
  void Target(Player *p, Player *target, int hitId);
  // Every warning line joined, then cleared.
  std::string TakeWarnings();
};
