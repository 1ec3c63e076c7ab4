// Timed palette effects and the list of palettes they may touch, selected by
// five owner mask words per entry.
#pragma once

#include <cstdint>

struct Palette;
struct SpriteSet;

// One timed effect; a zeroed record with colour and multipliers 256 is off.
struct PalFX {
  int32_t counter;  // ticks since the start
  int32_t time;     // duration; 0 off, -1 endless
  int32_t colour;   // 256 full colour, 0 grey
  int32_t addR, addG, addB;
  int32_t mulR, mulG, mulB;
  int32_t sinAddR, sinAddG, sinAddB;
  int32_t invertAll;
  int32_t period;        // sine period in ticks; 0 no sine
  int32_t resetPending;  // ended: reset the touched palettes at the next step
};

enum { PalFXMaskWords = 5, PalFXListStartCapacity = 64, PalFXListGrowStep = 16 };

struct PalFXEntry {
  Palette *palette;
  int32_t mask[PalFXMaskWords];
};

struct PalFXList {
  PalFXEntry *entries;
  int32_t capacity;
  int32_t count;
};

// Fills the list with the fight's palettes (PalFXListAdd / PalFXListAddSet calls).
typedef void (*PalFXListSourcesFn)(void);
// Game-loop state the step reads; NULL means 0.
typedef int (*PalFXQueryFn)(void);

// Creates an empty list and makes it the one the PalFX functions work on; NULL on no memory.
PalFXList *PalFXListCreate(void);
// Frees a list (resetting its palettes first when it is the current one).
void PalFXListFree(PalFXList *list);
// The current list, NULL when none.
PalFXList *PalFXListGet(void);
// Sets the function that adds the fight's palettes during a build.
void PalFXListSetSources(PalFXListSourcesFn sources);
// Clears the list, then rebuilds it with room for 64 entries from the sources.
void PalFXListBuild(void);
// Resets every listed palette, then frees the entries.
void PalFXListClear(void);
// Adds a palette under five masks (once per palette and masks); 1/0.
int PalFXListAdd(Palette *palette, int mask0, int mask1, int mask2, int mask3, int mask4);
// Adds every palette of the set's palette table.
void PalFXListAddSet(SpriteSet *set, int mask0, int mask1, int mask2, int mask3, int mask4);
// Removes every entry with exactly these masks, keeping the order of the rest.
void PalFXListRemove(int mask0, int mask1, int mask2, int mask3, int mask4);
// Own effect of every listed palette back to identity.
void PalFXResetAll(void);

// Operations on the listed palettes that share a mask bit with the given masks.
void PalFXAdd(const int *masks, int r, int g, int b);
void PalFXMul(const int *masks, int r, int g, int b);
void PalFXInvert(const int *masks, int flag);
void PalFXColor(const int *masks, int amount);
void PalFXReset(const int *masks);

// One tick of an effect on the masked palettes, or on the global effect with toGlobal.
void PalFXStep(PalFX *state, int mask0, int mask1, int mask2, int mask3, int mask4, int toGlobal,
               int countTick);
// Sets the effect off: zeroed, colour and multipliers 256.
void PalFXOff(PalFX *state);

// The game loop's pause flag and slow-motion counter, read by PalFXStep.
void PalFXSetGameHooks(PalFXQueryFn paused, PalFXQueryFn slowCounter);
