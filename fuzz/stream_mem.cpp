// Memory-stream readers driven by the input: the first bytes choose the
// operations, the rest is the stream's data.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 8) return 0;
  const uint8_t *ops = data;
  std::vector<uint8_t> block(data + 8, data + size);  // exact size, so overreads are caught
  MFstream *s = MFstreamOpenMem(block.empty() ? nullptr : block.data(), (int)block.size());
  if (!s) return 0;
  char buf[300];
  for (int i = 0; i < 8; i++) {
    const int arg = (int8_t)ops[(i + 1) % 8] * 37;
    unsigned u;
    switch (ops[i] % 8) {
      case 0:
        MFstreamGetc(s);
        break;
      case 1:
        MFstreamGets(buf, 1 + (ops[i] >> 3), s);
        break;
      case 2:
        MFstreamRead(buf, 1 + (ops[i] >> 5), 1 + (ops[i] >> 3) % 75, s);
        break;
      case 3:
        MFstreamSeek(s, arg, ops[i] >> 6);
        break;
      case 4:
        MFstreamReadU16(s);
        break;
      case 5:
        MFstreamReadU32To(s, &u);
        break;
      case 6:
        MFstreamTell(s);
        MFstreamSize(s);
        MFstreamEof(s);
        break;
      default:
        MFstreamReadU32(s);
        break;
    }
  }
  MFstreamClose(s);
  return 0;
}
