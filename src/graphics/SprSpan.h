// Opaque runs of 8-bit sprites: for each row, the runs of pixels other than
// index 0, found once per sprite and kept beside the decode cache until the
// sprite is forgotten. With them, the runs' RGB565 colours through one palette
// table, so a keyed draw copies runs instead of testing pixels. Draws come from
// one thread (only they make room in the store); any thread may forget its own sprites.
#pragma once

#include <cstdint>

// One run: length pixels from column start; offset is the index of its first
// pixel among all the sprite's run pixels, in row order.
struct SprSpan {
  uint16_t start, length;
  uint32_t offset;
};

struct SprSpans {
  int32_t width, height;
  int32_t count;             // runs in all rows
  int64_t pixels;            // pixels in all runs
  const uint32_t *rowFirst;  // height + 1 entries: row r's runs are rowFirst[r] .. rowFirst[r + 1] - 1
  const SprSpan *spans;
};

// The 8-bit pixels of a sprite as the blitters read them.
struct SprPixelRows {
  const uint8_t *pixels;
  const int32_t *rows;  // row offsets, NULL: rows are pitch bytes apart
  int32_t pitch;
  int32_t width, height;
};

// The runs of the sprite whose pixels owner stands for (its data pointer),
// found from px on first use; NULL when the sprite is wider than 65,535 or
// memory is short. Valid until owner is forgotten or the store makes room.
const SprSpans *SprSpansGet(const void *owner, const SprPixelRows *px);
// The RGB565 colour of every run pixel through pal (256 entries), in run
// order, readable 32 words past the last; kept for the last two tables asked for twice in a row and rebuilt
// when a palette change or effect changes the table. NULL while a table has
// not yet been asked for twice in a row: a table that changes every frame
// is cheaper looked up than converted.
const uint16_t *SprSpansColours(const SprSpans *spans, const SprPixelRows *px, const uint16_t *pal);
// SprSpansGet and, when it gives runs, SprSpansColours of them through pal
// into *colours (NULL when none), in one look-up.
const SprSpans *SprSpansGetColours(const void *owner, const SprPixelRows *px, const uint16_t *pal,
                                   const uint16_t **colours);
// Drops owner's runs and colours, if any.
void SprSpansForget(const void *owner);
// Drops everything held.
void SprSpansClear(void);
// Bytes the store may hold before it drops the least recently used sprites.
void SprSpansSetBudget(int64_t bytes);
// Sprites and bytes held (for checks).
int SprSpansHeld(int64_t *bytes);
