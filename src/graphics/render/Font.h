// Fonts: bitmap fonts (glyph sprites cut from one PCX strip, or taken from a
// sprite file) and TrueType fonts through SDL_ttf; loading, measuring and
// drawing text into the current drawing target.
#pragma once

struct MFstream;
struct SpriteSet;
struct TxtParseFile;
struct _TTF_Font;

// The codes from 0 in order; the name table is made from the same list.
#define FONT_KIND_LIST(X)       \
  X(FONT_KIND_BITMAP, "bitmap") \
  X(FONT_KIND_TRUETYPE, "truetype")
enum FontKind {
#define FONT_KIND_LIST_CODE(name, text) name,
  FONT_KIND_LIST(FONT_KIND_LIST_CODE)
#undef FONT_KIND_LIST_CODE
      FONT_KIND_COUNT
};
extern const char *const FontKindNames[FONT_KIND_COUNT];

enum {
  FONT_NAME_SIZE = 64,
  FONT_LIST_SIZE = 10,
  FONT_PRINTF_SIZE = 4096,
};

// One loaded font; zero-filled, released with FontFree.
struct Font {
  int kind;           // FONT_KIND_*
  int offsetX;        // unscaled pixels added to the pen
  int offsetY;        // a version-1 file's value is stored negated
  int sizeW;          // advance of a space or a missing glyph, tab cell width
  int sizeH;          // line height; TrueType: the point size opened
  int variableWidth;  // 1 unless a version-1 "type" begins with 'f'
  int spacingX;       // extra advance after each character
  int spacingY;       // extra advance between lines
  int blend;          // TrueType: 0 solid, else anti-aliased
  SpriteSet *glyphs;  // bitmap: sprites (0, code), palettes (0, bank)
  _TTF_Font *ttf;     // TrueType only
  char name[FONT_NAME_SIZE];
};

// Wrapping of FontPrint: 0 none, 1 at the clip's right edge, 2 there at the
// last space or hyphen. Display elements set it around a text draw.
extern int TextWrapMode;

// Loads a font file (either version); the font's folder is the path's folder. NULL on failure.
Font *FontLoadFile(const char *path, int heightOverride);
// Loads the font at the stream position; the stream is put back there. NULL on failure.
Font *FontLoadStream(MFstream *stream, const char *folder, int heightOverride);
// Version-1 font whose 64-byte header starts at stream position header. NULL on failure.
Font *FontLoadV1(MFstream *stream, int header);
// Text-defined font read from the stream position; files relative to folder ("" as written).
Font *FontLoadV2(MFstream *stream, const char *folder, int heightOverride);
// out[n] = the font of key "font<n>" (height "font<n>.height") of the selected
// group, tried in each folder of the NULL-ended list (NULL: the empty folder); NULL when absent or not
// loaded.
void FontLoadList(Font *out[FONT_LIST_SIZE], TxtParseFile *def, const char *const *folders);
// Frees the glyph set, the TrueType font and the record; NULL does nothing.
void FontFree(Font *font);

// Version-1 glyph cutting: glyph (0, code) for every code 1..127 of width above 0. 1/0.
int FontV1BuildGlyphs(SpriteSet *set, const int *columns, const int *widths);
// Copies columns x .. x + width - 1 of every row of the image into dst (width x image height bytes).
void FontV1CopyColumns(const SpriteSet *set, int x, int width, unsigned char *dst);

// Draws text with the pen at (x, y), y the baseline; align 1 left, 0 centred, -1 right;
// bank is the palette (0, bank); r, g, b multiply the colours (255 unchanged). Wraps by TextWrapMode.
void FontPrint(const char *text, Font *font, float x, float y, float scalex, float scaley, int align,
               int bank, int r, int g, int b);
// FontPrint at scale 1, left-aligned.
void FontPrintLeftAligned(const char *text, Font *font, int x, int y, int bank, int r, int g, int b);
// FontPrint at scale 1, right-aligned, bank 0.
void FontPrintRightAligned(const char *text, Font *font, int x, int y, int r, int g, int b);
// Formats (a literal format of ours) into 4,096 bytes and prints left-aligned.
void FontPrintf(Font *font, int x, int y, int bank, int r, int g, int b, const char *format, ...)
    __attribute__((format(printf, 8, 9)));
// FontPrint with the text last (the storyboard's order).
void FontPrintArgs(Font *font, float x, float y, float scalex, float scaley, int align, int bank, int r,
                   int g, int b, const char *text);
// Draws the first count bytes of text (-1 all) line by line, without wrapping.
void FontPrintLines(const char *text, int count, Font *font, float x, float y, float scalex, float scaley,
                    int align, int bank, int r, int g, int b);
// Draws one line from the pen: at most count bytes (-1 unlimited), up to a "\n".
void FontDrawRun(Font *font, const char *text, int count, float x, float y, float scalex, float scaley,
                 int bank, int r, int g, int b);
// The TrueType form of FontDrawRun.
void FontDrawTtf(Font *font, const char *text, int count, float x, float y, float scalex, float scaley, int r,
                 int g, int b);

// Width of one character (bitmap: a space is size w, a missing glyph 0).
int FontCharWidth(Font *font, int ch);
// Width of the widest line of text.
int FontTextWidth(const char *text, Font *font);
// Bytes of text that fit width (to and including a "\n"); breakAtSpace breaks
// at the last space or hyphen. TrueType fonts go to FontWrapPosTtf.
int FontWrapPos(const char *text, Font *font, int width, int breakAtSpace);
// The TrueType form; never splits a UTF-8 character.
int FontWrapPosTtf(Font *font, const char *text, int width, int breakAtSpace);
// Allocated copy of text up to its first "\n" (free() it) and its length; NULL without a "\n".
char *StrDupFirstLine(const char *text, int *length);
