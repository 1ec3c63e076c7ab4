// Priority-sorted sprite draw commands, one-shot animation objects and the blit dispatch.
#pragma once

#include "graphics/scene/AnimPlayer.h"

struct SlotTable;
struct SpriteSet;
struct Palette;

// The codes from 0 in order; the name table is made from the same list.
#define DRAW_KIND_LIST(X)       \
  X(DRAW_KIND_NONE, "none")     \
  X(DRAW_KIND_PLAIN, "plain")   \
  X(DRAW_KIND_SCALED, "scaled") \
  X(DRAW_KIND_ROTATED, "rotated")
enum DrawKind {
#define DRAW_KIND_LIST_CODE(name, text) name,
  DRAW_KIND_LIST(DRAW_KIND_LIST_CODE)
#undef DRAW_KIND_LIST_CODE
      DRAW_KIND_COUNT
};
extern const char *const DrawKindNames[DRAW_KIND_COUNT];

struct DrawCommand {
  int priority;
  SpriteSet *sprites;
  int spriteSlot;
  Palette *palette;  // used for this draw only, or NULL
  int x, y;
  int kind;  // DrawKind
  int blend;
  int src, dst;
  float xScale, yScale;
  float angle;
  int flip;  // bit 0 horizontal, bit 1 vertical
};

struct DrawList {
  SlotTable *commands;  // DrawCommand keyed (0, priority)
  int *order;           // slot indices ascending by priority
  int count;
  int capacity;
};

struct AnimObject {
  int x, y;
  int flip;
  float xScale, yScale;
  AnimPlayer player;
};

struct AnimObjectList {
  SlotTable *objects;  // AnimObject, first key = draw mask
};

enum { ANIM_OBJECT_CAPACITY = 32 };

// New list; NULL with "Out of memory." in LibErrorText.
DrawList *DrawListCreate(int capacity);
// Frees the list; NULL does nothing.
void DrawListFree(DrawList *list);
// Queues a copy of the command -> 1, or 0 when full; equal priorities run newest first.
int DrawListAdd(const DrawCommand *command, DrawList *list);
// Runs every command from low to high priority (does not empty the list).
void DrawListExecute(DrawList *list);
// Empties the list.
void DrawListClear(DrawList *list);
// The command at position i of the run order, or NULL.
const DrawCommand *DrawListAt(const DrawList *list, int i);
// Runs one command, with its palette as the set's override for this draw only.
void DrawCommandExecute(const DrawCommand *command);

// New list of 32 objects; NULL with the out-of-memory flag.
AnimObjectList *AnimObjectListCreate(void);
// Frees the list; NULL does nothing.
void AnimObjectListFree(AnimObjectList *list);
// Removes every object.
void AnimObjectListClear(AnimObjectList *list);
// Adds a one-shot animation -> slot, or -1 (action missing or list full).
int AnimObjectListAdd(int x, int y, int flip, AnimObjectList *list, AnimSet *anims, SpriteSet *sprites,
                      int actionNo);
// Sets object slot's draw mask and scales; nothing for a free slot.
void AnimObjectSetLayer(AnimObjectList *list, int slot, int mask, float xScale, float yScale);
// Steps every object; removes those whose action looped.
void AnimObjectListStep(AnimObjectList *list);
// Draws the objects whose mask shares a bit with mask at (x + object x, y + object y).
void AnimObjectListDraw(AnimObjectList *list, int x, int y, int mask);
// As AnimObjectListDraw with positions and scales multiplied by factor.
void AnimObjectListDrawScaled(AnimObjectList *list, int x, int y, int mask, float factor);
// Draws one object at a position with a scale factor.
void AnimObjectDraw(AnimObject *object, int x, int y, float factor);

// Unscaled draw through the blitter for flip x blend; codes -1 and 0 normal, 1 add, 2 sub, 3 alpha.
void BlitSprite(SpriteSet *set, int slot, int x, int y, int flip, int blend, int src, int dst);
// Scaled draw; flips travel as the signs of the scales.
void BlitSpriteScaled(SpriteSet *set, int slot, int blend, int x, int y, float xScale, float yScale, int src,
                      int dst);
// Rotated draw by angle degrees with a second, screen-aligned scale pair.
void BlitSpriteRotated(SpriteSet *set, int slot, int blend, int x, int y, float angle, float xScale,
                       float yScale, float xScale2, float yScale2, int src, int dst);
