/*
 * Opens a sprite file, checks its header and hands it to the reader for its container version, or
 * to the PCX reader for a ".pcx" path. SffLoad and SffLoadSelected share one routine that reads
 * the header, picks the reader and puts the stream back where it was on success and failure alike.
 * SffLoadFile opens the stream itself and, with the buffered switch on, first swaps it for a
 * stream over a memory copy of the whole file. The filter helpers at the top also serve both
 * readers.
 */
#include "graphics/Sff.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Log.h"
#include "core/StrUtil.h"
#include "core/Stream.h"
#include "graphics/Pcx.h"
#include "graphics/SffLocal.h"
#include "graphics/Sprite.h"

// Eleven letters and the ending zero fill the 12 bytes, so the comparison covers the zero too.
static const char sffMagic[12] = "TarvonelSpr";

// Read by the precache thread too.
static std::atomic<int> sffBufferedRead{0};

void SffSetBufferedRead(int on) { sffBufferedRead = on ? 1 : 0; }
int SffGetBufferedRead(void) { return sffBufferedRead; }

int SffFilterPairs(const SpriteFilter *filter) {
  if (!filter || filter[0].group == -1) return -1;
  int n = 0;
  while (filter[n].group != -1) n++;
  return n;
}

int SffFilterHas(const SpriteFilter *filter, int pairs, int group, int number) {
  if (pairs < 0) return 1;
  for (int i = 0; i < pairs; i++)
    if (filter[i].group == group && filter[i].number == number) return 1;
  return 0;
}

static int SffReadHeader(MFstream *stream, SffHeader *h) {
  uint8_t b[SffHeaderReadSize];
  if (MFstreamRead(b, SffHeaderReadSize, 1, stream) != 1) return 0;
  if (memcmp(b, sffMagic, sizeof sffMagic) != 0) return 0;
  h->version = SffU32(b + 12);
  h->imageCount = (int32_t)SffU32(b + 20);
  h->firstSubfile = SffU32(b + 24);
  // Same word as firstSubfile: version 1 keeps an offset here, version 2 its compatibility
  // version. The version word must therefore be tested first.
  h->compatVersion = SffU32(b + 24);
  h->spriteOffset = SffU32(b + 36);
  h->spriteCount = SffU32(b + 40);
  h->paletteOffset = SffU32(b + 44);
  h->paletteCount = SffU32(b + 48);
  h->literalOffset = SffU32(b + 52);
  h->literalLength = SffU32(b + 56);
  h->translatedOffset = SffU32(b + 60);
  return 1;
}

static SpriteSet *SffLoadFiltered(MFstream *stream, const SpriteFilter *filter, int storeVersion) {
  if (!stream) return nullptr;
  const int entry = MFstreamTell(stream);
  SffHeader h;
  SpriteSet *set = nullptr;
  if (!SffReadHeader(stream, &h)) {
    MFstreamSeek(stream, entry, 0);
    return nullptr;
  }
  if (h.version == SFF_VERSION_1) {
    set = SffLoadV1(stream, &h, filter);
  } else if (h.compatVersion <= SFF_COMPAT_VERSION_2) {
    set = SffLoadV2(stream, &h, filter);
  } else {
    fprintf(stderr, "SFF version not supported: %X (compatver %X)\n", h.version, h.compatVersion);
  }
  if (set && storeVersion) set->version = h.version;
  MFstreamSeek(stream, entry, 0);
  return set;
}

SpriteSet *SffLoad(MFstream *stream) { return SffLoadFiltered(stream, nullptr, 1); }

SpriteSet *SffLoadSelected(MFstream *stream, const SpriteFilter *filter) {
  return SffLoadFiltered(stream, filter, 0);
}

SpriteSet *SffLoadFile(const char *path) {
  if (!path) return nullptr;
  MFstream *stream = MFstreamOpen(path, "rb");
  if (!stream) return nullptr;
  uint8_t *block = nullptr;
  if (sffBufferedRead) {
    const int size = MFstreamSize(stream);
    if (size < 0 || MFstreamSeek(stream, 0, 0) != 0) {
      MFstreamClose(stream);
      return nullptr;
    }
    // An empty file still gets one byte, so a null block can only mean that memory ran out.
    block = (uint8_t *)malloc(size > 0 ? (size_t)size : 1);
    if (!block) {
      OutOfMemoryFlagSet(1);
      MFstreamClose(stream);
      return nullptr;
    }
    const int got = size > 0 ? MFstreamRead(block, size, 1, stream) : 1;
    MFstreamClose(stream);
    stream = got == 1 ? MFstreamOpenMem(block, size) : nullptr;
    if (!stream) {
      free(block);
      return nullptr;
    }
  }
  SpriteSet *set = nullptr;
  if (MFstreamSeek(stream, 0, 0) == 0)
    set = FileTypeFromExt(path) == FILETYPE_PCX ? PcxLoadSet(stream) : SffLoad(stream);
  MFstreamClose(stream);
  // Freed after the stream that reads from it is closed; without buffering it is null and nothing
  // happens.
  free(block);
  return set;
}
