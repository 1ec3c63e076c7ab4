// The fight screen: the definition file that places the life and power bars,
// faces, names, timer, combo counters, round announcements and win icons of
// the three team layouts, and names the sprite, sound and font files of the
// life bars and of the common fight effects.
#pragma once

#include "fight/Elem.h"
#include "graphics/render/Font.h"

struct SpriteSet;
struct AnimSet;
struct SoundSet;
struct ElemList;
struct DrawList;

enum { FIGHT_BAR_BGS = 3, FIGHT_POWER_LEVELS = 10, FIGHT_ROUNDS = 9, FIGHT_ICON_LIMIT = 9 };

// Win kinds as the win icons index them.
enum FightWinIconKind {
  WINICON_NORMAL = 0,
  WINICON_SPECIAL = 1,
  WINICON_HYPER = 2,
  WINICON_CHIP = 3,
  WINICON_TIMEOVER = 4,
  WINICON_THROW = 5,
  WINICON_SUICIDE = 6,
  WINICON_TEAMMATE = 7,
  WINICON_PERFECT = 8,
  WINICON_KIND_COUNT
};
// The key suffix of each kind ("n", "s", ...), in kind order.
extern const char *const FightWinIconKindNames[WINICON_KIND_COUNT];

// A life or power bar of one player.
struct FightBarDef {
  int posX, posY;
  int rangeX1, rangeX2;
  ElemDef bg[FIGHT_BAR_BGS];
  ElemDef mid, front;
  ElemDef counter;  // power bars
};

struct FightFaceDef {
  int posX, posY;
  ElemDef bg[FIGHT_BAR_BGS];
  ElemDef face;
  int facing;
  // Turns layout
  int teammatePosX, teammatePosY;
  int teammateSpacingX, teammateSpacingY;
  ElemDef teammateBg[FIGHT_BAR_BGS];
  ElemDef teammateFace, teammateKo;
};

struct FightNameDef {
  int posX, posY;
  ElemDef bg, name;
};

struct FightTimeDef {
  int posX, posY;
  ElemDef bg, counter;
  int framesPerCount;  // 1 or more
};

// One team's combo counter.
struct FightComboDef {
  int posX, posY;
  int startX;
  int displayTime;
  int counterShake;
  ElemDef counter, text;
  char counterTemplate[ELEM_TEXT_SIZE];  // "%i" when the counter had no text
  char textTemplate[ELEM_TEXT_SIZE];
};

// The [Round] group: announcements and the round flow's timings. Sounds are
// (group, number), -1 none.
struct FightRoundDef {
  int matchWins;  // 1 or more
  int matchMaxDrawGames;
  int startWaitTime;
  int introTime;
  int posX, posY;
  ElemDef roundDefault;
  int roundTime, roundSndTime;
  ElemDef round[FIGHT_ROUNDS];
  int roundSnd[FIGHT_ROUNDS][2];
  ElemDef fight;
  int fightTime, fightSndTime;
  int fightSnd[2];
  int ctrlTime;
  ElemDef ko, dko, to;
  int koTime, koSndTime;  // both counted from the round-over state's start plus overHitTime
  int koSnd[2], dkoSnd[2], toSnd[2];
  int winTime;
  ElemDef win, win2, draw;
  int winSnd[2], loseSnd[2], drawSnd[2];
  int slowTime;
  int overWaitTime, overHitTime, overWinTime, overTime;
};

struct FightWinIconDef {
  int posX, posY;
  int iconOffsetX, iconOffsetY;
  ElemDef bg0, counter;
  ElemDef icons[WINICON_KIND_COUNT];  // by FightWinIconKind
};

// The fight-screen block. Zeroed before the first load; FightScreenFree empties it.
struct FightScreen {
  SpriteSet *sprites;
  AnimSet *anims;  // the file's own actions, or NULL
  Font *fonts[FONT_LIST_SIZE];
  SoundSet *sounds;      // NULL when sound is off
  SpriteSet *fxSprites;  // "fightfx.sff"
  AnimSet *fxAnims;      // "fightfx.air"
  float fxScale;
  SoundSet *commonSounds;  // "common.snd"; NULL when sound is off

  FightBarDef lifebar[2];
  FightBarDef turnsLifebar[2];
  FightBarDef simulLifebar[4];
  FightBarDef powerbar[2];
  int powerLevelSnd[FIGHT_POWER_LEVELS][2];
  FightFaceDef face[2];
  FightFaceDef simulFace[4];
  FightFaceDef turnsFace[2];
  FightNameDef name[2];
  FightNameDef simulName[4];
  FightNameDef turnsName[4];
  FightTimeDef time;
  FightComboDef combo[2];
  FightRoundDef round;
  FightWinIconDef winIcon[2];
  int useIconUpTo;  // at most 9

  ElemList *explods;   // "explodmax" slots into the draw list
  ElemList *sysElems;  // "sysexplodmax" slots, drawn directly
};

// What FightLoadData takes from the game beyond the block.
struct FightLoadEnv {
  int soundOn;
  int gameWidth, gameHeight;  // the centre default of the announcements
  int targetWidth;            // drawing target width: team 2's combo start x
  int explodMax, sysExplodMax;
  DrawList *drawList;  // the fight's draw list, which the explods draw through
};

// Reads the fight-screen file at path into fs (emptied first) and creates the
// two element lists: 1, or 0 with the message in ErrorText.
int FightLoadData(FightScreen *fs, const char *path, const FightLoadEnv *env);
// Frees what the block holds and zeroes it, leaving the shared font keep (the
// 4x6 system font, or NULL) alone; NULL does nothing.
void FightScreenFree(FightScreen *fs, const Font *keep = nullptr);
