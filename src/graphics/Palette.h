// Palettes of 8-bit sprites, their colour effects and the global (whole-screen)
// colour effect, with the RGB565 conversion used by the blitters and primitives.
#pragma once

#include <cstdint>

struct MFstream;

// A colour effect; compared field by field as a whole.
struct PalEffect {
  int32_t colour;            // 256 full colour, 0 grey, between a mix
  int32_t addR, addG, addB;  // signed, added per channel
  int32_t mulR, mulG, mulB;  // 256 = 1.0
  int32_t spare;             // always 0
  int32_t invert;            // non-zero: channels inverted
};

enum {
  PalFlagDirty = 1,     // own effect changed
  PalFlagForce = 2,     // colours changed: rebuild whatever the effect
  PalFlagIdentity = 4,  // own effect is the identity
};

enum { PalMaxColours = 256 };

// Colours are 4 bytes each: red, green, blue, and a fourth byte (255 here).
struct Palette {
  int32_t count;        // colours, up to 256
  int32_t ownsColours;  // 1 when colours belongs to the record
  uint8_t *colours;     // count x 4 bytes
  PalEffect effect;     // own effect
  PalEffect applied;    // own effect the table was last built from
  int32_t flags;        // PalFlag* bits
  int32_t stamp;        // global generation the table was built for
  uint16_t rgb565[PalMaxColours];
};

struct PalGlobalEffect {
  PalEffect current;    // being set for this frame
  PalEffect published;  // as of the last presented frame
  int32_t changed;      // current changed since it was last published
  int32_t generation;   // palettes stamped otherwise are rebuilt
  int32_t identity;     // current is known to be the identity
};

// The identity effect.
PalEffect PalEffectIdentity(void);
// Zeroes the palette, identity effects, builds the table; copy=1 takes a copy of the colours. 0 on bad count
// or no memory.
int PaletteInit(Palette *palette, int count, uint8_t *colours, int copy);
// Frees owned colours and zeroes the record.
void PaletteFree(Palette *palette);
// Own effect back to identity (marked dirty) unless it already is.
void PaletteResetEffect(Palette *palette);
// Scales the own multipliers by r, g, b (256 = 1.0), saturating at the int range;
// nothing when all are 256.
void PaletteMulEffect(Palette *palette, int r, int g, int b);
// Adds r, g, b to the own additions, saturating at the int range; nothing when all are 0.
void PaletteAddEffect(Palette *palette, int r, int g, int b);
// Brings the RGB565 table up to date with the own and the global effect (the
// latter only in the video layer's render modes 0 and 2).
void PaletteApplyEffect(Palette *palette);

// Global effect combined with an own effect.
PalEffect PalEffectCombine(const PalEffect *global, const PalEffect *own);
// 1 when all nine fields are equal.
int PalEffectEqual(const PalEffect *a, const PalEffect *b);
// Converts colours 0..last through the effect into RGB565.
void PalEffectTo565(const PalEffect *effect, const uint8_t *colours, int last, uint16_t *rgb565);
// Converts colours 0..last straight to RGB565.
void PaletteTo565(const uint8_t *colours, uint16_t *rgb565, int last);
// Packs one colour to RGB565.
uint16_t PalPack565(int r, int g, int b);

// Reads a 768-byte palette file (stored last colour first) into 256 colours; 1/0.
int PaletteReadReversed(uint8_t *colours, MFstream *stream);

// Colour-array steps over colours first..last from src into dst (may be the same array).
void PalMul(const uint8_t *src, uint8_t *dst, int first, int last, int r, int g, int b);
void PalAdd(const uint8_t *src, uint8_t *dst, int first, int last, int r, int g, int b);
void PalGrey(const uint8_t *src, uint8_t *dst, int first, int last, int amount);
void PalInvert(const uint8_t *src, uint8_t *dst, int first, int last);

// Allocates the global effect when absent, identity; 1/0.
int PalGlobalEffectInit(void);
// Frees the global effect.
void PalGlobalEffectShutdown(void);
// The global effect record, NULL before init.
PalGlobalEffect *PalGlobalEffectGet(void);
// Current effect back to identity (changed, identity set).
void PalGlobalEffectReset(void);
// Sets current add or mul; a difference marks it changed and not identity.
void PalGlobalEffectSetAdd(int r, int g, int b);
void PalGlobalEffectSetMul(int r, int g, int b);
// Sets current colour amount and invert with the same rule.
void PalGlobalEffectSetColour(int colour);
void PalGlobalEffectSetInvert(int invert);
// An RGB565 colour through the current global effect (unchanged while identity).
uint16_t PalGlobalEffectColor565(uint16_t screenColour);
// Applies the current global effect to one 4-byte colour in place.
void PalGlobalEffectApplyRgb(uint8_t *colour);
// Frame protocol, before drawing a frame: advances the generation when the effect changed.
void PalGlobalEffectFrameStart(void);
// Frame protocol, after presenting a drawn frame: publishes a changed effect.
void PalGlobalEffectFramePresented(void);
