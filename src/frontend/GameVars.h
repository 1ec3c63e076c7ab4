// The game variables: one zeroed record of the front end, reached through
// gGameVars. Each block is filled by the module named beside it; lower layers get
// the block they need by pointer at start-up and never read the record.
#pragma once

#include <cstdint>

#include "characters/Team.h"
#include "core/Containers.h"
#include "core/Coord.h"
#include "core/Version.h"
#include "frontend/CmdLine.h"
#include "frontend/ModeLoop.h"
#include "frontend/Motif.h"
#include "frontend/Select.h"
#include "frontend/SelectInfo.h"

typedef struct SpriteSet ScreenBuffer;
struct SpriteSet;
struct Font;
struct DrawList;
struct AnimObjectList;
struct PalFXList;
struct SprCache;
struct BGMPluginConfig;
struct Player;
struct PrecacheState;
struct FightScreen;

enum {
  GV_PATH_SIZE = 512,
  GV_VERSION_1_0 = VERSION_1_0,  // version word of 1.0
  KEYCONFIG_UNSET_KEY = 512,
  KEYCONFIG_UNSET_BUTTON = 128,
  FIGHT_KEY_RING_SIZE = 32,
  DEBUG_CLIPBOARD_LINES = 8
};

// [Misc] background modes.
enum { SFX_BG_MUTE = 0, SFX_BG_PLAY = 1 };
enum { BGM_BG_PAUSE = 0, BGM_BG_MUTE = 1, BGM_BG_PLAY = 2 };
// Resample methods of [Sound].
enum { RESAMPLE_SDL = 0, RESAMPLE_LIBRESAMPLE = 1 };

// The values of "data/tovak.cfg" (Config.cpp).
struct ConfigValues {
  // [Rules]
  int gameType;  // 1 "m...", 0 "v..."
  float attackLifeToPowerMul;
  float getHitLifeToPowerMul;
  float superTargetDefenceMul;
  // [Config]
  int gameWidth;
  int gameHeight;
  CoordSpace gameCoord;  // the game area as floats, aspect, centre
  int gameSpeed;
  int drawShadows;
  int afterImageMax;
  int layeredSpriteMax;
  int spriteDecompressionBufferSize;  // kilobytes
  int explodMax;
  int sysExplodMax;
  int helperMax;
  int playerProjectileMax;
  int playerPalMax;
  int firstRun;
  // [Debug]
  int debug;
  int allowDebugMode;
  int allowDebugKeys;
  int speedup;
  char startStage[GV_PATH_SIZE];
  // [Video] (the mode's size and depth are the video layer's: VideoConfiguredMode)
  int vretrace;
  int renderMode;           // 0 software, 2 OpenGL
  unsigned int videoFlags;  // VIDEO_FLAG_* of core/Video.h
  // [Sound]
  int stereoEffects;
  int panningWidth;
  int stereoDirection;  // 1 normal, -1 reversed
  int sfxResampleMethod;
  int sfxResampleQuality;
  int bgmResampleMethod;
  int bgmResampleQuality;
  int sampleRate;
  int channels;
  int bitDepth;
  int bufferSize;  // power of two
  int wavChannels;
  // [Music]
  BGMPluginConfig *musicPlugins;  // NULL when the group is missing
  // [Misc]
  int playerCache;  // the value + 2
  int precache;
  int unloadSystem;
  int sfxBackgroundMode;
  int bgmBackgroundMode;
  // [Arcade]
  int aiRandomColor;
  int aiCheat;
  int aiRamp[3][2][2];  // arcade, team, survival; start, end; pair
  // [Input]
  int useKeyboard[2];
};

// Volumes and the sound switch.
struct VolumeValues {
  double master;  // 0..100
  double sfx;
  double music;
  int soundEnabled;
  int soundOpen;     // the sound device is open
  int noMusic;       // the music system is not used
  int musicRunning;  // the music system started
  int sfxMuted;      // muted while the window is in the background
};

// What the options screen changes (Options.cpp).
struct OptionValues {
  int difficulty;
  int life;
  int time;
  int gameSpeed;
  int team1VS2Life;
  int teamLoseOnKO;
  int volume[3];        // master, sfx, music: -1 silent, 101 full, else rounded
  int joystickType[2];  // also read from [Input] by ConfigLoad
  char motif[GV_PATH_SIZE];
};

// Command-line values copied by SysInit.
struct CmdLineOverrides {
  int ai[4];
  int color[4];
  int life[4];
  int power[4];
  int speedTest;
  int stressTest;
  int seed;
  int noRunStats;  // nothing sets it; kept for the run statistics switch
};

// The training menu over the paused fight (TrainingMenu.cpp).
enum { TRAINING_PAGES = 3, TRAINING_ITEMS_MAX = 5 };
struct TrainingMenuState {
  int shown;
  int item;   // the current item of the page
  int value;  // the value being edited
  int page;   // the dummy control in effect: 0 cooperative, 1 AI, 2 manual
  int values[TRAINING_PAGES][TRAINING_ITEMS_MAX];  // item 0 of every page is the dummy control
};

struct GameVars {
  // folder probe and version words
  int folderWritable;
  int versionWords[2];
  // mode state
  int modeClass;  // 0 normal, 1 survival, 2 watch, 3 training
  // quit flag
  int quit;
  // system drawing resources
  ScreenBuffer *screen;
  Font *font4x6;
  Font *font6x9;
  Font *fontOptions;  // the 6x9 font when options.def is missing
  AnimObjectList *animObjects;
  DrawList *drawList;
  PalFXList *palFX;
  SlotTable *afterImages;
  SprCache *sprCache;
  // the fight screen with both element lists (NULL until the screen pack loads it)
  FightScreen *fightScreen;
  int lifebarsShown;
  // screen pack file; its folder is the file finder's (FileFindGetMotifDir)
  char motifFile[GV_PATH_SIZE];
  // volumes and sound switch
  VolumeValues volume;
  // camera
  float cameraX;
  float cameraY;
  float shake;
  // keys: the key tables live in the input layer (InputKeysGet)
  // fight key ring
  IntRing fightKeys;
  // player slots
  int mainSlots;         // 4
  int helperSlots;       // "helpermax"
  int slotCount;         // 4 + "helpermax"
  int lastUsedSlot;      // -1 while no player exists
  int inputSet[2];       // the two sides' input-set numbers
  int sideValues[2][4];  // per-side start values 1, 1, 0, 0
  // fight state
  int focus;       // 1 while the window has the focus
  int hitOptions;  // set by OptionsLoad
  // configuration
  ConfigValues config;
  // match log
  int logEnabled;
  char logPath[CMDLINE_PATH_SIZE];
  // command-line overrides
  CmdLineOverrides cmd;
  // options
  OptionValues options;
  // run timing, hundredths of a second
  int runStart;
  int runEnd;
  // quick match
  int QuickVsFlag;
  // debug clipboard
  Clipboard *debugClipboard;
  // program random stream: wall-clock start time
  int64_t startTime;
  // screen pack (Motif.cpp) and its screens' settings
  MotifBlock motif;
  MotifScreens screens;
  SelectInfo selectInfo;  // SelectInfo.cpp; the grid is filled by the select file
  // the select file's character list, arcade order and stages (Select*.cpp)
  SelectCharList chars;
  // the two sides' teams: teams points at teamSides.sides (GameVarsAlloc)
  TeamSide *teams;
  int arcadeHumanSide;    // side + 1 of an arcade run's human; 0 none
  int survivalHumanSide;  // side + 1 of a survival run's human; 0 none
  // the match flow between the screens (set by the mode loop and the match)
  int arcadeMatchNo;            // the arcade match being fought, from 1
  int winSide;                  // 1 or 2 after a match; 0 a draw or none
  int winEntry;                 // the winning side's team entry
  char winQuote[GV_PATH_SIZE];  // the winner's victory quote; empty for none
  int continueFlag;             // set by the continue screen's Yes, read by the select screen
  int demoMode;                 // the attract demo runs: any press leaves a screen
  PrecacheState *precache;      // NULL while no precache thread exists
  // the mode loop and the match runner (ModeLoop.cpp, MatchRun*.cpp)
  TeamSides teamSides;
  CharCache *cache;  // over chars.entries once the list is final; NULL before
  CharLoadSettings charLoad;
  ModeFlow flow;
  // the title's choice and the training menu (TitleScreen.cpp, TrainingMenu.cpp)
  int gameMode;     // 0..8, 10 exit
  int startSide;    // 0 or 1: the side of the player who chose
  int titleRuns;    // title screens shown so far; the first may open the info box
  TrainingMenuState trainingMenu;
};

extern GameVars *gGameVars;

// Allocates the zeroed record into gGameVars: 1, or 0 (out-of-memory flag set).
int GameVarsAlloc(void);
// Creates the record's resources: 1, or 0 with ErrorText set after GameVarsFree.
int GameVarsInit(void);
// Frees the record and what it holds; gGameVars becomes NULL. NULL-safe.
void GameVarsFree(void);
// Creates the writable-folder probe "_tovak__.tmp" in the working folder and
// removes it again: 1 when the folder is writable.
int GameVarsProbeFolder(void);
