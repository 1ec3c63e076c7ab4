// The blocks of the running fight that the camera, the elements, the life bars
// and the afterimages read. The front end owns them and hands them over by
// pointer (FightContextSet) before a fight starts; nothing here reads the game
// variables.
#pragma once

#include <cstdint>

struct FightScreen;
struct Stage;
struct RoundBlock;
struct PlayerSlots;
struct Player;
struct Font;
struct DrawList;
struct AnimObjectList;

// The camera block.
struct CameraBlock {
  float x, y;
  int intX, intY;
  float targetX, targetY;
  int viewOffsetX, viewOffsetY;  // the vertical split plus the env-shake offsets
  int shakeX, shakeY;
  int splitHigh, splitLow;  // upper and lower parts of the vertical split
};

// One side's combo counter state.
struct ComboState {
  int displayTimer;
  int total;
  int shown;  // at most 999
  int x;
  int alive;
};

// Pause kinds a Pause or SuperPause sets.
enum FightPauseKind {
  FIGHT_PAUSE_NONE = 0,
  FIGHT_PAUSE_PAUSE = 1,
  FIGHT_PAUSE_SUPER = 2,
  FIGHT_PAUSE_KIND_COUNT
};
extern const char *const FightPauseKindNames[FIGHT_PAUSE_KIND_COUNT];

struct FightContext {
  FightScreen *screen;
  Stage *stage;
  RoundBlock *round;
  CameraBlock camera;
  ComboState combo[2];
  PlayerSlots *players;
  DrawList *drawList;  // the fight's priority-sorted draw list
  AnimObjectList *animObjects;  // the game animations (GameMakeAnim); NULL: none are made
  Font *font4x6;       // the debug texts' system font
  float gameWidth, gameHeight;
  float screenScale;  // the fight screen's coordinate scale (game width / its local width)
  int pauseKind;      // FightPauseKind
  int pauseStopsBg;
  int paused;  // the game is paused (debug pause)
  int frameSkipped;
  int debug;      // the debug display is on
  int vretrace;   // the working vertical-retrace flag the debug line shows
  int shadowsOn;  // [Config] "drawshadows"
  int gameTick;
  int demo;
  int survivalSide;      // the side opposite to the one whose teammates are hidden; 0 none
  int teamEntries[2];    // team entries per side (Turns layout from 2 on)
  int teamCurrent[2];    // index of the entry now fighting
  uint32_t randomState;  // the match random stream when no hook is set
  // Draws the match random stream's next value; NULL uses randomState.
  int (*random)(void);
};

// Makes ctx the running fight (NULL: none).
void FightContextSet(FightContext *ctx);
// The running fight, or NULL.
FightContext *FightContextGet(void);
// The next value of the match random stream (0 without a fight).
int FightRandom(void);
// The camera view x and y: camera plus the view offset times the stage scale.
float CameraViewX(void);
float CameraViewY(void);
// The stage scale (1 without a stage).
float FightStageScale(void);
// p's coordinate scale (1 without a definition).
float FightCharScale(const Player *p);
// The active player in slot n, or NULL.
Player *FightPlayer(int n);
// The first active player with unique id, or NULL.
Player *FightPlayerById(int id);

// Owner masks of the fight's own palettes in the first mask word.
enum { PALFX_MASK_STAGE = 256, PALFX_MASK_SCREEN = 512, PALFX_MASK_EFFECTS = 1024, PALFX_MASK_FONTS = 2048 };
// Adds the running fight's palettes to the palette list: players, stage, fight screen and faces, effects,
// fonts.
void FightPalFXSources(void);
// Makes FightPalFXSources the palette list's source.
void FightInstallPalFXSources(void);
