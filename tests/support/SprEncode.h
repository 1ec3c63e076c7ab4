// Encoders for the sprite codecs (RLE8, RLE5, LZ5). The engine only decodes;
// these make fixtures and benchmark data.
#pragma once

#include <cstdint>

// Each returns a malloc'd block (u32 decoded size, then packets) and its length
// in *length, or NULL (RLE5 and LZ5 need every pixel below 32).
typedef uint8_t *(*SprEncodeFn)(const uint8_t *pixels, int width, int height, int *length);

uint8_t *Rle8Encode(const uint8_t *pixels, int width, int height, int *length);
uint8_t *Rle5Encode(const uint8_t *pixels, int width, int height, int *length);
uint8_t *Lz5Encode(const uint8_t *pixels, int width, int height, int *length);

// Indexed by sprite kind like the decoders: 2 RLE8, 3 RLE5, 4 LZ5; others NULL.
extern const SprEncodeFn SprEncoders[5];
