// The sound fuzz targets load into a 44,100 Hz stereo device on SDL's dummy
// driver, opened once per process with the converter path.
#pragma once

#include <SDL.h>

#include <cstdlib>

#include "audio/Sound.h"

inline void SoundFuzzOpenDevice() {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_AUDIO) != 0) abort();
  const SoundInitParams p = {8, 44100, SND_RESAMPLE_LIBRESAMPLE, 0};
  if (!SoundInit(16, 2, 10, &p)) abort();
}
