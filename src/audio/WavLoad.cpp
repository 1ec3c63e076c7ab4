// A WAV becomes a chunk in the device format either through SDL_mixer's own
// loader (retried once on a repaired copy) or through our reader and the
// effects converter.
#include <SDL.h>
#include <SDL_mixer.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "audio/AudioConvert.h"
#include "audio/Sound.h"
#include "audio/SoundFile.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/Stream.h"

namespace {

// Turns one WAV into a mixer chunk in the device format, by either of two routes.
// SoundLoadWavResampled pumps frames from a WavReader through an AudioConverter into a buffer it
// sizes beforehand. SoundLoadWavMixer first has WavRepair rebuild the file in memory with just its
// format and data chunks, then gives that copy to SDL_mixer. Both need an open device, and both
// put the stream back where it was, whether or not the load succeeds.
void PutLE32(unsigned char *p, uint32_t v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
  p[2] = (unsigned char)(v >> 16);
  p[3] = (unsigned char)(v >> 24);
}

// SDL's converter takes rates at most this factor apart.
const double kMixerMaxRatio = 16.0;

// Frames of a converted chunk: a buffer of at most this many bytes.
const double kMaxChunkBytes = (double)(INT_MAX / 2);

// Reads until the room is filled or the reader runs dry -> frames read.
int FillInput(WavReader *reader, unsigned char *dst, int room, int frameBytes, int *dry) {
  int have = 0;
  *dry = 0;
  while (have < room) {
    const int got = WavReadFrames(reader, dst + (size_t)have * frameBytes, room - have);
    if (got <= 0) {
      *dry = 1;
      break;
    }
    have += got;
  }
  // Reports the end together with the last frames. With exactly room frames left, the loop stops
  // full without ever seeing an empty read, so dry has to be set here.
  if (reader->framesRead >= reader->info.frameCount) *dry = 1;
  return have;
}

}  // namespace

Mix_Chunk *SoundLoadWavResampled(MFstream *stream) {
  const int pos = MFstreamTell(stream);
  WavInfo info;
  if (WavReadHeader(stream, &info) != 0) {
    MFstreamSeek(stream, pos, 0);
    return nullptr;
  }
  ConverterFactory *factory = SoundConverterFactory();
  AudioFormat device;
  if (!factory || !SoundDeviceFormat(&device, nullptr)) {
    ErrorTextSet("Sound device is not open for resampled sounds");
    MFstreamSeek(stream, pos, 0);
    return nullptr;
  }
  // A WAV without frames becomes a chunk of length 0 over a one-byte block, which SoundChunkFree
  // can release like any other converted chunk.
  if (info.frameCount == 0) {
    MFstreamSeek(stream, pos, 0);
    Uint8 *none = (Uint8 *)malloc(1);
    Mix_Chunk *chunk = none ? Mix_QuickLoad_RAW(none, 0) : nullptr;
    if (!chunk) free(none);
    return chunk;
  }
  const int outBytes = AudioFrameBytes(&device);
  const double ratio = device.rate / info.rate;
  // Rounded up, plus a margin for the converter. From 22050 to 44100 Hz the ratio is 2, so 1000
  // frames give 2000 + 4 = 2004.
  const double estimate = ceil(ratio * (double)info.frameCount) + 2 * ceil(ratio);
  // Tested as a double, before the cast to int could overflow; the negated form also refuses a
  // NaN.
  if (outBytes <= 0 || !(estimate * outBytes <= kMaxChunkBytes)) {
    ErrorTextSetf("Sound of %lld frames at %g Hz is too long", (long long)info.frameCount, info.rate);
    MFstreamSeek(stream, pos, 0);
    return nullptr;
  }
  const int capacity = (int)estimate;
  const AudioFormat wavFormat = {info.rate, info.format, info.channels};
  AudioConverter *conv = ConverterFactoryCreate(factory, &wavFormat);
  WavReader *reader = conv ? WavOpenReader(&info, stream) : nullptr;
  const int inBytes = AudioFrameBytes(&wavFormat);
  // Each step yields null once an earlier one has, so testing out alone covers converter, reader
  // and both buffers.
  unsigned char *in = reader ? (unsigned char *)MemCalloc(ConverterInputCapacity(conv), inBytes) : nullptr;
  unsigned char *out = in ? (unsigned char *)MemCalloc(capacity, outBytes) : nullptr;
  if (!out) {
    if (!conv)
      ErrorTextSetf("Can't convert a %s sound at %g Hz", AudioSampleCodeName(info.format), info.rate);
    else
      ErrorTextSet("Can't read the sound's samples");
    free(in);
    WavCloseReader(reader);
    ConverterDestroy(conv);
    MFstreamSeek(stream, pos, 0);
    return nullptr;
  }
  int produced = 0;
  // The converter's state drives the loop: it is fed when it asks for input and otherwise emptied,
  // until the last output is out.
  for (int state = ConverterState(conv); state != CONV_DRAINED; state = ConverterState(conv)) {
    if (state == CONV_NEEDS_INPUT) {
      int dry = 0;
      const int n = FillInput(reader, in, ConverterInputRoom(conv), inBytes, &dry);
      if (ConverterPut(conv, in, n, dry) != n) break;  // the rules were kept: cannot happen
    } else {
      if (produced >= capacity) {
        LogPrintf(
            "Warning: Resampled PCM data exceeds estimated length %ld (engine's fault); truncating...\n",
            (long)capacity);
        break;
      }
      const int got = ConverterGet(conv, out + (size_t)produced * outBytes, capacity - produced);
      // Without this exit, a converter that gives nothing and keeps its state would loop forever.
      if (got <= 0) break;
      produced += got;
    }
  }
  ConverterDestroy(conv);
  WavCloseReader(reader);
  free(in);
  MFstreamSeek(stream, pos, 0);
  // Trims the estimate to what was produced, but never to 0 bytes, where realloc may free the
  // block. If it fails, the old block is still valid and is used.
  unsigned char *samples = (unsigned char *)realloc(out, produced > 0 ? (size_t)produced * outBytes : 1);
  if (!samples) samples = out;
  // The chunk points at samples without copying them, so they must live until SoundChunkFree.
  Mix_Chunk *chunk = Mix_QuickLoad_RAW(samples, (Uint32)((size_t)produced * outBytes));
  if (!chunk) {
    free(samples);
    ErrorTextSetf("Can't make a sound chunk: %s", SDL_GetError());
  }
  return chunk;
}

MFstream *WavRepair(MFstream *stream) {
  const int pos = MFstreamTell(stream);
  WavInfo info;
  if (WavReadHeader(stream, &info) != 0 || info.formatTag != 1) {
    MFstreamSeek(stream, pos, 0);
    return nullptr;
  }
  const int frameBytes = SampleFormatBytes(info.format, info.channels);
  const int64_t silence = info.dataSize == 0 ? frameBytes : 0;
  // The 28 bytes are the RIFF header (12) and two chunk headers (8 each). A 16-byte format body
  // and 1000 data bytes give 1044, and the RIFF size field, which leaves out its first 8 bytes,
  // holds 1036.
  const int64_t size = info.dataSize + silence + info.fmtSize + 28;
  unsigned char *block = size <= INT_MAX ? (unsigned char *)malloc((size_t)size) : nullptr;
  if (!block) {
    if (size <= INT_MAX) OutOfMemoryFlagSet(1);
    MFstreamSeek(stream, pos, 0);
    return nullptr;
  }
  unsigned char *p = block;
  memcpy(p, "RIFF", 4);
  PutLE32(p + 4, (uint32_t)(size - 8));
  memcpy(p + 8, "WAVE", 4);
  p += 12;
  const int64_t fmtBytes = 8 + info.fmtSize;
  // fmtOffset points at the chunk's header, so its id and size are copied along with the body.
  int ok =
      MFstreamSeek(stream, (int)info.fmtOffset, 0) == 0 && MFstreamRead(p, (int)fmtBytes, 1, stream) == 1;
  p += fmtBytes;
  memcpy(p, "data", 4);
  // Writes the bytes really present, which replaces a size that ran past the end of the file.
  PutLE32(p + 4, (uint32_t)(info.dataSize + silence));
  p += 8;
  if (ok && info.dataSize > 0)
    ok = MFstreamSeek(stream, (int)info.dataOffset, 0) == 0 &&
         MFstreamRead(p, (int)info.dataSize, 1, stream) == 1;
  p += info.dataSize;
  // Unsigned 8-bit samples rest at 128, signed 16-bit ones at 0.
  if (silence) memset(p, info.format == AUDIO_CODE_U8 ? 128 : 0, (size_t)silence);
  MFstreamSeek(stream, pos, 0);
  MFstream *repaired = ok ? MFstreamOpenMemOwned(block, (int)size) : nullptr;
  if (!repaired) free(block);
  return repaired;
}

Mix_Chunk *SoundLoadWavMixer(MFstream *stream) {
  const int pos = MFstreamTell(stream);
  // SDL's WAV loader trusts the sizes it reads, so it only ever sees the clean
  // copy of a file our reader accepts; its rate converter loops forever below
  // 100 Hz and overruns its filter list for rates far apart
  WavInfo info;
  AudioFormat device;
  // Read here for the rate alone; WavRepair parses the header again, so the stream goes back
  // first.
  const int headerOk = WavReadHeader(stream, &info) == 0;
  MFstreamSeek(stream, pos, 0);
  if (!headerOk) return nullptr;
  if (!SoundDeviceFormat(&device, nullptr)) {
    ErrorTextSet("Sound device is not open");
    return nullptr;
  }
  const double ratio = device.rate / info.rate;
  // For a 44100 Hz device this admits WAV rates from 2756.25 to 705600 Hz.
  if (!(ratio >= 1.0 / kMixerMaxRatio && ratio <= kMixerMaxRatio)) {
    ErrorTextSetf("WAV at %g Hz is too far from the device's %g Hz for SDL's converter", info.rate,
                  device.rate);
    return nullptr;
  }
  MFstream *repaired = WavRepair(stream);
  if (!repaired) return nullptr;
  SDL_RWops *rw = MFstreamToSDLRW(repaired);
  // The 0 leaves rw to the caller. SDL_FreeRW releases only the wrapper, so the stream beneath is
  // closed separately, after it.
  Mix_Chunk *chunk = rw ? Mix_LoadWAV_RW(rw, 0) : nullptr;
  if (rw) SDL_FreeRW(rw);
  MFstreamClose(repaired);
  if (!chunk) ErrorTextSetf("SDL_mixer can't load the sound: %s", SDL_GetError());
  MFstreamSeek(stream, pos, 0);
  return chunk;
}
