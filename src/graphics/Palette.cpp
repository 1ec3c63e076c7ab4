/*
 * Turns palettes of four bytes per colour into 16-bit 565 tables, passing the colours through an
 * effect of greying, inversion, adding and multiplying. Each palette holds its own effect, and
 * edits to it only set flags; PaletteApplyEffect does the rebuild when flags or the global effect
 * call for it. Changes to the global effect raise a generation number at frame start, which
 * palettes compare with their stamp, and are recorded as published once the frame is presented. A
 * second group of functions applies the same operations straight to colour bytes.
 */
#include "graphics/Palette.h"

#include "core/Stream.h"
#include "core/Video.h"

#include <cstdlib>
#include <cstring>

static PalGlobalEffect *palGlobal = nullptr;

PalEffect PalEffectIdentity(void) {
  PalEffect e;
  e.colour = 256;
  e.addR = e.addG = e.addB = 0;
  e.mulR = e.mulG = e.mulB = 256;
  e.spare = 0;
  e.invert = 0;
  return e;
}

// Inputs must lie in 0..255 or the fields run into each other; 255, 128, 0 packs to 0xFC00.
uint16_t PalPack565(int r, int g, int b) { return (uint16_t)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }

void PaletteTo565(const uint8_t *colours, uint16_t *rgb565, int last) {
  if (!colours || !rgb565) return;
  // last is inclusive, so an empty palette passes -1 and writes nothing.
  for (int i = 0; i <= last && i < PalMaxColours; i++) {
    const uint8_t *c = colours + 4 * i;
    rgb565[i] = PalPack565(c[0], c[1], c[2]);
  }
}

// 64-bit: multipliers and adds come from content and may be large.
static inline int PalLimit(int64_t x) {
  // Values carry 8 fraction bits: 200 x 256 = 51200 gives 200, while 200 x 400 = 80000 stops at
  // 255.
  if (x < 0) return 0;
  if (x >= 65536) return 255;
  return (int)(x >> 8);
}

void PalEffectTo565(const PalEffect *e, const uint8_t *colours, int last, uint16_t *rgb565) {
  if (!e || !colours || !rgb565) return;
  const int h = e->invert ? 255 : 0;
  const int64_t add[3] = {e->addR, e->addG, e->addB};
  const int64_t mul[3] = {e->mulR, e->mulG, e->mulB};
  for (int i = 0; i <= last && i < PalMaxColours; i++) {
    const uint8_t *c = colours + 4 * i;
    // The weights sum to 16, so the shift by 4 keeps white at 255.
    const int grey = (5 * c[0] + 7 * c[1] + 4 * c[2]) >> 4;
    int out[3];
    if (e->colour <= 0) {
      const int l = grey ^ h;
      for (int k = 0; k < 3; k++) out[k] = PalLimit(mul[k] * (add[k] + l));
    } else if (e->colour < 256) {
      // Blend toward grey: colour 128, channel 200 and grey 100 give (25600 + 12800) >> 8 = 150.
      const int t = grey * (256 - e->colour);
      for (int k = 0; k < 3; k++) out[k] = PalLimit(mul[k] * (add[k] + (((e->colour * c[k] + t) >> 8) ^ h)));
    } else {
      for (int k = 0; k < 3; k++) out[k] = PalLimit(mul[k] * (add[k] + (c[k] ^ h)));
    }
    rgb565[i] = PalPack565(out[0], out[1], out[2]);
  }
}

// Adds are summed and factors multiplied, so global 128 with own 512 gives 256. Inversion is an
// OR: two inverted effects stay inverted rather than cancelling.
PalEffect PalEffectCombine(const PalEffect *g, const PalEffect *o) {
  PalEffect e;
  e.colour = (int32_t)(((int64_t)g->colour * o->colour) >> 8);
  e.addR = g->addR + o->addR;
  e.addG = g->addG + o->addG;
  e.addB = g->addB + o->addB;
  e.mulR = (int32_t)(((int64_t)g->mulR * o->mulR) >> 8);
  e.mulG = (int32_t)(((int64_t)g->mulG * o->mulG) >> 8);
  e.mulB = (int32_t)(((int64_t)g->mulB * o->mulB) >> 8);
  e.spare = 0;
  e.invert = (g->invert || o->invert) ? 1 : 0;
  return e;
}

int PalEffectEqual(const PalEffect *a, const PalEffect *b) {
  return a->colour == b->colour && a->addR == b->addR && a->addG == b->addG && a->addB == b->addB &&
         a->mulR == b->mulR && a->mulG == b->mulG && a->mulB == b->mulB && a->spare == b->spare &&
         a->invert == b->invert;
}

int PaletteInit(Palette *p, int count, uint8_t *colours, int copy) {
  if (!p) return 0;
  // Whatever p held is wiped without being freed, so a palette in use must go through PaletteFree
  // first.
  memset(p, 0, sizeof *p);
  if (count < 0 || count > PalMaxColours || (count > 0 && !colours)) return 0;
  p->effect = PalEffectIdentity();
  p->applied = p->effect;
  p->flags = PalFlagIdentity;
  p->count = count;
  if (copy && count > 0) {
    p->colours = (uint8_t *)malloc((size_t)count * 4);
    if (!p->colours) {
      p->count = 0;
      return 0;
    }
    memcpy(p->colours, colours, (size_t)count * 4);
    p->ownsColours = 1;
  } else {
    // Borrowed colours: the caller's buffer must outlive the palette, since each rebuild reads it
    // again.
    p->colours = colours;
  }
  PaletteTo565(p->colours, p->rgb565, count - 1);
  return 1;
}

void PaletteFree(Palette *p) {
  if (!p) return;
  if (p->ownsColours) free(p->colours);
  memset(p, 0, sizeof *p);
}

void PaletteResetEffect(Palette *p) {
  if (p->flags & PalFlagIdentity) return;
  p->effect = PalEffectIdentity();
  p->flags |= PalFlagDirty | PalFlagIdentity;
}

// Effects stack up frame after frame from content values: they stop at the int range.
static int32_t PalEffectSat(int64_t v) {
  return (int32_t)(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

void PaletteMulEffect(Palette *p, int r, int g, int b) {
  if (r == 256 && g == 256 && b == 256) return;
  p->effect.mulR = PalEffectSat(((int64_t)r * p->effect.mulR) >> 8);
  p->effect.mulG = PalEffectSat(((int64_t)g * p->effect.mulG) >> 8);
  p->effect.mulB = PalEffectSat(((int64_t)b * p->effect.mulB) >> 8);
  p->flags = (p->flags & ~PalFlagIdentity) | PalFlagDirty;
}

void PaletteAddEffect(Palette *p, int r, int g, int b) {
  if (r == 0 && g == 0 && b == 0) return;
  p->effect.addR = PalEffectSat((int64_t)p->effect.addR + r);
  p->effect.addG = PalEffectSat((int64_t)p->effect.addG + g);
  p->effect.addB = PalEffectSat((int64_t)p->effect.addB + b);
  p->flags = (p->flags & ~PalFlagIdentity) | PalFlagDirty;
}

// Outside render modes 0 and 2 palettes are rebuilt from their own effect alone.
static int PalGlobalTakesPart(void) {
  const int mode = VideoGet()->renderMode;
  return palGlobal && (mode == 0 || mode == 2);
}

void PaletteApplyEffect(Palette *p) {
  if (!p) return;
  const int generation = palGlobal ? palGlobal->generation : 0;
  const int global = PalGlobalTakesPart();
  // A stale stamp forces a rebuild whatever the flags say; otherwise only a dirty or forced
  // palette goes on.
  if (!(global && p->stamp != generation)) {
    const int dirty = p->flags & PalFlagDirty;
    const int force = p->flags & PalFlagForce;
    if (!dirty && !force) return;
    // A palette that is reset and then given the same effect again is dirty but unchanged, so its
    // table is kept.
    if (dirty && !force && PalEffectEqual(&p->applied, &p->effect)) {
      p->flags &= ~(PalFlagDirty | PalFlagForce);
      p->stamp = generation;
      return;
    }
  }
  // The global effect stays in every rebuild while it takes part: rebuilding
  // from the own effect alone would drop a fade that is still on screen.
  PalEffect e = global ? PalEffectCombine(&palGlobal->current, &p->effect) : p->effect;
  PalEffectTo565(&e, p->colours, p->count - 1, p->rgb565);
  // The own effect is stored, not the combined one, because the test above compares own effects;
  // global changes are caught by the stamp.
  p->applied = p->effect;
  p->flags &= ~(PalFlagDirty | PalFlagForce);
  p->stamp = generation;
}

int PaletteReadReversed(uint8_t *colours, MFstream *stream) {
  if (!colours || !stream) return 0;
  for (int i = 0; i < PalMaxColours; i++) {
    // The first triplet goes to entry 255 and the last to entry 0; the fourth byte is left
    // untouched.
    uint8_t *c = colours + 4 * (PalMaxColours - 1 - i);
    for (int k = 0; k < 3; k++) {
      const int v = MFstreamGetc(stream);
      c[k] = (uint8_t)(v < 0 ? 255 : v);
    }
    // A file cut short loses colours; only the last triplet may be incomplete.
    if (i < PalMaxColours - 1 && MFstreamEof(stream)) return 0;
  }
  return 1;
}

// Works on entries first to last inclusive, in place or into another array. Neutral factors reduce
// it to a copy, and the fourth byte passes through unscaled.
void PalMul(const uint8_t *src, uint8_t *dst, int first, int last, int r, int g, int b) {
  if (first < 0) first = 0;
  if (last >= PalMaxColours) last = PalMaxColours - 1;
  if (r == 256 && g == 256 && b == 256) {
    if (src != dst && last >= first)
      memmove(dst + 4 * first, src + 4 * first, (size_t)(last - first + 1) * 4);
    return;
  }
  const int64_t m[3] = {r, g, b};
  for (int i = first; i <= last; i++) {
    for (int k = 0; k < 3; k++) {
      int64_t v = src[4 * i + k] * m[k];
      dst[4 * i + k] = (uint8_t)(v >= 65536 ? 255 : v < 0 ? 0 : v >> 8);
    }
    if (src != dst) dst[4 * i + 3] = src[4 * i + 3];
  }
}

// Plain byte steps without fraction bits: 250 plus 10 stops at 255, 5 minus 10 at 0.
void PalAdd(const uint8_t *src, uint8_t *dst, int first, int last, int r, int g, int b) {
  if (first < 0) first = 0;
  if (last >= PalMaxColours) last = PalMaxColours - 1;
  if (r == 0 && g == 0 && b == 0) {
    if (src != dst && last >= first)
      memmove(dst + 4 * first, src + 4 * first, (size_t)(last - first + 1) * 4);
    return;
  }
  const int64_t a[3] = {r, g, b};
  for (int i = first; i <= last; i++) {
    for (int k = 0; k < 3; k++) {
      int64_t v = src[4 * i + k] + a[k];
      dst[4 * i + k] = (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    if (src != dst) dst[4 * i + 3] = src[4 * i + 3];
  }
}

// amount is the share of colour kept, out of 256: channel 200 with grey 100 at 64 gives (19200 +
// 12800) >> 8 = 125.
void PalGrey(const uint8_t *src, uint8_t *dst, int first, int last, int amount) {
  if (first < 0) first = 0;
  if (last >= PalMaxColours) last = PalMaxColours - 1;
  if (amount >= 256) {
    if (src != dst && last >= first)
      memmove(dst + 4 * first, src + 4 * first, (size_t)(last - first + 1) * 4);
    return;
  }
  if (amount < 0) amount = 0;
  for (int i = first; i <= last; i++) {
    const uint8_t *c = src + 4 * i;
    const int grey = (5 * c[0] + 7 * c[1] + 4 * c[2]) >> 4;
    uint8_t out[3];
    for (int k = 0; k < 3; k++)
      out[k] = (uint8_t)(amount == 0 ? grey : ((256 - amount) * grey + amount * c[k]) >> 8);
    dst[4 * i + 3] = c[3];
    dst[4 * i + 0] = out[0];
    dst[4 * i + 1] = out[1];
    dst[4 * i + 2] = out[2];
  }
}

void PalInvert(const uint8_t *src, uint8_t *dst, int first, int last) {
  if (first < 0) first = 0;
  if (last >= PalMaxColours) last = PalMaxColours - 1;
  for (int i = first; i <= last; i++) {
    for (int k = 0; k < 3; k++) dst[4 * i + k] = (uint8_t)(255 - src[4 * i + k]);
    dst[4 * i + 3] = src[4 * i + 3];
  }
}

// A repeated call keeps the block and its generation, so stamps held by palettes can still be
// compared with it.
int PalGlobalEffectInit(void) {
  if (!palGlobal) {
    palGlobal = (PalGlobalEffect *)calloc(1, sizeof *palGlobal);
    if (!palGlobal) return 0;
  }
  palGlobal->current = PalEffectIdentity();
  palGlobal->published = palGlobal->current;
  palGlobal->identity = 1;
  return 1;
}

void PalGlobalEffectShutdown(void) {
  free(palGlobal);
  palGlobal = nullptr;
}

PalGlobalEffect *PalGlobalEffectGet(void) { return palGlobal; }

void PalGlobalEffectReset(void) {
  if (!palGlobal) return;
  palGlobal->current = PalEffectIdentity();
  palGlobal->changed = 1;
  palGlobal->identity = 1;
}

// The identity mark returns only through a reset or init, even if setters restore neutral values.
static void PalGlobalMark(void) {
  palGlobal->changed = 1;
  palGlobal->identity = 0;
}

void PalGlobalEffectSetAdd(int r, int g, int b) {
  if (!palGlobal) return;
  PalEffect *c = &palGlobal->current;
  // PalFXStep can set the same values tick after tick; stopping here spares the palettes a
  // rebuild.
  if (c->addR == r && c->addG == g && c->addB == b) return;
  c->addR = r;
  c->addG = g;
  c->addB = b;
  PalGlobalMark();
}

void PalGlobalEffectSetMul(int r, int g, int b) {
  if (!palGlobal) return;
  PalEffect *c = &palGlobal->current;
  if (c->mulR == r && c->mulG == g && c->mulB == b) return;
  c->mulR = r;
  c->mulG = g;
  c->mulB = b;
  PalGlobalMark();
}

void PalGlobalEffectSetColour(int colour) {
  if (!palGlobal || palGlobal->current.colour == colour) return;
  palGlobal->current.colour = colour;
  PalGlobalMark();
}

void PalGlobalEffectSetInvert(int invert) {
  if (!palGlobal || palGlobal->current.invert == invert) return;
  palGlobal->current.invert = invert;
  PalGlobalMark();
}

uint16_t PalGlobalEffectColor565(uint16_t screenColour) {
  if (!palGlobal || palGlobal->identity) return screenColour;
  uint8_t c[4] = {(uint8_t)((screenColour >> 8) & 0xF8), (uint8_t)((screenColour >> 3) & 0xFC),
                  (uint8_t)((screenColour << 3) & 0xF8), 255};
  uint16_t out;
  PalEffectTo565(&palGlobal->current, c, 0, &out);
  return out;
}

// Same order as PalEffectTo565, but each step clamps to a byte: 200 with add 100 and factor 128
// gives 127 here and 150 there before packing. colour must point to four bytes.
void PalGlobalEffectApplyRgb(uint8_t *colour) {
  if (!palGlobal || !colour) return;
  const PalEffect *e = &palGlobal->current;
  PalGrey(colour, colour, 0, 0, e->colour);
  if (e->invert) PalInvert(colour, colour, 0, 0);
  PalAdd(colour, colour, 0, 0, e->addR, e->addG, e->addB);
  PalMul(colour, colour, 0, 0, e->mulR, e->mulG, e->mulB);
}

void PalGlobalEffectFrameStart(void) {
  if (!palGlobal || !palGlobal->changed) return;
  // Back at the published values, the change is dropped. Otherwise the generation moves on at
  // every frame start until presentation clears the mark; the unsigned sum avoids signed overflow.
  if (PalEffectEqual(&palGlobal->current, &palGlobal->published))
    palGlobal->changed = 0;
  else
    palGlobal->generation = (int32_t)((uint32_t)palGlobal->generation + 1u);
}

// Belongs after PalGlobalEffectFrameStart: run first, it would clear the mark before the
// generation moved, and unflagged palettes would keep their old tables.
void PalGlobalEffectFramePresented(void) {
  if (!palGlobal || !palGlobal->changed) return;
  palGlobal->published = palGlobal->current;
  palGlobal->changed = 0;
}
