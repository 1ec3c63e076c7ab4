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

enum { SET_VALUE_MAX = 1024 };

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
  const size_t oldLen = (size_t)raw->lengths[ri];

  // Only an '=' in front of the comment belongs to the key: a line such as
  // "key x ; a=b" must not get its value written into the comment.
  const char *semi = (const char *)memchr(old, ';', oldLen);
  size_t keyPartLen = semi ? (size_t)(semi - old) : oldLen;
  const char *eq = (const char *)memchr(old, '=', keyPartLen);
  if (!eq) return -1;
  const char *valueStart = eq + 1;
  while (IsGap(*valueStart)) valueStart++;

  std::string rebuilt(old, (size_t)(valueStart - old));
  rebuilt += value;
  if (semi) {
    size_t column = (size_t)(semi - old);
    if (rebuilt.size() < column) rebuilt.append(column - rebuilt.size(), ' ');
    rebuilt.append(semi, (size_t)(old + oldLen - semi));
  } else {
    // Keep the line ending of a file written with CR LF.
    if (oldLen > 0 && old[oldLen - 1] == '\r') rebuilt += '\r';
  }
  if (rebuilt.size() > INT32_MAX) return 0;

  char *copy = (char *)malloc(rebuilt.size() + 1);
  if (!copy) {
    OutOfMemoryFlagSet(1);
    return 0;
  }
  memcpy(copy, rebuilt.c_str(), rebuilt.size() + 1);
  free(raw->lines[ri]);
  raw->lines[ri] = copy;
  raw->lengths[ri] = (int)rebuilt.size();
  return 1;
}

namespace {

int WriteRawLines(FILE *out, void *ctx) {
  const TxtParseRawLines *raw = (const TxtParseRawLines *)ctx;
  // Lines are written by length: a NUL byte inside one must not cut it short.
  for (int i = 0; i < raw->count; i++)
    if (fwrite(raw->lines[i], 1, (size_t)raw->lengths[i], out) != (size_t)raw->lengths[i] ||
        fputc('\n', out) == EOF)
      return 0;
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
    case FILE_REPLACE_DONE:
      return 1;
    case FILE_REPLACE_READ_ONLY:
      ErrorTextSetf("%s is read-only; left as it is.", path);
      return 0;
    case FILE_REPLACE_FAILED:
      ErrorTextSetf("Can't write %s.", path);
      return 0;
    default:
      LogPrintf("TxtParseWriteFile: unknown result\n");
      return 0;
  }
}

int TxtParseWriteConfig(TxtParseFile *file) { return TxtParseWriteFile(file, TXT_CONFIG_PATH); }
