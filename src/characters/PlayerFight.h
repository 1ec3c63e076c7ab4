// The fight's values that the state run, the controller executor, the
// per-tick update and the input step read and write (round block, pauses,
// letterbox, global assertions), and the seams through which these call into
// the fight above them. Each seam records its call; the fight fills the hook
// of a seam to carry it out.
#pragma once

#include "characters/Player.h"

// Every call the characters make into the fight, with a name table below.
#define PLAYER_SEAM_LIST(X)                          \
  X(AI_MOVE_START, "AiObserveMoveStart")             \
  X(AI_ANNOUNCE, "AiAnnounceMove")                   \
  X(AI_APPLY_CMDS, "AiApplyCommands")                \
  X(HIT_DAMAGE_LIFE, "HitDamageLife")                \
  X(DROP_TARGETS, "PlayerDropTargets")               \
  X(EXPLOD_REMOVE_ON_GETHIT, "ExplodRemoveOnGetHit") \
  X(CAMERA_UPDATE, "CameraUpdate")                   \
  X(SCREEN_POS, "PlayerScreenPos")                   \
  X(SND_PLAY_AT, "SndPlayAt")                        \
  X(SND_STOP, "SndStopId")                           \
  X(SND_PAN, "SndPan")                               \
  X(COMBO_ADD_HITS, "ComboAddHits")                  \
  X(VICTORY_QUOTE, "VictoryQuote")                   \
  X(ENV_COLOR, "EnvColor")                           \
  X(GAME_MAKE_ANIM, "GameMakeAnim")                  \
  X(MAKE_DUST, "MakeDust")                           \
  X(SPARK_SPAWN, "SparkSpawn")                       \
  X(REMAP_PAL, "SprSetRemapPalette")                 \
  X(EXPLOD_RUN, "ExplodRun")                         \
  X(MODIFY_EXPLOD_RUN, "ModifyExplodRun")            \
  X(EXPLOD_REMOVE, "ExplodRemoveById")               \
  X(EXPLOD_BIND_TIME, "ExplodSetBindTime")           \
  X(ELEM_UNLINK, "ElemUnlink")                       \
  X(PALFX_LIST, "PalFXList")                         \
  X(SPRITE_COPY, "SprSetCopyInto")                   \
  X(AFTERIMAGE_TIME, "AfterImageTime")

enum PlayerSeam {
#define PLAYER_SEAM_ENUM(id, text) PLAYER_SEAM_##id,
  PLAYER_SEAM_LIST(PLAYER_SEAM_ENUM)
#undef PLAYER_SEAM_ENUM
      PLAYER_SEAM_COUNT
};
static_assert(PLAYER_SEAM_COUNT == 26, "26 seams");
extern const char *const PlayerSeamNames[PLAYER_SEAM_COUNT];

enum { PLAYER_SEAM_ARGS = 6, PLAYER_GLOBAL_ASSERTS = 11 };

// Global AssertSpecial flags, in the order the compiler numbers them.
enum PlayerGlobalAssert {
  GASSERT_INTRO = 0,
  GASSERT_ROUNDNOTOVER,
  GASSERT_NOKO,
  GASSERT_NOKOSND,
  GASSERT_NOKOSLOW,
  GASSERT_NOMUSIC,
  GASSERT_GLOBALNOSHADOW,
  GASSERT_TIMERFREEZE,
  GASSERT_NOBARDISPLAY,
  GASSERT_NOBG,
  GASSERT_NOFG,
  GASSERT_COUNT
};
static_assert((int)GASSERT_COUNT == (int)PLAYER_GLOBAL_ASSERTS, "eleven global flags");

// Pause kinds of the game loop: none, Pause, SuperPause.
enum { PAUSE_NONE = 0, PAUSE_PAUSE = 1, PAUSE_SUPER = 2 };

// A call into the fight: p, up to six numbers and one pointer. Returns what
// the hook returns (0 without a hook). SndPlayAt's numbers: group, number,
// common flag, screen x, volume scale.
typedef int (*PlayerSeamFn)(Player *p, const float *args, const void *data);

struct PlayerSeamRecord {
  int calls;
  Player *player;
  float args[PLAYER_SEAM_ARGS];
  const void *data;
};

struct PlayerFightState {
  // round block and fight screen
  int roundNo;
  int introCounter;
  int fadeOutEnd;  // tick of the round state at which the fade-out ends
  int introSkip;   // the intro-skip request
  int winPoseSkip;
  int roundTime;    // [Round] "round.time"
  int overWinTime;  // [Round] "over.wintime"
  int letterboxOn, letterboxHeight, letterboxSpeed;
  int resultPhase, resultTicks;
  int configHeight;  // the configured game height
  int fightInput;    // 1 once a match or result screen started
  // pauses: the active kind and each kind's time left and end-command-buffer time
  int pauseKind;
  int pauseTime[2];
  int pauseEndCmdBufTime[2];
  int darken;
  // the rest of the two pause records: the owner masks a SuperPause darkens and the background stop flag
  int pauseMasks[2][PalFXMaskWords];
  int pauseBg[2];
  float superDefMul;  // the fight's default super defence multiplier
  int autoTurn;       // the stage's "autoturn"
  uint8_t globalAsserts[PLAYER_GLOBAL_ASSERTS];
  int slotTickActive[64];  // per slot: the fight tick ran its input this tick
  int slotAppeared[64];
  int playersAppeared;
  ShakeRecord shake;
  // seams
  PlayerSeamFn hooks[PLAYER_SEAM_COUNT];
  PlayerSeamRecord seen[PLAYER_SEAM_COUNT];
};

// The fight state of p's slot table, or the process-wide default one.
PlayerFightState *PlayerFightOf(const Player *p);
// The process-wide default (tests reset it with PlayerFightReset).
PlayerFightState *PlayerFightDefault(void);
// Zeroes s: no hooks, no calls seen, super defence multiplier 1.5.
void PlayerFightReset(PlayerFightState *s);
// Records a call of seam for p and runs its hook -> the hook's result or 0.
int PlayerSeamCall(Player *p, int seam, const void *data, float a0 = 0, float a1 = 0, float a2 = 0,
                   float a3 = 0, float a4 = 0, float a5 = 0);
