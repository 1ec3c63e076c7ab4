// Players: one fighter at run time (a main player in slots 1 to 4 or a
// helper from slot 5 on), the slot table with its active-slot bookkeeping,
// creation, round reset and release, and the small setters that the scripts,
// the hit code and the round flow use.
#pragma once

#include <cstdint>

#include "characters/AiData.h"
#include "characters/CharDef.h"
#include "core/Input.h"
#include "graphics/PalFX.h"

struct Player;
struct SlotTable;
struct SpriteSet;
struct AnimSet;
struct AnimPlayer;
struct DrawList;
struct Clipboard;
struct ProjArray;
struct Projectile;
struct AfterImageBuffer;

enum {
  PLAYER_MAIN_SLOTS = 4,
  PLAYER_VAR_COUNT = 60,
  PLAYER_FVAR_COUNT = 40,
  PLAYER_SYSVAR_COUNT = 5,
  PLAYER_SYSFVAR_COUNT = 5,
  PLAYER_CTRL_COUNTERS = 512,
  PLAYER_HIT_OVERRIDES = 8,
  PLAYER_TARGETS = 8,
  PLAYER_ASSERT_FLAGS = 9,
  PLAYER_CLIPBOARD_LINES = 3,
  PLAYER_PAUSE_KINDS = 2,  // Pause, SuperPause
  PLAYER_HITTABLE_ALL = 0xFFF,
  CMD_LABEL_COUNT = 128,
  INPUT_HISTORY_SIZE = 128,
  INPUT_PRESS_BITS = 16
};

// Order of the assertion flags set by AssertSpecial for one tick.
enum PlayerAssert {
  ASSERT_NOSTANDGUARD = 0,
  ASSERT_NOCROUCHGUARD,
  ASSERT_NOAIRGUARD,
  ASSERT_NOAUTOTURN,
  ASSERT_NOSHADOW,
  ASSERT_NOJUGGLECHECK,
  ASSERT_NOWALK,
  ASSERT_UNGUARDABLE,
  ASSERT_INVISIBLE,
  ASSERT_COUNT
};
static_assert((int)ASSERT_COUNT == (int)PLAYER_ASSERT_FLAGS, "nine assertion flags");
extern const char *const PlayerAssertNames[ASSERT_COUNT];

enum PlayerStateType { STATETYPE_U = -1, STATETYPE_S = 1, STATETYPE_C = 2, STATETYPE_A = 3, STATETYPE_L = 4 };
enum PlayerMoveType { MOVETYPE_U = -1, MOVETYPE_I = 0, MOVETYPE_A = 1, MOVETYPE_H = 2 };
enum PlayerPhysics { PHYSICS_U = -1, PHYSICS_N = 0, PHYSICS_S = 1, PHYSICS_C = 2, PHYSICS_A = 3 };

// Round states of the round flow that the setters check.
enum { ROUND_STATE_FIGHT = 2, ROUND_STATE_OVER = 3, ROUND_STATE_END = 4 };

// ---- records of the command matcher -------------------------------------

struct InputHistory {
  int codes[INPUT_HISTORY_SIZE];      // input-bit words
  int ticks[INPUT_HISTORY_SIZE];      // game tick of each entry
  int durations[INPUT_HISTORY_SIZE];  // a release: ticks since its press; else 0
  int oldest;
  int next;
  int cursor;                        // next entry CommandsUpdate examines
  int pressTicks[INPUT_PRESS_BITS];  // last press tick per bit 0..15
  int hold;                          // set: the command buffers do not age
  int heldBits;                      // the buttons held now
  int directions;                    // directions held at the last direction event
  int pendingButtons;                // presses not yet recorded
};

struct CmdBufferState {
  uint8_t remaining[CMD_LABEL_COUNT];  // buffer ticks left per label
  int lastMatch[CMD_LABEL_COUNT];      // game tick of the last match per label
};

// ---- records of the state run and the hit code --------------------------

// Whose states, commands and animations a player's controllers use.
struct StateOwnerRes {
  int ownerSlot;          // -1: the player's own states
  StateDefTable *states;  // NULL: the player's own states
  CmdSet *cmds;
  AnimSet *anims;
};

// The game's screen-shake record as EnvShake fills it.
struct ShakeRecord {
  int counter;
  int time;
  int dir;
  float freq;
  float ampl;
  float phase;
};

// The player's live HitDef or ReversalDef (also embedded in projectiles).
struct LiveHitDef {
  int active;
  int hasReversed;
  int affectTeam;
  int attr;
  int serial;  // activation serial; -1 in a projectile
  int id;
  int chainId;
  int noChainId[2];
  int kill;
  int guardKill;
  int fallKill;
  int hitOnce;
  int juggle;
  int damageHit;
  int damageGuard;
  int getPowerHit;
  int getPowerGuard;
  int givePowerHit;
  int givePowerGuard;
  int p2PauseTime;
  int p1PauseTime;
  int hits;
  int hitSoundGroup;
  int hitSoundNumber;
  int hitSoundCommon;
  int guardSoundGroup;
  int guardSoundNumber;
  int guardSoundCommon;
  int guardFlags;
  int hitFlags;
  int priority;
  int priorityType;
  int p1State;
  int p2State;
  int p2GetP1State;
  StateOwnerRes owner;
  int p2BindTime;
  int p1SprPriority;
  int p2SprPriority;
  int animType;
  int forceStand;
  int forceNoFall;
  int reversalAttr;
  int fallDamage;
  int fallAnimType;
  float fallXVel;
  float fallYVel;
  int fallRecover;
  int fallRecoverTime;
  ShakeRecord fallEnvShake;
  int spark;
  int sparkOwn;
  int guardSpark;
  int guardSparkOwn;
  int sparkX;
  int sparkY;
  int p1Turn;
  int p1GetP2Facing;
  int minDistX;
  int minDistY;
  int maxDistX;
  int maxDistY;
  int p2Facing;
  int groundType;
  int groundHitTime;
  int groundSlideTime;
  float groundVelX;
  float groundVelY;
  float groundCornerPush;
  int airType;
  int airAnimType;
  int airHitTime;
  int airFall;
  float airVelX;
  float airVelY;
  float airCornerPush;
  int downBounce;
  int downHitTime;
  float downVelX;
  float downVelY;
  float downCornerPush;
  float guardVel;
  int guardHitTime;
  int guardSlideTime;
  int guardCtrlTime;
  int guardDist;
  int guardP2PauseTime;
  int guardP1PauseTime;
  float guardCornerPush;
  float airGuardVelX;
  float airGuardVelY;
  int airGuardCtrlTime;
  float airGuardCornerPush;
  float yaccel;
  PalFX palFX;
  ShakeRecord envShake;
};

struct TargetEntry {
  Player *target;
  int juggle;
  int hitId;
  int bindX;
  int bindY;
  int bindTime;       // -1 endless
  int bindTimeStart;  // the bind time at the start of this tick
};

struct HitOverrideSlot {
  int active;
  int attr;
  int stateno;
  int time;  // -1 endless
  int forceAir;
};

struct PlayerBind {
  int time;
  float *x;  // the bound-to player's position and facing
  float *y;
  int *facing;
  int facingMode;  // -1, 0, +1
  float offsetX;
  float offsetY;
  Player *to;
};

// Get-hit values of the last hit, in the gethitvar order.
struct PlayerHitVars {
  int xVelAdd;
  int yVelAdd;
  Player *attacker;
  int type;
  int animType;
  int airType;
  int groundType;
  int damage;
  int hitCount;
  int fallCount;
  int hitShakeTime;
  int hitTime;
  int slideTime;
  int ctrlTime;
  int recoverTime;
  int attr;
  float xOffset;
  float yOffset;
  float xVel;
  float yVel;
  float yAccel;
  int chainId;
  int guarded;
  Player *boundBy;
  int fall;
  int fallDamage;
  float fallXVel;
  float fallYVel;
  int fallRecover;
  int fallTime;
  int fallRecoverTime;
  int fallKill;
  int fallSpare;
  int fallEnvShakeTime;
  int fallEnvShakeDir;
  float fallEnvShakeFreq;
  float fallEnvShakeAmpl;
  float fallEnvShakePhase;
};

// ---- the player ----------------------------------------------------------

struct PlayerSlots;
struct PlayerGameView;
struct PlayerFightState;

struct Player {
  // identity
  CharDef *def;        // NULL for an empty helper record
  PlayerSlots *slots;  // the slot table the player belongs to
  int id;
  int slot;
  int side;       // 1 or 2
  int teamIndex;  // -1 until the team set-up fills it
  int teamEntry;
  int teamMember;
  int helper;  // 1 for a record created without a definition
  char name[CHAR_NAME_SIZE];
  CharConstants constants;

  // life, power and state of the fighter
  int active;  // changed only through PlayerSetActive
  int frozen;
  int life;
  int lifeMax;
  int lifeBeforeHit[2];
  int *power;  // both point into the side leader's own values
  int *powerMax;
  int ownPower;
  int ownPowerMax;
  int displayedLife;  // the front of the life bar
  int redLife;        // the end of its red part
  int displayedPower;
  int lastPowerLevel;
  int roundsExisted;
  float attackMul;
  float defenceMul;
  int facing;  // +1 right, -1 left
  int pendingFacing;
  int visible;

  // motion and placement
  float x, y;
  float prevX, prevY;
  float velX, velY;
  float drawOffsetX, drawOffsetY;
  int sprPriority;
  int airJumpsLeft;
  int screenLeft, screenRight;
  int pauseMoveTime[PLAYER_PAUSE_KINDS];
  int screenBound;
  int cameraFollowX;
  int cameraFollowY;
  int playerPush;
  int widthEdgeFront, widthEdgeBack, widthPlayerFront, widthPlayerBack;
  uint8_t asserts[PLAYER_ASSERT_FLAGS];
  ProjArray *projectiles;
  SlotTable *targets;  // TargetEntry keyed by the target's id
  float slideX, slideY;
  float slideMulX, slideMulY;
  float slideMin;
  int slideTime;
  int skipStateMinus1;
  int inputResume;
  int commandInputOff;

  // input and commands
  InputBuf input;
  InputHistory history;
  const int *keys;  // the 13 configured keys; a helper takes its parent's
  CmdSet *cmds;
  CmdBufferState cmdBuffer;

  // state
  StateDefTable *ownStates;
  StateOwnerRes owner;
  int ownerAnims;  // 1 after ChangeAnim2 chose the owner's animations
  int stateno;
  int prevStateno;
  uint8_t ctrlCounters[PLAYER_CTRL_COUNTERS];
  int stateTime;
  int stateType;
  int moveType;
  int physics;
  int ctrl;
  int guarding;
  int idleTicks;
  int hitPauseTime;
  int pendingHitPauseTime;
  int inHitPause;
  int posFreeze;
  int alive;
  int ticksSinceKO;
  int lastTick;
  int moveContact;  // 0 none, 1 guarded, 2 hit, 4 reversed
  int moveContactTime;
  int stateExists;  // 1 while the current state has a definition

  // variables
  int var[PLAYER_VAR_COUNT];
  float fvar[PLAYER_FVAR_COUNT];
  int sysvar[PLAYER_SYSVAR_COUNT];
  float sysfvar[PLAYER_SYSFVAR_COUNT];

  // hit state
  int hitImmunity;
  int hittable[2];
  int hittableTime[2];
  PlayerHitVars hitVars;
  HitOverrideSlot hitOverrides[PLAYER_HIT_OVERRIDES];
  int *lastHitSerial;  // per attacker slot (slot count + 1), -1 none
  int *slotHitWords;   // per slot, zeroed at reset
  int ticksSinceHit;

  // live hit definition
  LiveHitDef hitDef;

  // drawing state
  float drawScale;
  float angleScaleX, angleScaleY;
  float screenX, screenY;
  float screenSpare;  // -32000 at reset
  float angle;
  int angleDraw;
  int trans;  // -1: the animation's own blending
  int alphaSrc, alphaDst;
  AfterImageBuffer *afterImage;
  int hitCounters[3];  // [1] uniqhitcount, [2] hitcount of the current move
  int hitCounterSpare[2];
  SpriteSet *sprites;     // current set (switched in custom states)
  SpriteSet *ownSprites;  // own copy: own palettes, shared pixels
  SpriteSet *sprites2;
  SpriteSet *ownSprites2;
  AnimPlayer *anim;
  int palNo;  // 0-based
  int palFXMask[PalFXMaskWords];
  PalFX palFX;

  // relatives, computer player and binds
  int parentId;
  Player *parent;
  Player *root;
  int helperId;    // the Helper controller's "id"
  int helperType;  // 1 "player" type helper
  int aiControlled;
  AiPlayerData *ai;  // learning and command lists (AiData.h); NULL until enabled
  int aiLevel;       // 1..8
  AiTrainingSettings training;  // the training dummy's settings (training menu)
  int lastProjId;
  Player *nearestEnemy;
  Player *spareRef;
  PlayerBind bind;
  int invalidAction;
  Clipboard *clipboard;
  int standby;

  // collision pass
  int juggleCost;    // air.juggle charged by this tick's hit
  int lastHitTick;   // game tick of the last hit landed, -1 none
  float cornerPush;  // corner push velocity of the last hit or guard taken
};

// A computer-player level ramp: the start offset up to the start match, the
// end offset from the end match on, in between a straight line.
struct PlayerAIRamp {
  int startMatch, startOffset;
  int endMatch, endOffset;
};

enum PlayerAIRampKind { AI_RAMP_ARCADE = 0, AI_RAMP_TEAM = 1, AI_RAMP_SURVIVAL = 2, AI_RAMP_COUNT };
extern const char *const PlayerAIRampKindNames[AI_RAMP_COUNT];

// Which ramp the game mode selects.
enum PlayerAIMode { AI_MODE_NONE = 0, AI_MODE_ARCADE = 1, AI_MODE_SURVIVAL = 2, AI_MODE_COUNT };
extern const char *const PlayerAIModeNames[AI_MODE_COUNT];

// What the player functions call in the fight layer above them: projectile
// tables, afterimages, the computer player and the round flow's win kinds.
// The fight fills these (FightInstallHooks); NULL entries are skipped.
struct PlayerFightHooks {
  ProjArray *(*projArrayCreate)(int capacity, AnimSet *anims, SpriteSet *sprites);
  void (*projArrayFree)(ProjArray *array);
  void (*projArraySetSources)(ProjArray *array, AnimSet *anims, SpriteSet *sprites);  // a helper's sets
  void (*projRemoveAll)(ProjArray *array);  // releasing their afterimage buffers
  int (*projCreate)(ProjArray *array, Player *owner, const Projectile *record, int action);  // slot or -1
  int (*projCount)(ProjArray *array, int id);         // in flight with the id (-1 any)
  Projectile *(*projAt)(ProjArray *array, int slot);  // the stored record, or NULL
  // The last projectile contact: id, kind (1 guarded, 2 hit, 3 cancelled, 0 none) and its time.
  void (*projContact)(ProjArray *array, int *id, int *kind, int *time);
  void (*afterImageRelease)(Player *p);  // gives p's buffer back to the pool
  int (*aiEnableLearning)(Player *p);    // 1, or 0 on allocation failure
  void (*aiFillFromChar)(Player *p);     // clears p's tables, then merges the definition's
  void (*aiMergeIntoChar)(Player *p);    // p's tables back into the definition's
  void (*aiResetRoundState)(Player *p);
  void (*aiFree)(Player *p);  // frees p's learning tables
  void (*winIconRecord)(int winnerSide, int loserSide, int attr);
  void (*winIconSet)(int kind, int side, int attr);
  // The round flow, the team sides and the fight explods, for the triggers
  // (FightInstallHooks); a trigger whose hook is NULL reads bottom.
  int (*roundWinner)(void);   // 0 none or a draw, else the winning side
  int (*roundEndKind)(void);  // 0 the round goes on, 1 KO, 2 double KO, 3 time over
  int (*roundNumber)(void);   // 1-based
  int (*teamIsPerfect)(int side);
  int (*matchResult)(void);                 // 0 undecided, else the winning side
  int (*teamMode)(int side);                // 3 with two or more entries, else the current entry's mode
  int (*explodCount)(int id, int ownerId);  // fight explods of the owner with the id (-1 any)
};

// The slot table and the game values the player functions read. The front
// end owns one (the match runner's MatchFight) and
// hands it to PlayerCreate; each player keeps a pointer to it.
struct PlayerSlots {
  Player **players;  // slotCount + 1 entries; slot 0 unused
  int slotCount;     // 4 + the helper limit
  int activeCount;
  int lowestActive;   // 0 when none is active
  int highestActive;  // -1 when none is active
  int nextId;         // taken and incremented by every PlayerCreate

  // settings
  int gameWidth;           // integer game coordinate width
  int paletteCapacity;     // "playerpalmax"
  int projectileCapacity;  // "playerprojectilemax"
  int lifePercent;         // the "life" rule
  int noKO;                // debug switch: life never reaches 0
  DrawList *drawList;      // the fight's shared draw target

  // round flow
  int roundState;
  int roundStateTime;  // ticks spent in the round state
  int overHitTime;     // the fight screen's "over.hittime"

  // computer-player level
  int difficulty;
  int aiMode;          // PlayerAIMode
  int opponentIsTeam;  // the opposing side is a team or has several members
  int matchNumber;     // 1 for the first match
  int survivalWins;
  PlayerAIRamp aiRamps[AI_RAMP_COUNT];

  PlayerFightHooks hooks;
  const PlayerGameView *view;  // the fight's values for the triggers; NULL: defaults
  PlayerFightState *fight;     // round, pause and seam state (PlayerFight.h); NULL: the default one
};

// Allocates players (slotCount + 1 NULL entries), sets no active player and
// installs the warning hook -> 1, or 0 (out-of-memory flag set). The
// settings, round values and hooks are the caller's to fill.
int PlayerSlotsInit(PlayerSlots *slots, int helperMax);
// Frees the pointer table (not the players) and zeroes the bookkeeping.
void PlayerSlotsFree(PlayerSlots *slots);

// New player of the definition (NULL: an empty helper record) -> the player,
// or NULL with ErrorText set and nothing left allocated.
Player *PlayerCreate(PlayerSlots *slots, CharDef *def);
// Prepares the player for a new round; a record without a definition is left alone.
void PlayerReset(Player *p);
// Releases the player (not its definition); NULL does nothing.
void PlayerFree(Player *p);
// Marks the player in slot active or not, keeping the count and the lowest
// and highest active slot.
void PlayerSetActive(PlayerSlots *slots, int slot, int flag);
// 1 when p is not NULL and active.
int PlayerIsActive(const Player *p);
// Enters state n -> 1 when it exists (0 always does), 0 with a warning.
int PlayerChangeState(Player *p, int n);
// Life clamped to 0..lifemax with the round-flow, no-KO and helper rules.
void PlayerSetLife(Player *p, int value);
// The side's power clamped to 0..powermax; nothing once the round is over.
void PlayerSetPower(Player *p, int value);
// Selects and restarts an action (and element); the invalid-action flag and
// a warning when it is missing.
void PlayerSetAction(Player *p, int action);
void PlayerSetActionElem(Player *p, int action, int element);
// The same on the player's own animations.
void PlayerChangeAnim(Player *p, int action);
void PlayerChangeAnimElem(Player *p, int action, int element);
// The same on the custom-state owner's animations when there are some.
void PlayerChangeAnim2(Player *p, int action);
void PlayerChangeAnim2Elem(Player *p, int action, int element);
// Reverses the facing (the button buffer follows).
void PlayerTurn(Player *p);
// Turns to face the enemy when allowed, with the turning animation.
void PlayerAutoTurn(Player *p, Player *enemy);
// The computer-player level for the next match: 1..8 when a ramp applies,
// else the difficulty.
int PlayerAILevel(const PlayerSlots *slots);
// Lists missing required sprites and actions in the debug clipboard -> 1
// when nothing is missing.
int PlayerCheckRequired(Player *p);

// The player returns to its own states.
void PlayerStateUnbindOwner(Player *p);
// The resources under which p's states run (the owner's in a custom state).
void PlayerStateGetOwnerRes(const Player *p, StateOwnerRes *out);

// Installs the player-warning hook that names players in warnings.
void PlayerInstallWarnHook(void);
