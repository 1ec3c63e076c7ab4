/*
 * Plays one action of an animation set and draws the elements that show at the current tick.
 * AnimPlayerSetAction picks the action, and AnimPlayerStep picks the element and sprite slot for
 * actionTime and then advances it, so drawing works on actionTime - 1 and needs a step after each
 * switch or restart. The draw entry points pack their arguments into one record and share one
 * path, which either queues a command on the player's draw list or blits at once. A NULL element
 * marks a player without an action, and the other methods test for that through AnimPlayerAction.
 */
#include "graphics/scene/AnimPlayer.h"
#include "core/StrUtil.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/Containers.h"
#include "graphics/Anim.h"
#include "graphics/Sprite.h"
#include "graphics/scene/DrawList.h"

namespace {

// Leaves actionTime alone: a loop sets it to the loop start first, then syncs forward from element
// 0.
void GoToFirstElement(AnimPlayer *p, const AnimAction *a) {
  p->elementIndex = 0;
  p->element = AnimActionElement(a, 0);
}

struct ElementBlend {
  int code, src, dst;
};

// With an override, srcScale scales the source and dstBase is the floor that the element's
// dstAlpha raises towards 256. For example srcAlpha 256 with srcScale 128 gives 128, and dstBase
// 64 with dstAlpha 128 gives 64 + (192 * 128 >> 8) = 160. The products are 64-bit so that large
// alphas do not overflow.
ElementBlend BlendOf(const AnimPlayer *p, const AnimElement *e) {
  ElementBlend b;
  if (p->transOverride == -1) {
    b.code = e->trans;
    b.src = e->srcAlpha;
    b.dst = e->dstAlpha;
  } else {
    b.code = p->transOverride;
    b.src = (int)(((int64_t)e->srcAlpha * p->srcScale) >> 8);
    b.dst = p->dstBase + (int)(((int64_t)(256 - p->dstBase) * e->dstAlpha) >> 8);
  }
  return b;
}

enum DrawForm { FORM_PLAIN, FORM_SCALED, FORM_ROTATED };

// The offset scales move an element's own offset, while the image scales size the sprite; the two
// are independent. The angle matters only for the rotated form.
struct DrawArgs {
  int form;
  int x, y;
  float imageScaleX, imageScaleY;
  float offsetScaleX, offsetScaleY;
  float angle;
  int flip;
};

// The call's flip mirrors the element's offset around (x, y): with flip 1, x 100 and an element
// offset of 10 at scale 1, the sprite goes to 90.
void DrawElement(AnimPlayer *p, const AnimElement *e, const DrawArgs *d) {
  float sx = (d->flip & 1) ? -1.0f : 1.0f;
  float sy = (d->flip & 2) ? -1.0f : 1.0f;
  int x, y;
  // The scaled form rounds the offset to the nearest whole pixel before adding it, so -2.5 at x
  // 100 gives 98. The other forms pass on the unrounded sum, here 97.5.
  if (d->form == FORM_SCALED) {
    x = TruncToIntSat((double)d->x + floor((double)(sx * (float)e->x * d->offsetScaleX) + 0.5));
    y = TruncToIntSat((double)d->y + floor((double)(sy * (float)e->y * d->offsetScaleY) + 0.5));
  } else {
    x = TruncToIntSat((double)((float)e->x * d->offsetScaleX * sx + (float)d->x));
    y = TruncToIntSat((double)((float)e->y * d->offsetScaleY * sy + (float)d->y));
  }
  // The call's flip and the element's own flip cancel out when both are set; the mask drops other
  // flag bits.
  int flip = (d->flip ^ e->flags) & 3;
  ElementBlend b = BlendOf(p, e);
  if (p->spriteSlot < 0) return;
  float fx = (flip & 1) ? -1.0f : 1.0f;
  float fy = (flip & 2) ? -1.0f : 1.0f;
  if (p->drawList) {
    DrawCommand c;
    memset(&c, 0, sizeof c);
    c.priority = p->drawPriority;
    c.sprites = p->sprites;
    c.spriteSlot = p->spriteSlot;
    c.palette = nullptr;
    c.x = x;
    c.y = y;
    c.kind = d->form == FORM_PLAIN    ? DRAW_KIND_PLAIN
             : d->form == FORM_SCALED ? DRAW_KIND_SCALED
                                      : DRAW_KIND_ROTATED;
    c.blend = b.code;
    c.src = b.src;
    c.dst = b.dst;
    // A queued command carries the flip in its own field, so its scales stay unsigned by it. The
    // direct scaled and rotated blits below take the flip as a negative scale instead.
    c.xScale = d->form == FORM_PLAIN ? 1.0f : d->imageScaleX;
    c.yScale = d->form == FORM_PLAIN ? 1.0f : d->imageScaleY;
    c.angle = d->angle;
    c.flip = flip;
    DrawListAdd(&c, p->drawList);
    return;
  }
  switch (d->form) {
    case FORM_PLAIN:
      BlitSprite(p->sprites, p->spriteSlot, x, y, flip, b.code, b.src, b.dst);
      break;
    case FORM_SCALED:
      BlitSpriteScaled(p->sprites, p->spriteSlot, b.code, x, y, d->imageScaleX * fx, d->imageScaleY * fy,
                       b.src, b.dst);
      break;
    case FORM_ROTATED:
      BlitSpriteRotated(p->sprites, p->spriteSlot, b.code, x, y, d->angle, d->imageScaleX * fx,
                        d->imageScaleY * fy, 1.0f, 1.0f, b.src, b.dst);
      break;
    default:
      break;
  }
}

// Draws every element showing at the tick being shown (actionTime - 1).
void DrawShowing(AnimPlayer *p, const DrawArgs *d) {
  const AnimAction *a = AnimPlayerAction(p);
  if (!a || !p->element) return;
  int t = p->actionTime - 1;
  for (int i = 0; i < a->elementCount; ++i) {
    const AnimElement *e = AnimActionElement(a, i);
    // Stopping here relies on the elements being ordered by start time.
    if (!e || e->start > t) break;
    // An element with start 5 and time 3 shows at ticks 5, 6 and 7; time -1 shows without end. The
    // sum is 64-bit because both values can be large.
    if (e->time == -1 || (int64_t)t < (int64_t)e->start + e->time) DrawElement(p, e, d);
  }
}

}  // namespace

void AnimPlayerInit(AnimPlayer *p, AnimSet *anims, SpriteSet *sprites) {
  if (!p) return;
  memset(p, 0, sizeof *p);
  p->anims = anims;
  p->sprites = sprites;
  // The zeroed record would otherwise mean an override with blend code 0. The 256 in srcScale and
  // dstBase only takes effect once an override is set: source alpha unchanged, destination at 256.
  p->transOverride = -1;
  p->srcScale = 256;
  p->dstBase = 256;
}

AnimPlayer *AnimPlayerCreate(AnimSet *anims, SpriteSet *sprites) {
  AnimPlayer *p = (AnimPlayer *)MemCalloc(1, (int)sizeof(AnimPlayer));
  if (!p) return nullptr;
  AnimPlayerInit(p, anims, sprites);
  return p;
}

void AnimPlayerFree(AnimPlayer *player) { free(player); }

AnimAction *AnimPlayerAction(const AnimPlayer *player) {
  // actionSlot is 0 in a new player and could name a real slot, so the element pointer decides
  // whether an action is set.
  if (!player || !player->element) return nullptr;
  return AnimSetActionAt(player->anims, player->actionSlot);
}

// Every check comes before the first write, so a refused call leaves the player as it was. The
// sprite slot is not looked up here; the next step does it.
int AnimPlayerSetAction(int actionNo, AnimPlayer *player) {
  if (!player || !player->anims || !player->anims->actions) return 0;
  int slot = SlotTableFind(player->anims->actions, 0, actionNo);
  if (slot < 0) return 0;
  if (player->element && slot == player->actionSlot) return 1;
  AnimAction *a = AnimSetActionAt(player->anims, slot);
  // An action without a first element is refused, which keeps element non-NULL once an action is
  // set.
  if (!a || !AnimActionElement(a, 0)) return 0;
  player->actionSlot = slot;
  player->ticksInAction = 0;
  player->actionTime = 0;
  GoToFirstElement(player, a);
  return 1;
}

void AnimPlayerReset(AnimPlayer *player) {
  const AnimAction *a = AnimPlayerAction(player);
  if (!a) return;
  player->ticksInAction = 0;
  player->actionTime = 0;
  GoToFirstElement(player, a);
}

// Moves forward only; going back means returning to element 0 first. Elements passed over are
// skipped: with starts 0, 5, 5 and actionTime 5 it ends on index 2.
void AnimPlayerSyncElement(AnimPlayer *player) {
  const AnimAction *a = AnimPlayerAction(player);
  if (!a) return;
  while (player->elementIndex + 1 < a->elementCount) {
    AnimElement *next = AnimActionElement(a, player->elementIndex + 1);
    if (!next || next->start > player->actionTime) break;
    ++player->elementIndex;
    player->element = next;
  }
}

int AnimPlayerStep(AnimPlayer *player) {
  const AnimAction *a = AnimPlayerAction(player);
  if (!a) return 0;
  int looped = 0;
  AnimPlayerSyncElement(player);
  // With totalTime 10 and loopStartTime 4, steps show ticks 0 to 9, then 4 to 9 again, and the
  // step that shows 4 returns 1. The second sync is needed because the loop may start in a later
  // element. A totalTime of -1 never loops.
  if (a->totalTime != -1 && player->actionTime >= a->totalTime) {
    player->actionTime = a->loopStartTime;
    GoToFirstElement(player, a);
    AnimPlayerSyncElement(player);
    looped = 1;
  }
  const AnimElement *e = player->element;
  player->spriteSlot = player->sprites ? SprSetFindSpriteSlot(player->sprites, e->group, e->image) : -1;
  // Both counters stop at the largest int instead of overflowing.
  if (player->ticksInAction < 2147483647) ++player->ticksInAction;
  if (player->actionTime < 2147483647) ++player->actionTime;
  return looped;
}

int AnimPlayerSetElement(AnimPlayer *player, int elementIndex) {
  const AnimAction *a = AnimPlayerAction(player);
  if (!a) return 0;
  // The restart comes before the index check, so a refused index still leaves the action at its
  // beginning.
  AnimPlayerReset(player);
  if (elementIndex < 0 || elementIndex >= a->elementCount) return 0;
  if (elementIndex == 0) return 1;
  // Stepping from the start reaches the element at the first time its start and all earlier
  // starts have passed; computed at once, since element times from a file can be huge.
  int64_t reach = 0;
  // Takes the largest start up to the wanted element: starts 0, 5, 8 give 8 for index 2.
  for (int i = 1; i <= elementIndex; ++i) {
    const AnimElement *e = AnimActionElement(a, i);
    if (e && e->start > reach) reach = e->start;
  }
  // A loop comes first.
  if (a->totalTime != -1 && reach >= a->totalTime) return 0;
  // The element after it starts no later: it is skipped over and never shown.
  const AnimElement *next = AnimActionElement(a, elementIndex + 1);
  if (next && next->start <= reach) return 0;
  const AnimElement *e = AnimActionElement(a, elementIndex);
  player->elementIndex = elementIndex;
  player->element = (AnimElement *)e;
  player->spriteSlot = player->sprites ? SprSetFindSpriteSlot(player->sprites, e->group, e->image) : -1;
  // actionTime is the tick the next step will show, so that step displays the element and only
  // then moves time on.
  player->actionTime = (int)reach;
  player->ticksInAction = (int)reach;
  return 1;
}

void AnimPlayerDraw(AnimPlayer *player, int x, int y, float offsetScaleX, float offsetScaleY, int flip) {
  if (!player) return;
  DrawArgs d = {FORM_PLAIN, x, y, 1.0f, 1.0f, offsetScaleX, offsetScaleY, 0.0f, flip};
  DrawShowing(player, &d);
}

void AnimPlayerDrawScaled(AnimPlayer *player, int x, int y, float imageScaleX, float imageScaleY,
                          float offsetScaleX, float offsetScaleY, int flip) {
  if (!player) return;
  // The exact comparison also switches to the plain form's offset rounding and blitter.
  if (imageScaleX == 1.0f && imageScaleY == 1.0f) {
    AnimPlayerDraw(player, x, y, offsetScaleX, offsetScaleY, flip);
    return;
  }
  DrawArgs d = {FORM_SCALED, x, y, imageScaleX, imageScaleY, offsetScaleX, offsetScaleY, 0.0f, flip};
  DrawShowing(player, &d);
}

void AnimPlayerDrawScaledAt(AnimPlayer *player, int x, int y, float scaleX, float scaleY) {
  AnimPlayerDrawScaled(player, x, y, scaleX, scaleY, scaleX, scaleY, 0);
}

void AnimPlayerDrawRotated(AnimPlayer *player, int x, int y, float angle, float imageScaleX,
                           float imageScaleY, float offsetScaleX, float offsetScaleY, int flip) {
  if (!player) return;
  // A mirrored image has to turn the other way to stay a true mirror of the unflipped one.
  if (flip & 1) angle = -angle;
  DrawArgs d = {FORM_ROTATED, x, y, imageScaleX, imageScaleY, offsetScaleX, offsetScaleY, angle, flip};
  DrawShowing(player, &d);
}

int AnimPlayerElemStartTime(int elementIndex, const AnimPlayer *player) {
  const AnimElement *e = AnimActionElement(AnimPlayerAction(player), elementIndex);
  return e ? e->start : -1;
}

int AnimPlayerElemAtTime(const AnimPlayer *player, int dt) {
  const AnimAction *a = AnimPlayerAction(player);
  if (!a) return -1;
  int64_t total = a->totalTime;
  int64_t loop = a->loopStartTime;
  int64_t span = total - loop;
  int64_t d = (int64_t)player->actionTime + dt;
  if (d < 0) {
    // When a finite action has run to its end, a time before 0 is moved up by one loop span;
    // before that there is nothing earlier to show.
    if (player->actionTime < total) return -1;
    d += span;
  }
  if (total != -1 && d >= total) {
    // Every element from the loop start on lasts 0 ticks: the loop element is the one shown.
    if (span == 0) return a->loopStartElement + 1;
    // With total 10 and loop start 4, time 17 becomes 4 + 13 % 6 = 5. The span of 0 returned above
    // would divide by zero here.
    d = loop + (d - loop) % span;
  }
  // With starts in ascending order, the count of elements already started is the 1-based number of
  // the latest one.
  int n = 0;
  for (int i = 0; i < a->elementCount; ++i) {
    const AnimElement *e = AnimActionElement(a, i);
    if (e && e->start <= d) ++n;
  }
  return n;
}
