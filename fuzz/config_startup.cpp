// The configuration values that start-up sizes things by: any file that loads
// sets the video mode (SDL's dummy driver) and builds the game variables' screen
// buffer, decode cache and draw list from them, as start-up does.
#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FuzzConfigDir.h"
#include "core/Log.h"
#include "core/StrUtil.h"
#include "core/TxtParse.h"
#include "core/Video.h"
#include "frontend/Config.h"
#include "frontend/GameVars.h"
#include "graphics/SprCache.h"

namespace {

int Setup(void) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  return fuzzcfg::Enter() && SDL_Init(SDL_INIT_VIDEO) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static int ready = Setup();
  if (!ready || !fuzzcfg::WriteConfig(data, size) || !GameVarsAlloc()) return 0;
  ErrorTextClear();
  if (ConfigLoad()) {
    const ConfigValues *c = &gGameVars->config;
    int width = 0, height = 0, depth = 0;
    VideoConfiguredMode(&width, &height, &depth);
    // Windowed only: the dummy driver has no other screens to offer.
    VideoSetMode(width, height, depth, c->videoFlags & ~(unsigned)VIDEO_FLAG_FULLSCREEN);
    GameVarsInit();
  }
  GameVarsFree();
  SprCacheShutdown();
  SetLanguageCode(NULL);
  return 0;
}
