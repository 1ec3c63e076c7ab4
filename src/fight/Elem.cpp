/*
 * Keeps display elements in fixed arrays of slots and runs them from creation to drawing. An add
 * function checks its source, takes the first inactive slot, fills it and raises it, which also
 * counts it. ElemTick then ages, moves, binds and finally removes the element, while ElemDraw
 * turns its position into a screen position and draws it by kind. Slots never move, so an index
 * stays usable until its slot is removed and taken again. The drawn flag limits layer passes to
 * one draw per element, so ElemListNewFrame has to run before the next frame's passes.
 */
#include "fight/Elem.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "characters/Player.h"
#include "core/Log.h"
#include "fight/FightContext.h"
#include "fight/FightScreen.h"
#include "graphics/Anim.h"
#include "graphics/Sprite.h"
#include "graphics/render/Blit.h"
#include "graphics/render/Draw.h"
#include "graphics/render/Font.h"
#include "graphics/render/ScreenBuffer.h"
#include "graphics/scene/AnimPlayer.h"
#include "graphics/scene/DrawList.h"

const char *const ElemKindNames[ELEM_KIND_COUNT] = {"none", "anim", "sprite", "text"};

ElemList *ElemListNew(int capacity, DrawList *drawList) {
  if (capacity < 0) capacity = 0;
  ElemList *list = (ElemList *)calloc(1, sizeof(ElemList));
  if (!list) {
    OutOfMemoryFlagSet(1);
    return nullptr;
  }
  list->capacity = capacity;
  list->drawList = drawList;
  // At least one slot is requested, since calloc of zero items may return NULL and would be
  // mistaken for running out of memory.
  list->slots = (Elem *)calloc(capacity ? capacity : 1, sizeof(Elem));
  if (!list->slots) {
    ElemListFree(list);
    OutOfMemoryFlagSet(1);
    return nullptr;
  }
  for (int i = 0; i < capacity; i++) {
    // Each slot gets its animation player up front; ElemAddAnim later only initialises that player
    // again.
    list->slots[i].anim = AnimPlayerCreate(nullptr, nullptr);
    if (!list->slots[i].anim) {
      ElemListFree(list);
      OutOfMemoryFlagSet(1);
      return nullptr;
    }
  }
  return list;
}

namespace {

void ReleaseOwnPal(Elem *e) {
  if (e->ownPal) {
    SprSetFree(e->ownPal);
    e->ownPal = nullptr;
  }
}

}  // namespace

void ElemListFree(ElemList *list) {
  if (!list) return;
  if (list->slots) {
    for (int i = 0; i < list->capacity; i++) {
      ReleaseOwnPal(&list->slots[i]);
      AnimPlayerFree(list->slots[i].anim);
    }
    free(list->slots);
  }
  free(list);
}

// The animation players stay allocated, so the list can be filled again at once.
void ElemListClear(ElemList *list) {
  if (!list) return;
  for (int i = 0; i < list->capacity; i++) {
    list->slots[i].active = 0;
    ReleaseOwnPal(&list->slots[i]);
  }
  list->count = 0;
}

// The two owned pointers are carried across the memset, which would otherwise lose them. Times are
// left at 0, and a removeTime of 0 makes ElemTick remove the element at its first tick that is not
// held, so whoever adds an element must set its lifetime.
void ElemReset(Elem *e) {
  SpriteSet *ownPal = e->ownPal;
  AnimPlayer *anim = e->anim;
  memset(e, 0, sizeof *e);
  e->ownPal = ownPal;
  e->anim = anim;
  e->active = 1;
  e->scaleX = e->scaleY = e->effectScale = 1.0f;
  e->blend = -1;
  e->alphaSrc = 256;
  e->sprite = -1;
  e->red = e->green = e->blue = 256;
  e->windowLeft = e->windowRight = e->windowTop = e->windowBottom = -1;
  if (anim) {
    anim->anims = nullptr;
    anim->sprites = nullptr;
    anim->drawList = nullptr;
  }
}

namespace {

// The first inactive slot, reset; -1 when the list is full.
int TakeSlot(ElemList *list) {
  if (!list) return -1;
  for (int i = 0; i < list->capacity; i++) {
    if (!list->slots[i].active) {
      ElemReset(&list->slots[i]);
      // ElemReset has just made the slot active. Undoing that means an add that fails later leaves
      // the slot free and the count unchanged.
      list->slots[i].active = 0;  // raised by the caller once its sources are set
      return i;
    }
  }
  return -1;
}

void Raise(ElemList *list, int i) {
  list->slots[i].active = 1;
  list->count++;
}

}  // namespace

int ElemAddAnim(SpriteSet *sprites, int action, ElemList *list, AnimSet *anims, int ownPal) {
  // The action is looked up before a slot is taken, so a missing one disturbs nothing in the list.
  if (!anims || !AnimSetFindAction(anims, action)) return -1;
  int i = TakeSlot(list);
  if (i < 0) return -1;
  Elem *e = &list->slots[i];
  SpriteSet *set = sprites;
  if (ownPal && sprites) {
    // Own palettes: the slot keeps its copy so palette effects do not reach the player's view.
    e->ownPal = e->ownPal ? SprSetCopyInto(e->ownPal, sprites) : SprSetCopy(sprites);
    // If no copy could be made, set still points to the shared sprites and the element is added
    // with those.
    if (e->ownPal) set = e->ownPal;
  }
  AnimPlayerInit(e->anim, anims, set);
  e->anim->drawList = list->drawList;
  if (!AnimPlayerSetAction(action, e->anim)) return -1;
  e->kind = ELEM_ANIM;
  e->sprites = set;
  Raise(list, i);
  return i;
}

int ElemAddSprite(int group, int number, ElemList *list, SpriteSet *sprites) {
  int slot = sprites ? SprSetFindSpriteSlot(sprites, group, number) : -1;
  if (slot < 0) return -1;
  int i = TakeSlot(list);
  if (i < 0) return -1;
  Elem *e = &list->slots[i];
  e->kind = ELEM_SPRITE;
  e->sprites = sprites;
  e->sprite = slot;
  Raise(list, i);
  return i;
}

int ElemAddText(ElemList *list, const char *text, Font *font, int bank, int align, int red, int green,
                int blue) {
  int i = TakeSlot(list);
  if (i < 0) return -1;
  Elem *e = &list->slots[i];
  e->kind = ELEM_TEXT;
  // Text beyond 64 characters is cut off, and a null text is stored as an empty one.
  snprintf(e->text, sizeof e->text, "%s", text ? text : "");
  e->font = font;
  e->bank = bank;
  e->align = align;
  e->red = red;
  e->green = green;
  e->blue = blue;
  Raise(list, i);
  return i;
}

void ElemDeactivate(ElemList *list, int index) {
  if (list && index >= 0 && index < list->capacity) list->slots[index].active = 0;
}

void ElemRemove(ElemList *list, int index) {
  // The active test keeps a second removal of the same slot from lowering the count again.
  if (!list || index < 0 || index >= list->capacity || !list->slots[index].active) return;
  list->slots[index].active = 0;
  list->count--;
}

int ElemFindById(ElemList *list, int id, int ownerId) {
  if (!list) return -1;
  for (int i = 0; i < list->capacity; i++) {
    const Elem *e = &list->slots[i];
    if (e->active && e->ownerId == ownerId && (id == -1 || e->id == id)) return i;
  }
  return -1;
}

// The order matters: holds come first, then expiry, animation, movement, binding and ageing. A
// held element does not age, so a pause also postpones its removal. With removeTime 3 it gets full
// ticks at ages 0, 1 and 2 and is removed by the tick that finds age 3.
void ElemTick(int index, ElemList *list) {
  if (!list || index < 0 || index >= list->capacity) return;
  Elem *e = &list->slots[index];
  if (!e->active) return;
  FightContext *f = FightContextGet();
  if (f && f->pauseKind != FIGHT_PAUSE_NONE) {
    int moveTime = f->pauseKind == FIGHT_PAUSE_SUPER ? e->superMoveTime : e->pauseMoveTime;
    // The comparison is strict, so a move time of 5 lets ages 0 to 5 run and holds the element
    // from age 6. Even a move time of 0 lets the first tick through.
    if (moveTime != -1 && e->age > moveTime) return;
  }
  // Elements with ownerId 0 have no player to wait for and run on through hit pauses.
  if (e->ownerId && !e->ignoreHitPause) {
    Player *owner = FightPlayerById(e->ownerId);
    if (owner && owner->inHitPause) return;
  }
  if (e->removeTime != -1 && e->age >= e->removeTime) {
    ElemRemove(list, index);
    return;
  }
  if (e->kind == ELEM_ANIM) AnimPlayerStep(e->anim);
  // Movement starts with the second tick, so the first shows the starting position. Position takes
  // the old velocity before acceleration changes it: velocity 2 and acceleration 1 move it by 2,
  // then by 3.
  if (e->age >= 1) {
    e->x += e->velX;
    e->y += e->velY;
    e->velX += e->accelX;
    e->velY += e->accelY;
  }
  // Runs after the movement, so a bound axis overrides what velocity did to it. An axis with a
  // null pointer keeps its moved position.
  if (e->bindTime != 0) {
    if (e->bindX) e->x = *e->bindX + e->bindOffsetX;
    if (e->bindY) e->y = *e->bindY + e->bindOffsetY;
    // A negative bindTime never counts down. When a positive one reaches 0, a screen position is
    // turned into a world position by adding the camera view; ElemDraw subtracts the view again,
    // so the element does not jump as it is let go.
    if (e->bindTime > 0 && --e->bindTime == 0 && !e->world) {
      e->x += CameraViewX();
      e->y += CameraViewY();
      e->world = 1;
    }
  }
  e->age++;
}

void ElemListTick(ElemList *list) {
  if (!list) return;
  for (int i = 0; i < list->capacity; i++) ElemTick(i, list);
}

void ElemDraw(Elem *e) {
  float x = e->x, y = e->y;
  if (e->world) {
    x -= CameraViewX();
    y -= CameraViewY();
  }
  const DrawTarget *t = DrawTargetGet();
  // The clip is copied in the argument order of DrawSetClip, which is left, top, bottom, right, so
  // it can be restored after a windowed draw.
  int clip[4] = {t->clipLeft, t->clipTop, t->clipBottom, t->clipRight};
  // Only the right edge decides whether there is a window; the other three edges are not
  // consulted.
  int windowed = e->windowRight != -1;
  if (windowed) DrawSetClip(e->windowLeft, e->windowTop, e->windowBottom, e->windowRight);
  switch (e->kind) {
    case ELEM_ANIM: {
      AnimPlayer *a = e->anim;
      int trans = a->transOverride, src = a->srcScale, dst = a->dstBase;
      // The element's blend is lent to the player for this draw only, and the saved values go back
      // afterwards. A blend of -1 leaves the player's own settings in force.
      if (e->blend != -1) {
        a->transOverride = e->blend;
        a->srcScale = e->alphaSrc;
        a->dstBase = e->alphaDst;
      }
      float sx = e->scaleX * e->effectScale, sy = e->scaleY * e->effectScale;
      AnimPlayerDrawScaled(a, (int)x, (int)y, sx, sy, sx, sy, e->flip);
      a->transOverride = trans;
      a->srcScale = src;
      a->dstBase = dst;
      break;
    }
    case ELEM_SPRITE: {
      // Sprites are mirrored through a negative scale, whereas the animation call above takes the
      // flip bits themselves.
      float sx = e->scaleX * ((e->flip & ELEM_FLIP_H) ? -1.0f : 1.0f);
      float sy = e->scaleY * ((e->flip & ELEM_FLIP_V) ? -1.0f : 1.0f);
      SprDrawScaled(e->sprites, e->sprite, x, y, sx, sy);
      break;
    }
    case ELEM_TEXT: {
      if (!e->font) break;
      // TextWrapMode is global, so it is put back after the print to keep this element's mode from
      // affecting other text.
      int wrap = TextWrapMode;
      TextWrapMode = e->textWrap;
      FontPrint(e->externalText ? e->externalText : e->text, e->font, x, y, e->scaleX, e->scaleY, e->align,
                e->bank, e->red, e->green, e->blue);
      TextWrapMode = wrap;
      break;
    }
    default:
      LogPrintf("element of unknown kind %i\n", e->kind);
      break;
  }
  if (windowed) DrawSetClip(clip[0], clip[1], clip[2], clip[3]);
  e->drawn = 1;
}

void ElemListDrawLayer(ElemList *list, int layer) {
  if (!list) return;
  for (int i = 0; i < list->capacity; i++) {
    Elem *e = &list->slots[i];
    // Because of the drawn flag, a pass with layer -1 after single-layer passes draws only what
    // they left over.
    if (e->active && !e->drawn && (layer == -1 || e->layer == layer)) ElemDraw(e);
  }
}

void ElemListNewFrame(ElemList *list) {
  if (!list) return;
  for (int i = 0; i < list->capacity; i++) list->slots[i].drawn = 0;
}

namespace {

// Takes the owner before the id, the reverse of ElemFindById. Both are plain ints, so the compiler
// cannot catch a swap.
int Matches(const Elem *e, int ownerId, int id) {
  return e->active && e->ownerId == ownerId && (id == -1 || e->id == id);
}

}  // namespace

void ExplodRemoveById(ElemList *list, int ownerId, int id) {
  if (!list) return;
  for (int i = 0; i < list->capacity; i++)
    if (Matches(&list->slots[i], ownerId, id)) ElemRemove(list, i);
}

void ExplodRemoveOnGetHit(ElemList *list, int ownerId) {
  if (!list) return;
  for (int i = 0; i < list->capacity; i++)
    if (Matches(&list->slots[i], ownerId, -1) && list->slots[i].removeOnGetHit) ElemRemove(list, i);
}

void ExplodSetBindTime(ElemList *list, int time, int id, int ownerId) {
  if (!list) return;
  for (int i = 0; i < list->capacity; i++)
    if (Matches(&list->slots[i], ownerId, id)) list->slots[i].bindTime = time;
}

int ExplodCount(ElemList *list, int id, int ownerId) {
  int n = 0;
  if (!list) return 0;
  for (int i = 0; i < list->capacity; i++) n += Matches(&list->slots[i], ownerId, id);
  return n;
}

// The template is scanned by hand and never used as a printf format, so a stray conversion such as
// %d is copied as text instead of fetching an argument that was not passed.
void ElemFormatText(char *out, int size, const char *tmpl, const int *ints, int intCount,
                    const char *const *texts, int textCount) {
  if (!out || size <= 0) return;
  int n = 0, ni = 0, nt = 0;
  auto put = [&](const char *s, int len) {
    // One byte is kept back for the terminator. With size 4, "ab%i" and the value 123, two
    // characters are stored, room is 1 and the result is "ab1".
    int room = size - 1 - n;
    if (len > room) len = room;
    if (len > 0) memcpy(out + n, s, len);
    n += len > 0 ? len : 0;
  };
  for (const char *p = tmpl ? tmpl : ""; *p; p++) {
    if (p[0] == '%' && p[1] == '%') {
      put("%", 1);
      p++;
    } else if (p[0] == '%' && p[1] == 'i') {
      if (ni < intCount) {
        char num[16];
        int len = snprintf(num, sizeof num, "%i", ints[ni]);
        put(num, len);
      }
      // Advances even when no value was left. Ints and texts are counted separately, so "%s %i"
      // takes the first of each.
      ni++;
      p++;
    } else if (p[0] == '%' && p[1] == 's') {
      if (nt < textCount && texts[nt]) put(texts[nt], (int)strlen(texts[nt]));
      nt++;
      p++;
    } else {
      put(p, 1);
    }
  }
  out[n] = 0;
}
