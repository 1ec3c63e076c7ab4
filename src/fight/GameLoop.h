// The fight's frame loop: one pass per frame handles the fight keys, runs one
// fight tick (the game logic) and draws the scene in its fixed layer order.
// The loop's own state lives in one record (GameLoopState) that the front end
// fills and hands over with GameLoopSet; the loop reaches the front end only
// through the record's hooks.
#pragma once

#include <vector>

#include "core/Containers.h"
#include "graphics/PalFX.h"

struct FightContext;
struct RoundFlow;
struct PlayerSlots;
struct PlayerFightState;
struct PlayerGameView;
struct ElemList;
struct AnimObjectList;
struct Font;
struct Clipboard;
struct SpriteSet;
struct Player;
struct ProjArray;
struct Projectile;

// Loop kinds while a loop runs (0 outside).
enum GameLoopKind {
  LOOP_KIND_NONE = 0,
  LOOP_KIND_MATCH = 4,
  LOOP_KIND_WIN_SCREEN = 6,
  LOOP_KIND_SURVIVAL_RESULTS = 7
};

enum {
  GAMELOOP_PAUSE_RECORDS = 2,  // 0 Pause, 1 SuperPause
  GAMELOOP_KEY_RING = 32,
  GAMELOOP_SPEEDTEST_TICKS = 30000,
  GAMELOOP_DARKEN_MASK = 0xB00  // the fight screen, effects and fonts in the first mask word
};

// Music commands the loop posts, and what the music state query answers.
enum { GAMELOOP_MUSIC_PAUSE = 5, GAMELOOP_MUSIC_RESUME = 7 };
enum { GAMELOOP_MUSIC_NONE = 0, GAMELOOP_MUSIC_PLAYING = 1, GAMELOOP_MUSIC_PAUSED = 2 };

// What the loop calls in the front end. NULL entries are skipped (or take the
// default named beside them).
struct GameLoopHooks {
  void (*roundStartReset)(void);  // RoundStartReset
  int (*matchReload)(void);       // MatchReload -> 1, or 0 with ErrorText set
  // Stops the precache thread's job (cancel set) when busy and waits for it.
  void (*precacheStopWait)(void);
  int (*precacheBusy)(void);                   // 1 while the precache thread has a job
  int (*humanSideLeft)(void);                  // 1 while a human-controlled side remains; NULL: 1
  int (*trainingMenuInput)(int code);          // non-zero unpauses
  int (*trainingMenuShown)(void);              // 1 while the training menu is up
  void (*trainingMenuDraw)(void);              // draws it over the paused fight
  void (*trainingToggle)(int on);              // Ctrl+T: training starts (1) or ends (0)
  int (*musicState)(void);                     // GAMELOOP_MUSIC_*; NULL: none
  void (*musicCommand)(int command);           // posted to the music queue
  void (*soundEnable)(int on);                 // Ctrl+F's sound switch
  void (*screenshot)(void);                    // NULL: ScreenShotSave
  void (*present)(void);                       // NULL: ScreenBufferPresent of the loop's screen
  void (*pumpEvents)(void);                    // NULL: EventPump
  int (*keyDown)(int symbol);                  // NULL: InputRawKeyDown
  void (*setAiControlled)(Player *p, int on);  // Ctrl+1..4; NULL: the flag alone
};

// EnvColor: the screen filled with a colour, over or under the players.
struct GameLoopEnvColor {
  int time;  // ticks left; -1 endless; 0 off
  int r, g, b;
  int under;
};

struct GameLoopState {
  // the blocks the loop runs on (the front end's)
  FightContext *fight;  // stage, camera, combo counters, screen, round block
  RoundFlow *flow;
  PlayerSlots *players;
  PlayerGameView *view;  // the triggers' view: game tick, camera, loop kind; may be NULL
  ElemList *sysElems;    // the system elements (fight screen)
  ElemList *explods;     // the fight explods
  AnimObjectList *animObjects;
  SlotTable *afterImages;  // the afterimage pool
  SpriteSet *screen;       // the screen buffer
  Font *font6x9;
  Clipboard *debugClipboard;
  PalFX *stagePalFX, *screenPalFX;

  // settings
  int modeClass;      // 0 normal, 1 survival, 2 watch, 3 training (the demo flag is the fight context's)
  int demoBars;       // [Demo Mode] "fight.bars.display"
  int demoDebugInfo;  // [Demo Mode] "debuginfo"
  int quickMatch;
  int allowDebugKeys;
  int allowDebugMode;
  int speedTest;   // "-speedtest"
  int stressTest;  // 0 and -1 off
  int noRunStats;
  int speedup;  // [Debug] "speedup": the pacing's speed-up from the start
  int optTime;  // the options' round time, -1 none
  int framesPerCount;

  // loop state
  int loopKind;
  int quit;
  int paused;
  int frameStep;  // the next frame pauses again
  // The two pause records and the active kind are PlayerFightState's (pauseTime, pauseEndCmdBufTime,
  // pauseMasks, pauseBg, darken, pauseKind); slow motion is the round block's (slowStep, slowCounter).
  GameLoopEnvColor envColor;
  int lifebarDisplay;    // on at start-up
  int lifebarsShown;     // this frame's decision
  int collisionDisplay;  // 0, 1, 2
  int debugPage;         // slot of the player the debug text shows
  int screenshotPending;
  int resetRequest, reloadRequest;
  int frameSkipStep;  // Ctrl+F's position in its cycle
  int whiteColour;
  IntRing fightKeys;
  std::vector<int> active;  // per slot, recomputed every tick
  std::vector<int> startX;  // integer x at phase 3
  std::vector<int> existed;
  std::vector<Player *> prevEnemy;
  std::vector<int> ticked;
  // statistics of the last loop
  int startTick, startTime, framesDrawn, framesSkipped;

  GameLoopHooks hooks;
};

// Zeroes the state (life-bar display on, key ring of 32) -> 1, or 0 (out-of-memory flag set).
int GameLoopStateInit(GameLoopState *s);
// Frees the key ring.
void GameLoopStateFree(GameLoopState *s);
// Makes s the running loop's state (NULL: none).
void GameLoopSet(GameLoopState *s);
// The running loop's state, or NULL.
GameLoopState *GameLoopGet(void);
// Installs the loop's seams: the player seams CAMERA_UPDATE, SCREEN_POS, ENV_COLOR, PALFX_LIST and
// AFTERIMAGE_TIME into fight, the controllers' pause, palette-effect and afterimage calls, and the palette
// effects' pause and slow-motion queries.
void GameLoopInstallSeams(PlayerFightState *fight);
// Clears both pause records, the active kind and the env shake (the round start's reset).
void GameLoopPausesClear(void);

// Runs frames until quit (or, in a match, match over) -> 1, 0 when a reload failed.
int GameLoop(int loopKind);
// One tick of game logic -> 1 when the frame must end at once without drawing.
int FightTick(void);
// Reads the frame's keys and carries out the fight's debug and function keys.
void FightHandleKeys(void);
// 1 for the result-screen loop kinds (6, 7 and the unused 8).
int GameLoopIsResultScreen(void);
// The drawing of one frame (steps 14 to 21 of the loop): the layers, the bars and the pause box.
void GameLoopDrawFrame(int skipped);

// Captures one frame of p's afterimage unless it is frozen; a finished trail gives the buffer back.
void AfterImageCapturePlayer(Player *p);
// The same for a projectile of the table, and for every used projectile of a table.
void AfterImageCaptureProj(Projectile *proj);
void AfterImageCaptureProjs(ProjArray *table);
// Draws the afterimages of every used projectile with a buffer, at minus the rounded camera position.
void AfterImageDrawProjs(ProjArray *table);
