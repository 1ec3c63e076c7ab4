// Text-definition files: bracketed group headers, "key = value" lines and
// ';' comments. TxtParseRead turns a stream into one block of cleaned lines
// with an index of lines and of group headers; readers select a group, then
// look up keys in it or walk its lines. The configuration file also keeps
// its raw lines so values can be rewritten in place, comments and layout
// intact.
#pragma once

#include <cstdarg>

struct MFstream;

// Longest physical line read at once; a longer one continues as the next line.
enum { TXT_LINE_MAX = 4095 };

struct TxtParseRawLines {
  int *map;      // kept-line index -> raw-line index
  char **lines;  // physical lines without their newline, each allocated
  int *lengths;  // each line's length: a line may hold NUL bytes
  int count;
  int capacity;  // starts at 256, grows by 256
};

struct TxtParseFile {
  int *shared;         // use count shared with copies of this record
  char *text;          // NUL-terminated cleaned lines, then "[TPEnd]"
  int textSize;        // the stream's size
  int groupFirstLine;  // first line after the selected group's header
  int groupOffset;     // byte offset of that line in text
  int cursor;          // next line for the line walkers
  int groupNo;         // selected group (0 before any selection)
  int groupEnd;        // 1 when the cursor reached the group's end
  char prefix[4];      // group prefix in force when the file was read
  char **lines;
  int lineCount;
  int *groups;  // line indexes of the group headers
  int groupCount;
  TxtParseRawLines *raw;
};

// Reads the stream from its position. keepRaw also keeps the physical lines.
// NULL with the out-of-memory flag set (or a stream error) and nothing kept.
TxtParseFile *TxtParseRead(MFstream *stream, int keepRaw);
// Opens path as a text stream, reads it without raw lines; NULL on failure.
TxtParseFile *TxtParseOpen(const char *path);
// Reads "data/tovak.cfg" with raw lines; NULL when it does not open.
TxtParseFile *TxtParseOpenConfig(void);
// Frees the file (only the copy while other copies share the text); NULL ok.
void TxtParseClose(TxtParseFile *file);

// Selects the group (prefixed group first): offset of its first line or -1.
int TxtParseFindGroup(TxtParseFile *file, const char *name);
// Selects the group by its plain name: offset of its first line or -1.
int TxtParseFindGroupExact(const char *name, TxtParseFile *file);
// Selects group number index (0..groupCount-1): offset or -1.
int TxtParseSelectGroup(TxtParseFile *file, int index);
// Cursor back to the selected group's first line.
void TxtParseRewindGroup(TxtParseFile *file);
// Selects the next group: its header line, or NULL after the last group.
const char *TxtParseNextGroup(TxtParseFile *file);
// Number of group headers whose text after '[' agrees with prefix (ignoring
// case, up to the shorter end). Callers select a group before reading keys
// again.
int TxtParseCountGroups(TxtParseFile *file, const char *prefix);

// Value of key in the selected group (pointer into the file) or NULL; the
// cursor moves behind the matching line.
const char *TxtParseGetValue(TxtParseFile *file, const char *key);
// Like TxtParseGetValue, searching from the cursor; NULL at once when
// groupEnd is set. A miss moves nothing.
const char *TxtParseFindNextValue(TxtParseFile *file, const char *key);
// Line index of key in the selected group or -1; moves nothing.
int TxtParseFindKeyLine(TxtParseFile *file, const char *key);
// Allocated unquoted copy of key's value (free() it), or NULL.
char *TxtParseGetString(const char *key, TxtParseFile *file);
// Copies at most size - 1 characters of the raw value into dst: 1 / 0.
int TxtParseGetStringBuf(const char *key, TxtParseFile *file, char *dst, int size);
// Copies at most maxLen characters (dst holds maxLen + 1) and unquotes them:
// 1, or 0 with ErrorText = "Cannot find parameter: %s".
int TxtGetParamCopy(TxtParseFile *file, const char *key, int maxLen, char *dst);
// atoi of the value: 1, or 0 with out untouched.
int TxtParseGetInt(const char *key, TxtParseFile *file, int *out);
// Scans "%d": 1, or 0 with out = def when absent or not a number.
int TxtParseGetIntDef(const char *key, TxtParseFile *file, int *out, int def);
// atof of the value: 1, or 0 with out untouched.
int TxtParseGetFloat(const char *key, TxtParseFile *file, float *out);
// Scans "%lf": 1, or 0 with out = def when absent or unreadable.
int TxtParseGetDoubleDef(double def, const char *key, TxtParseFile *file, double *out);
// TxtParseScanValues of key's value; 0 when the key is absent.
int TxtParseGetValues(TxtParseFile *file, const char *key, const char *fmt, ...);
// *first = -1, then "%i,%i" of key's value; the scan result.
int TxtGetIntPairDefault(int *first, int *second, TxtParseFile *file, const char *key);

// Scans text by fmt (conversions d i o u x e f g c s, with l: ld lu lf lg le;
// a blank skips blanks; ',' must match at once). The sum of the conversions'
// results: 1 converted, 0 not, -1 text used up; reading stops at the first
// that does not convert. Empty text or format: 0. An optional width limits a
// conversion; %s without one stores at most 255 characters.
int TxtParseScanValues(const char *text, const char *fmt, ...);
int TxtParseScanValuesV(const char *text, const char *fmt, va_list ap);

// The selected group's first line (cursor behind it), or NULL when empty.
const char *TxtParseFirstLine(TxtParseFile *file);
// The line at the cursor (cursor advances), or NULL when groupEnd is set.
const char *TxtParseNextLine(TxtParseFile *file);
// Cursor back one line; the line before the new cursor, or NULL at the
// group's first line.
const char *TxtParsePrevLine(TxtParseFile *file);
// Next line split into key and value (256 bytes each): 1, or 0 when the line
// has no key or no '='.
int TxtParseNextKeyValue(TxtParseFile *file, char *keyOut, char *valueOut);

// Rewrites key's raw line in the selected group with the formatted value,
// keeping the text up to '=' and the comment column: 1, 0 key absent or no
// memory, -1 no raw lines or no '=' on the raw line.
int TxtParseSetValue(TxtParseFile *file, const char *key, const char *fmt, ...);
// Writes the raw lines to path through a temporary file in the same folder,
// renamed over the old one when every write and the close succeeded: 1, or
// 0 with the old file kept.
int TxtParseWriteFile(TxtParseFile *file, const char *path);
// TxtParseWriteFile to "data/tovak.cfg"; 0 without raw lines or on failure.
int TxtParseWriteConfig(TxtParseFile *file);
