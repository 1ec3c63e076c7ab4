// Single PCX images (8-bit with an optional 256-colour palette, or 24-bit).
#pragma once

#include <cstdint>

struct MFstream;
struct Palette;
struct SpriteSet;

// Decodes the PCX image at the stream position; with a palette record and an
// 8-bit image also builds the palette. Pixels are owned by the caller; the stream
// is put back at the image start. NULL on failure.
uint8_t *PcxDecode(MFstream *stream, int *width, int *height, int *depth, int *size, Palette *palette);
// One PCX image as a set holding sprite (0, 0) and, for 8 bits, palette (0, 0).
SpriteSet *PcxLoadSet(MFstream *stream);
