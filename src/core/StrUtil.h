// ASCII character tests, case-insensitive comparisons, rounding, file types
// by extension, dates given as version numbers and the language code.
// Text is bytes: only ASCII letters have case; bytes 128..255 compare exactly.
#pragma once

// File type codes of FileTypeFromExt.
// The codes from 0 in order; the name table is made from the same list.
#define FILETYPE_LIST(X)                      \
  X(FILETYPE_UNKNOWN, "unknown")              \
  X(FILETYPE_PCX, "pcx")                      \
  X(FILETYPE_SFF, "sff")                      \
  X(FILETYPE_WAV, "wav")                      \
  X(FILETYPE_SND, "snd")                      \
  X(FILETYPE_MP3, "mp3")                      \
  X(FILETYPE_MID, "mid")                      \
  X(FILETYPE_MOD, "mod") /* mod, s3m or xm */ \
  X(FILETYPE_DA, "da")                        \
  X(FILETYPE_ZIP, "zip")                      \
  X(FILETYPE_OGG, "ogg")                      \
  X(FILETYPE_PNG, "png")
enum FileTypeCode {
#define FILETYPE_LIST_CODE(name, text) name,
  FILETYPE_LIST(FILETYPE_LIST_CODE)
#undef FILETYPE_LIST_CODE
      FILETYPE_COUNT
};
extern const char *const FileTypeNames[FILETYPE_COUNT];

// 1 for blank characters among codes 1..127, 0 for every other code.
int CharIsSpace(int ch);
// 1 for '0'..'9', 0 otherwise.
int CharIsDigit(int ch);
// ch lowered for codes 1..127, otherwise unchanged.
int CharToLower(int ch);

// 1 when a and b agree ignoring ASCII case up to the end of the shorter one.
int StrPrefixNoCase(const char *a, const char *b);
// 1 when the first n characters agree ignoring ASCII case and neither string
// ends before n.
int StrNEqNoCase(const char *a, const char *b, int n);
// 1 when a and b are equal ignoring ASCII case (NULL equals only NULL).
int StrEqNoCase(const char *a, const char *b);
// strcmp ignoring ASCII case: <0, 0 or >0.
int StrCmpNoCase(const char *a, const char *b);
// StrNEqNoCase, case-sensitive.
int StrNEq(const char *a, const char *b, int n);

// floor(x + 0.5).
int RoundHalfUp(float x);
// Truncates toward zero, saturating at the int range; NaN gives 0. For values
// computed from content, whose conversion to int would otherwise be undefined.
int TruncToIntSat(double v);

// Type code of path by its three- or two-letter extension (ignoring case).
int FileTypeFromExt(const char *path);

// year * 10000 + month * 100 + day for the text "month,day,year"; 0 otherwise.
int VersionParseDateTriple(const char *text);

// Keeps the first three characters of text as the language code: 1. NULL or
// an empty text clears the code: 0. Files opened afterwards look for the
// code's groups ("[ja.Info]") before the plain ones.
int SetLanguageCode(const char *text);
// The language code ("" when unset); 4 bytes, NUL-terminated, the calling thread's copy.
const char *LanguageCodeGet(void);
