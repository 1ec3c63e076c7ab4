// Sprite codecs: RLE8, RLE5 and LZ5 blocks, each a u32 decoded size followed
// by the codec's packets.
#pragma once

#include <cstdint>

// Decodes a block of blockLength bytes into out, which has room for the size in
// the block's first 4 bytes. Returns the bytes the packets describe (only the
// first decoded-size of them are written), or -1 for a block too short to hold
// the size, a size above INT_MAX, or a copy reaching before the output start.
// A well-formed block returns exactly its decoded size.
typedef int (*SprDecodeFn)(const uint8_t *block, int blockLength, uint8_t *out);

// Indexed by sprite kind: 0 and 1 are NULL, 2 Rle8Decode, 3 Rle5Decode, 4 Lz5Decode.
// Entry points only: SprDecode and SprDecodeMeasure make the choice by kind.
extern const SprDecodeFn SprDecoders[5];

int Rle8Decode(const uint8_t *block, int blockLength, uint8_t *out);
int Rle5Decode(const uint8_t *block, int blockLength, uint8_t *out);
int Lz5Decode(const uint8_t *block, int blockLength, uint8_t *out);

// The decoded size held in the block's first 4 bytes; -1 when the block is shorter
// than 4 bytes or the size does not fit an int.
int64_t SprDecodedSize(const uint8_t *block, int blockLength);
// 1 when the kind has a decoder.
int SprDecodeHas(int kind);
// Decodes with the kind's decoder (result as above); -1 for a kind without a decoder.
// Bytes between the returned count and the declared size may be overwritten.
int SprDecode(int kind, const uint8_t *block, int blockLength, uint8_t *out);
// What the kind's decoder would return, found without writing anything.
int SprDecodeMeasure(int kind, const uint8_t *block, int blockLength);
