// Calls from the controller blocks into modules built later. Each stand-in
// records its last call so the blocks can be tested before those modules.
#pragma once

#include "characters/script/Projectile.h"
#include "characters/script/SCtrlBlock.h"

struct Player;
struct ShakeRecord;
struct PalFX;
struct PauseSettings;
struct AfterImageBuffer;
struct AnimPlayer;
struct AfterImageSettings;

// What the stand-ins saw and what they answer.
struct SCtrlSeamLog {
  // answers
  float attackLifeToPowerMul;  // [Rules] "default.attack.lifetopowermul"
  float getHitLifeToPowerMul;  // [Rules] "default.gethit.lifetopowermul"
  int nextHitSerial;           // the game's hit-activation counter
  float cameraX;               // the camera view's x
  int gameWidth;               // integer game coordinate width
  float stageBoundLeft, stageBoundRight, stageScale;
  int projTableFull;  // ProjCreate answers -1
  int afterImagePoolEmpty;
  int afterImageCapacity;  // frames of a pool buffer
  // records
  Projectile lastProj;
  int projCreated;
  int projAction;
  AfterImageSettings *lastAfterImage;  // points into the stand-in's buffer
  int afterImageSet;
  int sndGroup, sndNumber, sndChannel, sndCommon, sndPlayed;
  int pauseTime[2], pauseMoveTime[2], pauseBG[2], pauseEndCmdBufTime[2];
};

// The stand-ins' log; tests reset it (and the hooks) with SCtrlSeamReset.
SCtrlSeamLog *SCtrlSeamGet(void);
void SCtrlSeamReset(void);

// A PlaySnd request as the block evaluated it (channel already checked).
struct SCtrlSndRequest {
  int common;  // the fight's common sounds, else the character's
  int group, number;
  int channel;        // -1..31
  float volumeScale;  // percent
  int lowPriority, loop;
  int pan, absPan;
};

// What the controller blocks ask of the fight and the configuration. The fight
// fills it (FightInstallHooks); a NULL entry answers from the stand-in log
// below. lifeToPowerMul is read while characters compile, also on the
// precache thread: it only reads settings.
struct SCtrlSeamHooks {
  float (*lifeToPowerMul)(int attack);
  int (*nextHitSerial)(void);
  float (*cameraViewX)(void);
  int (*gameWidth)(void);
  void (*stageBounds)(float *left, float *right, float *scale);
  void (*sndPlay)(Player *p, const SCtrlSndRequest *req);
};
// The process-wide hooks (zeroed at start; tests clear them with SCtrlSeamReset).
SCtrlSeamHooks *SCtrlSeamHooksGet(void);

// The [Rules] life-to-power multiplier of attacks (1) or of hits taken (0).
float SCtrlRulesLifeToPowerMul(int attack);
// The game's hit-activation counter: the next serial.
int SCtrlNextHitSerial(void);
// ProjCreate through the fight's hook (PlayerFightHooks::projCreate) -> slot or -1; else the stand-in.
int SCtrlProjCreate(ProjArray *table, Player *owner, const Projectile *proj, int action);
// The camera view's x, the game width and the stage bounds of the running fight.
float SCtrlCameraViewX(void);
int SCtrlGameWidth(void);
void SCtrlStageBounds(float *left, float *right, float *scale);
// The afterimage pool through the loop's hook: a free buffer, NULL when exhausted.
AfterImageBuffer *SCtrlAfterImageTake(void);
// AfterImageBuffer's settings and frame capacity through the loop's hook.
void SCtrlAfterImageSetup(AfterImageBuffer *buffer, AnimPlayer *anim, const AfterImageSettings *settings);
int SCtrlAfterImageCapacity(AfterImageBuffer *buffer);
// Binds and starts the request's sound on the player's channel (owner id,
// low priority, pan, volume and loop); the log records group, number, channel.
void SCtrlSndPlay(Player *p, const SCtrlSndRequest *req);
// The game's pause records through the loop's hook (the log records the call too).
void SCtrlPauseSet(int kind, int time, int moveTime, int pauseBG, int endCmdBufTime);
// The stage's (1) and the screen's (2) PalFX through the loop's hook; NULL while absent.
PalFX *SCtrlPalFXTarget(int kind);

// What the game loop answers for the pause, palette-effect and afterimage calls above. With a table set,
// the afterimage calls go to it alone; NULL entries fall back to the stand-ins.
struct SCtrlLoopHooks {
  void (*pauseSet)(int kind, int time, int moveTime, int pauseBG, int endCmdBufTime);
  PalFX *(*palFXTarget)(int kind);
  AfterImageBuffer *(*afterImageTake)(void);
  void (*afterImageSetup)(AfterImageBuffer *buffer, AnimPlayer *anim, const AfterImageSettings *settings);
  int (*afterImageCapacity)(AfterImageBuffer *buffer);
};
// Sets the loop's table (copied; NULL: the stand-ins alone; SCtrlSeamReset clears it too).
void SCtrlSetLoopHooks(const SCtrlLoopHooks *hooks);
