// The game's flow between start-up and shut-down: the mode loop runs the
// title, the select and versus screens and one match after another; the match
// runner loads the stage and the teams, fights, shows the screens that follow
// a match and writes the match log. Quick and demo matches are set up here.
#pragma once

#include <cstdint>

#include "core/Path.h"

struct CmdLineArgs;
struct SpriteSet;

enum { MODE_TURNS_MEMBERS = 4 };

// Game modes the title screen returns.
enum GameModeKind {
  GAME_MODE_ARCADE = 0,
  GAME_MODE_VERSUS = 1,
  GAME_MODE_TEAM_ARCADE = 2,
  GAME_MODE_TEAM_VERSUS = 3,
  GAME_MODE_TEAM_COOP = 4,
  GAME_MODE_SURVIVAL = 5,
  GAME_MODE_SURVIVAL_COOP = 6,
  GAME_MODE_TRAINING = 7,
  GAME_MODE_WATCH = 8,
  GAME_MODE_OPTIONS = 9,
  GAME_MODE_EXIT = 10,
  GAME_MODE_KIND_COUNT
};
extern const char *const GameModeKindNames[GAME_MODE_KIND_COUNT];

// The mode loop's and the match's state in the game variables (the title's choice of game mode and
// starting side are GameVars::gameMode and startSide).
struct ModeFlow {
  char stagePath[PATH_MAX_LEN];  // the match stage; empty or "random" picks one
  char musicPath[PATH_MAX_LEN];
  int matchCounter;  // matches of the current run
  int totalMatches;
  int introPlayed;
  int reselect;                                  // set by a screen after a match: the players select again
  int loadTime;                                  // hundredths of a second spent loading stages
  int roundsToWin;                               // the quick match's "-rounds"; 0 keeps the fight screen's
  SpriteSet *turnsFaces[2][MODE_TURNS_MEMBERS];  // owned
  SpriteSet *turnsPortraits[2][MODE_TURNS_MEMBERS];  // the select cells' sets (the faces: TeamSides)
};

// The screens the mode loop and the match run, filled with the real ones;
// tests put stand-ins in. Every entry must be set.
struct ModeScreens {
  int (*title)(void);                          // -> game mode
  int (*select)(int gameMode, int startSide);  // 0 on Escape
  int (*vs)(void);                             // 0 on Escape
  int (*victory)(void);                        // 0 ends the run
  int (*continueScreen)(void);                 // 1 continues
  void (*storyboard)(const char *path);        // empty paths never reach it
  int (*matchRun)(void);                       // MatchRun
  int (*gameLoop)(int loopKind);               // GameLoop
  void (*fatal)(void);                         // ErrExit with the error text
};
// The screens in use.
ModeScreens *ModeScreensGet(void);
// Puts the real screens back.
void ModeScreensReset(void);

// Runs the title, runs and matches until the title chooses Exit, or the one quick match.
void GameModeLoop(int normalMode);
// One match -> 1, or 0 when the stage or a team member could not be loaded.
int MatchRun(void);
// The quick match's teams, palettes, rounds and stage from the command line; fatal on a missing character.
void MatchSetupQuickVs(const CmdLineArgs *args);
// MatchSetupQuickVs's work -> 1, or 0 with "Cannot find character: %s" in ErrorText.
int MatchQuickVsBuild(const CmdLineArgs *args);
// Single against single with random characters and palettes; empty stage path.
void MatchSetupDemo(void);
// The arcade win screen on the fight engine (loop kind 6).
void MatchWinScreen(void);
// The survival results on the fight engine (loop kind 7).
void MatchSurvivalResults(void);
// Reloads the running match in place -> 1 / 0.
int MatchReload(void);
// Ends a match: music, persistent variables, players, stage background.
void MatchTeardown(void);
// Clears the fight explods, system elements and pause flag; picks the victory quote.
void MatchAfterFight(void);
// The turns faces of both sides -> 1.
int MatchLoadTurnsFaces(void);
void MatchFreeTurnsFaces(void);
// The match log's header and one round group (nothing without "-log").
void MatchLogWriteHeader(void);
void MatchLogWriteRound(void);
// The stage for an empty or "random" match stage: a random stage of the list, else [Debug] "startstage".
void ModePickRandomStage(void);
