// Playing one action of an animation set with the sprites of one sprite set.
#pragma once

struct AnimSet;
struct AnimAction;
struct AnimElement;
struct SpriteSet;
struct DrawList;

struct AnimPlayer {
  AnimSet *anims;      // not owned
  SpriteSet *sprites;  // not owned
  int actionSlot;
  AnimElement *element;  // NULL until an action is set
  int elementIndex;
  int ticksInAction;
  int actionTime;     // one more than the tick being shown
  int transOverride;  // -1: the elements' own blends
  int srcScale;
  int dstBase;
  int spriteSlot;      // -1 when the sprite is missing
  DrawList *drawList;  // when set, draws are queued there
  int drawPriority;
};

// New player (transOverride -1, srcScale and dstBase 256); NULL with the out-of-memory flag.
AnimPlayer *AnimPlayerCreate(AnimSet *anims, SpriteSet *sprites);
// Sets up a player held by value as a new one (for owners that embed the record).
void AnimPlayerInit(AnimPlayer *player, AnimSet *anims, SpriteSet *sprites);
// Frees the player (not its set or sprites); NULL does nothing.
void AnimPlayerFree(AnimPlayer *player);
// Switches to an action -> 1; 0 and no change when it is missing; the current action is not restarted.
int AnimPlayerSetAction(int actionNo, AnimPlayer *player);
// Restarts the current action.
void AnimPlayerReset(AnimPlayer *player);
// Makes the next step show the element at its first tick -> 1, or 0 for a bad index.
int AnimPlayerSetElement(AnimPlayer *player, int elementIndex);
// One tick -> 1 when the action looped.
int AnimPlayerStep(AnimPlayer *player);
// Moves the element forward while the next element starts at most at actionTime.
void AnimPlayerSyncElement(AnimPlayer *player);
// The current action, or NULL.
AnimAction *AnimPlayerAction(const AnimPlayer *player);
// Draws the showing elements unscaled at (x, y).
void AnimPlayerDraw(AnimPlayer *player, int x, int y, float offsetScaleX, float offsetScaleY, int flip);
// Draws scaled; image scales of exactly 1 draw as AnimPlayerDraw.
void AnimPlayerDrawScaled(AnimPlayer *player, int x, int y, float imageScaleX, float imageScaleY,
                          float offsetScaleX, float offsetScaleY, int flip);
// Scaled draw with one scale for image and offsets and no flip.
void AnimPlayerDrawScaledAt(AnimPlayer *player, int x, int y, float scaleX, float scaleY);
// Draws rotated by angle degrees (negated when the call flips horizontally).
void AnimPlayerDrawRotated(AnimPlayer *player, int x, int y, float angle, float imageScaleX,
                           float imageScaleY, float offsetScaleX, float offsetScaleY, int flip);
// Start time of an element of the current action, -1 out of range.
int AnimPlayerElemStartTime(int elementIndex, const AnimPlayer *player);
// 1-based number of the element showing at actionTime + dt; -1 before the start of an unfinished action.
int AnimPlayerElemAtTime(const AnimPlayer *player, int dt);
