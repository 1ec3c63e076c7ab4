// A whole fight in process and headless: characters and a stage of the
// sample game, its fight screen, the match set-up and round flow, and the
// game loop with its seams, drawing into a screen buffer. Frames run through
// GameLoop itself; a script called at the top of every frame presses keys or
// pushes button events. The sample fighter's move tests use it too.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "characters/Player.h"
#include "characters/PlayerFight.h"
#include "characters/PlayerLookup.h"
#include "characters/Team.h"
#include "fight/FightContext.h"
#include "fight/FightScreen.h"
#include "fight/GameLoop.h"
#include "fight/Round.h"
#include "fight/Stage.h"
#include "frontend/Match.h"

struct FixtureTarget;
struct DrawList;
struct AnimObjectList;
struct PalFXList;
struct Clipboard;

struct FightWorldSetup {
  std::string gameDir;                // the sample game's folder
  std::vector<std::string> sides[2];  // character folders under chars/, one per member
  int mode[2] = {TEAM_MODE_SINGLE, TEAM_MODE_SINGLE};
  std::string stage = "stages/terrace.def";
  std::string fightScreen = "data/fight.def";
  int ai[2] = {0, 0};              // computer control per side
  int optTime = 99;                // the round time option (-1 none)
  int life[4] = {-1, -1, -1, -1};  // per player 1..4, -1 the character's
  int modeClass = 0;
};

struct FightWorld {
  FightWorldSetup setup;
  bool ok = false;
  std::string error;

  std::map<std::string, CharDef *> defs;
  PlayerSlots slots{};
  TeamSides teams{};
  RoundBlock round{};
  FightScreen screen{};
  Stage stage{};
  FightContext fight{};
  RoundFlow flow{};
  MatchEnv env{};
  PlayerGameView view{};
  PlayerFightState fightState{};
  GameLoopState loop{};
  std::unique_ptr<FixtureTarget> target;
  DrawList *drawList = nullptr;
  AnimObjectList *animObjects = nullptr;
  SlotTable *afterImages = nullptr;
  PalFXList *palFX = nullptr;
  Clipboard *clipboard = nullptr;
  PalFX stagePalFX{}, screenPalFX{};
  uint8_t *globalAsserts = nullptr;

  int frames = 0;      // frames started by the running GameLoop
  int frameLimit = 0;  // the frame that sets the quit flag
  // Called at the top of every frame with the frame's number (from 1).
  std::function<void(FightWorld &, int)> script;

  explicit FightWorld(const FightWorldSetup &setup);
  ~FightWorld();
  FightWorld(const FightWorld &) = delete;
  FightWorld &operator=(const FightWorld &) = delete;

  // Runs the loop for n frames at most -> frames run (fewer when the match ended or quit came first).
  int Run(int n, int loopKind = LOOP_KIND_MATCH);
  int lastResult = 0;  // what GameLoop returned last
  // The player of side index s's current entry, member m (NULL when absent).
  Player *Member(int s, int m);
  // A key press or release as the keyboard reports it (SDL key symbol).
  void Key(int symbol, int down);
  // A button event straight into p's input buffer (button, + INPUTBUF_RELEASE for a release).
  void Button(Player *p, int event);
};

// The sample game's default setup: talvi against talvi on the terrace.
FightWorldSetup FightWorldSample(const std::string &gameDir);
