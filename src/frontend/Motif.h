// The screen pack: the file that gives the front end its looks (screen
// sprites, sounds, fonts, backgrounds and music), the paths of the select
// file and the storyboards it names, and one block of settings per screen.
// Loaded once at start-up; a match may unload its large parts and
// MotifReload brings them back before a screen draws.
#pragma once

#include "audio/BGMSpec.h"
#include "core/Coord.h"
#include "core/Path.h"
#include "fight/Elem.h"

struct TxtParseFile;
struct SpriteSet;
struct SoundSet;
struct AnimSet;
struct Font;
struct BGSet;

enum { MOTIF_FONT_COUNT = 10, MOTIF_NAME_SIZE = 32 };

// The five screen backgrounds, in the order they load.
enum MotifBGKind {
  MOTIF_BG_TITLE = 0,
  MOTIF_BG_VERSUS = 1,
  MOTIF_BG_VICTORY = 2,
  MOTIF_BG_SELECT = 3,
  MOTIF_BG_OPTION = 4,
  MOTIF_BG_COUNT
};
// The group prefixes "TitleBG" .. "OptionBG".
extern const char *const MotifBGKindNames[MOTIF_BG_COUNT];

// The title menu's items, in menu order.
enum MotifMenuItem {
  MOTIF_ITEM_ARCADE = 0,
  MOTIF_ITEM_VERSUS,
  MOTIF_ITEM_TEAMARCADE,
  MOTIF_ITEM_TEAMVERSUS,
  MOTIF_ITEM_TEAMCOOP,
  MOTIF_ITEM_SURVIVAL,
  MOTIF_ITEM_SURVIVALCOOP,
  MOTIF_ITEM_TRAINING,
  MOTIF_ITEM_WATCH,
  MOTIF_ITEM_OPTIONS,
  MOTIF_ITEM_EXIT,
  MOTIF_ITEM_COUNT
};
// The key suffixes of "menu.itemname.%s", in menu order.
extern const char *const MotifMenuItemNames[MOTIF_ITEM_COUNT];

// A screen's font reference.
struct MotifFontRef {
  int font;    // 0..9; -1 none
  int source;  // 0 the screen pack's fonts, 1 the fight screen's
  int bank;
  int align;
  int red, green, blue;  // 256 = no tint
};

// A sound of the screen sound set: group -1 = none.
struct MotifSound {
  int group;
  int number;
};

// The screen pack block of the game variables.
struct MotifBlock {
  char file[PATH_MAX_LEN];
  char folder[PATH_MAX_LEN];  // ends with a slash
  CoordSpace coord;
  CoordTransform transform;  // xScale is the screen-pack scale
  SpriteSet *sprites;
  char spritePath[PATH_MAX_LEN];
  SoundSet *sounds;  // NULL when the sound device is closed or "snd" is absent
  char soundPath[PATH_MAX_LEN];
  AnimSet *anims;  // the file's own actions, or NULL
  Font *fonts[MOTIF_FONT_COUNT];
  BGSet *bgs[MOTIF_BG_COUNT];
  BGMSpec titleBgm, selectBgm, vsBgm, victoryBgm;
};

struct MotifTitleInfo {
  int fadeInTime, fadeOutTime;
  int menuPosX, menuPosY;
  MotifFontRef itemFont, itemActiveFont;
  int itemSpacingX, itemSpacingY;
  char itemNames[MOTIF_ITEM_COUNT][MOTIF_NAME_SIZE];
  int windowMarginTop, windowMarginBottom;
  int visibleItems;
  int boxCursorVisible;
  int boxCursorCoords[4];
  MotifSound cursorMoveSnd, cursorDoneSnd, cancelSnd;
};

struct MotifOptionInfo {
  MotifSound cursorMoveSnd, cursorDoneSnd, cancelSnd;
  ElemDef title;
};

struct MotifVSScreen {
  int time;
  int fadeInTime, fadeOutTime;
  ElemDef p[2];  // portraits; the defaults of MotifLoad when no key names them
  int nameOffsetX[2], nameOffsetY[2];
  MotifFontRef nameFont[2];
  int nameSpacingX[2], nameSpacingY[2];
  ElemDef match;
};

struct MotifVictoryScreen {
  int enabled;
  int time;
  int fadeInTime, fadeOutTime;
  ElemDef p1;
  int nameOffsetX, nameOffsetY;
  MotifFontRef nameFont;
  int nameSpacingX, nameSpacingY;
  ElemDef winQuote;
};

struct MotifDemoMode {
  int enabled;
  int titleWaitTime;  // -1: no demo
  int selectEnabled, vsScreenEnabled;
  int fightEndTime;
  int fightPlayBgm, fightStopBgm;
  int fightBarsDisplay;
  int introWaitCycles;
  int debugInfo;
};

struct MotifContinueScreen {
  int enabled;
  char storyboard[PATH_MAX_LEN];
  int posX, posY;
  ElemDef continueText, yes, no, yesActive, noActive;
};

// [Game Over Screen], [Default Ending] and [End Credits].
struct MotifStoryScreen {
  int enabled;
  char storyboard[PATH_MAX_LEN];
};

struct MotifWinScreen {
  int enabled;
  ElemDef winText;
  int fadeInTime, poseTime, fadeOutTime;
};

struct MotifSurvivalResults {
  int enabled;
  ElemDef winsText;
  int fadeInTime, showTime, fadeOutTime;
  int roundsToWin;
};

// The screen settings blocks.
struct MotifScreens {
  char selectFile[PATH_MAX_LEN];
  char logoStoryboard[PATH_MAX_LEN];
  char introStoryboard[PATH_MAX_LEN];
  MotifTitleInfo title;
  MotifOptionInfo option;
  MotifVSScreen vs;
  MotifVictoryScreen victory;
  MotifDemoMode demo;
  MotifContinueScreen continueScreen;
  MotifStoryScreen gameOver;
  MotifWinScreen win;
  MotifSurvivalResults survival;
  MotifStoryScreen defaultEnding;
  MotifStoryScreen endCredits;
};

// Reads the screen pack named by the game variables (its folder and file),
// then the fight screen it names: 1, or 0 with the reason in ErrorText.
int MotifLoad(void);
// Frees the backgrounds, the select grid's portraits and the grid, the fonts
// (not the shared 4x6 one), the animations, sounds and sprites; paths emptied.
void MotifFree(void);
// Frees the five backgrounds and the screen sprites (their path kept).
void MotifUnloadForMatch(void);
// Loads again whatever MotifUnloadForMatch freed; a failure is the fatal exit.
void MotifReload(void);
// out = the key's six integers (font, bank, alignment, red, green, blue) with
// their defaults: 1 when the key gave at least one value, else 0.
int MotifFontRefParse(MotifFontRef *out, TxtParseFile *file, const char *key);
// Draws text with the referenced font at (x, y) x the screen-pack scale;
// nothing for a font outside 0..9.
void MotifFontPrint(const MotifFontRef *ref, const char *text, int x, int y);

// Reads the screen groups of steps 11 of the load into screens (file open,
// groups found here): 1, or 0 with ErrorText. Exposed for the load's tests.
int MotifLoadScreens(TxtParseFile *file, MotifScreens *screens);
// The screen-pack scale: 0 until a screen pack with [Info] was read.
float MotifScale(void);
// The scale screens draw at: the screen-pack scale, 1 while there is none.
float MotifDrawScale(void);
