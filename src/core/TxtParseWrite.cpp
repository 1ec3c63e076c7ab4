// Rewriting values in the raw lines of the configuration file and writing
// them back with their comments and layout.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Log.h"
#include "core/TxtParse.h"
#include "core/TxtParseLocal.h"
#include "platform/FileIO.h"
#include "platform/PathResolve.h"

namespace {

enum { SET_VALUE_MAX = 1024, REBUILT_LINE_MAX = 1023 };

int IsGap(char c) { return c == ' ' || c == '\t'; }

}  // namespace

int TxtParseSetValue(TxtParseFile *file, const char *key, const char *fmt, ...) {
  if (!file || !file->raw) return -1;
  char value[SET_VALUE_MAX];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(value, sizeof value, fmt, ap);
  va_end(ap);

  int line = TxtParseFindKeyLine(file, key);
  if (line < 0) return 0;
  TxtParseRawLines *raw = file->raw;
  int ri = raw->map[line];
  if (ri < 0 || ri >= raw->count) return 0;
  const char *old = raw->lines[ri];

  // Only an '=' in front of the comment belongs to the key: a line such as
  // "key x ; a=b" must not get its value written into the comment.
  const char *semi = strchr(old, ';');
  size_t keyPartLen = semi ? (size_t)(semi - old) : strlen(old);
  const char *eq = (const char *)memchr(old, '=', keyPartLen);
  if (!eq) return -1;
  const char *valueStart = eq + 1;
  while (IsGap(*valueStart)) valueStart++;

  std::string rebuilt(old, (size_t)(valueStart - old));
  rebuilt += value;
  if (semi) {
    size_t column = (size_t)(semi - old);
    if (rebuilt.size() < column) rebuilt.append(column - rebuilt.size(), ' ');
    rebuilt += semi;
  } else {
    // Keep the line ending of a file written with CR LF.
    size_t oldLen = strlen(old);
    if (oldLen > 0 && old[oldLen - 1] == '\r') rebuilt += '\r';
  }
  if (rebuilt.size() > REBUILT_LINE_MAX) rebuilt.resize(REBUILT_LINE_MAX);

  char *copy = (char *)malloc(rebuilt.size() + 1);
  if (!copy) {
    OutOfMemoryFlagSet(1);
    return 0;
  }
  memcpy(copy, rebuilt.c_str(), rebuilt.size() + 1);
  free(raw->lines[ri]);
  raw->lines[ri] = copy;
  return 1;
}

namespace {

int WriteRawLines(FILE *out, void *ctx) {
  const TxtParseRawLines *raw = (const TxtParseRawLines *)ctx;
  for (int i = 0; i < raw->count; i++)
    if (fputs(raw->lines[i], out) == EOF || fputc('\n', out) == EOF) return 0;
  return 1;
}

}  // namespace

// The old file stays until the new one is completely on disk: a full disk or
// a failed close must not leave a truncated configuration behind.
int TxtParseWriteFile(TxtParseFile *file, const char *path) {
  if (!file || !file->raw || !path) return 0;
  char real[4096];
  if (!PathResolveForWrite(path, real, sizeof real)) {
    ErrorTextSetf("Can't write %s.", path);
    return 0;
  }
  switch (FileReplaceAtomic(real, WriteRawLines, file->raw)) {
    case FILE_REPLACE_DONE: return 1;
    case FILE_REPLACE_READ_ONLY: ErrorTextSetf("%s is read-only; left as it is.", path); return 0;
    case FILE_REPLACE_FAILED: ErrorTextSetf("Can't write %s.", path); return 0;
    default: LogPrintf("TxtParseWriteFile: unknown result\n"); return 0;
  }
}

int TxtParseWriteConfig(TxtParseFile *file) { return TxtParseWriteFile(file, TXT_CONFIG_PATH); }
