// Parameter blocks of the larger controllers: records of compiled
// expressions filled from the controller's keys once when the character
// loads, evaluated against the player each time the controller runs. Each
// block's keys, formats and defaults are one table (SCtrlBlockKey) that the
// parser, the release and the tests walk.
#pragma once

#include <cstddef>

#include "characters/CharDef.h"
#include "characters/script/Expr.h"

struct Player;
struct PalFX;
struct ShakeRecord;
struct TxtParseFile;
struct HitOverrideSlot;
struct AnimPlayer;
struct AfterImageBuffer;

// ---- the key tables ----

enum SCtrlKeyFlags {
  SCTRL_KEY_EXACT = 1,  // every element of the list must be given
  SCTRL_KEY_CODE = 2,   // the table sets the default; the block's parser reads the key
  SCTRL_KEY_EMPTY = 4   // no default: the empty expression (0)
};

// One key of a block: its elements fill consecutive Exprs from offset.
struct SCtrlBlockKey {
  const char *key;     // without the block's prefix
  const char *alt;     // read when key is absent, or NULL
  const char *format;  // one letter per element: "i" int, "f" float
  size_t offset;       // of the first Expr in the block
  double defaults[4];  // per element
  int flags;           // SCtrlKeyFlags
};

enum SCtrlBlockKind {
  SCTRL_BLOCK_AFTERIMAGE = 0,
  SCTRL_BLOCK_ENVSHAKE,
  SCTRL_BLOCK_EXPLOD,
  SCTRL_BLOCK_MODIFYEXPLOD,
  SCTRL_BLOCK_PALFX,
  SCTRL_BLOCK_PLAYSND,
  SCTRL_BLOCK_HITOVERRIDE,
  SCTRL_BLOCK_HELPER,
  SCTRL_BLOCK_PAUSE,
  SCTRL_BLOCK_SUPERPAUSE,
  SCTRL_BLOCK_HITDEF,
  SCTRL_BLOCK_PROJECTILE,
  SCTRL_BLOCK_COUNT
};
extern const char *const SCtrlBlockKindNames[SCTRL_BLOCK_COUNT];

struct SCtrlBlockTable {
  const SCtrlBlockKey *keys;
  int count;
  size_t size;  // of the block record
};

// The key table of a block kind (count 0 for an unknown kind).
SCtrlBlockTable SCtrlBlockGetTable(int kind);
// Sets every key's defaults, then compiles the keys present (prefix may be
// NULL) except SCTRL_KEY_CODE ones -> 1, 0 on a compile failure, a list with
// trailing text or too few elements.
int SCtrlBlockParseKeys(void *block, const SCtrlBlockTable *table, TxtParseFile *file, const char *prefix,
                        CharDef *def);
// Frees every Expr the table names.
void SCtrlBlockFreeKeys(void *block, const SCtrlBlockTable *table);
// The Expr of element i of key k in block.
Expr *SCtrlBlockExpr(void *block, const SCtrlBlockKey *k, int i);
// Compiles key's value as a list into its elements -> 1/0 (a helper for the
// SCTRL_KEY_CODE keys the blocks read themselves).
int SCtrlBlockParseValue(void *block, const SCtrlBlockKey *k, const char *value, CharDef *def);

// "postype" of the group into *posType (kept when absent) -> 1, or 0 with
// "Illegal postype: %s".
int SCtrlBlockReadPosType(TxtParseFile *file, int *posType);

// The factor of defaults given for a 320-wide screen: (integer game width /
// 320) / the character's coordinate scale.
float SCtrlScaledDefault(const CharDef *def);

// ---- the blocks ----

struct AfterImageParams {
  Expr time, length, timeGap, frameGap;
  Expr palColor, palInvertAll;
  Expr palBright[3], palContrast[3], palPostBright[3], palAdd[3];
  Expr palMul[3];
  int transKind;
  Expr alphaSrc, alphaDst;
};

struct EnvShakeParams {
  Expr time, dir, freq, ampl, phase;
  int phaseAbsent;
};

struct ExplodParams {
  Expr id, anim;
  int fightFx;
  Expr pos[2], vel[2], accel[2], random[2];
  Expr superMove, superMoveTime, pauseMoveTime, removeTime;
  Expr scale[2];
  int posType;
  Expr bindTime, sprPriority, onTop, facing, vFacing;
  Expr shadow[3];
  Expr ownPal, removeOnGetHit, ignoreHitPause;
  int transKind;
  Expr alpha[2];
};

enum { PALFX_KIND_PLAYER = 0, PALFX_KIND_BG = 1, PALFX_KIND_ALL = 2 };

struct PalFXParams {
  int kind;
  Expr time, color;
  Expr add[3], mul[3], sinAdd[3];
  Expr invertAll;
  Expr period;
};

struct PlaySndParams {
  Expr channel, group, number, volume, volumeScale;
  int common;
  Expr lowPriority, freqMul, loop;
  int absPan;
  Expr pan;
};

struct HitOverrideParams {
  int attr;
  Expr stateno, time, forceAir;
};

enum { HELPER_TYPE_NORMAL = 0, HELPER_TYPE_PLAYER = 1, HELPER_TYPE_PROJ = 2, HELPER_TYPE_COUNT };
extern const char *const HelperTypeNames[HELPER_TYPE_COUNT];

struct HelperParams {
  char name[CHAR_NAME_SIZE];
  Expr id;
  int helperType;
  Expr pos[2];
  int posType;
  Expr facing, stateno;
  Expr keyCtrl, ownPal, superMoveTime, pauseMoveTime;
  Expr xscale, yscale;
  Expr groundBack, groundFront, airBack, airFront, height, projDoScale;
  Expr headPos[2], midPos[2];
  Expr shadowOffset;
};

struct PauseParams {
  Expr time, moveTime, endCmdBufTime, pauseBG;
};

struct SuperPauseParams {
  PauseParams pause;
  int animFightFx;
  Expr anim;
  Expr pos[2];
  Expr darken, p2DefMul, powerAdd, unhittable;
  int soundCommon;
  Expr soundGroup, soundNumber;
};

// The settings an AfterImage hands to its buffer (24 words); the fight's
// afterimage buffers keep them as they are.
struct AfterImageSettings {
  int time, length, timeGap, frameGap;
  int palColor, palInvertAll;
  int palBright[3], palContrast[3], palPostBright[3], palAdd[3];
  float palMul[3];
  int transKind, alphaSrc, alphaDst;
};
static_assert(sizeof(AfterImageSettings) == 24 * 4, "24 words");

// The game's pause record of one kind as the Pause controllers fill it.
struct PauseSettings {
  int time;
  int moveTime;
  int pauseBG;
  int endCmdBufTime;
};

// ---- parse, evaluate, free ----

int SCtrlParseAfterImage(AfterImageParams *b, TxtParseFile *file, CharDef *def, const char *prefix);
// Fills settings (the buffer's frame capacity clamps the length) for p (may be NULL).
void SCtrlEvalAfterImage(const AfterImageParams *b, AfterImageBuffer *buffer, AnimPlayer *anim, Player *p);
void SCtrlFreeAfterImage(AfterImageParams *b);

int SCtrlParseEnvShake(const char *prefix, EnvShakeParams *b, TxtParseFile *file, CharDef *def);
// Fills the shake record for p (the amplitude by p's coordinate scale).
void SCtrlEvalEnvShake(const EnvShakeParams *b, ShakeRecord *shake, Player *p);
void SCtrlFreeEnvShake(EnvShakeParams *b);

// modify: the ModifyExplod form with its leave-unchanged defaults.
int SCtrlParseExplod(ExplodParams *b, CharDef *def, int modify, TxtParseFile *file);
void SCtrlFreeExplod(ExplodParams *b);

// inHitDef: the keys carry the "palfx." prefix.
int SCtrlParsePalFX(PalFXParams *b, TxtParseFile *file, CharDef *def, int inHitDef);
// Clears target and fills it for p (kind 1 and 2 go to the stage and screen effects).
void SCtrlEvalPalFX(const PalFXParams *b, PalFX *target, Player *p);
void SCtrlFreePalFX(PalFXParams *b);

int SCtrlParsePlaySnd(PlaySndParams *b, TxtParseFile *file, CharDef *def);
void SCtrlEvalPlaySnd(const PlaySndParams *b, Player *p);
void SCtrlFreePlaySnd(PlaySndParams *b);

int SCtrlParseHitOverride(HitOverrideParams *b, TxtParseFile *file, CharDef *def);
void SCtrlEvalHitOverride(const HitOverrideParams *b, HitOverrideSlot *slot, Player *p);
void SCtrlFreeHitOverride(HitOverrideParams *b);

int SCtrlParseHelper(HelperParams *b, TxtParseFile *file, CharDef *def);
void SCtrlFreeHelper(HelperParams *b);

int SCtrlParsePause(PauseParams *b, TxtParseFile *file, CharDef *def);
// Fills out (the game's record of kind 0 Pause or 1 SuperPause) for p.
void SCtrlEvalPause(const PauseParams *b, int kind, PauseSettings *out, Player *p);
void SCtrlFreePause(PauseParams *b);

int SCtrlParseSuperPause(SuperPauseParams *b, TxtParseFile *file, CharDef *def);
void SCtrlFreeSuperPause(SuperPauseParams *b);
