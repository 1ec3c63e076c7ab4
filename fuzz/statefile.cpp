// State files come with characters: compile any text as a state file, in
// both version modes, then free what compiled.
#include <cstddef>
#include <cstdint>
#include <string>

#include "characters/CharDef.h"
#include "characters/script/StateDef.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "core/TxtParse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 16384) return 0;
  std::string text((const char *)data, size);
  for (int version : {(int)CHAR_VERSION_1_0, 0x00090000}) {
    MFstream *s = MFstreamOpenMem(text.data(), (int)text.size());
    if (!s) return 0;
    TxtParseFile *f = TxtParseRead(s, 0);
    MFstreamClose(s);
    if (!f) continue;
    CharDef def{};
    def.version = version;
    def.localCoord = CoordSpace{320.0f, 240.0f, 0.75f, 160.0f, 120.0f};
    def.coordMap = CoordTransform{1.0f, 1.0f, 0.0f, 0.0f};
    StateDefTable *t = StateDefLoadFile(f, &def);
    if (t) StateDefAppendFile(f, t, &def);
    StateDefFreeTable(t);
    TxtParseClose(f);
    ErrorTextClear();
  }
  return 0;
}
