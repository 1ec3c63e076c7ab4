// Rewriting values in the raw lines of the configuration file and writing
// them back with their comments and layout.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Log.h"
#include "core/TxtParse.h"
#include "core/TxtParseLocal.h"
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

// The old file stays until the new one is completely on disk: a full disk or
// a failed close must not leave a truncated configuration behind.
int TxtParseWriteFile(TxtParseFile *file, const char *path) {
  if (!file || !file->raw || !path) return 0;
  char real[4096];
  if (!PathResolveForWrite(path, real, sizeof real)) return 0;
  std::string tmpl = std::string(real) + ".XXXXXX";
  int fd = mkstemp(&tmpl[0]);
  if (fd < 0) return 0;
  struct stat st;
  fchmod(fd, stat(real, &st) == 0 ? (st.st_mode & 07777) : 0644);
  FILE *out = fdopen(fd, "w");
  if (!out) {
    close(fd);
    unlink(tmpl.c_str());
    return 0;
  }
  int ok = 1;
  for (int i = 0; ok && i < file->raw->count; i++)
    if (fwrite(file->raw->lines[i], 1, (size_t)file->raw->lengths[i], out) != (size_t)file->raw->lengths[i] ||
        fputc('\n', out) == EOF)
      ok = 0;
  if (fflush(out) != 0 || ferror(out)) ok = 0;
  if (fclose(out) != 0) ok = 0;
  if (ok && rename(tmpl.c_str(), real) != 0) ok = 0;
  if (!ok) unlink(tmpl.c_str());
  return ok;
}

int TxtParseWriteConfig(TxtParseFile *file) { return TxtParseWriteFile(file, TXT_CONFIG_PATH); }
