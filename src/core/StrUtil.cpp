/*
 * Byte-wise text helpers that do not depend on the C locale, float conversions defined for every
 * input, and lookups for file types, dates and the language code. The language code is the only
 * state that changes: it is stored and loaded as one atomic word, so a reader gets the whole old
 * code or the whole new one.
 */
#include "core/StrUtil.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <atomic>
#include <cstdint>

#include "core/TxtParse.h"

const char *const FileTypeNames[FILETYPE_COUNT] = {
#define FILETYPE_LIST_TEXT(name, text) text,
    FILETYPE_LIST(FILETYPE_LIST_TEXT)
#undef FILETYPE_LIST_TEXT
};

// Four bytes in one word: the precache thread opens files while the main thread may set it.
static std::atomic<uint32_t> languageCode{0};

int CharIsSpace(int ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

int CharIsDigit(int ch) { return ch >= '0' && ch <= '9'; }

int CharToLower(int ch) { return (ch >= 'A' && ch <= 'Z') ? ch + ('a' - 'A') : ch; }

// The loop ends at whichever NUL comes first, so "ab" and "ABC" match in either order and an empty
// string matches everything.
int StrPrefixNoCase(const char *a, const char *b) {
  for (; *a && *b; a++, b++)
    if (CharToLower((unsigned char)*a) != CharToLower((unsigned char)*b)) return 0;
  return 1;
}

int StrNEqNoCase(const char *a, const char *b, int n) {
  for (int i = 0; i < n; i++) {
    // Tested before the characters, so equal strings that are too short still fail: "ab" against
    // "ab" with n = 3 gives 0.
    if (!a[i] || !b[i]) return 0;
    if (CharToLower((unsigned char)a[i]) != CharToLower((unsigned char)b[i])) return 0;
  }
  return 1;
}

int StrCmpNoCase(const char *a, const char *b) {
  for (;; a++, b++) {
    int ca = CharToLower((unsigned char)*a), cb = CharToLower((unsigned char)*b);
    // A string that ends early sorts first, its NUL being 0: "ab" against "ABC" gives 0 - 99 =
    // -99.
    if (ca != cb || !ca) return ca - cb;
  }
}

int StrEqNoCase(const char *a, const char *b) {
  if (!a || !b) return a == b;
  return StrCmpNoCase(a, b) == 0;
}

int StrNEq(const char *a, const char *b, int n) {
  for (int i = 0; i < n; i++) {
    if (!a[i] || !b[i]) return 0;
    if (a[i] != b[i]) return 0;
  }
  return 1;
}

int RoundHalfUp(float x) {
  // Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2.
  float r = floorf(x + 0.5f);
  // Values from content can lie outside int; converting those is undefined.
  if (!(r > -2147483648.0f)) return r != r ? 0 : INT_MIN;
  if (r >= 2147483648.0f) return INT_MAX;
  return (int)r;
}

int TruncToIntSat(double v) {
  // NaN is unequal to itself. It would fail both range tests below and reach the cast.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT_MAX;
  if (v <= -2147483648.0) return INT_MIN;
  return (int)v;
}

static int ExtIs(const char *ext, const char *want) {
  return strlen(ext) == strlen(want) && StrNEqNoCase(ext, want, (int)strlen(want));
}

int FileTypeFromExt(const char *path) {
  if (!path) return FILETYPE_UNKNOWN;
  size_t len = strlen(path);
  // Needs a character before the dot: "a.pcx" is recognised, ".pcx" is not.
  if (len > 4 && path[len - 4] == '.') {
    static const struct {
      const char *ext;
      int code;
    } three[] = {
        {"pcx", FILETYPE_PCX}, {"sff", FILETYPE_SFF}, {"wav", FILETYPE_WAV}, {"snd", FILETYPE_SND},
        {"mp3", FILETYPE_MP3}, {"mid", FILETYPE_MID}, {"mod", FILETYPE_MOD}, {"s3m", FILETYPE_MOD},
        {"zip", FILETYPE_ZIP}, {"ogg", FILETYPE_OGG}, {"png", FILETYPE_PNG},
    };
    for (const auto &t : three)
      if (ExtIs(path + len - 3, t.ext)) return t.code;
  }
  if (len > 3 && path[len - 3] == '.') {
    if (ExtIs(path + len - 2, "xm")) return FILETYPE_MOD;
    if (ExtIs(path + len - 2, "da")) return FILETYPE_DA;
  }
  return FILETYPE_UNKNOWN;
}

// "4,14,2001" gives 20010414, so later dates compare as larger numbers.
int VersionParseDateTriple(const char *text) {
  int month, day, year;
  if (!text || TxtParseScanValues(text, "%d,%d,%d", &month, &day, &year) != 3) return 0;
  // %d, not %i: a zero-padded "08" or "09" month would read as octal and fail.
  // 64-bit so that absurd years in content cannot overflow.
  long long v = (long long)year * 10000 + (long long)month * 100 + day;
  if (v > 0x7fffffffLL || v < -0x7fffffffLL) return 0;
  return (int)v;
}

int SetLanguageCode(const char *text) {
  char code[4] = {0, 0, 0, 0};
  if (text)
    for (int i = 0; i < 3 && text[i]; i++) code[i] = text[i];
  uint32_t word;
  // Copied as bytes here and in LanguageCodeGet, so the machine's byte order does not matter. The
  // fourth byte stays 0 and ends the text.
  memcpy(&word, code, sizeof word);
  languageCode.store(word);
  return code[0] ? 1 : 0;
}

const char *LanguageCodeGet(void) {
  // The next call on the same thread overwrites this buffer.
  thread_local char code[4];
  uint32_t word = languageCode.load();
  memcpy(code, &word, sizeof code);
  return code;
}
