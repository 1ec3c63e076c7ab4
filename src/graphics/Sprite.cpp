/*
 * Keeps sprites and palettes in slot tables keyed by two numbers and settles who owns their pixels
 * and colours. A source set owns its sprite table and data block; a copy borrows both and has only
 * a palette table of its own, whose records start out borrowing their colour buffers. A copy of a
 * copy is attached to the source set itself, so the counter there tells whether sprites are still
 * shared, and freeing or clearing is refused until it is back at zero. Blitters reach a sprite by
 * slot and get its bytes from SprPixels, which sends compressed kinds through the decode cache.
 */
#include "graphics/Sprite.h"

#include <SDL/SDL.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/Containers.h"
#include "core/Log.h"
#include "graphics/Palette.h"
#include "graphics/SprCache.h"
#include "graphics/SprCodec.h"

const char *const SpriteKindNames[SPRITE_KIND_COUNT] = {
#define SPRITE_KIND_LIST_TEXT(name, text) text,
    SPRITE_KIND_LIST(SPRITE_KIND_LIST_TEXT)
#undef SPRITE_KIND_LIST_TEXT
};

static SDL_Surface *(*sprBlitTarget)(void) = nullptr;

// Record at a used slot, or NULL; slots come from callers and from files.
static void *SprSlotRecord(SlotTable *t, int slot) {
  // A failed find gives -1, which the range test turns into NULL, so callers may pass a find
  // result straight in.
  if (!t || slot < 0 || slot >= t->capacity || !t->headers[slot].used) return nullptr;
  return (uint8_t *)t->data + (size_t)slot * (size_t)t->elemSize;
}

// Creates the table with room for one record on first use, then doubles it whenever it is full: 1,
// 2, 4, 8 and so on.
static int SprTableAdd(SlotTable **table, int elemSize, const void *record, int key1, int key2) {
  if (!*table) {
    *table = SlotTableCreate(1, elemSize);
    if (!*table) {
      OutOfMemoryFlagSet(1);
      return 0;
    }
  }
  SlotTable *t = *table;
  if (t->count >= t->capacity) {
    int64_t grown = (int64_t)t->capacity * 2;
    if (grown < 1) grown = 1;
    // The doubling is done in 64 bits, so a large capacity is refused here instead of wrapping to
    // a negative int.
    if (grown > INT_MAX / 2 || !SlotTableGrow((int)grown, t)) {
      OutOfMemoryFlagSet(1);
      return 0;
    }
  }
  return SlotTableInsert(t, record, key1, key2) >= 0;
}

SpriteSet *SprSetCreate(int paletteCapacity, int spriteCapacity) {
  SpriteSet *set = (SpriteSet *)calloc(1, sizeof(SpriteSet));
  if (!set) {
    OutOfMemoryFlagSet(1);
    return nullptr;
  }
  if (spriteCapacity > 0) {
    set->sprites = SlotTableCreate(spriteCapacity, (int)sizeof(Sprite));
    if (!set->sprites) goto fail;
  }
  if (paletteCapacity > 0) {
    set->palettes = SlotTableCreate(paletteCapacity, (int)sizeof(Palette));
    if (!set->palettes) goto fail;
  }
  return set;
fail:
  SlotTableFree(set->sprites);
  free(set);
  OutOfMemoryFlagSet(1);
  return nullptr;
}

int SprSetAddSprite(SpriteSet *set, const Sprite *sprite, int group, int number) {
  if (!set || !sprite) return 0;
  return SprTableAdd(&set->sprites, (int)sizeof(Sprite), sprite, group, number);
}

int SprSetAddPalette(SpriteSet *set, const Palette *palette, int key1, int key2) {
  if (!set || !palette) return 0;
  return SprTableAdd(&set->palettes, (int)sizeof(Palette), palette, key1, key2);
}

int SprSetFindSpriteSlot(SpriteSet *set, int group, int number) {
  if (!set || !set->sprites) return -1;
  return SlotTableFind(set->sprites, group, number);
}

Sprite *SprSetFindSprite(SpriteSet *set, int group, int number) {
  return SprSetSpriteAt(set, SprSetFindSpriteSlot(set, group, number));
}

Sprite *SprSetSpriteAt(SpriteSet *set, int slot) {
  return set ? (Sprite *)SprSlotRecord(set->sprites, slot) : nullptr;
}

Palette *SprSetFindCharPalette(SpriteSet *set, int n) {
  if (!set || !set->palettes) return nullptr;
  // Unlike SprSetPaletteAt this does not run PaletteApplyEffect, so the 16-bit table may be behind
  // the palette's current effect.
  return (Palette *)SprSlotRecord(set->palettes, SlotTableFind(set->palettes, 1, n));
}

Palette *SprSetPaletteAt(SpriteSet *set, int slot) {
  Palette *p = set ? (Palette *)SprSlotRecord(set->palettes, slot) : nullptr;
  if (p) PaletteApplyEffect(p);
  return p;
}

int SprLinkPalette(SpriteSet *set, Sprite *sprite, int key1, int key2) {
  if (!set || !sprite || !set->palettes) return 0;
  int slot = SlotTableFind(set->palettes, key1, key2);
  Palette *p = (Palette *)SprSlotRecord(set->palettes, slot);
  // A palette of another size could leave pixel indexes without a colour. On refusal the sprite
  // keeps the paletteSlot it had.
  if (!p || p->count != sprite->colours) return 0;
  sprite->paletteSlot = slot;
  return 1;
}

int SprBuildRowTable(Sprite *sprite) {
  // An existing table is left alone and also gives 0, because replacing it here would lose the old
  // allocation.
  if (!sprite || sprite->rows || sprite->height <= 0 || sprite->width < 0) return 0;
  // Depths are rounded up to whole bytes: a 5-bit or 8-bit pixel takes one byte, a 16-bit pixel
  // two. A 16-bit sprite 100 wide thus gets the offsets 0, 200, 400.
  const int64_t rowBytes = (int64_t)((sprite->depth + 7) >> 3) * sprite->width;
  // Only the start of the last row has to fit in 32 bits, hence height - 1.
  if (rowBytes * (sprite->height - 1) > INT32_MAX) return 0;
  sprite->rows = (int32_t *)malloc(sizeof(int32_t) * (size_t)sprite->height);
  if (!sprite->rows) {
    OutOfMemoryFlagSet(1);
    return 0;
  }
  for (int y = 0; y < sprite->height; y++) sprite->rows[y] = (int32_t)(rowBytes * y);
  sprite->ownsRows = 1;
  return sprite->height;
}

void SpriteRelease(Sprite *sprite) {
  if (!sprite) return;
  // This comes before the free because the cache is keyed by this address: a later allocation
  // could get the same address and be served the old sprite's pixels.
  if (sprite->data) SprCacheForget(sprite->data);
  // Without ownsPixels the data is somebody else's, such as a piece of the set's shared block, and
  // only the record is wiped.
  if (sprite->ownsPixels && sprite->data) {
    if (sprite->kind == SPRITE_KIND_SURFACE)
      SDL_FreeSurface((SDL_Surface *)sprite->data);
    else
      free(sprite->data);
  }
  if (sprite->ownsRows) free(sprite->rows);
  memset(sprite, 0, sizeof(Sprite));
}

// Colour buffers belong to the source; a copy's records only borrow them.
static void SprClearPaletteOwnership(SlotTable *t) {
  if (!t) return;
  // Slots not in use are covered as well, since SprReleasePalettes looks at ownsColours in every
  // slot without asking whether it is used.
  for (int i = 0; i < t->capacity; i++)
    ((Palette *)((uint8_t *)t->data + (size_t)i * sizeof(Palette)))->ownsColours = 0;
}

SpriteSet *SprSetCopy(SpriteSet *src) {
  if (!src) return nullptr;
  // With B a copy of A, a copy of B gets A as its source. B's own counter stays at 0, so B can be
  // freed while the new copy lives on.
  SpriteSet *root = src->source ? src->source : src;
  SpriteSet *copy = (SpriteSet *)calloc(1, sizeof(SpriteSet));
  if (!copy) {
    OutOfMemoryFlagSet(1);
    return nullptr;
  }
  *copy = *src;
  copy->source = root;
  copy->copies = 0;
  copy->palettes = nullptr;
  if (src->palettes) {
    copy->palettes = SlotTableClone(src->palettes);
    if (!copy->palettes) {
      free(copy);
      OutOfMemoryFlagSet(1);
      return nullptr;
    }
    SprClearPaletteOwnership(copy->palettes);
  }
  // Counted last, when nothing can fail any more, so the error exits above have no count to undo.
  root->copies++;
  return copy;
}

SpriteSet *SprSetCopyInto(SpriteSet *dst, SpriteSet *src) {
  if (!dst || !src || dst == src || dst->copies > 0) return nullptr;
  SpriteSet *root = src->source ? src->source : src;
  // Clearing the set that owns src's sprites would leave src pointing at freed memory.
  if (root == dst) return nullptr;
  if (!SprSetClear(dst)) return nullptr;
  // SprSetClear leaves a table here only when dst was a source set. It must go now, because the
  // struct copy below overwrites the pointer.
  if (dst->sprites) {
    SlotTableFree(dst->sprites);
    dst->sprites = nullptr;
  }
  SlotTable *kept = dst->palettes;
  *dst = *src;
  dst->palettes = kept;
  dst->source = root;
  dst->copies = 0;
  if (src->palettes) {
    if (!dst->palettes) {
      dst->palettes = SlotTableClone(src->palettes);
      if (!dst->palettes) goto fail;
    } else if (!SlotTableCopy(dst->palettes, src->palettes)) {
      goto fail;
    }
    SprClearPaletteOwnership(dst->palettes);
  } else if (dst->palettes) {
    // No palettes in the source: the kept table must not hold stale records.
    for (int i = 0; i <= dst->palettes->capacity; i++) dst->palettes->headers[i] = SlotHeader{};
    dst->palettes->count = dst->palettes->first = dst->palettes->last = 0;
  }
  root->copies++;
  return dst;
fail:
  // Left as an empty source set that shares nothing.
  OutOfMemoryFlagSet(1);
  // After the struct copy these are src's pointers. With source NULL, a later SprSetFree would
  // take dst for their owner and free them, so they are cleared.
  dst->sprites = nullptr;
  dst->data = nullptr;
  dst->source = nullptr;
  if (dst->palettes) {
    for (int i = 0; i <= dst->palettes->capacity; i++) dst->palettes->headers[i] = SlotHeader{};
    dst->palettes->count = dst->palettes->first = dst->palettes->last = 0;
  }
  return nullptr;
}

static void SprReleasePalettes(SlotTable *t) {
  if (!t) return;
  for (int i = 0; i < t->capacity; i++) {
    Palette *p = (Palette *)((uint8_t *)t->data + (size_t)i * sizeof(Palette));
    // Ownership and pointer are reset after the free, so a set that is cleared and later freed
    // does not release a buffer twice.
    if (p->ownsColours) free(p->colours);
    p->ownsColours = 0;
    p->colours = nullptr;
  }
}

static void SprReleaseSprites(SlotTable *t) {
  if (!t) return;
  for (int i = t->first; t->count > 0 && i <= t->last; i++)
    if (t->headers[i].used) SpriteRelease((Sprite *)((uint8_t *)t->data + (size_t)i * sizeof(Sprite)));
}

static void SprEmptyTable(SlotTable *t) {
  if (!t) return;
  for (int i = 0; i <= t->capacity; i++) t->headers[i] = SlotHeader{};
  t->count = t->first = t->last = t->cursor = 0;
}

int SprSetFree(SpriteSet *set) {
  if (!set) return 1;
  if (set->copies > 0) return 0;
  SprReleasePalettes(set->palettes);
  SlotTableFree(set->palettes);
  if (set->source) {
    // A copy gives back only its place in the count; the sprites and the data block stay with the
    // source.
    set->source->copies--;
  } else {
    // Sprites are released before the data block is freed, so that the cache has dropped their
    // addresses while the block is still allocated.
    SprReleaseSprites(set->sprites);
    SlotTableFree(set->sprites);
    free(set->data);
  }
  free(set);
  return 1;
}

int SprSetClear(SpriteSet *set) {
  if (!set) return 0;
  if (set->copies > 0) return 0;
  SprReleasePalettes(set->palettes);
  SprEmptyTable(set->palettes);
  // A cleared copy is detached and becomes an empty source set: it no longer counts at its old
  // source, and later additions create a sprite table of its own.
  if (set->source) {
    set->source->copies--;
    set->source = nullptr;
    set->sprites = nullptr;
    set->data = nullptr;
  } else {
    SprReleaseSprites(set->sprites);
    SprEmptyTable(set->sprites);
    free(set->data);
    set->data = nullptr;
  }
  return 1;
}

int SprSetRestorePalette(SpriteSet *copy, int dstSlot, int srcSlot) {
  if (!copy || !copy->source) return 0;
  Palette *dst = (Palette *)SprSlotRecord(copy->palettes, dstSlot);
  Palette *src = (Palette *)SprSlotRecord(copy->source->palettes, srcSlot);
  if (!dst || !src || dst->count != src->count) return 0;
  *dst = *src;
  // The colour buffer still belongs to the source set's record; two owners would free it twice.
  dst->ownsColours = 0;
  return 1;
}

int SprSetRemapPalette(SpriteSet *copy, int groupA, int numberA, int groupB, int numberB) {
  if (!copy || !copy->source || !copy->palettes) return 0;
  int a = SlotTableFind(copy->palettes, groupA, numberA);
  int b = SlotTableFind(copy->palettes, groupB, numberB);
  if (a < 0 || b < 0) return 0;
  // Slot b is found in the copy's table but read from the source's, so the same key must sit in
  // the same slot in both.
  return SprSetRestorePalette(copy, a, b);
}

uint8_t *SprPixels(SpriteSet *set, int slot) {
  Sprite *s = SprSetSpriteAt(set, slot);
  if (!s || !s->data) return nullptr;
  switch (s->kind) {
    case SPRITE_KIND_RAW:
      return (uint8_t *)s->data;
    case SPRITE_KIND_SURFACE:
      return (uint8_t *)((SDL_Surface *)s->data)->pixels;
    case SPRITE_KIND_RLE8:
    case SPRITE_KIND_RLE5:
    case SPRITE_KIND_LZ5: {
      // The blitters read width x height bytes: a block that claims another size is never handed out.
      int64_t n = SprDecodedSize((const uint8_t *)s->data, s->dataSize);
      // A sprite of 40 x 30 must decode to exactly 1200 bytes.
      if (n < 0 || n != (int64_t)s->width * s->height) return nullptr;
      uint8_t *out = nullptr;
      if (!SprCacheGetPixels(s->kind, (const uint8_t *)s->data, s->dataSize, &out)) return nullptr;
      return out;
    }
    default:
      LogPrintf("SprPixels: sprite of unknown kind %d\n", s->kind);
      return nullptr;
  }
}

void SprSetBlitTargetHook(SDL_Surface *(*targetSurface)(void)) { sprBlitTarget = targetSurface; }

void SprBlitSurface(SpriteSet *set, int slot, int x, int y) {
  Sprite *s = SprSetSpriteAt(set, slot);
  if (!s || s->kind != SPRITE_KIND_SURFACE || !s->data || !sprBlitTarget) return;
  SDL_Surface *target = sprBlitTarget();
  if (!target) return;
  SDL_Rect at;
  at.x = (Sint16)x;
  at.y = (Sint16)y;
  // SDL reads only the position of the target rectangle and takes the size from the source
  // surface, so width and height can be zero.
  at.w = 0;
  at.h = 0;
  SDL_BlitSurface((SDL_Surface *)s->data, nullptr, target, &at);
}
