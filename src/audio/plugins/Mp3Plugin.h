// The built-in music subsystem "mpg123": MP3 files decoded by libmpg123,
// which is loaded at run time ("libmpg123.so.0"), so that without it only MP3
// music is lost. A pcm subsystem: the music thread pulls decoded samples.
//
// Options: "decoder" (libmpg123's decoder name), "rva" ("track" or "album"
// replay gain), "volume" (percent of the decoder's volume), "ntom" (non-zero:
// decode at the output rate; loop points are then in source frames and
// scaled), "readbuffersize" (bytes fed at once, default 16,384).
#pragma once

#include "audio/BGMPlugin.h"

// Status codes of the subsystem (texts by its errorText).
enum Mp3Status {
  MP3_OK = 0,
  MP3_NO_MEMORY = 1,
  MP3_INTERNAL = 2,
  MP3_BAD_FORMAT = 3,
  MP3_NOT_LOADED = 4,
  MP3_IO = 5,
  MP3_NO_LIBRARY = 6,
  MP3_STATUS_COUNT
};
extern const char *const Mp3StatusNames[MP3_STATUS_COUNT];

// The operation table.
const BGMSubsystem *Mp3PluginTable(void);

// The library file to load at init (NULL: "libmpg123.so.0"); tests name a
// missing one.
void Mp3PluginSetLibraryName(const char *name);
