/*
 * Turns keys of a parsed text file into a music request. Defaults go in first, and loop and volume
 * are read before the path, so a missing path still leaves the other fields filled.
 * BGMReadSpecKeys only builds the key names from a prefix and hands over to BGMReadSpec.
 */
#include "audio/BGMSpec.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "core/StrUtil.h"
#include "core/TxtParse.h"

int BGMReadSpec(const char *pathKey, BGMSpec *out, TxtParseFile *file, const char *volumeKey,
                const char *loopKey, const char *loopStartKey, const char *loopEndKey) {
  if (!out) return 0;
  memset(out, 0, sizeof *out);
  out->volume = 100.0;
  out->loop = 1;
  out->loopStart = -1;
  out->loopEnd = -1;
  if (!file) return 0;

  TxtParseGetIntDef(loopKey, file, &out->loop, 1);
  TxtParseGetIntDef(loopStartKey, file, &out->loopStart, -1);
  // A long, because content writes loop ends in sample frames and some do not
  // fit an int; those mean "past the end", which -1 says too.
  long end = -1;
  if (loopEndKey && TxtParseGetValues(file, loopEndKey, "%ld", &end) == 1 && end >= INT_MIN && end <= INT_MAX)
    out->loopEnd = (int)end;
  // A start of 1000 with an end of 500 keeps the start and drops the end. Two defaults of -1 also
  // pass here, with no effect.
  if (out->loopStart >= out->loopEnd) out->loopEnd = -1;
  TxtParseGetDoubleDef(100.0, volumeKey, file, &out->volume);

  const char *path = pathKey ? TxtParseGetValue(file, pathKey) : NULL;
  if (!path || !path[0]) return 0;
  size_t n = strlen(path);
  // A longer path is cut to 512 characters, which leaves the last byte for the NUL.
  if (n > BGM_PATH_MAX) n = BGM_PATH_MAX;
  for (size_t i = 0; i < n; i++) out->path[i] = (char)CharToLower((unsigned char)path[i]);
  out->path[n] = '\0';
  return 1;
}

int BGMReadSpecKeys(TxtParseFile *file, const char *prefix, BGMSpec *out) {
  if (!prefix) prefix = "";
  char volume[80], loop[80], loopStart[80], loopEnd[80];
  snprintf(volume, sizeof volume, "%s.volume", prefix);
  snprintf(loop, sizeof loop, "%s.loop", prefix);
  snprintf(loopStart, sizeof loopStart, "%s.loopstart", prefix);
  snprintf(loopEnd, sizeof loopEnd, "%s.loopend", prefix);
  return BGMReadSpec(prefix, out, file, volume, loop, loopStart, loopEnd);
}
