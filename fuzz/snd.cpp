// Sound containers from arbitrary bytes, each WAV inside loaded through our
// reader and the converter into a 44,100 Hz stereo device on SDL's dummy driver.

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
  std::vector<uint8_t> block(data, data + size);  // exact size, so overreads are caught
  MFstream *s = MFstreamOpenMem(block.empty() ? nullptr : block.data(), (int)block.size());
  if (!s) return 0;
  SoundSet *set = SndFileRead(s);
  if (set && MFstreamTell(s) != 0) abort();
  SoundSetFree(set);
  MFstreamClose(s);
  return 0;
}
