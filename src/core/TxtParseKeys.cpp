// Key lookups inside the selected group, the typed getters over them and the
// line walkers of files that are read line by line.
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "core/Log.h"
#include "core/StrUtil.h"
#include "core/TxtParse.h"
#include "core/TxtParseLocal.h"

namespace {

enum { KV_FIELD_MAX = 255 };

int IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The key matches a line's first characters (ignoring case) and is followed
// by a blank or '=', so "life" does not find "life2" and "lif" finds nothing.
int KeyMatches(const char *line, const char *key, size_t keyLen) {
  if (!StrNEqNoCase(line, key, (int)keyLen)) return 0;
  char c = line[keyLen];
  return IsBlank(c) || c == '=';
}

const char *ValueOf(const char *line) {
  const char *eq = strchr(line, '=');
  if (!eq) return line + strlen(line);
  eq++;
  while (IsBlank(*eq)) eq++;
  return eq;
}

// Line index of key from line `from` up to the group's end, or -1.
int FindKeyFrom(const TxtParseFile *file, int from, const char *key) {
  if (from < 0) return -1;
  size_t keyLen = strlen(key);
  for (int i = from; i < file->lineCount; i++) {
    const char *line = file->lines[i];
    if (TxtLineIsHeader(line)) break;
    if (KeyMatches(line, key, keyLen)) return i;
  }
  return -1;
}

const char *TakeMatch(TxtParseFile *file, int index) {
  file->cursor = index + 1;
  file->groupEnd = TxtAtGroupEnd(file, file->cursor);
  return ValueOf(file->lines[index]);
}

// Decodes a value enclosed in double quotes in place; others stay as they are.
void Unquote(char *s) {
  size_t len = strlen(s);
  if (len < 2 || s[0] != '"' || s[len - 1] != '"') return;
  size_t close = len - 1, o = 0;
  for (size_t i = 1; i < close; i++) {
    char c = s[i];
    if (c != '\\') {
      s[o++] = c;
      continue;
    }
    if (i + 1 == close) break;
    char e = s[++i];
    switch (e) {
      case '"':
        s[o++] = '"';
        break;
      case '\'':
        s[o++] = '\'';
        break;
      case '?':
        s[o++] = '?';
        break;
      case '\\':
        s[o++] = '\\';
        break;
      case 'a':
        s[o++] = '\a';
        break;
      case 'b':
        s[o++] = '\b';
        break;
      case 'f':
        s[o++] = '\f';
        break;
      case 'n':
        s[o++] = '\n';
        break;
      case 'r':
        s[o++] = '\r';
        break;
      case 't':
        s[o++] = '\t';
        break;
      case 'v':
        s[o++] = '\v';
        break;
      default:
        break;  // unknown escapes are dropped whole
    }
  }
  s[o] = 0;
}

size_t CopyCut(char *dst, const char *src, size_t max) {
  size_t n = strlen(src);
  if (n > max) n = max;
  memcpy(dst, src, n);
  dst[n] = 0;
  return n;
}

}  // namespace

const char *TxtParseGetValue(TxtParseFile *file, const char *key) {
  if (!file || !key) return NULL;
  int i = FindKeyFrom(file, file->groupFirstLine, key);
  return i < 0 ? NULL : TakeMatch(file, i);
}

const char *TxtParseFindNextValue(TxtParseFile *file, const char *key) {
  if (!file || !key || file->groupEnd) return NULL;
  // A miss moves nothing, as with TxtParseGetValue, so a reader can look for
  // another key from the same place.
  int i = FindKeyFrom(file, file->cursor, key);
  return i < 0 ? NULL : TakeMatch(file, i);
}

int TxtParseFindKeyLine(TxtParseFile *file, const char *key) {
  if (!file || !key) return -1;
  return FindKeyFrom(file, file->groupFirstLine, key);
}

char *TxtParseGetString(const char *key, TxtParseFile *file) {
  const char *v = TxtParseGetValue(file, key);
  if (!v) return NULL;
  size_t n = strlen(v);
  char *s = (char *)malloc(n + 1);
  if (!s) {
    OutOfMemoryFlagSet(1);
    return NULL;
  }
  memcpy(s, v, n + 1);
  Unquote(s);
  return s;
}

int TxtParseGetStringBuf(const char *key, TxtParseFile *file, char *dst, int size) {
  const char *v = TxtParseGetValue(file, key);
  if (!v || !dst || size <= 0) return 0;
  CopyCut(dst, v, (size_t)size - 1);
  return 1;
}

int TxtGetParamCopy(TxtParseFile *file, const char *key, int maxLen, char *dst) {
  const char *v = TxtParseGetValue(file, key);
  if (!v) {
    ErrorTextSetf("Cannot find parameter: %s", key ? key : "");
    return 0;
  }
  if (!dst) return 0;
  CopyCut(dst, v, maxLen > 0 ? (size_t)maxLen : 0);
  Unquote(dst);
  return 1;
}

int TxtParseGetInt(const char *key, TxtParseFile *file, int *out) {
  const char *v = TxtParseGetValue(file, key);
  if (!v) return 0;
  // atoi without its undefined overflow: keep the low bits like strtol does.
  if (out) *out = (int)strtol(v, NULL, 10);
  return 1;
}

int TxtParseGetIntDef(const char *key, TxtParseFile *file, int *out, int def) {
  const char *v = TxtParseGetValue(file, key);
  int x = 0;
  if (v && TxtParseScanValues(v, "%d", &x) == 1) {
    if (out) *out = x;
    return 1;
  }
  if (out) *out = def;
  return 0;
}

int TxtParseGetFloat(const char *key, TxtParseFile *file, float *out) {
  const char *v = TxtParseGetValue(file, key);
  if (!v) return 0;
  if (out) *out = (float)atof(v);
  return 1;
}

int TxtParseGetDoubleDef(double def, const char *key, TxtParseFile *file, double *out) {
  const char *v = TxtParseGetValue(file, key);
  double x = 0;
  if (v && TxtParseScanValues(v, "%lf", &x) == 1) {
    if (out) *out = x;
    return 1;
  }
  if (out) *out = def;
  return 0;
}

int TxtParseGetValues(TxtParseFile *file, const char *key, const char *fmt, ...) {
  const char *v = TxtParseGetValue(file, key);
  if (!v) return 0;
  va_list ap;
  va_start(ap, fmt);
  int r = TxtParseScanValuesV(v, fmt, ap);
  va_end(ap);
  return r;
}

int TxtGetIntPairDefault(int *first, int *second, TxtParseFile *file, const char *key) {
  *first = -1;
  return TxtParseGetValues(file, key, "%i,%i", first, second);
}

const char *TxtParseFirstLine(TxtParseFile *file) {
  if (!file) return NULL;
  file->cursor = file->groupFirstLine;
  file->groupEnd = TxtAtGroupEnd(file, file->cursor);
  return TxtParseNextLine(file);
}

const char *TxtParseNextLine(TxtParseFile *file) {
  if (!file || file->groupEnd) return NULL;
  if (file->cursor < 0 || TxtAtGroupEnd(file, file->cursor)) {
    file->groupEnd = 1;
    return NULL;
  }
  const char *line = file->lines[file->cursor++];
  file->groupEnd = TxtAtGroupEnd(file, file->cursor);
  return line;
}

const char *TxtParsePrevLine(TxtParseFile *file) {
  if (!file || file->cursor <= file->groupFirstLine) return NULL;
  file->cursor--;
  file->groupEnd = 0;
  // Without a selected group the first line has no line before it.
  return file->cursor > 0 ? file->lines[file->cursor - 1] : NULL;
}

int TxtParseNextKeyValue(TxtParseFile *file, char *keyOut, char *valueOut) {
  keyOut[0] = 0;
  valueOut[0] = 0;
  const char *p = TxtParseNextLine(file);
  if (!p) return 0;
  int n = 0;
  for (; *p && !IsBlank(*p) && *p != '='; p++)
    if (n < KV_FIELD_MAX) keyOut[n++] = *p;
  keyOut[n] = 0;
  if (n == 0) return 0;
  while (IsBlank(*p)) p++;
  if (*p != '=') return 0;
  p++;
  while (IsBlank(*p)) p++;
  CopyCut(valueOut, p, KV_FIELD_MAX);
  return 1;
}
