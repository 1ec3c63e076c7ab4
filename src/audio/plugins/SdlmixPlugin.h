// The built-in music subsystem "sdlmix": tracker modules and MIDI files played
// by SDL_mixer's music functions. It plays the file itself (no samples pass
// through the music thread) and allows one instance at a time, as SDL_mixer
// has one music stream.
//
// Options: "modvolume", "midivolume", "wavvolume", "mp3volume" and
// "oggvolume": percent per music type (default 100, no upper bound).
#pragma once

#include "audio/BGMPlugin.h"

enum SdlmixType {
  SDLMIX_UNKNOWN = 0,
  SDLMIX_MODULE = 1,
  SDLMIX_MIDI = 2,
  SDLMIX_WAV = 3,
  SDLMIX_MP3 = 4,
  SDLMIX_OGG = 5,
  SDLMIX_TYPE_COUNT
};
extern const char *const SdlmixTypeNames[SDLMIX_TYPE_COUNT];

enum SdlmixStatus {
  SDLMIX_OK = 0,
  SDLMIX_LOOP_WHILE_PLAYING = 1,
  SDLMIX_VOLUME_DURING_FADE = 2,
  SDLMIX_NOT_LOADED = 3,
  SDLMIX_LOAD_FAILED = 4,
  SDLMIX_STATUS_COUNT
};
extern const char *const SdlmixStatusNames[SDLMIX_STATUS_COUNT];

const BGMSubsystem *SdlmixPluginTable(void);

// The music type of a file extension (any case); SDLMIX_UNKNOWN for NULL.
int SdlmixTypeOf(const char *ext);
// The type of inst's loaded music and the volume handed to Mix_VolumeMusic
// last (-1 none); for tests.
int SdlmixInstType(void *inst);
int SdlmixLastMixerVolume(void);
