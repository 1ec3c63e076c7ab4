// Afterimage trails (a ring of a fighter's or a projectile's earlier poses,
// drawn behind it with a growing tint) and the debug overlay's texts and
// collision boxes.
#pragma once

#include <cstdint>

#include "characters/script/SCtrlBlock.h"
#include "graphics/Palette.h"

struct AnimPlayer;
struct ClsnList;
struct Clipboard;
struct Font;
struct SlotTable;

enum { AFTERIMAGE_CAPACITY = 60 };

struct AfterImageFrame {
  int spriteSlot;  // -1 a blank frame
  float x, y;
  float xScale, yScale;
  int flip;  // bit 0 horizontal, bit 1 vertical
  int priority;
  float angle;
  Palette palette;  // colours point at the frame's own buffer
  uint8_t colours[256 * 4];
};

struct AfterImageBuffer {
  AfterImageFrame *frames;
  int capacity;
  AnimPlayer *source;  // NULL: the buffer is free
  int oldest, next;
  int counter;
  int active;
  AfterImageSettings settings;
};

// Prepares the buffer's ring -> 1, or 0 with the out-of-memory flag.
int AfterImageInit(AfterImageBuffer *b);
// Frees the ring and clears the record; NULL does nothing.
void AfterImageFree(AfterImageBuffer *b);
// Records one tick of the owner's pose -> 1 while the trail goes on, 0 when it is over.
int AfterImageAdd(AfterImageBuffer *b, int flags, float x, float y, float xScale, float yScale, float angle,
                  int advance);
// Queues the recorded poses into the source's draw list, behind priority cap.
void AfterImageDraw(AfterImageBuffer *b, int dx, int dy, int cap);
// The pool of count buffers keyed (0, index) -> the table, or NULL with the out-of-memory flag.
SlotTable *AfterImagePoolCreate(int count);
// Frees every buffer and the pool; NULL does nothing.
void AfterImagePoolFree(SlotTable *pool);
// The first free buffer of the pool, or NULL.
AfterImageBuffer *AfterImagePoolTake(SlotTable *pool);
// Switches the trail off and gives the buffer back to its pool; NULL does nothing.
void AfterImageRelease(AfterImageBuffer *b);

// Outlines (or fills) every box of l at (x, y) scaled and flipped, in colour.
void DebugDrawClsnBoxes(const ClsnList *l, float x, float y, float xScale, float yScale, int colour,
                        int flags, int fill);
// Prints the clipboard's lines from its oldest at x 10 from y down.
void DebugDrawTextRing(Font *font, const Clipboard *c, int y);
// The debug information lines about the player of slot n (0: nothing).
void DebugDrawInfo(int n);
