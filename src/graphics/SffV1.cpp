// Version-1 sprite files: a chain of subfiles, each a 32-byte header and an
// embedded PCX image, or a link to an earlier subfile's image.
#include <cstdlib>
#include <cstring>

#include "core/Log.h"
#include "core/Stream.h"
#include "graphics/Palette.h"
#include "graphics/Pcx.h"
#include "graphics/SffLocal.h"
#include "graphics/Sprite.h"

enum { SffSubfileHeaderSize = 32 };

struct SffSubfile {
  uint32_t next;
  int32_t length;
  int axisX, axisY, group, number;
  int linked;
  int samePalette;
};

static void SffParseSubfile(const uint8_t *b, SffSubfile *s) {
  s->next = SffU32(b);
  s->length = (int32_t)SffU32(b + 4);
  s->axisX = (int16_t)SffU16(b + 8);
  s->axisY = (int16_t)SffU16(b + 10);
  s->group = (int16_t)SffU16(b + 12);
  s->number = (int16_t)SffU16(b + 14);
  s->linked = (int16_t)SffU16(b + 16);
  s->samePalette = b[18];
}

struct SffV1State {
  SpriteSet *set;
  int paletteCount;
  int lastPalette;
  // Run-length data gives at most 63 pixels per two bytes, so all the images of
  // a file together cannot be much larger than 32 times the file: subfiles whose
  // images share the same bytes would otherwise multiply one blow-up.
  int64_t decoded, decodedMax;
};

// Decodes the image that follows a subfile header into a new sprite record.
static int SffV1ReadImage(MFstream *stream, SffV1State *st, const SffSubfile *sub, Sprite *out) {
  const int wantPalette = st->lastPalette == -1 || sub->samePalette == 0;
  Palette palette;
  memset(&palette, 0, sizeof palette);
  int w, h, depth, size;
  uint8_t *pixels = PcxDecode(stream, &w, &h, &depth, &size, wantPalette ? &palette : nullptr);
  if (!pixels) return 0;
  st->decoded += size;
  if (st->decoded > st->decodedMax) {
    LogPrintf("Sprite %d,%d: images larger than the file can hold\n", sub->group, sub->number);
    free(pixels);
    PaletteFree(&palette);
    return 0;
  }
  const int havePalette = wantPalette && depth <= 8;
  if (!havePalette) PaletteFree(&palette);

  memset(out, 0, sizeof *out);
  out->kind = SPRITE_KIND_RAW;
  out->data = pixels;
  out->ownsPixels = 1;
  out->dataSize = size;
  out->width = w;
  out->height = h;
  out->depth = depth;
  out->colours = depth <= 8 ? 1 << depth : 0;
  out->axisX = sub->axisX;
  out->axisY = sub->axisY;
  out->paletteSlot = -1;
  if (!SprBuildRowTable(out)) {
    free(pixels);
    PaletteFree(&palette);
    memset(out, 0, sizeof *out);
    return 0;
  }
  if (havePalette) {
    if (!SprSetAddPalette(st->set, &palette, 0, st->paletteCount)) {
      PaletteFree(&palette);
      SpriteRelease(out);
      return 0;
    }
    SprLinkPalette(st->set, out, 0, st->paletteCount);
    st->lastPalette = st->paletteCount++;
  } else if (sub->samePalette && depth <= 8) {
    SprLinkPalette(st->set, out, 0, st->lastPalette);
  }
  return 1;
}

SpriteSet *SffLoadV1(MFstream *stream, const SffHeader *header, const SpriteFilter *filter) {
  const int pairs = SffFilterPairs(filter);
  const int64_t fileSize = MFstreamSize(stream);
  int count = header->imageCount > 0 ? header->imageCount : 0;
  // Every subfile needs its header: a count the file cannot hold is refused. A
  // selection stops once it has its sprites, so only a full load needs them all.
  if (pairs < 0 && (int64_t)count * SffSubfileHeaderSize > fileSize) {
    LogPrintf("Sprite file: %d images do not fit in %d bytes\n", count, (int)fileSize);
    return nullptr;
  }

  SffV1State st;
  st.set = SprSetCreate(pairs < 0 ? 1 : 0, pairs < 0 ? count : pairs);
  st.paletteCount = 0;
  st.lastPalette = -1;
  st.decoded = 0;
  st.decodedMax = 32 * (fileSize > 0 ? fileSize : 0) + (64 << 10);
  if (!st.set) return nullptr;

  SffSubfile sub;
  memset(&sub, 0, sizeof sub);
  int loaded = 0;
  uint32_t offset = header->firstSubfile, previous = 0;
  for (int i = 0; i < count; i++) {
    if (pairs >= 0 && loaded >= pairs) break;
    // Each subfile lies after the one before it: a next offset that points back
    // (or into the previous header) would visit the same images again and again.
    if (i > 0 && (int64_t)offset < (int64_t)previous + SffSubfileHeaderSize) {
      LogPrintf("Sprite file: subfile %d at %u does not follow the one at %u\n", i, offset, previous);
      goto fail;
    }
    previous = offset;
    uint8_t b[SffSubfileHeaderSize];
    MFstreamSeek(stream, (int)offset, 0);
    if ((int64_t)offset > fileSize || MFstreamRead(b, SffSubfileHeaderSize, 1, stream) != 1) {
      LogPrintf("Sprite file: subfile %d at %u outside the file\n", i, offset);
      goto fail;
    }
    SffParseSubfile(b, &sub);
    offset = sub.next;

    Sprite sprite;
    if (pairs >= 0) {
      if (sub.length <= 0 || !SffFilterHas(filter, pairs, sub.group, sub.number) ||
          SprSetFindSprite(st.set, sub.group, sub.number))
        continue;
      if (!SffV1ReadImage(stream, &st, &sub, &sprite)) goto badImage;
    } else if (sub.length <= 0) {
      // Slots hold the subfiles in file order, so the linked index is a slot.
      Sprite *target = sub.linked < i ? SprSetSpriteAt(st.set, sub.linked) : nullptr;
      if (!target) {
        LogPrintf("Sprite %d,%d: bad link %d\n", sub.group, sub.number, sub.linked);
        goto fail;
      }
      sprite = *target;
      sprite.ownsPixels = 0;
      sprite.ownsRows = 0;
      sprite.axisX = sub.axisX;
      sprite.axisY = sub.axisY;
    } else if (!SffV1ReadImage(stream, &st, &sub, &sprite)) {
      goto badImage;
    }
    if (!SprSetAddSprite(st.set, &sprite, sub.group, sub.number)) {
      if (sprite.ownsPixels || sprite.ownsRows) SpriteRelease(&sprite);
      goto fail;
    }
    loaded++;
  }
  return st.set;
badImage:
  LogPrintf("Sprite %d,%d: image not readable\n", sub.group, sub.number);
fail:
  SprSetFree(st.set);
  return nullptr;
}
