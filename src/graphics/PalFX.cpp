/*
 * Applies timed colour effects to a shared list of palettes, each entry tagged with five mask
 * words. A build empties the current list and lets the registered source callback fill it again.
 * PalFXStep turns an effect record into one tick of work, on the own effect of matching palettes
 * or on the global effect. Work on palettes only edits effect fields and flags; PaletteApplyEffect
 * later rebuilds the colours. Palette operations pile up until a reset, while the global setters
 * replace earlier values.
 */
#include "graphics/PalFX.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/Containers.h"
#include "graphics/Palette.h"
#include "graphics/Sprite.h"

static PalFXList *palFXList = nullptr;
static PalFXListSourcesFn palFXSources = nullptr;
static PalFXQueryFn palFXPaused = nullptr;
static PalFXQueryFn palFXSlowCounter = nullptr;

static int32_t PalFXSat(int64_t v) {
  return (int32_t)(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// Only grows. A failed realloc leaves the old block in place, so entries and capacity stay valid
// as a pair.
static int PalFXListReserve(PalFXList *list, int capacity) {
  if (capacity <= list->capacity) return 1;
  PalFXEntry *e = (PalFXEntry *)realloc(list->entries, (size_t)capacity * sizeof *e);
  if (!e) return 0;
  list->entries = e;
  list->capacity = capacity;
  return 1;
}

PalFXList *PalFXListCreate(void) {
  PalFXList *list = (PalFXList *)calloc(1, sizeof *list);
  if (!list) return nullptr;
  if (!PalFXListReserve(list, PalFXListStartCapacity)) {
    free(list);
    return nullptr;
  }
  palFXList = list;
  return list;
}

void PalFXListFree(PalFXList *list) {
  if (!list) return;
  if (list == palFXList) {
    // The reset walks the current list, so it has to run while the entries and the pointer to them
    // still exist.
    PalFXResetAll();
    palFXList = nullptr;
  }
  free(list->entries);
  free(list);
}

PalFXList *PalFXListGet(void) { return palFXList; }

void PalFXListSetSources(PalFXListSourcesFn sources) { palFXSources = sources; }

void PalFXListBuild(void) {
  if (!palFXList) return;
  PalFXListClear();
  // Clearing released the block, so this allocates afresh; without memory the list stays empty and
  // the sources are not called.
  if (!PalFXListReserve(palFXList, PalFXListStartCapacity)) return;
  if (palFXSources) palFXSources();
}

void PalFXListClear(void) {
  if (!palFXList) return;
  PalFXResetAll();
  free(palFXList->entries);
  palFXList->entries = nullptr;
  palFXList->count = 0;
  palFXList->capacity = 0;
}

static int PalFXMasksEqual(const int32_t *a, const int *b) {
  for (int i = 0; i < PalFXMaskWords; i++)
    if (a[i] != b[i]) return 0;
  return 1;
}

// A palette may stand under several different mask sets, and an operation that matches two of its
// entries hits it twice: adding 10 then gives 20.
int PalFXListAdd(Palette *palette, int mask0, int mask1, int mask2, int mask3, int mask4) {
  if (!palette || !palFXList) return 0;
  const int masks[PalFXMaskWords] = {mask0, mask1, mask2, mask3, mask4};
  PalFXList *list = palFXList;
  for (int i = 0; i < list->count; i++)
    if (list->entries[i].palette == palette && PalFXMasksEqual(list->entries[i].mask, masks)) return 1;
  if (list->count >= list->capacity && !PalFXListReserve(list, list->capacity + PalFXListGrowStep)) return 0;
  PalFXEntry *e = &list->entries[list->count++];
  e->palette = palette;
  for (int i = 0; i < PalFXMaskWords; i++) e->mask[i] = masks[i];
  return 1;
}

void PalFXListAddSet(SpriteSet *set, int mask0, int mask1, int mask2, int mask3, int mask4) {
  if (!set || !set->palettes) return;
  // By index, so a walk the caller has open over the table is not disturbed.
  for (int i = 0; i < set->palettes->capacity; i++) {
    Palette *p = (Palette *)SlotTableAt(set->palettes, i);
    if (p) PalFXListAdd(p, mask0, mask1, mask2, mask3, mask4);
  }
}

void PalFXListRemove(int mask0, int mask1, int mask2, int mask3, int mask4) {
  if (!palFXList) return;
  const int masks[PalFXMaskWords] = {mask0, mask1, mask2, mask3, mask4};
  PalFXList *list = palFXList;
  int kept = 0;
  for (int i = 0; i < list->count; i++) {
    // Kept entries slide down over removed ones; kept never passes i, so no unread entry is
    // overwritten. Removed palettes keep their current effect.
    if (PalFXMasksEqual(list->entries[i].mask, masks)) continue;
    list->entries[kept++] = list->entries[i];
  }
  list->count = kept;
}

void PalFXResetAll(void) {
  if (!palFXList) return;
  for (int i = 0; i < palFXList->count; i++) PaletteResetEffect(palFXList->entries[i].palette);
}

// One shared bit in the same word position is enough; masks that are all zero match nothing.
static int PalFXMatches(const PalFXEntry *e, const int *masks) {
  for (int i = 0; i < PalFXMaskWords; i++)
    if (e->mask[i] & masks[i]) return 1;
  return 0;
}

// The identity flag must go, because PaletteResetEffect skips palettes that carry it.
static void PalFXMarkChanged(Palette *p) { p->flags = (p->flags & ~PalFlagIdentity) | PalFlagDirty; }

void PalFXAdd(const int *masks, int r, int g, int b) {
  if (!palFXList || (r == 0 && g == 0 && b == 0)) return;
  for (int i = 0; i < palFXList->count; i++) {
    PalFXEntry *e = &palFXList->entries[i];
    if (!PalFXMatches(e, masks)) continue;
    PaletteAddEffect(e->palette, r, g, b);
  }
}

void PalFXMul(const int *masks, int r, int g, int b) {
  if (!palFXList || (r == 256 && g == 256 && b == 256)) return;
  for (int i = 0; i < palFXList->count; i++) {
    PalFXEntry *e = &palFXList->entries[i];
    if (!PalFXMatches(e, masks)) continue;
    PaletteMulEffect(e->palette, r, g, b);
  }
}

void PalFXInvert(const int *masks, int flag) {
  if (!palFXList || !flag) return;
  for (int i = 0; i < palFXList->count; i++) {
    PalFXEntry *e = &palFXList->entries[i];
    if (!PalFXMatches(e, masks)) continue;
    // A toggle, so two inverting effects on one palette cancel out.
    e->palette->effect.invert = !e->palette->effect.invert;
    PalFXMarkChanged(e->palette);
  }
}

void PalFXColor(const int *masks, int amount) {
  if (!palFXList || amount == 256) return;
  for (int i = 0; i < palFXList->count; i++) {
    PalFXEntry *e = &palFXList->entries[i];
    if (!PalFXMatches(e, masks)) continue;
    PalEffect *fx = &e->palette->effect;
    fx->colour = PalFXSat(((int64_t)amount * fx->colour) >> 8);
    PalFXMarkChanged(e->palette);
  }
}

void PalFXReset(const int *masks) {
  if (!palFXList) return;
  for (int i = 0; i < palFXList->count; i++) {
    PalFXEntry *e = &palFXList->entries[i];
    if (PalFXMatches(e, masks)) PaletteResetEffect(e->palette);
  }
}

void PalFXOff(PalFX *s) {
  memset(s, 0, sizeof *s);
  s->mulR = s->mulG = s->mulB = s->colour = 256;
}

// Limits are tested in double because converting an out-of-range value to int is undefined; the
// fraction is cut toward zero.
static int PalFXSineAdd(float s, int amplitude, int add) {
  const double v = (double)(s * (float)amplitude + (float)add);
  if (v <= (double)INT32_MIN) return INT32_MIN;
  if (v >= (double)INT32_MAX) return INT32_MAX;
  return (int)v;
}

void PalFXStep(PalFX *s, int mask0, int mask1, int mask2, int mask3, int mask4, int toGlobal, int countTick) {
  if (!s) return;
  const int masks[PalFXMaskWords] = {mask0, mask1, mask2, mask3, mask4};
  // This precedes the time test: a finished effect already has time 0, and its palettes would
  // otherwise keep the last colours.
  if (s->resetPending) {
    if (toGlobal)
      PalGlobalEffectReset();
    else
      PalFXReset(masks);
    s->resetPending = 0;
  }
  if (s->time == 0) return;
  if (palFXPaused && palFXPaused()) return;
  // Slow motion or a call without countTick holds the counter, but the effect is still applied.
  const int advance = countTick && !(palFXSlowCounter && palFXSlowCounter() != 0);
  // With time 3 the effect acts at counters 0, 1 and 2 and ends on the step that finds 3.
  if (s->time != -1 && s->counter >= s->time) {
    PalFXOff(s);
    s->resetPending = 1;
    return;
  }
  int addR = s->addR, addG = s->addG, addB = s->addB;
  if (s->period != 0) {
    // With period 40, counter 10 is a quarter wave: the sine is 1 and the full amplitude joins the
    // plain add.
    const float a = (float)(2.0 * M_PI * (double)s->counter / (double)s->period);
    const float sn = sinf(a);
    addR = PalFXSineAdd(sn, s->sinAddR, s->addR);
    addG = PalFXSineAdd(sn, s->sinAddG, s->addG);
    addB = PalFXSineAdd(sn, s->sinAddB, s->addB);
  }
  if (toGlobal) {
    PalGlobalEffectSetAdd(addR, addG, addB);
    PalGlobalEffectSetMul(s->mulR, s->mulG, s->mulB);
    PalGlobalEffectSetInvert(s->invertAll);
    PalGlobalEffectSetColour(s->colour);
  } else {
    PalFXAdd(masks, addR, addG, addB);
    PalFXMul(masks, s->mulR, s->mulG, s->mulB);
    PalFXInvert(masks, s->invertAll);
    PalFXColor(masks, s->colour);
  }
  // An endless effect stops counting at the int limit instead of overflowing.
  if (advance && s->counter < INT32_MAX) s->counter++;
}

void PalFXSetGameHooks(PalFXQueryFn paused, PalFXQueryFn slowCounter) {
  palFXPaused = paused;
  palFXSlowCounter = slowCounter;
}
