// Screen elements instantiated from their definitions, sparks and dust.
#include <cmath>
#include <cstring>

#include "characters/CharDef.h"
#include "characters/Player.h"
#include "core/Log.h"
#include "core/StrUtil.h"
#include "fight/Elem.h"
#include "fight/FightContext.h"
#include "fight/FightScreen.h"
#include "fight/Round.h"
#include "graphics/Anim.h"
#include "graphics/Sprite.h"
#include "graphics/render/Font.h"
#include "graphics/scene/AnimPlayer.h"

namespace {

// The fallback of -1, used as a removeTime, means the element is never removed by age.
int ActionTotalTime(const Elem *e) {
  const AnimAction *a = e->anim ? AnimPlayerAction(e->anim) : nullptr;
  return a ? a->totalTime : -1;
}

}  // namespace

// Meant to be called again and again with the same definition: the first call creates the element,
// and later ones find it by unique id and owner and only refresh it. Animation progress and age
// therefore carry on between calls. Copies of one ElemDef share the id and so, under the same
// owner, the same element.
int ElemDefSpawn(ElemList *list, const ElemDef *def, SpriteSet *sprites, AnimSet *anims, Font *const *fonts,
                 int x, int y) {
  if (!list || !def || def->kind == ELEMDEF_NONE) return -1;
  int i = ElemFindById(list, def->uniqueId, def->ownerId);
  int created = i < 0;
  if (created) {
    switch (def->kind) {
      case ELEMDEF_ANIM:
        if (sprites && anims) i = ElemAddAnim(sprites, def->number, list, anims, 0);
        break;
      case ELEMDEF_SPRITE:
        if (sprites) i = ElemAddSprite(def->number, def->subNumber, list, sprites);
        break;
      case ELEMDEF_TEXT:
        // The font number comes from a file, so it is checked against the table before indexing. A
        // definition with neither its own nor external text creates nothing.
        if (fonts && def->number >= 0 && def->number < FONT_LIST_SIZE && fonts[def->number] &&
            (def->text[0] || def->externalText))
          i = ElemAddText(list, def->text, fonts[def->number], def->subNumber, def->align, def->red,
                          def->green, def->blue);
        break;
      default:
        LogPrintf("element definition of unknown kind %i\n", def->kind);
        break;
    }
    if (i < 0) return -1;
  }
  Elem *e = &list->slots[i];
  // Everything from here to the text is rewritten on each call, which puts back unscaled values
  // before ElemScale runs. Font, colours and alignment are set only at creation.
  e->ownerId = def->ownerId;
  e->id = def->uniqueId;
  e->ignoreHitPause = 1;
  e->world = 0;
  e->posType = 3;
  e->flip = (def->facing == -1 ? ELEM_FLIP_H : 0) | (def->vFacing == -1 ? ELEM_FLIP_V : 0);
  e->x = (float)(e->bindOffsetX = x + def->offsetX);
  e->y = (float)(e->bindOffsetY = y + def->offsetY);
  e->scaleX = def->scaleX;
  e->scaleY = def->scaleY;
  e->layer = def->layer;
  e->windowLeft = def->windowX1;
  e->windowTop = def->windowY1;
  e->windowRight = def->windowX2;
  e->windowBottom = def->windowY2;
  e->textWrap = def->textWrap;
  if (e->kind == ELEM_TEXT) {
    snprintf(e->text, sizeof e->text, "%s", def->text);
    e->externalText = def->externalText;
  }
  // Lifetime is fixed at creation, so refreshing does not extend it. The move times equal
  // removeTime, which lets the element run through pauses: it expires before its age can exceed
  // them, and -1 means no limit for all three.
  if (created) {
    e->removeTime = def->displayTime;
    if (e->kind == ELEM_ANIM && def->displayTime == -2) e->removeTime = ActionTotalTime(e);
    e->pauseMoveTime = e->superMoveTime = e->removeTime;
  }
  return i;
}

int ElemDefSpawnFight(const ElemDef *def, int x, int y) {
  FightContext *f = FightContextGet();
  if (!f || !f->screen) return -1;
  FightScreen *fs = f->screen;
  int i = ElemDefSpawn(fs->sysElems, def, fs->sprites, fs->anims, fs->fonts, x, y);
  // Scaling multiplies in place, so it must follow each ElemDefSpawn exactly once; a second run at
  // factor 2 would give 4. A screenScale of 0 or less counts as 1.
  if (i >= 0) ElemScale(i, f->screenScale > 0 ? f->screenScale : 1.0f, 1.0f);
  return i;
}

// A layer that does not match returns before spawning, so the element is neither created nor
// refreshed in that pass.
int ElemDefSpawnOnLayer(int layer, const ElemDef *def, int x, int y) {
  FightContext *f = FightContextGet();
  if (!f || !f->screen || !def || (layer != -1 && layer != def->layer)) return -1;
  int i = ElemDefSpawnFight(def, x, y);
  return i < 0 ? -1 : ElemDrawOnce(f->screen->sysElems, i);
}

void ElemScale(int index, float factor, float imageFactor) {
  FightContext *f = FightContextGet();
  ElemList *list = f && f->screen ? f->screen->sysElems : nullptr;
  if (!list || index < 0 || index >= list->capacity) return;
  Elem *e = &list->slots[index];
  e->bindOffsetX = RoundHalfUp(e->bindOffsetX * factor);
  e->bindOffsetY = RoundHalfUp(e->bindOffsetY * factor);
  e->x *= factor;
  e->y *= factor;
  e->velX *= factor;
  e->velY *= factor;
  // Only the drawing scale takes imageFactor; position and velocity follow factor alone.
  e->scaleX *= factor * imageFactor;
  e->scaleY *= factor * imageFactor;
  // The -1 that marks a missing window must not be scaled: a factor of 0.25 would round it to 0
  // and switch clipping on.
  if (e->windowRight == -1) return;
  e->windowLeft = RoundHalfUp(e->windowLeft * factor);
  e->windowTop = RoundHalfUp(e->windowTop * factor);
  // Right and bottom are inclusive pixel positions. A right edge of 9 covers ten pixels, and at
  // factor 2 it becomes 2 * 10 - 1 = 19, covering twenty, where plain multiplication would stop at
  // 18.
  if (factor <= 1.0f) {
    e->windowRight = RoundHalfUp(e->windowRight * factor);
    e->windowBottom = RoundHalfUp(e->windowBottom * factor);
  } else {
    // The far edges cover the last source pixel whole.
    e->windowRight = (int)floorf(factor * (e->windowRight + 1) - 1 + 0.5f);
    e->windowBottom = (int)floorf(factor * (e->windowBottom + 1) - 1 + 0.5f);
  }
}

int ElemDrawOnce(ElemList *list, int index) {
  if (!list || index < 0 || index >= list->capacity || !list->slots[index].active) return -1;
  Elem *e = &list->slots[index];
  // A new animation is ticked here so that it is stepped before its first draw. The tick raises
  // its age to 1, so later calls leave ticking to others.
  if (e->kind == ELEM_ANIM && e->age == 0) ElemTick(index, list);
  FightContext *f = FightContextGet();
  if (e->active && !(f && f->frameSkipped)) ElemDraw(e);
  // Set even when the frame is skipped, so a later layer pass does not draw the element again.
  e->drawn = 1;
  // One-frame elements go at once and are created anew by the next spawn, which is why the caller
  // gets -1 instead of an index.
  if (e->removeTime == 0 || e->removeTime == 1) {
    ElemRemove(list, index);
    return -1;
  }
  return index;
}

int SparkSpawn(int sparkNo, Player *p, int x, int y, int own, int flip, int guard) {
  FightContext *f = FightContextGet();
  if (!f || !f->screen || !p) return -1;
  // The -2 is resolved first because the player's constant may itself be -1, which the next test
  // takes as no spark.
  if (sparkNo == -2) sparkNo = guard ? p->constants.guardSparkNo : p->constants.sparkNo;
  if (sparkNo == -1) return -1;
  FightScreen *fs = f->screen;
  int i;
  float scale;
  // Own sparks come from the player's animations with a private palette copy and the character's
  // scale. The others use the shared effects, where a screenScale of 2 and an fxScale of 0.5 draw
  // at size 1.
  if (own) {
    AnimSet *anims = p->def ? p->def->anims : nullptr;
    i = ElemAddAnim(p->ownSprites ? p->ownSprites : p->sprites, sparkNo, fs->explods, anims, 1);
    scale = FightCharScale(p);
  } else {
    i = ElemAddAnim(fs->fxSprites, sparkNo, fs->explods, fs->fxAnims, 0);
    scale = (f->screenScale > 0 ? f->screenScale : 1.0f) * fs->fxScale;
  }
  if (i < 0) return -1;
  // ownerId stays 0, so no player's hit pause holds the spark in ElemTick.
  Elem *e = &fs->explods->slots[i];
  e->flip = flip;
  e->x = (float)(e->bindOffsetX = x);
  e->y = (float)(e->bindOffsetY = y);
  e->world = 1;
  e->posType = 3;
  e->layer = ELEM_LAYER_TOP;
  // Equal move times keep the spark animating through pauses until its action has played once.
  e->removeTime = e->pauseMoveTime = e->superMoveTime = ActionTotalTime(e);
  e->anim->drawList = nullptr;  // sparks draw directly, over everything
  e->scaleX = e->scaleY = scale;
  return i;
}

void DustSpawn(Player *p) {
  FightContext *f = FightContextGet();
  if (!f || !f->screen || !f->round || !p) return;
  if (f->round->stateTime % 3 != 0) return;
  int landing = p->stateno == 52;
  // Besides the landing state, a player being hit gives dust too, provided the height is exactly 0
  // and the state type is neither STATETYPE_A nor STATETYPE_L.
  int standing =
      p->y == 0.0f && p->stateType != STATETYPE_A && p->stateType != STATETYPE_L && p->moveType == MOVETYPE_H;
  if (!landing && !standing) return;
  float scale = (f->screenScale > 0 ? f->screenScale : 1.0f) * f->screen->fxScale;
  // Adding the camera view turns the screen position into a world position. For a non-negative
  // random number, % 3 - 1 shifts it by -1, 0 or 1 on each axis.
  float x = p->screenX + CameraViewX() + (float)(FightRandom() % 3 - 1);
  float y = p->screenY + CameraViewY() + (float)(FightRandom() % 3 - 1);
  DustSpawnAt(x, y, scale);
}

int DustSpawnAt(float x, float y, float scale) {
  FightContext *f = FightContextGet();
  if (!f || !f->screen) return -1;
  FightScreen *fs = f->screen;
  int i = ElemAddAnim(fs->fxSprites, 120, fs->explods, fs->fxAnims, 0);
  if (i < 0) return -1;
  Elem *e = &fs->explods->slots[i];
  e->x = x;
  e->y = y;
  e->world = 1;
  // Only removeTime is set. The move times stay 0, so unlike a spark, dust that has had its first
  // tick stands still during a pause.
  e->removeTime = ActionTotalTime(e);
  e->anim->drawPriority = 10;
  e->scaleX = e->scaleY = scale;
  return i;
}
