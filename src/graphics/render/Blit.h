// Sprite blitters: 8-bit paletted sprites onto the 16-bit RGB565 drawing target.
// Dispatchers (SprDraw*) check the draw gate and pick a worker once per draw;
// workers (Blit16*) clip, place and run one pixel loop per blend and flip.
// Every call draws onto the target selected by ScreenBufferSelect and returns nothing.
#pragma once
#include <cstdint>

struct SpriteSet;

// Blend code of a draw; opaque and shadow are reached only by direct calls.
typedef int BlendMode;
enum {
  BLEND_DEFAULT = -1,  // same as BLEND_NONE
  BLEND_NONE = 0,
  BLEND_ADD = 1,
  BLEND_SUB = 2,
  BLEND_ADDALPHA = 3,
};

// Flip code of a draw.
enum {
  FLIP_NONE = 0,
  FLIP_H = 1,
  FLIP_V = 2,
  FLIP_HV = 3,
};

// Ceiling of v as an integer (values beyond the int range are held at its ends).
int CeilToInt(float v);

// Unscaled dispatchers: the sprite's axis lands at (x, y).
void SprDraw(SpriteSet *set, int slot, int x, int y);
void SprDrawH(SpriteSet *set, int slot, int x, int y);
void SprDrawV(SpriteSet *set, int slot, int x, int y);
void SprDrawHV(SpriteSet *set, int slot, int x, int y);
void SprDrawAdd(SpriteSet *set, int slot, int x, int y);
void SprDrawAddH(SpriteSet *set, int slot, int x, int y);
void SprDrawAddV(SpriteSet *set, int slot, int x, int y);
void SprDrawAddHV(SpriteSet *set, int slot, int x, int y);
void SprDrawSub(SpriteSet *set, int slot, int x, int y);
void SprDrawSubH(SpriteSet *set, int slot, int x, int y);
void SprDrawSubV(SpriteSet *set, int slot, int x, int y);
void SprDrawSubHV(SpriteSet *set, int slot, int x, int y);
// Add-alpha with source factor S and destination factor D, each 0..256 (256 = 1.0).
void SprDrawAlpha(SpriteSet *set, int slot, int x, int y, int srcFactor, int dstFactor);
void SprDrawAlphaH(SpriteSet *set, int slot, int x, int y, int srcFactor, int dstFactor);
void SprDrawAlphaV(SpriteSet *set, int slot, int x, int y, int srcFactor, int dstFactor);
void SprDrawAlphaHV(SpriteSet *set, int slot, int x, int y, int srcFactor, int dstFactor);

// Scaled sign dispatchers: W = width * xscale, H = height * yscale; a negative
// scale flips along that axis, a scale of 0 draws nothing.
void SprDrawScaled(SpriteSet *set, int slot, float x, float y, float xscale, float yscale);
void SprDrawAddScaled(SpriteSet *set, int slot, float x, float y, float xscale, float yscale);
void SprDrawSubScaled(SpriteSet *set, int slot, float x, float y, float xscale, float yscale);
void SprDrawAlphaScaled(SpriteSet *set, int slot, float x, float y, float xscale, float yscale, int srcFactor,
                        int dstFactor);
void SprDrawShadowScaled(SpriteSet *set, int slot, float x, float y, float xscale, float yscale,
                         uint16_t colour);
// Opaque (index 0 drawn too); only when both scales are above 0.
void SprDrawOpaqueScaled(SpriteSet *set, int slot, float x, float y, float xscale, float yscale);
// SprDrawScaled with the sprite's palette slot replaced for this call only.
void SprDrawScaledWithPalette(SpriteSet *set, int slot, int paletteSlot, float x, float y, float xscale,
                              float yscale);

// Sized dispatchers: the sprite drawn W x H target pixels large.
void SprDrawSized(SpriteSet *set, int slot, float x, float y, float W, float H);
void SprDrawSizedH(SpriteSet *set, int slot, float x, float y, float W, float H);
void SprDrawSizedV(SpriteSet *set, int slot, float x, float y, float W, float H);
void SprDrawSizedHV(SpriteSet *set, int slot, float x, float y, float W, float H);
void SprDrawOpaqueSized(SpriteSet *set, int slot, float x, float y, float W, float H);
void SprDrawAddSized(SpriteSet *set, int slot, float x, float y, float W, float H);
void SprDrawAddSizedH(SpriteSet *set, int slot, float x, float y, float W, float H);
void SprDrawAddSizedV(SpriteSet *set, int slot, float x, float y, float W, float H);
void SprDrawAddSizedHV(SpriteSet *set, int slot, float x, float y, float W, float H);
void SprDrawAlphaSized(SpriteSet *set, int slot, float x, float y, float W, float H, int srcFactor,
                       int dstFactor);
void SprDrawAlphaSizedH(SpriteSet *set, int slot, float x, float y, float W, float H, int srcFactor,
                        int dstFactor);
void SprDrawAlphaSizedV(SpriteSet *set, int slot, float x, float y, float W, float H, int srcFactor,
                        int dstFactor);
void SprDrawAlphaSizedHV(SpriteSet *set, int slot, float x, float y, float W, float H, int srcFactor,
                         int dstFactor);
void SprDrawSubSized(SpriteSet *set, int slot, float x, float y, float W, float H);
void SprDrawSubSizedH(SpriteSet *set, int slot, float x, float y, float W, float H);
void SprDrawSubSizedV(SpriteSet *set, int slot, float x, float y, float W, float H);
void SprDrawSubSizedHV(SpriteSet *set, int slot, float x, float y, float W, float H);
void SprDrawShadowSized(SpriteSet *set, int slot, float x, float y, float W, float H, uint16_t colour);
void SprDrawShadowSizedH(SpriteSet *set, int slot, float x, float y, float W, float H, uint16_t colour);
void SprDrawShadowSizedV(SpriteSet *set, int slot, float x, float y, float W, float H, uint16_t colour);
void SprDrawShadowSizedHV(SpriteSet *set, int slot, float x, float y, float W, float H, uint16_t colour);

// Unscaled workers (no draw gate).
void Blit16Key(SpriteSet *set, int slot, int x, int y);
void Blit16KeyH(SpriteSet *set, int slot, int x, int y);
void Blit16KeyV(SpriteSet *set, int slot, int x, int y);
void Blit16KeyHV(SpriteSet *set, int slot, int x, int y);
void Blit16Opaque(SpriteSet *set, int slot, int x, int y);
void Blit16Add(SpriteSet *set, int slot, int x, int y);
void Blit16AddH(SpriteSet *set, int slot, int x, int y);
void Blit16AddV(SpriteSet *set, int slot, int x, int y);
void Blit16AddHV(SpriteSet *set, int slot, int x, int y);
void Blit16Sub(SpriteSet *set, int slot, int x, int y);
void Blit16SubH(SpriteSet *set, int slot, int x, int y);
void Blit16SubV(SpriteSet *set, int slot, int x, int y);
void Blit16SubHV(SpriteSet *set, int slot, int x, int y);
void Blit16Alpha(SpriteSet *set, int slot, int x, int y, int srcFactor, int dstFactor);
void Blit16AlphaH(SpriteSet *set, int slot, int x, int y, int srcFactor, int dstFactor);
void Blit16AlphaV(SpriteSet *set, int slot, int x, int y, int srcFactor, int dstFactor);
void Blit16AlphaHV(SpriteSet *set, int slot, int x, int y, int srcFactor, int dstFactor);

// Scaled workers: (x, y) is the axis point, W x H the destination size.
void Blit16KeyScaled(SpriteSet *set, int slot, float x, float y, float W, float H);
void Blit16KeyScaledH(SpriteSet *set, int slot, float x, float y, float W, float H);
void Blit16KeyScaledV(SpriteSet *set, int slot, float x, float y, float W, float H);
void Blit16KeyScaledHV(SpriteSet *set, int slot, float x, float y, float W, float H);
void Blit16OpaqueScaled(SpriteSet *set, int slot, float x, float y, float W, float H);
void Blit16AddScaled(SpriteSet *set, int slot, float x, float y, float W, float H);
void Blit16AddScaledH(SpriteSet *set, int slot, float x, float y, float W, float H);
void Blit16AddScaledV(SpriteSet *set, int slot, float x, float y, float W, float H);
void Blit16AddScaledHV(SpriteSet *set, int slot, float x, float y, float W, float H);
void Blit16AlphaScaled(SpriteSet *set, int slot, float x, float y, float W, float H, int srcFactor,
                       int dstFactor);
void Blit16AlphaScaledH(SpriteSet *set, int slot, float x, float y, float W, float H, int srcFactor,
                        int dstFactor);
void Blit16AlphaScaledV(SpriteSet *set, int slot, float x, float y, float W, float H, int srcFactor,
                        int dstFactor);
void Blit16AlphaScaledHV(SpriteSet *set, int slot, float x, float y, float W, float H, int srcFactor,
                         int dstFactor);
void Blit16SubScaled(SpriteSet *set, int slot, float x, float y, float W, float H);
void Blit16SubScaledH(SpriteSet *set, int slot, float x, float y, float W, float H);
void Blit16SubScaledV(SpriteSet *set, int slot, float x, float y, float W, float H);
void Blit16SubScaledHV(SpriteSet *set, int slot, float x, float y, float W, float H);
void Blit16ShadowScaled(SpriteSet *set, int slot, float x, float y, float W, float H, uint16_t colour);
void Blit16ShadowScaledH(SpriteSet *set, int slot, float x, float y, float W, float H, uint16_t colour);
void Blit16ShadowScaledV(SpriteSet *set, int slot, float x, float y, float W, float H, uint16_t colour);
void Blit16ShadowScaledHV(SpriteSet *set, int slot, float x, float y, float W, float H, uint16_t colour);

// Rotated dispatchers: angle in degrees counter-clockwise on the screen;
// (xscale, yscale) scale the sprite before the rotation, (xscale2, yscale2)
// along the screen axes after it; negative scales mirror.
void SprDrawRotated(SpriteSet *set, int slot, float x, float y, float angle, float xscale, float yscale,
                    float xscale2, float yscale2);
void SprDrawAddRotated(SpriteSet *set, int slot, float x, float y, float angle, float xscale, float yscale,
                       float xscale2, float yscale2);
void SprDrawAlphaRotated(SpriteSet *set, int slot, float x, float y, float angle, float xscale, float yscale,
                         float xscale2, float yscale2, int srcFactor, int dstFactor);
void SprDrawSubRotated(SpriteSet *set, int slot, float x, float y, float angle, float xscale, float yscale,
                       float xscale2, float yscale2);
// The shadow colour comes first here.
void SprDrawShadowRotated(uint16_t colour, SpriteSet *set, int slot, float x, float y, float angle,
                          float xscale, float yscale, float xscale2, float yscale2);
// SprDrawAlphaRotated with xscale2 = yscale2 = 1.
void SprDrawAlphaRotatedUnit(SpriteSet *set, int slot, float x, float y, float angle, float xscale,
                             float yscale, int srcFactor, int dstFactor);

// Rotated workers: all four scales non-negative; the Mirror members draw the
// row leftwards from the pen.
void Blit16KeyRotated(SpriteSet *set, int slot, float x, float y, float angle, float xscale, float yscale,
                      float xscale2, float yscale2);
void Blit16KeyRotatedMirror(SpriteSet *set, int slot, float x, float y, float angle, float xscale,
                            float yscale, float xscale2, float yscale2);
void Blit16AddRotated(SpriteSet *set, int slot, float x, float y, float angle, float xscale, float yscale,
                      float xscale2, float yscale2);
void Blit16AddRotatedMirror(SpriteSet *set, int slot, float x, float y, float angle, float xscale,
                            float yscale, float xscale2, float yscale2);
void Blit16AlphaRotated(SpriteSet *set, int slot, float x, float y, float angle, float xscale, float yscale,
                        float xscale2, float yscale2, int srcFactor, int dstFactor);
void Blit16AlphaRotatedMirror(SpriteSet *set, int slot, float x, float y, float angle, float xscale,
                              float yscale, float xscale2, float yscale2, int srcFactor, int dstFactor);
void Blit16SubRotated(SpriteSet *set, int slot, float x, float y, float angle, float xscale, float yscale,
                      float xscale2, float yscale2);
void Blit16SubRotatedMirror(SpriteSet *set, int slot, float x, float y, float angle, float xscale,
                            float yscale, float xscale2, float yscale2);
void Blit16ShadowRotated(SpriteSet *set, int slot, float x, float y, float angle, float xscale, float yscale,
                         float xscale2, float yscale2, uint16_t colour);
void Blit16ShadowRotatedMirror(SpriteSet *set, int slot, float x, float y, float angle, float xscale,
                               float yscale, float xscale2, float yscale2, uint16_t colour);
