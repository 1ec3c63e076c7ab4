// Our own WAV reader: the "fmt " and "data" chunks of a RIFF WAVE file, with
// every size taken in 64 bits and bounded by the bytes the stream holds.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "audio/SoundFile.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/Stream.h"

namespace {

int ReadId(MFstream *s, char id[4]) { return MFstreamRead(id, 4, 1, s) == 1; }

int ReadU16(MFstream *s, unsigned *out) {
  const int v = MFstreamReadU16(s);
  if (v < 0) return 0;
  *out = (unsigned)v;
  return 1;
}

int SkipTo(MFstream *s, int64_t pos) { return pos <= INT_MAX && MFstreamSeek(s, (int)pos, 0) == 0; }

}  // namespace

int WavReadFmt(int64_t size, MFstream *stream, WavInfo *info) {
  if (size < 16) {
    ErrorTextSetf("WAV format chunk of %lld bytes is too short", (long long)size);
    return 1;
  }
  unsigned tag = 0, channels = 0, align = 0, bits = 0, rate = 0, byteRate = 0;
  if (!ReadU16(stream, &tag) || !ReadU16(stream, &channels) || MFstreamReadU32To(stream, &rate) != 0 ||
      MFstreamReadU32To(stream, &byteRate) != 0 || !ReadU16(stream, &align) || !ReadU16(stream, &bits)) {
    ErrorTextSet("WAV format chunk is truncated");
    return 1;
  }
  if (tag != 1) {
    ErrorTextSetf("WAV format tag %u is not PCM", tag);
    return 1;
  }
  // frame sizes divide by the channel count and buffers by the rate
  if (channels != 1 && channels != 2) {
    ErrorTextSetf("WAV with %u channels (only 1 or 2)", channels);
    return 1;
  }
  if (rate == 0) {
    ErrorTextSet("WAV with a sample rate of 0");
    return 1;
  }
  if (bits != 8 && bits != 16) {
    ErrorTextSetf("WAV with %u bits per sample (only 8 or 16)", bits);
    return 1;
  }
  info->formatTag = (int)tag;
  info->channels = (int)channels;
  info->rate = rate;
  info->format = bits == 8 ? AUDIO_CODE_U8 : AUDIO_CODE_S16;
  // an extra-size word follows a longer chunk; whatever follows it is skipped
  if (size > 16) {
    const int64_t body = MFstreamTell(stream) - 16;
    if (!SkipTo(stream, body + size)) {
      ErrorTextSet("WAV format chunk is truncated");
      return 1;
    }
  }
  return 0;
}

namespace {

// A walk over the chunks of a RIFF WAVE file. Every step moves forwards by at
// least a chunk header, and a chunk header that does not fit the stream ends it.
struct ChunkWalk {
  MFstream *stream;
  int64_t end;   // stream size
  int64_t next;  // position of the next chunk header
  char id[4];
  int64_t body;  // position of the current chunk's body
  int64_t size;  // its size as written
};

// Checks the RIFF header at the stream's position -> 1, or 0 (ErrorText set).
int WalkStart(ChunkWalk *w, MFstream *stream) {
  w->stream = stream;
  const int64_t base = MFstreamTell(stream);
  w->end = MFstreamSize(stream);
  if (base < 0 || w->end < 0 || w->end - base < 12) {
    ErrorTextSet("WAV file is too short");
    return 0;
  }
  char id[4];
  unsigned size = 0;
  if (!ReadId(stream, id) || memcmp(id, "RIFF", 4) != 0 || MFstreamReadU32To(stream, &size) != 0 ||
      !ReadId(stream, id) || memcmp(id, "WAVE", 4) != 0) {
    ErrorTextSet("Not a RIFF WAVE file");
    return 0;
  }
  w->next = base + 12;
  return 1;
}

// Reads the next chunk header -> 1, or 0 at the end.
int WalkNext(ChunkWalk *w) {
  unsigned size = 0;
  if (w->next + 8 > w->end || !SkipTo(w->stream, w->next) || !ReadId(w->stream, w->id) ||
      MFstreamReadU32To(w->stream, &size) != 0)
    return 0;
  w->body = w->next + 8;
  w->size = size;
  // chunks of odd size but "fmt " are followed by a pad byte
  w->next = w->body + w->size + (memcmp(w->id, "fmt ", 4) != 0 ? (w->size & 1) : 0);
  return 1;
}

int IsId(const ChunkWalk *w, const char *id) { return memcmp(w->id, id, 4) == 0; }

}  // namespace

int WavReadHeader(MFstream *stream, WavInfo *info) {
  memset(info, 0, sizeof *info);
  ChunkWalk w;
  if (!WalkStart(&w, stream)) return 1;
  int haveFmt = 0, haveData = 0;
  while (!haveData && WalkNext(&w)) {
    if (IsId(&w, "fmt ")) {
      if (w.body + w.size > w.end) break;
      if (WavReadFmt(w.size, stream, info) != 0) return 1;
      info->fmtOffset = w.body - 8;
      info->fmtSize = w.size;
      haveFmt = 1;
    } else if (IsId(&w, "data")) {
      if (!haveFmt) {
        ErrorTextSet("WAV data chunk comes before its format chunk");
        return 1;
      }
      // a size past the end of the file (a stream written without it) keeps what is there
      const int64_t present = w.size < w.end - w.body ? w.size : w.end - w.body;
      info->dataOffset = w.body;
      info->dataSize = present;
      info->frameCount = present / SampleFormatBytes(info->format, info->channels);
      haveData = 1;
    }
  }
  if (!haveFmt || !haveData) {
    ErrorTextSet(haveFmt ? "WAV file has no data chunk" : "WAV file has no format chunk");
    return 1;
  }
  return 0;
}

WavReader *WavOpenReader(const WavInfo *info, MFstream *stream) {
  if (!info || info->formatTag != 1) return nullptr;
  if (!SkipTo(stream, info->dataOffset)) return nullptr;
  WavReader *r = (WavReader *)MemCalloc(1, sizeof(WavReader));
  if (!r) return nullptr;
  r->stream = stream;
  r->info = *info;
  return r;
}

int WavReadFrames(WavReader *reader, void *dst, int n) {
  if (!reader || !dst || n <= 0) return 0;
  const int64_t left = reader->info.frameCount - reader->framesRead;
  const int k = left < n ? (int)left : n;
  if (k <= 0) return 0;
  const int frameBytes = SampleFormatBytes(reader->info.format, reader->info.channels);
  const int got = MFstreamRead(dst, frameBytes, k, reader->stream);
  reader->framesRead += got;
  return got;
}

void WavCloseReader(WavReader *reader) { free(reader); }
