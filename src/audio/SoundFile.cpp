// Sound sets, the sound container and the two ways a WAV becomes a chunk.
#include "audio/SoundFile.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "audio/AudioConvert.h"
#include "audio/Sound.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/StrUtil.h"
#include "core/Stream.h"

namespace {

// Loads sounds from disk into sets of mixer chunks looked up by group and number. SoundLoadFile
// picks the route by extension: a container is walked sound by sound, each body going to
// SoundLoadWav in a memory stream of its own, while a lone WAV goes there directly. SoundLoadWav
// then picks the loader by the device's resample method. A chunk belongs to the code that loaded
// it until SoundSetAdd succeeds; from then on the set frees it.
std::atomic<int> g_bufferedRead{0};

const char kSignature[] = "TarvonelSnd";
enum { SND_HEADER_SIZE = 512, SND_SUBHEADER_SIZE = 16 };

// The result is signed, so callers that want an offset or length cast it back to uint32_t: FF FF
// FF FF then reads as 4294967295, not -1.
int32_t LE32(const unsigned char *p) {
  return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

}  // namespace

SoundSet *SoundSetNew(int capacity) {
  SoundSet *set = (SoundSet *)MemCalloc(1, sizeof(SoundSet));
  if (!set) return nullptr;
  set->sounds = SlotTableCreate(capacity > 0 ? capacity : 0, sizeof(SoundEntry));
  if (!set->sounds) {
    free(set);
    return nullptr;
  }
  return set;
}

int SoundSetAdd(SoundSet *set, int group, int number, Mix_Chunk *chunk) {
  if (!set || !chunk) return 0;
  SlotTable *t = set->sounds;
  if (SlotTableFindFree(t) < 0) {
    // A full table doubles, with 8 as the least: 0 grows to 8, 8 to 16. Working in 64 bits lets a
    // size past INT_MAX be refused instead of wrapping.
    const long long grown = t->capacity < 8 ? 8 : 2LL * t->capacity;
    if (grown >= INT_MAX || !SlotTableGrow((int)grown, t)) {
      OutOfMemoryFlagSet(1);
      return 0;
    }
  }
  const SoundEntry entry = {SOUND_KIND_CHUNK, chunk};
  return SlotTableInsert(t, &entry, group, number) >= 0;
}

Mix_Chunk *SoundSetFind(SoundSet *set, int group, int number) {
  if (!set) return nullptr;
  const SoundEntry *e = (const SoundEntry *)SlotTableGet(group, number, set->sounds);
  return e && e->kind == SOUND_KIND_CHUNK ? e->chunk : nullptr;
}

int SoundSetCount(const SoundSet *set) { return set ? set->sounds->count : 0; }

void SoundChunkFree(Mix_Chunk *chunk) {
  if (!chunk) return;
  // a converted chunk's samples are ours; SDL_mixer frees only what it allocated
  Uint8 *samples = chunk->allocated ? nullptr : chunk->abuf;
  // Halts any channel still playing the chunk and frees the struct, so abuf is read before this
  // call and the samples are released after it.
  Mix_FreeChunk(chunk);
  free(samples);
}

void SoundSetFree(SoundSet *set) {
  if (!set) return;
  for (SoundEntry *e = (SoundEntry *)SlotTableFirst(set->sounds); e;
       e = (SoundEntry *)SlotTableNext(set->sounds))
    if (e->kind == SOUND_KIND_CHUNK) SoundChunkFree(e->chunk);
  SlotTableFree(set->sounds);
  free(set);
}

void SoundSetBufferedRead(int on) { g_bufferedRead = on ? 1 : 0; }
int SoundGetBufferedRead(void) { return g_bufferedRead; }

namespace {

SoundSet *ReadContainer(MFstream *stream) {
  const int64_t start = MFstreamTell(stream);
  const int64_t total = MFstreamSize(stream);
  unsigned char header[SND_HEADER_SIZE];
  if (start < 0 || total < 0 || MFstreamRead(header, SND_HEADER_SIZE, 1, stream) != 1) {
    ErrorTextSet("Sound file is too short");
    return nullptr;
  }
  // The terminating zero is compared too, so the compare ends within the first 12 header bytes.
  if (strcmp((const char *)header, kSignature) != 0) {
    ErrorTextSet("Not a sound file (bad signature)");
    return nullptr;
  }
  const int32_t count = LE32(header + 16);
  int64_t offset = (uint32_t)LE32(header + 20);
  // every sound needs at least its subheader in the bytes that follow the header
  const int64_t room = total - start - SND_HEADER_SIZE;
  // Checked before the table is allocated, so a false count cannot ask for a huge one: 1000 sounds
  // need 16000 bytes after the header.
  if (count < 0 || (int64_t)count * SND_SUBHEADER_SIZE > room) {
    ErrorTextSetf("Sound file claims %d sounds, more than it can hold", (int)count);
    return nullptr;
  }
  SoundSet *set = SoundSetNew(count);
  if (!set) return nullptr;
  int64_t previous = -1;
  for (int32_t i = 0; i < count; ++i) {
    unsigned char sub[SND_SUBHEADER_SIZE];
    const int64_t at = start + offset;
    // each sound lies after the one before, so a file is read at most once
    if (at <= previous) {
      ErrorTextSetf("Sound %d of the sound file does not follow the one before", (int)i);
      SoundSetFree(set);
      return nullptr;
    }
    previous = at;
    if (offset < 0 || at + SND_SUBHEADER_SIZE > total || MFstreamSeek(stream, (int)at, 0) != 0 ||
        MFstreamRead(sub, SND_SUBHEADER_SIZE, 1, stream) != 1) {
      ErrorTextSetf("Sound %d of the sound file lies outside it", (int)i);
      SoundSetFree(set);
      return nullptr;
    }
    const int64_t length = (uint32_t)LE32(sub + 4);
    const int group = LE32(sub + 8), number = LE32(sub + 12);
    // With total 1000 and the subheader at 512, 472 bytes remain, so a length of 473 is refused
    // before its buffer is allocated.
    if (length > total - (at + SND_SUBHEADER_SIZE)) {
      ErrorTextSetf("Sound %d,%d is truncated", group, number);
      SoundSetFree(set);
      return nullptr;
    }
    void *data = malloc(length > 0 ? (size_t)length : 1);
    // The stream takes the block over while it is still blank; the read below fills it through
    // data, so the stream must work on this very block.
    MFstream *wav = data ? MFstreamOpenMemOwned(data, (int)length) : nullptr;
    if (!wav) {
      free(data);
      OutOfMemoryFlagSet(1);
      SoundSetFree(set);
      return nullptr;
    }
    Mix_Chunk *chunk = nullptr;
    // An empty body skips the read and still fails, since a WAV needs at least its 12-byte RIFF
    // header.
    if (length == 0 || MFstreamRead(data, (int)length, 1, stream) == 1)
      chunk = SoundLoadWav(wav);
    else
      ErrorTextSetf("Sound %d,%d can't be read", group, number);
    MFstreamClose(wav);
    if (!chunk || !SoundSetAdd(set, group, number, chunk)) {
      if (chunk) SoundChunkFree(chunk);
      ErrorTextAppendf("\nError loading sound %d,%d", group, number);
      SoundSetFree(set);
      return nullptr;
    }
    // Link to the next sound, counted from the container's start. The last sound's link is not
    // used, as the loop ends.
    offset = (uint32_t)LE32(sub);
  }
  return set;
}

}  // namespace

SoundSet *SndFileRead(MFstream *stream) {
  const int start = MFstreamTell(stream);
  SoundSet *set = ReadContainer(stream);
  // ReadContainer returns from many places with the stream moved; restoring the position here
  // covers them all.
  if (start >= 0) MFstreamSeek(stream, start, 0);
  return set;
}

SoundSet *SoundLoadFile(const char *path) {
  const int type = FileTypeFromExt(path);
  if (type != FILETYPE_WAV && type != FILETYPE_SND) {
    ErrorTextSetf("Not a sound file: %s", path ? path : "");
    return nullptr;
  }
  MFstream *stream = g_bufferedRead ? MFstreamOpenWhole(path) : MFstreamOpen(path, "rb");
  if (!stream) {
    ErrorTextSetf("Can't open %s", path);
    return nullptr;
  }
  SoundSet *set = nullptr;
  if (type == FILETYPE_SND) {
    set = SndFileRead(stream);
  } else {
    Mix_Chunk *chunk = SoundLoadWav(stream);
    set = chunk ? SoundSetNew(1) : nullptr;
    // After a failed add the chunk is not in the set, so freeing the set leaves it for the
    // SoundChunkFree below.
    if (set && !SoundSetAdd(set, 0, 0, chunk)) {
      SoundSetFree(set);
      set = nullptr;
    }
    if (!set) SoundChunkFree(chunk);
  }
  MFstreamClose(stream);
  return set;
}

Mix_Chunk *SoundLoadWav(MFstream *stream) {
  // A closed device reports SND_RESAMPLE_SDL, so the load then fails in SoundLoadWavMixer.
  const int method = SoundResampleMethodGet();
  switch (method) {
    case SND_RESAMPLE_SDL:
      return SoundLoadWavMixer(stream);
    case SND_RESAMPLE_LIBRESAMPLE:
      return SoundLoadWavResampled(stream);
    default:
      ErrorTextSetf("Unknown sound resample method %d", method);
      return nullptr;
  }
}
