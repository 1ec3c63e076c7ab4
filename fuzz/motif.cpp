// Screen packs come from content: load any bytes as the screen pack's file,
// in a folder whose tiny sprite file and animation file it can name, through
// its screen groups, backgrounds and fight screen.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "FightFuzzFiles.h"
#include "core/Coord.h"
#include "core/Path.h"
#include "fight/FightScreen.h"
#include "frontend/GameMain.h"
#include "frontend/GameVars.h"
#include "frontend/Motif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 18)) return 0;
  const std::string &dir = fuzzfiles::Folder();
  if (!fuzzfiles::WriteBytes(dir + "/system.def", data, size)) return 0;
  if (!gGameVars && !GameVarsAlloc()) return 0;
  GameVars *gv = gGameVars;
  CoordLocalSpace(&gv->config.gameCoord, 320, 240);
  gv->config.gameWidth = 320;
  gv->config.gameHeight = 240;
  gv->config.explodMax = 8;
  gv->config.sysExplodMax = 8;
  snprintf(gv->motifFile, sizeof gv->motifFile, "%s", "system.def");
  FileFindSetMotifDir((dir + "/").c_str());
  if (MotifLoad()) {
    MotifUnloadForMatch();
    MotifReload();
  }
  MotifFree();
  FightDataFree();
  gv->motif = MotifBlock{};
  gv->screens = MotifScreens{};
  return 0;
}
