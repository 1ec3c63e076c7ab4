// WAV files from arbitrary bytes through our reader: the header walk, the
// converter path into a 44,100 Hz stereo device, the repair copy, whose result
// must read back with the same format, and SDL_mixer's loader on that copy.
#include <SDL_mixer.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "SoundFuzzDevice.h"
#include "audio/SoundFile.h"
#include "core/Stream.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  SoundFuzzOpenDevice();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1 << 20)) return 0;
  std::vector<uint8_t> block(data, data + size);
  MFstream *s = MFstreamOpenMem(block.empty() ? nullptr : block.data(), (int)block.size());
  if (!s) return 0;
  WavInfo info;
  if (WavReadHeader(s, &info) == 0) {
    if (info.dataOffset + info.dataSize > (int64_t)size || info.frameCount < 0) abort();
    MFstreamSeek(s, 0, 0);
    MFstream *repaired = WavRepair(s);
    if (repaired) {
      WavInfo again;
      if (WavReadHeader(repaired, &again) != 0 || again.rate != info.rate ||
          again.channels != info.channels || again.format != info.format)
        abort();
      MFstreamClose(repaired);
    }
  }
  MFstreamSeek(s, 0, 0);
  SoundChunkFree(SoundLoadWavResampled(s));
  SoundChunkFree(SoundLoadWavMixer(s));
  MFstreamClose(s);
  return 0;
}
