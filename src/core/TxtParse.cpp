// Reading text-definition files into one block of cleaned lines, and the
// group selection that every lookup starts from.
#include "core/TxtParse.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/Log.h"
#include "core/StrUtil.h"
#include "core/Stream.h"
#include "core/TxtParseLocal.h"

namespace {

const char kEndMark[] = "[TPEnd]";  // 7 characters and its NUL

// Everything TxtParseRead builds before it hands over the file. Lines are
// kept as offsets until the end, because the text block may still move.
struct TxtBuilder {
  char *text;
  size_t textLen;
  size_t textCap;
  size_t *lineOff;
  int lineCount;
  int lineCap;
  int *groups;
  int groupCount;
  int groupCap;
  TxtParseRawLines *raw;
  int rawOpen;  // the last raw line still waits for the rest of its line
};

int GrowInts(int **arr, int *cap, int step) {
  int *n = (int *)realloc(*arr, sizeof(int) * ((size_t)*cap + step));
  if (!n) return 0;
  *arr = n;
  *cap += step;
  return 1;
}

int BuilderAppendLine(TxtBuilder *b, const char *s, size_t n) {
  // A line, its NUL and room for the end mark.
  size_t need = b->textLen + n + 1 + sizeof kEndMark;
  if (need > b->textCap) {
    size_t cap = b->textCap * 2 > need ? b->textCap * 2 : need;
    char *t = (char *)realloc(b->text, cap);
    if (!t) return 0;
    b->text = t;
    b->textCap = cap;
  }
  if (b->lineCount == b->lineCap) {
    size_t *l = (size_t *)realloc(b->lineOff, sizeof(size_t) * ((size_t)b->lineCap + 256));
    if (!l) return 0;
    b->lineOff = l;
    if (b->raw) {
      int *m = (int *)realloc(b->raw->map, sizeof(int) * ((size_t)b->lineCap + 256));
      if (!m) return 0;
      b->raw->map = m;
    }
    b->lineCap += 256;
  }
  memcpy(b->text + b->textLen, s, n);
  b->text[b->textLen + n] = 0;
  b->lineOff[b->lineCount] = b->textLen;
  if (b->raw) b->raw->map[b->lineCount] = b->raw->count - 1;
  b->textLen += n + 1;
  if (n >= 2 && s[0] == '[' && s[n - 1] == ']') {
    if (b->groupCount == b->groupCap && !GrowInts(&b->groups, &b->groupCap, 64)) return 0;
    b->groups[b->groupCount++] = b->lineCount;
  }
  b->lineCount++;
  return 1;
}

// Physical lines are kept whole: the pieces of a line cut at the read limit
// go into one raw line, so writing the file back does not split it.
int BuilderAppendRaw(TxtBuilder *b, const char *s, size_t n, int endsLine) {
  TxtParseRawLines *r = b->raw;
  if (b->rawOpen && r->count > 0) {
    char *old = r->lines[r->count - 1];
    const size_t oldLen = (size_t)r->lengths[r->count - 1];
    if (oldLen + n > INT32_MAX) return 0;
    char *j = (char *)realloc(old, oldLen + n + 1);
    if (!j) return 0;
    memcpy(j + oldLen, s, n);
    j[oldLen + n] = 0;
    r->lines[r->count - 1] = j;
    r->lengths[r->count - 1] = (int)(oldLen + n);
  } else {
    if (r->count == r->capacity) {
      char **l = (char **)realloc(r->lines, sizeof(char *) * ((size_t)r->capacity + 256));
      if (l) r->lines = l;
      int *len = l ? (int *)realloc(r->lengths, sizeof(int) * ((size_t)r->capacity + 256)) : nullptr;
      if (!len) return 0;
      r->lengths = len;
      r->capacity += 256;
    }
    char *c = (char *)malloc(n + 1);
    if (!c) return 0;
    memcpy(c, s, n);
    c[n] = 0;
    r->lengths[r->count] = (int)n;
    r->lines[r->count++] = c;
  }
  b->rawOpen = !endsLine;
  return 1;
}

int IsTrimBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

void RawLinesFree(TxtParseRawLines *r) {
  if (!r) return;
  for (int i = 0; i < r->count; i++) free(r->lines[i]);
  free(r->lines);
  free(r->lengths);
  free(r->map);
  free(r);
}

TxtParseFile *ReadFail(TxtBuilder *b, TxtParseFile *f) {
  free(b->text);
  free(b->lineOff);
  free(b->groups);
  RawLinesFree(b->raw);
  if (f) {
    free(f->shared);
    free(f);
  }
  OutOfMemoryFlagSet(1);
  return NULL;
}

}  // namespace

int TxtLineIsHeader(const char *line) { return line[0] == '['; }

int TxtAtGroupEnd(const TxtParseFile *file, int index) {
  return index >= file->lineCount || TxtLineIsHeader(file->lines[index]);
}

int TxtEndOffset(const TxtParseFile *file) {
  if (file->lineCount == 0) return 0;
  const char *last = file->lines[file->lineCount - 1];
  return (int)(last - file->text) + (int)strlen(last) + 1;
}

TxtParseFile *TxtParseRead(MFstream *stream, int keepRaw) {
  if (!stream) return NULL;
  TxtBuilder b;
  memset(&b, 0, sizeof b);
  int start = MFstreamTell(stream);
  int size = MFstreamSize(stream);
  if (start < 0) start = 0;
  TxtParseFile *f = (TxtParseFile *)calloc(1, sizeof *f);
  if (!f) return ReadFail(&b, NULL);
  f->shared = (int *)malloc(sizeof(int));
  if (!f->shared) return ReadFail(&b, f);
  *f->shared = 1;
  if (keepRaw) {
    b.raw = (TxtParseRawLines *)calloc(1, sizeof *b.raw);
    if (!b.raw) return ReadFail(&b, f);
    b.raw->capacity = 256;
    b.raw->lines = (char **)malloc(sizeof(char *) * 256);
    b.raw->lengths = (int *)malloc(sizeof(int) * 256);
    if (!b.raw->lines || !b.raw->lengths) return ReadFail(&b, f);
  }
  // Every kept line costs its bytes and a NUL; only lines cut at the limit
  // and a last line without a newline add a byte the stream does not have.
  size_t remain = size > start ? (size_t)(size - start) : 0;
  b.textCap = remain + remain / TXT_LINE_MAX + 2 + sizeof kEndMark;
  b.text = (char *)malloc(b.textCap);
  b.lineCap = 256;
  b.lineOff = (size_t *)malloc(sizeof(size_t) * 256);
  b.groupCap = 64;
  b.groups = (int *)malloc(sizeof(int) * 64);
  if (!b.text || !b.lineOff || !b.groups) return ReadFail(&b, f);
  if (b.raw) {
    b.raw->map = (int *)malloc(sizeof(int) * 256);
    if (!b.raw->map) return ReadFail(&b, f);
  }

  int c0 = MFstreamGetc(stream), c1 = MFstreamGetc(stream), c2 = MFstreamGetc(stream);
  if (!(c0 == 0xEF && c1 == 0xBB && c2 == 0xBF)) {
    MFstreamSeek(stream, start, 0);
  } else if (b.raw && !BuilderAppendRaw(&b, "\xEF\xBB\xBF", 3, 0)) {
    // The mark stays in front of the first raw line, so a rewrite keeps it.
    return ReadFail(&b, f);
  }

  char buf[TXT_LINE_MAX + 1];
  // Lines go by their length: a NUL byte inside one must not join it with the
  // next, nor drop the rest of it when the file is written back.
  for (int got; (got = MFstreamGetsLen(buf, sizeof buf, stream)) >= 0;) {
    size_t n = (size_t)got;
    int endsLine = n > 0 && buf[n - 1] == '\n';
    if (b.raw && !BuilderAppendRaw(&b, buf, endsLine ? n - 1 : n, endsLine)) return ReadFail(&b, f);
    if (char *semi = (char *)memchr(buf, ';', n)) {
      *semi = 0;
      n = (size_t)(semi - buf);
    }
    if (n > 0 && buf[n - 1] == '\n') n--;
    while (n > 0 && IsTrimBlank(buf[n - 1])) n--;
    size_t s = 0;
    while (s < n && IsTrimBlank(buf[s])) s++;
    if (s == n) continue;
    if (!BuilderAppendLine(&b, buf + s, n - s)) return ReadFail(&b, f);
  }
  memcpy(b.text + b.textLen, kEndMark, sizeof kEndMark);

  f->lines = (char **)malloc(sizeof(char *) * (b.lineCount > 0 ? (size_t)b.lineCount : 1));
  if (!f->lines) return ReadFail(&b, f);
  for (int i = 0; i < b.lineCount; i++) f->lines[i] = b.text + b.lineOff[i];
  free(b.lineOff);
  f->text = b.text;
  f->textSize = size;
  f->lineCount = b.lineCount;
  f->groups = b.groups;
  f->groupCount = b.groupCount;
  f->raw = b.raw;
  memcpy(f->prefix, LanguageCodeGet(), sizeof f->prefix);
  return f;
}

TxtParseFile *TxtParseOpen(const char *path) {
  MFstream *s = MFstreamOpen(path, "rt");
  if (!s) return NULL;
  TxtParseFile *f = TxtParseRead(s, 0);
  MFstreamClose(s);
  return f;
}

TxtParseFile *TxtParseOpenConfig(void) {
  MFstream *s = MFstreamOpen(TXT_CONFIG_PATH, "rt");
  if (!s) return NULL;
  TxtParseFile *f = TxtParseRead(s, 1);
  MFstreamClose(s);
  return f;
}

void TxtParseClose(TxtParseFile *file) {
  if (!file) return;
  if (file->shared && *file->shared > 1) {
    (*file->shared)--;
    free(file);
    return;
  }
  free(file->shared);
  free(file->text);
  free(file->lines);
  free(file->groups);
  RawLinesFree(file->raw);
  free(file);
}

int TxtSelectGroupAt(TxtParseFile *file, int index) {
  int first = file->groups[index] + 1;
  file->groupNo = index + 1;
  file->groupFirstLine = first;
  file->cursor = first;
  file->groupOffset = first < file->lineCount ? (int)(file->lines[first] - file->text) : TxtEndOffset(file);
  file->groupEnd = TxtAtGroupEnd(file, first);
  return file->groupOffset;
}

int TxtParseFindGroupExact(const char *name, TxtParseFile *file) {
  if (!file || !name) return -1;
  // '[', at most 253 characters of the name, ']' and the NUL.
  char want[256];
  size_t n = strlen(name);
  if (n > 253) n = 253;
  want[0] = '[';
  memcpy(want + 1, name, n);
  want[n + 1] = ']';
  want[n + 2] = 0;
  for (int g = 0; g < file->groupCount; g++)
    if (StrNEqNoCase(file->lines[file->groups[g]], want, (int)n + 2)) return TxtSelectGroupAt(file, g);
  return -1;
}

int TxtParseFindGroup(TxtParseFile *file, const char *name) {
  if (!file || !name) return -1;
  if (file->prefix[0]) {
    char pre[300];
    snprintf(pre, sizeof pre, "%s.%s", file->prefix, name);
    int off = TxtParseFindGroupExact(pre, file);
    if (off >= 0) return off;
  }
  return TxtParseFindGroupExact(name, file);
}

int TxtParseSelectGroup(TxtParseFile *file, int index) {
  if (!file || index < 0 || index >= file->groupCount) return -1;
  return TxtSelectGroupAt(file, index);
}

void TxtParseRewindGroup(TxtParseFile *file) {
  if (!file) return;
  file->cursor = file->groupFirstLine;
  file->groupEnd = TxtAtGroupEnd(file, file->cursor);
}

const char *TxtParseNextGroup(TxtParseFile *file) {
  if (!file || file->groupNo < 0 || file->groupNo >= file->groupCount) return NULL;
  int g = file->groupNo;
  TxtSelectGroupAt(file, g);
  return file->lines[file->groups[g]];
}

int TxtParseCountGroups(TxtParseFile *file, const char *prefix) {
  if (!file || !prefix) return 0;
  int count = 0;
  for (int g = 0; g < file->groupCount; g++)
    if (StrPrefixNoCase(file->lines[file->groups[g]] + 1, prefix)) count++;
  return count;
}
