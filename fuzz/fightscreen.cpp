// Fight-screen definitions come from content: load any bytes as a fight
// screen whose folder holds a tiny sprite file and animation file, sound off.
#include "fight/FightScreen.h"

#include <cstddef>
#include <cstdint>

#include "FightFuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 18)) return 0;
  const std::string path = fuzzfiles::Folder() + "/fight.def";
  if (!fuzzfiles::WriteBytes(path, data, size)) return 0;
  FightLoadEnv env = {};
  env.gameWidth = 640;
  env.gameHeight = 480;
  env.targetWidth = 640;
  env.explodMax = 8;
  env.sysExplodMax = 8;
  FightScreen fs = {};
  FightLoadData(&fs, path.c_str(), &env);
  FightScreenFree(&fs);
  return 0;
}
