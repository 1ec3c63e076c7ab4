// State definitions: the "[Statedef n]" groups of a character's state files
// compiled into StateDef records of the character's StateDefTable, each with
// its controllers.
#pragma once

#include "characters/script/Expr.h"

struct CharDef;
struct Player;
struct SlotTable;
struct StateDefTable;
struct TxtParseFile;

// One state. Owns its controller table and its eleven expressions.
struct StateDef {
  SlotTable *controllers;  // SCtrlElem records, one slot per controller group
  int type;                // 1 S, 2 C, 3 A, 4 L, -1 unchanged
  int movetype;            // 0 I, 1 A, 2 H, -1 unchanged
  int physics;             // 0 N, 1 S, 2 C, 3 A, -1 unchanged
  Expr juggle;
  Expr facep2;
  Expr hitdefpersist;
  Expr hitcountpersist;
  Expr movehitpersist;
  int sprPriorityGiven;
  Expr sprPriority;
  Expr velsetX, velsetY;
  Expr ctrl;
  Expr anim;
  Expr poweradd;
};

// A player's relatives at the start of a state run.
struct PlayerRelatives {
  Player *nearestEnemy;
  Player *sideLeader;
  Player *partner;
  Player *parent;
  Player *root;
};

// Compiles the statedefs of a parsed state file into a new table -> it, or
// NULL with the message in ErrorText.
StateDefTable *StateDefLoadFile(TxtParseFile *file, CharDef *def);
// Appends a further file's statedefs (earlier definitions of a number win) -> 1/0.
int StateDefAppendFile(TxtParseFile *file, StateDefTable *table, CharDef *def);
// Compiles the statedef group named by header ("[Statedef n]") and its
// controller groups into out -> 1/0. The file's selected group is kept.
int StateDefParse(TxtParseFile *file, StateDef *out, const char *header, CharDef *def);
// Frees the states, their controllers and the table; NULL does nothing.
void StateDefFreeTable(StateDefTable *table);
