/*
 * Queues sprite draws and runs them in ascending priority, so higher priorities paint over lower
 * ones. DrawListAdd keeps an array of slot numbers sorted on insertion, DrawListExecute passes
 * each command to the blit wrappers, and DrawListClear empties the list for reuse. The wrappers
 * choose a sprite routine by blend code and, for unscaled draws, by flip. A second list holds
 * animated objects, which are stepped, removed when their step reports an end, and drawn directly
 * by mask without passing through the queue.
 */
#include "graphics/scene/DrawList.h"
#include "core/StrUtil.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/Containers.h"
#include "core/Log.h"
#include "graphics/Anim.h"
#include "graphics/Sprite.h"
#include "graphics/render/Blit.h"

// Names and kinds come from the same macro list, so an entry added there appears here in matching
// order.
const char *const DrawKindNames[DRAW_KIND_COUNT] = {
#define DRAW_KIND_LIST_TEXT(name, text) text,
    DRAW_KIND_LIST(DRAW_KIND_LIST_TEXT)
#undef DRAW_KIND_LIST_TEXT
};

namespace {

typedef void (*SprDrawFn)(SpriteSet *, int, int, int);
typedef void (*SprDrawAlphaFn)(SpriteSet *, int, int, int, int, int);
typedef void (*SprScaledFn)(SpriteSet *, int, float, float, float, float);
typedef void (*SprRotatedFn)(SpriteSet *, int, float, float, float, float, float, float, float);

// [flip][normal, add, subtract]; add-with-alpha has its own row because it takes the factors.
const SprDrawFn kUnscaled[4][3] = {
    {SprDraw, SprDrawAdd, SprDrawSub},
    {SprDrawH, SprDrawAddH, SprDrawSubH},
    {SprDrawV, SprDrawAddV, SprDrawSubV},
    {SprDrawHV, SprDrawAddHV, SprDrawSubHV},
};
// Uses the same flip order as the rows of kUnscaled: none, horizontal, vertical, both.
const SprDrawAlphaFn kUnscaledAlpha[4] = {SprDrawAlpha, SprDrawAlphaH, SprDrawAlphaV, SprDrawAlphaHV};
// These tables have no flip index because DrawCommandExecute expresses a flip as a negative scale.
const SprScaledFn kScaled[3] = {SprDrawScaled, SprDrawAddScaled, SprDrawSubScaled};
const SprRotatedFn kRotated[3] = {SprDrawRotated, SprDrawAddRotated, SprDrawSubRotated};

// Column of the tables above for a blend code; 3 is add-with-alpha, -1 draws nothing.
int BlendColumn(int blend) {
  switch (blend) {
    case -1:
    case 0:
      return 0;
    case 1:
      return 1;
    case 2:
      return 2;
    case 3:
      return 3;
    default:
      return -1;
  }
}

}  // namespace

// Bit 0 of flip mirrors horizontally and bit 1 vertically. Masking with 3 keeps the table index in
// range, so 5 acts as 1. The factors src and dst matter only for blend 3.
void BlitSprite(SpriteSet *set, int slot, int x, int y, int flip, int blend, int src, int dst) {
  int col = BlendColumn(blend);
  if (!set || col < 0) return;
  flip &= 3;
  if (col == 3)
    kUnscaledAlpha[flip](set, slot, x, y, src, dst);
  else
    kUnscaled[flip][col](set, slot, x, y);
}

void BlitSpriteScaled(SpriteSet *set, int slot, int blend, int x, int y, float xScale, float yScale, int src,
                      int dst) {
  int col = BlendColumn(blend);
  if (!set || col < 0) return;
  if (col == 3)
    SprDrawAlphaScaled(set, slot, (float)x, (float)y, xScale, yScale, src, dst);
  else
    kScaled[col](set, slot, (float)x, (float)y, xScale, yScale);
}

void BlitSpriteRotated(SpriteSet *set, int slot, int blend, int x, int y, float angle, float xScale,
                       float yScale, float xScale2, float yScale2, int src, int dst) {
  int col = BlendColumn(blend);
  if (!set || col < 0) return;
  if (col == 3)
    SprDrawAlphaRotated(set, slot, (float)x, (float)y, angle, xScale, yScale, xScale2, yScale2, src, dst);
  else
    kRotated[col](set, slot, (float)x, (float)y, angle, xScale, yScale, xScale2, yScale2);
}

// Returns a complete list or null. The zeroed allocation leaves unset members null, so a partly
// built list can go through DrawListFree. A capacity of 0 or less fails the same way, with the
// same error text.
DrawList *DrawListCreate(int capacity) {
  DrawList *list = (DrawList *)MemCalloc(1, (int)sizeof(DrawList));
  if (list && capacity > 0) {
    list->commands = SlotTableCreate(capacity, (int)sizeof(DrawCommand));
    list->order = (int *)MemCalloc(capacity, (int)sizeof(int));
  }
  if (!list || capacity <= 0 || !list->commands || !list->order) {
    DrawListFree(list);
    LibErrorTextSet("Out of memory.");
    return nullptr;
  }
  list->capacity = capacity;
  return list;
}

void DrawListFree(DrawList *list) {
  if (!list) return;
  SlotTableFree(list->commands);
  free(list->order);
  free(list);
}

// Returns 0 when the list is full or the insert fails, leaving the order unchanged. Adding
// priority 3 to 1, 3, 5 puts it at position 1, ahead of the older 3, which therefore paints over
// it.
int DrawListAdd(const DrawCommand *command, DrawList *list) {
  if (!command || !list || list->count >= list->capacity) return 0;
  int slot = SlotTableInsert(list->commands, command, 0, command->priority);
  if (slot < 0) return 0;
  // Before the first command of equal or higher priority: equal priorities run newest first.
  int pos = list->count;
  for (int i = 0; i < list->count; ++i) {
    const DrawCommand *c = (const DrawCommand *)SlotTableAt(list->commands, list->order[i]);
    if (c && c->priority >= command->priority) {
      pos = i;
      break;
    }
  }
  // The ranges overlap, so memmove is required. The capacity test at the top guarantees room for
  // the one extra entry.
  memmove(&list->order[pos + 1], &list->order[pos], (size_t)(list->count - pos) * sizeof(int));
  list->order[pos] = slot;
  ++list->count;
  return 1;
}

// Takes a position in drawing order, not a slot number.
const DrawCommand *DrawListAt(const DrawList *list, int i) {
  if (!list || i < 0 || i >= list->count) return nullptr;
  return (const DrawCommand *)SlotTableAt(list->commands, list->order[i]);
}

// Leaves the commands in place, so the same list can be run again until DrawListClear is called.
void DrawListExecute(DrawList *list) {
  if (!list) return;
  for (int i = 0; i < list->count; ++i) DrawCommandExecute(DrawListAt(list, i));
}

void DrawListClear(DrawList *list) {
  if (!list) return;
  for (int i = 0; i < list->count; ++i) SlotTableRemove(list->commands, list->order[i]);
  list->count = 0;
}

// The palette is swapped on the sprite set itself, which other commands may share, so the previous
// override has to be put back after drawing.
void DrawCommandExecute(const DrawCommand *c) {
  if (!c || !c->sprites) return;
  SpriteSet *set = c->sprites;
  Palette *saved = set->overridePalette;
  if (c->palette) set->overridePalette = c->palette;
  // The scaled and rotated kinds mirror through the sign of the scale, while the plain kind gets
  // the flip bits unchanged.
  float xs = (c->flip & 1) ? -c->xScale : c->xScale;
  float ys = (c->flip & 2) ? -c->yScale : c->yScale;
  switch (c->kind) {
    case DRAW_KIND_PLAIN:
      BlitSprite(set, c->spriteSlot, c->x, c->y, c->flip, c->blend, c->src, c->dst);
      break;
    case DRAW_KIND_SCALED:
      BlitSpriteScaled(set, c->spriteSlot, c->blend, c->x, c->y, xs, ys, c->src, c->dst);
      break;
    case DRAW_KIND_ROTATED:
      BlitSpriteRotated(set, c->spriteSlot, c->blend, c->x, c->y, c->angle, xs, ys, 1.0f, 1.0f, c->src,
                        c->dst);
      break;
    default:
      LogPrintf("Draw command of unknown kind %i skipped\n", c->kind);
      break;
  }
  if (c->palette) set->overridePalette = saved;
}

AnimObjectList *AnimObjectListCreate(void) {
  AnimObjectList *list = (AnimObjectList *)MemCalloc(1, (int)sizeof(AnimObjectList));
  if (!list) return nullptr;
  list->objects = SlotTableCreate(ANIM_OBJECT_CAPACITY, (int)sizeof(AnimObject));
  if (!list->objects) {
    free(list);
    return nullptr;
  }
  return list;
}

void AnimObjectListFree(AnimObjectList *list) {
  if (!list) return;
  SlotTableFree(list->objects);
  free(list);
}

void AnimObjectListClear(AnimObjectList *list) {
  if (!list) return;
  for (int i = 0; i < list->objects->capacity; ++i) {
    if (SlotTableAt(list->objects, i)) SlotTableRemove(list->objects, i);
  }
}

// Returns the new object's slot, or -1 if the action cannot be set or the insert fails. The slot
// is what AnimObjectSetLayer expects, and it stops naming this object once AnimObjectListStep or a
// clear removes it.
int AnimObjectListAdd(int x, int y, int flip, AnimObjectList *list, AnimSet *anims, SpriteSet *sprites,
                      int actionNo) {
  if (!list) return -1;
  AnimObject o;
  memset(&o, 0, sizeof o);
  o.x = x;
  o.y = y;
  o.flip = flip;
  o.xScale = 1.0f;
  o.yScale = 1.0f;
  AnimPlayerInit(&o.player, anims, sprites);
  if (!AnimPlayerSetAction(actionNo, &o.player)) return -1;
  return SlotTableInsert(list->objects, &o, 1, 0);
}

void AnimObjectSetLayer(AnimObjectList *list, int slot, int mask, float xScale, float yScale) {
  AnimObject *o = list ? (AnimObject *)SlotTableAt(list->objects, slot) : nullptr;
  if (!o) return;
  // The mask lives in the slot's header rather than in the object. The lookup above must succeed
  // first, since it is what vets the slot number.
  list->objects->headers[slot].key1 = mask;
  o->xScale = xScale;
  o->yScale = yScale;
}

void AnimObjectListStep(AnimObjectList *list) {
  if (!list) return;
  for (int i = 0; i < list->objects->capacity; ++i) {
    AnimObject *o = (AnimObject *)SlotTableAt(list->objects, i);
    // A nonzero result from the step removes the object on that same tick, so it is not drawn
    // again.
    if (o && AnimPlayerStep(&o->player)) SlotTableRemove(list->objects, i);
  }
}

void AnimObjectDraw(AnimObject *object, int x, int y, float factor) {
  if (!object) return;
  // The origin is added before scaling, so it is in the same unscaled units as the object: x 10
  // and object x 5 at factor 2 give 30.
  int px = TruncToIntSat(factor * (float)(x + object->x));
  int py = TruncToIntSat(factor * (float)(y + object->y));
  float xs = object->xScale * factor;
  float ys = object->yScale * factor;
  AnimPlayerDrawScaled(&object->player, px, py, xs, ys, xs, ys, object->flip);
}

void AnimObjectListDrawScaled(AnimObjectList *list, int x, int y, int mask, float factor) {
  if (!list) return;
  SlotTable *t = list->objects;
  for (int i = 0; i < t->capacity; ++i) {
    AnimObject *o = (AnimObject *)SlotTableAt(t, i);
    // One shared bit is enough: a key of 6 is drawn for mask 2 but not for mask 1, and a mask of 0
    // draws nothing.
    if (o && (t->headers[i].key1 & mask)) AnimObjectDraw(o, x, y, factor);
  }
}

void AnimObjectListDraw(AnimObjectList *list, int x, int y, int mask) {
  AnimObjectListDrawScaled(list, x, y, mask, 1.0f);
}
