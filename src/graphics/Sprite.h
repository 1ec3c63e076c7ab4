// Sprite sets: keyed tables of sprites and palettes, copies that share pixels
// but own their palette records, and pixel access for the blitters.
#pragma once

#include <cstdint>

struct SlotTable;
struct Palette;
struct SDL_Surface;

// Storage kinds of a sprite; 2 to 4 are compressed blocks decoded on demand.
// The codes from 0 in order; the name table is made from the same list.
#define SPRITE_KIND_LIST(X)         \
  X(SPRITE_KIND_RAW, "raw")         \
  X(SPRITE_KIND_SURFACE, "surface") \
  X(SPRITE_KIND_RLE8, "rle8")       \
  X(SPRITE_KIND_RLE5, "rle5")       \
  X(SPRITE_KIND_LZ5, "lz5")
enum SpriteKind {
#define SPRITE_KIND_LIST_CODE(name, text) name,
  SPRITE_KIND_LIST(SPRITE_KIND_LIST_CODE)
#undef SPRITE_KIND_LIST_CODE
      SPRITE_KIND_COUNT
};
extern const char *const SpriteKindNames[SPRITE_KIND_COUNT];

// One image; copied by value into a set's sprite table. A zeroed record is empty.
// Its pixels do not change while it is in a set: what is derived from them (the
// decoded block, the opaque runs) is keyed by data and dropped by SpriteRelease,
// so code that rewrites the pixels or data calls SprCacheForget(data) first.
struct Sprite {
  int32_t width, height;
  int32_t axisX, axisY;
  int32_t depth;       // bits per pixel
  int32_t colours;     // 1 << depth for depth <= 8, else 0
  int32_t ownsPixels;  // data belongs to this record
  int32_t kind;        // SpriteKind
  int32_t dataSize;    // pixel bytes (raw) or compressed length (kinds 2-4)
  void *data;          // pixels, SDL_Surface *, or compressed block (u32 decoded size first)
  int32_t ownsRows;
  int32_t *rows;        // byte offset of each row in the raw pixels
  int32_t paletteSlot;  // slot in the set's palette table, -1 for none
};

struct SpriteSet {
  SlotTable *sprites;        // Sprite records keyed (group, number); NULL when none
  uint8_t *data;             // shared data block of many sprites; NULL when none
  SlotTable *palettes;       // Palette records; NULL when none
  SpriteSet *source;         // NULL for a source set, else the source set of this copy
  int32_t copies;            // live copies of this set
  Palette *overridePalette;  // not owned; when set every blit of the set uses it
  uint32_t version;          // version word of the sprite file
};

// Zeroed set with tables of the given capacities (none for 0). NULL on out of memory.
SpriteSet *SprSetCreate(int paletteCapacity, int spriteCapacity);
// Inserts a copy of the sprite under (group, number), growing the table. 1/0.
int SprSetAddSprite(SpriteSet *set, const Sprite *sprite, int group, int number);
// Inserts a copy of the palette under (key1, key2), growing the table. 1/0.
int SprSetAddPalette(SpriteSet *set, const Palette *palette, int key1, int key2);
// The sprite keyed (group, number) in the lowest slot, or NULL.
Sprite *SprSetFindSprite(SpriteSet *set, int group, int number);
// Slot of the sprite keyed (group, number), or -1.
int SprSetFindSpriteSlot(SpriteSet *set, int group, int number);
// The sprite record at a slot of the sprite table, or NULL when the slot is not in use.
Sprite *SprSetSpriteAt(SpriteSet *set, int slot);
// The character palette keyed (1, n), or NULL.
Palette *SprSetFindCharPalette(SpriteSet *set, int n);
// The palette at a slot with its 16-bit table brought up to date, or NULL.
Palette *SprSetPaletteAt(SpriteSet *set, int slot);
// Links the palette (key1, key2) when its colour count equals the sprite's. 1/0.
int SprLinkPalette(SpriteSet *set, Sprite *sprite, int key1, int key2);
// Builds the sprite's row table; returns the height, 0 on failure.
int SprBuildRowTable(Sprite *sprite);
// Forgets its decoded pixels, frees what the record owns and zeroes it.
void SpriteRelease(Sprite *sprite);
// A copy sharing src's sprites and data with its own palette records; NULL on out of memory.
SpriteSet *SprSetCopy(SpriteSet *src);
// Turns dst into a copy of src, reusing dst's palette table; dst or NULL.
SpriteSet *SprSetCopyInto(SpriteSet *dst, SpriteSet *src);
// Frees the set (1, also for NULL); 0 and nothing done while it has live copies.
int SprSetFree(SpriteSet *set);
// Empties the set but keeps the record and its tables; 0 while it has live copies.
int SprSetClear(SpriteSet *set);
// Copies the source's palette record at srcSlot over the copy's at dstSlot. 1/0.
int SprSetRestorePalette(SpriteSet *copy, int dstSlot, int srcSlot);
// The copy's palette (groupA, numberA) takes the source's palette (groupB, numberB). 1/0.
int SprSetRemapPalette(SpriteSet *copy, int groupA, int numberA, int groupB, int numberB);
// Raw pixels of the sprite at a slot (decoded through the cache when compressed), or NULL.
uint8_t *SprPixels(SpriteSet *set, int slot);
// Blits a surface sprite whole with its top-left corner at (x, y) onto the drawing target.
void SprBlitSurface(SpriteSet *set, int slot, int x, int y);
// Sets where SprBlitSurface finds the current drawing target's surface (NULL: nothing drawn).
void SprSetBlitTargetHook(SDL_Surface *(*targetSurface)(void));
