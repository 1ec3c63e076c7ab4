// Command files come from content. The input is a command file; a set that
// loads is then matched against events taken from the same bytes, one a tick,
// so element words of every shape meet a history.
#include <cstddef>
#include <cstdint>
#include <string>

#include "characters/Cmd.h"
#include "core/Stream.h"
#include "core/TxtParse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 16)) return 0;
  std::string text((const char *)data, size);
  MFstream *s = MFstreamOpenMem(text.data(), (int)text.size());
  if (!s) return 0;
  TxtParseFile *f = TxtParseRead(s, 0);
  MFstreamClose(s);
  if (!f) return 0;
  CmdSet set{};
  if (CmdLoadSet(f, &set)) {
    InputBuf buf{};
    InputHistory hist{};
    CmdBufferState state{};
    for (size_t i = 0; i < size && i < 400; i++) {
      int event = data[i] & 0x3F;
      if (event) InputBufPush(&buf, event);
      event = InputBufPop(&buf);
      hist.heldBits = InputStateToBits(&buf);
      InputRecordKey(event, &hist, &buf, (int)i + 1);
      CommandsUpdate(&set, &state, &hist, (int)i + 1, CMD_KIND_ORDINARY | CMD_KIND_RECOVERY);
    }
  }
  CmdFreeSet(&set);
  TxtParseClose(f);
  return 0;
}
