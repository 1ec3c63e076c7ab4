// Stage definitions come from content: load any bytes as a stage file whose
// folder holds a tiny sprite file, with music and helpers left out.
#include "fight/Stage.h"

#include <cstddef>
#include <cstdint>

#include "FightFuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 18)) return 0;
  const std::string path = fuzzfiles::Folder() + "/stage.def";
  if (!fuzzfiles::WriteBytes(path, data, size)) return 0;
  StageLoadEnv env = {};
  env.path = path.c_str();
  env.gameCoord = {640.0f, 480.0f, 0.75f, 319.5f, 239.5f};
  Stage stage = {};
  StageLoad(&stage, &env);
  StageFree(&stage);
  return 0;
}
