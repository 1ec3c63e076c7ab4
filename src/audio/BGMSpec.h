// The music request: which file to play, how loud, and its loop. The record
// crosses the plug-in boundary (BGMPlugin.h includes this header), so its
// layout is fixed; stages, screens and storyboards fill it from their keys.
#pragma once

#include <cstddef>

struct TxtParseFile;

enum { BGM_PATH_MAX = 512 };  // characters of a music path, then a NUL

extern "C" {

struct BGMSpec {
  char path[BGM_PATH_MAX + 1];  // lower-cased when read from keys; "" = no music
  double volume;                // percent, 0..100
  int loop;                     // non-zero loops the music
  int loopStart;                // -1 none; in the subsystem's units
  int loopEnd;                  // -1 none
};

}  // extern "C"

static_assert(sizeof(BGMSpec) == 544, "BGMSpec crosses the plug-in boundary");
static_assert(offsetof(BGMSpec, volume) == 520, "BGMSpec volume offset");
static_assert(offsetof(BGMSpec, loop) == 528 && offsetof(BGMSpec, loopStart) == 532 &&
                  offsetof(BGMSpec, loopEnd) == 536,
              "BGMSpec loop field offsets");

// Reads a music request from the selected group of file: the path key's value
// (at most 512 characters, lower-cased), loop ("%d", default 1), loop start
// ("%d", default -1), loop end (default -1; outside the int range, or not
// after the loop start, it becomes -1) and volume ("%lf", default 100). A NULL
// key reads as absent. 1 when a non-empty path was read; 0 leaves the path
// empty (the other fields still hold their defaults).
int BGMReadSpec(const char *pathKey, BGMSpec *out, TxtParseFile *file, const char *volumeKey,
                const char *loopKey, const char *loopStartKey, const char *loopEndKey);

// BGMReadSpec with the path under prefix itself and the others under
// "<prefix>.volume", ".loop", ".loopstart" and ".loopend" (keys of at most 79
// characters). Screens and storyboards use it.
int BGMReadSpecKeys(TxtParseFile *file, const char *prefix, BGMSpec *out);
