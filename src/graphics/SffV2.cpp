// Version-2 sprite files: palette and sprite node tables over a literal block
// (kept in memory; compressed sprites stay compressed) and a translated block
// (decoded at load time).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/Containers.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "graphics/Palette.h"
#include "graphics/SffLocal.h"
#include "graphics/SprCodec.h"
#include "graphics/Sprite.h"

enum { SffPaletteNodeSize = 16, SffSpriteNodeSize = 28 };

// One 16-byte palette node. A length of 0 means the node has no colours of its own and shares
// those of node linked.
struct SffPalNode {
  int group, number, colours, linked;
  uint32_t offset, length;
};

// One 28-byte sprite node. A length of 0 makes it a link to an earlier node; bit 0 of flags puts
// its data in the translated block instead of the literal one.
struct SffSprNode {
  int group, number, width, height, axisX, axisY, linked, format, depth;
  uint32_t offset, length;
  int palette, flags;
};

// Carried through one load. Literal data ends up in set->data, which is allocated once at
// blockSize and must not move afterwards, because palettes and sprites point into it.
struct SffV2State {
  MFstream *stream;
  const SffHeader *h;
  int64_t fileSize;
  SpriteSet *set;
  int64_t used;  // bytes of the data block filled so far (selected mode)
  int64_t blockSize;
  int all;  // every sprite selected: the literal block is read whole
};

static void SffParsePalNode(const uint8_t *b, SffPalNode *n) {
  n->group = SffU16(b);
  n->number = SffU16(b + 2);
  n->colours = SffU16(b + 4);
  n->linked = SffU16(b + 6);
  n->offset = SffU32(b + 8);
  n->length = SffU32(b + 12);
}

// Sizes and axes are signed 16-bit values, so the bytes FE FF give an axis of -2; the remaining
// 16-bit fields are unsigned.
static void SffParseSprNode(const uint8_t *b, SffSprNode *n) {
  n->group = SffU16(b);
  n->number = SffU16(b + 2);
  n->width = (int16_t)SffU16(b + 4);
  n->height = (int16_t)SffU16(b + 6);
  n->axisX = (int16_t)SffU16(b + 8);
  n->axisY = (int16_t)SffU16(b + 10);
  n->linked = SffU16(b + 12);
  n->format = b[14];
  n->depth = b[15];
  n->offset = SffU32(b + 16);
  n->length = SffU32(b + 20);
  n->palette = SffU16(b + 24);
  n->flags = SffU16(b + 26);
}

// Reads a whole node table after checking in 64 bits that it lies in the file: 3 sprite nodes need
// 3 x 28 = 84 bytes from offset on. An empty table counts as failure, so a file needs at least one
// palette and one sprite. A negative file size fails as well.
static int SffReadTable(MFstream *stream, int64_t fileSize, uint32_t offset, uint32_t count, int nodeSize,
                        std::vector<uint8_t> &out) {
  const int64_t bytes = (int64_t)count * nodeSize;
  if (count == 0 || (int64_t)offset + bytes > fileSize) return 0;
  out.resize((size_t)bytes);
  MFstreamSeek(stream, (int)offset, 0);
  return MFstreamRead(out.data(), (int)bytes, 1, stream) == 1;
}

// Places length bytes of the literal block at its offset in the set's data block.
static uint8_t *SffLiteralData(SffV2State *st, uint32_t offset, uint32_t length) {
  // The block was read whole and SffLoadV2 has checked every node's range, so the file offset is
  // also the offset in memory.
  if (st->all) return st->set->data + offset;
  // When selecting, pieces are packed in the order they are asked for: after 1024 bytes of colours
  // the next piece starts at 1024, wherever it lay in the file.
  if (st->used + length > st->blockSize) return nullptr;
  uint8_t *dst = st->set->data + st->used;
  MFstreamSeek(st->stream, (int)((int64_t)st->h->literalOffset + offset), 0);
  if (length && MFstreamRead(dst, (int)length, 1, st->stream) != 1) return nullptr;
  st->used += length;
  return dst;
}

// The record at a slot of the palette table, without bringing its colours up to date.
static const Palette *SffPaletteSlot(SpriteSet *set, int slot) {
  SlotTable *t = set->palettes;
  if (!t || slot < 0 || slot >= t->capacity || !t->headers[slot].used) return nullptr;
  return (const Palette *)((const uint8_t *)t->data + (size_t)slot * sizeof(Palette));
}

// Adds the palettes in file order, so a link can only name a node before it. One bad palette fails
// the whole load, unlike a damaged sprite image.
static int SffV2Palettes(SffV2State *st, const std::vector<SffPalNode> &nodes) {
  for (size_t i = 0; i < nodes.size(); i++) {
    const SffPalNode &n = nodes[i];
    Palette p;
    if (n.length > 0) {
      // Colours take 4 bytes each, so 256 of them need a length of at least 1024.
      if (n.colours > PalMaxColours || (int64_t)n.colours * 4 > n.length) {
        LogPrintf("Sprite file palette %d,%d: %d colours in %u bytes refused\n", n.group, n.number, n.colours,
                  n.length);
        return 0;
      }
      uint8_t *colours = SffLiteralData(st, n.offset, n.length);
      // With copy 0 the palette uses the colours inside the set's data block.
      if (!colours || !PaletteInit(&p, n.colours, colours, 0)) return 0;
    } else {
      const Palette *src = n.linked < (int)i ? SffPaletteSlot(st->set, n.linked) : nullptr;
      if (!src) return 0;
      p = *src;
      // Both records now point at the same colours, so the copy must not free them.
      p.ownsColours = 0;
    }
    if (!SprSetAddPalette(st->set, &p, n.group, n.number)) return 0;
  }
  return 1;
}

// Turns a damaged image into an empty record that still loads, so one bad sprite does not cost the
// whole file. The caller fills in size and axis afterwards.
static void SffEmptySprite(Sprite *s, const SffSprNode &n, const char *why) {
  LogPrintf("Sprite %d,%d (%dx%d): %s; it draws as nothing\n", n.group, n.number, n.width, n.height, why);
  s->kind = SPRITE_KIND_RAW;
  s->data = nullptr;
  s->dataSize = 0;
  s->ownsPixels = 0;
}

// A compressed block is handed to the blitters only when it decodes to exactly
// width x height bytes.
static const char *SffCheckCompressed(int format, const uint8_t *block, uint32_t length,
                                      const SffSprNode &n) {
  // Returns the reason for refusal, or null when the block may be used. The size the block
  // declares is compared first, then the data is measured to see that it really yields that much:
  // a 10x8 sprite must give 80 both times.
  const int64_t size = SprDecodedSize(block, (int)length);
  if (size < 0) return "compressed data too short";
  if (n.depth > 8) return "compressed sprite deeper than 8 bits";
  if (size != (int64_t)n.width * n.height) return "decoded size differs from width x height";
  if (SprDecodeMeasure(format, block, (int)length) != size)
    return "compressed data does not decode to its size";
  return nullptr;
}

// Decodes at load time into pixels the record owns, so the result is raw whatever the stored
// format. Returns 0 for errors that stop the load, and 1 with an empty sprite when only the
// compressed data is bad.
static int SffV2ReadTranslated(SffV2State *st, const SffSprNode &n, Sprite *s) {
  const int64_t at = (int64_t)st->h->translatedOffset + n.offset;
  if (at + n.length > st->fileSize) {
    LogPrintf("Sprite %d,%d: data outside the file\n", n.group, n.number);
    return 0;
  }
  // The range test relies on the compressed kinds being consecutive; raw data is not accepted in
  // this block.
  if (n.format < SPRITE_KIND_RLE8 || n.format > SPRITE_KIND_LZ5) {
    LogPrintf("Sprite %d,%d: format %d in the translated block\n", n.group, n.number, n.format);
    return 0;
  }
  uint8_t *packed = (uint8_t *)malloc(n.length);
  if (!packed) {
    OutOfMemoryFlagSet(1);
    return 0;
  }
  MFstreamSeek(st->stream, (int)at, 0);
  if (MFstreamRead(packed, (int)n.length, 1, st->stream) != 1) {
    free(packed);
    return 0;
  }
  const char *bad = SffCheckCompressed(n.format, packed, n.length, n);
  if (bad) {
    free(packed);
    SffEmptySprite(s, n, bad);
    return 1;
  }
  const int64_t size = SprDecodedSize(packed, (int)n.length);
  uint8_t *pixels = size > 0 ? (uint8_t *)malloc((size_t)size) : nullptr;
  if (size > 0 && !pixels) {
    free(packed);
    OutOfMemoryFlagSet(1);
    return 0;
  }
  if (pixels) SprDecode(n.format, packed, (int)n.length, pixels);
  free(packed);
  s->kind = SPRITE_KIND_RAW;
  s->data = pixels;
  s->ownsPixels = pixels != nullptr;
  s->dataSize = (int32_t)size;
  return 1;
}

static int SffV2ReadLiteral(SffV2State *st, const SffSprNode &n, Sprite *s) {
  if ((int64_t)n.offset + n.length > st->h->literalLength) {
    LogPrintf("Sprite %d,%d: data outside the literal block\n", n.group, n.number);
    return 0;
  }
  uint8_t *data = SffLiteralData(st, n.offset, n.length);
  if (!data) return 0;
  s->kind = n.format;
  s->data = data;
  s->dataSize = (int32_t)n.length;
  const char *bad = nullptr;
  switch (n.format) {
    case SPRITE_KIND_RAW: {
      // Whole bytes per pixel: depth 24 gives (24 + 7) >> 3 = 3, so 10x10 needs 300 bytes. Depths
      // up to 8 take one byte per pixel.
      const int64_t bpp = n.depth > 8 ? (n.depth + 7) >> 3 : 1;
      if ((int64_t)n.width * n.height * bpp > n.length) bad = "raw data shorter than its image";
      break;
    }
    case SPRITE_KIND_RLE8:
    case SPRITE_KIND_RLE5:
    case SPRITE_KIND_LZ5:
      bad = SffCheckCompressed(n.format, data, n.length, n);
      break;
    default:
      bad = "unknown storage format";
      break;
  }
  if (bad) SffEmptySprite(s, n, bad);
  return 1;
}

static int SffV2ReadData(SffV2State *st, const SffSprNode &n, Sprite *s) {
  if (!((n.flags & 1) ? SffV2ReadTranslated(st, n, s) : SffV2ReadLiteral(st, n, s))) return 0;
  s->width = n.width;
  s->height = n.height;
  s->axisX = n.axisX;
  s->axisY = n.axisY;
  s->depth = n.depth;
  s->colours = n.depth <= 8 ? 1 << n.depth : 0;
  s->paletteSlot = -1;
  if (!SprBuildRowTable(s)) {
    // Callers do not release the record when this returns 0, so it has to happen here.
    SpriteRelease(s);
    return 0;
  }
  return 1;
}

// Follows a linked node to a loaded record, or (when selecting) to the node
// whose image was not asked for; -1 for a bad link.
static int SffV2LinkTarget(const std::vector<SffSprNode> &nodes, const std::vector<int> &slots, int i,
                           int all) {
  // Each step must go to a lower index, which ends the walk and rules out cycles. When selecting,
  // if node 5 links to 3, 3 links to 1, and neither 3 nor 1 is loaded, the result is 1, the node
  // with the data. In a full load it is 3 at once, since every earlier node already has a record.
  int j = nodes[i].linked;
  while (j < i) {
    if (slots[j] >= 0 || all) return j;
    if (nodes[j].length > 0) return j;
    if (nodes[j].linked >= j) return -1;
    i = j;
    j = nodes[j].linked;
  }
  return -1;
}

// Reads node i into a new record; linked nodes copy the record they link to.
static int SffV2Sprite(SffV2State *st, const std::vector<SffSprNode> &nodes, const std::vector<int> &slots,
                       int i, Sprite *s) {
  const SffSprNode &n = nodes[i];
  memset(s, 0, sizeof *s);
  if (n.length > 0) {
    if (!SffV2ReadData(st, n, s)) return 0;
  } else {
    const int j = SffV2LinkTarget(nodes, slots, i, st->all);
    Sprite *target = j >= 0 ? SprSetSpriteAt(st->set, slots[j]) : nullptr;
    if (target) {
      *s = *target;
      // The linked record shares pixels and rows with its target, which alone may free them.
      s->ownsPixels = 0;
      s->ownsRows = 0;
    } else if (j < 0 || st->all || !SffV2ReadData(st, nodes[j], s)) {
      LogPrintf("Sprite %d,%d: bad link %d\n", n.group, n.number, n.linked);
      return 0;
    }
    s->axisX = n.axisX;
    s->axisY = n.axisY;
  }
  SlotTable *pt = st->set->palettes;
  // Uses the node's own palette number, even for a link. A number without a used slot is no error;
  // the sprite just gets no new palette link.
  if (s->depth <= 8 && n.palette < (int)st->h->paletteCount && pt && n.palette < pt->capacity &&
      pt->headers[n.palette].used) {
    const SlotHeader &key = pt->headers[n.palette];
    SprLinkPalette(st->set, s, key.key1, key.key2);
  }
  return 1;
}

// Checks every node range before creating the set, then sizes and fills the data block, adds
// palettes and finally sprites. That order matters: palettes point into the block, and sprites
// look up palettes that are already in the table.
SpriteSet *SffLoadV2(MFstream *stream, const SffHeader *h, const SpriteFilter *filter) {
  const int pairs = SffFilterPairs(filter);
  SffV2State st;
  st.stream = stream;
  st.h = h;
  st.fileSize = MFstreamSize(stream);
  st.used = 0;
  st.all = pairs < 0;
  st.set = nullptr;

  std::vector<uint8_t> palBytes, sprBytes;
  if (!SffReadTable(stream, st.fileSize, h->paletteOffset, h->paletteCount, SffPaletteNodeSize, palBytes) ||
      !SffReadTable(stream, st.fileSize, h->spriteOffset, h->spriteCount, SffSpriteNodeSize, sprBytes))
    return nullptr;
  if ((int64_t)h->literalOffset + h->literalLength > st.fileSize) {
    LogPrintf("Sprite file: literal block outside the file\n");
    return nullptr;
  }
  std::vector<SffPalNode> pals(h->paletteCount);
  std::vector<SffSprNode> sprs(h->spriteCount);
  for (uint32_t i = 0; i < h->paletteCount; i++)
    SffParsePalNode(&palBytes[(size_t)i * SffPaletteNodeSize], &pals[i]);
  for (uint32_t i = 0; i < h->spriteCount; i++)
    SffParseSprNode(&sprBytes[(size_t)i * SffSpriteNodeSize], &sprs[i]);

  // Maps a node index to its record's slot, -1 until loaded. The two differ when selecting,
  // because skipped nodes take no slot.
  std::vector<int> slots(h->spriteCount, -1);
  int64_t blockSize = h->literalLength;
  for (const SffPalNode &p : pals) {
    if ((int64_t)p.offset + p.length > h->literalLength) {
      LogPrintf("Sprite file palette %d,%d: colours outside the literal block\n", p.group, p.number);
      return nullptr;
    }
  }
  // Every node must lie inside its block, selected or not.
  for (const SffSprNode &s : sprs) {
    const int64_t end = (int64_t)s.offset + s.length;
    if ((s.flags & 1) ? (int64_t)h->translatedOffset + end > st.fileSize : end > h->literalLength) {
      LogPrintf("Sprite %d,%d: data outside its block\n", s.group, s.number);
      return nullptr;
    }
  }
  if (!st.all) {
    blockSize = 0;
    for (const SffPalNode &p : pals) blockSize += p.length;
    for (int i = 0; i < (int)sprs.size(); i++) {
      if (!SffFilterHas(filter, pairs, sprs[i].group, sprs[i].number)) continue;
      // A selected link to an image that was not asked for reads that image too.
      int j = sprs[i].length > 0 ? i : SffV2LinkTarget(sprs, slots, i, 0);
      // This is an upper bound: no record exists yet, so an image selected both directly and
      // through a link is counted twice but read once. Translated images get their own memory and
      // are left out.
      if (j >= 0 && !(sprs[j].flags & 1)) blockSize += sprs[j].length;
    }
    if (blockSize > INT32_MAX) return nullptr;
  }

  st.blockSize = blockSize;
  st.set = SprSetCreate((int)h->paletteCount, (int)h->spriteCount);
  if (!st.set) return nullptr;
  if (blockSize > 0) {
    st.set->data = (uint8_t *)malloc((size_t)blockSize);
    if (!st.set->data) {
      OutOfMemoryFlagSet(1);
      goto fail;
    }
  }
  if (st.all && blockSize > 0) {
    MFstreamSeek(stream, (int)h->literalOffset, 0);
    if (MFstreamRead(st.set->data, (int)blockSize, 1, stream) != 1) goto fail;
  }
  if (!SffV2Palettes(&st, pals)) goto fail;

  for (int i = 0; i < (int)sprs.size(); i++) {
    if (!SffFilterHas(filter, pairs, sprs[i].group, sprs[i].number)) continue;
    Sprite s;
    if (!SffV2Sprite(&st, sprs, slots, i, &s)) goto fail;
    if (!SprSetAddSprite(st.set, &s, sprs[i].group, sprs[i].number)) {
      // Literal pixels belong to the set's block, so only a record with memory of its own needs
      // releasing.
      if (s.ownsPixels || s.ownsRows) SpriteRelease(&s);
      goto fail;
    }
    // Nothing is removed while loading, so the table fills upwards from slot 0.
    slots[i] = st.set->sprites->count - 1;
  }
  return st.set;
fail:
  SprSetFree(st.set);
  return nullptr;
}
