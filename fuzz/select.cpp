// Select files come from content: read any bytes as the select file into a
// grid of 4 x 5 cells, with its character lines, stages and match counts.
#include <cstddef>
#include <cstdint>

#include "FightFuzzFiles.h"
#include "core/Stream.h"
#include "core/TxtParse.h"
#include "frontend/GameVars.h"
#include "frontend/Select.h"
#include "frontend/SelectInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 18)) return 0;
  const std::string path = fuzzfiles::Folder() + "/select.def";
  if (!fuzzfiles::WriteBytes(path, data, size)) return 0;
  if (!gGameVars && !GameVarsAlloc()) return 0;
  GameVars *gv = gGameVars;
  gv->motif.coord.width = 320;
  static char grid[] = "[Select Info]\nrows = 4\ncolumns = 5\n";
  MFstream *s = MFstreamOpenMem(grid, sizeof grid - 1);
  TxtParseFile *f = s ? TxtParseRead(s, 0) : nullptr;
  if (s) MFstreamClose(s);
  if (!f) return 0;
  TxtParseFindGroup(f, "Select Info");
  int ok = SelectLoadInfo(f);
  TxtParseClose(f);
  if (ok && SelectCharListNew() && SelectOpenDef(path.c_str())) SelectLoadDef();
  SelectCharListFree();
  SelectInfoFreeGrid(&gv->selectInfo);
  return 0;
}
