/*
 * Loads fonts from a stream, a file or a numbered list, in a binary or a text format.
 * FontLoadStream reads the first bytes and picks the loader by signature, then puts the stream
 * back where it started. The binary path cuts one image into a sprite per character code; the text
 * path reads settings and opens a sprite file or a TrueType font. Both fill a zeroed Font step by
 * step and, on failure, pass it to FontFree and return null.
 */
#include <SDL/SDL_ttf.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Containers.h"
#include "core/Path.h"
#include "core/Stream.h"
#include "core/TxtParse.h"
#include "graphics/Palette.h"
#include "graphics/Pcx.h"
#include "graphics/Sff.h"
#include "graphics/Sprite.h"
#include "graphics/render/Font.h"
#include "platform/PathResolve.h"
#include "platform/SystemFonts.h"

const char *const FontKindNames[FONT_KIND_COUNT] = {
#define FONT_KIND_LIST_TEXT(name, text) text,
    FONT_KIND_LIST(FONT_KIND_LIST_TEXT)
#undef FONT_KIND_LIST_TEXT
};

namespace {

const char kV1Signature[12] = "TarvonelFnt";
enum { V1HeaderSize = 64, V1Version = 0x100, V1Codes = 128 };
const int64_t V1GlyphBytesMax = (int64_t)64 << 20;  // far above any real font's glyphs

uint32_t U32At(const unsigned char *p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

Font *FontNew(void) {
  Font *f = (Font *)calloc(1, sizeof(Font));
  if (f) {
    f->kind = FONT_KIND_BITMAP;
    f->variableWidth = 1;
  }
  return f;
}

// Seeks to base + offset, both from the file: refused when it leaves the int range.
int SeekFrom(MFstream *s, int base, uint32_t offset) {
  const int64_t pos = (int64_t)base + offset;
  if (pos < 0 || pos > INT_MAX) return 0;
  return MFstreamSeek(s, (int)pos, 0) == 0;
}

void ReadPair(TxtParseFile *file, const char *key, int *a, int *b) {
  TxtParseGetValues(file, key, "%i,%i", a, b);
}

int IsBlank(char c) { return c == ' ' || c == '\t'; }

// One [Map] line: code, and how many of x, w it gives (-1: a line without a code).
int ParseMapLine(const char *line, int *code, int *x, int *w) {
  *x = *w = 0;
  const char *numbers;
  // A code is hexadecimal or a literal character: "0x41 10 5" and "A 10 5" both give 65, 10 and 5.
  // A bare "0x" fails the third test and counts as the character 0.
  if (line[0] == '0' && line[1] == 'x' && line[2]) {
    unsigned value = 0;
    if (sscanf(line + 2, "%x", &value) != 1) return -1;
    const char *p = line + 2;
    while ((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f') || (*p >= 'A' && *p <= 'F')) p++;
    while (IsBlank(*p)) p++;
    *code = value > (unsigned)INT_MAX ? INT_MAX : (int)value;
    numbers = p;
  } else {
    if (!line[0]) return -1;
    *code = (unsigned char)line[0];
    numbers = line[1] ? line + 2 : line + 1;
  }
  // sscanf returns EOF on an empty rest; that becomes 0, as -1 is kept for lines without a code.
  const int given = sscanf(numbers, "%i %i", x, w);
  return given < 0 ? 0 : given;
}

// Banks of e colours cut from the top of the image palette, then the palette
// itself as (0, n); pixels move into 0 .. e - 1.
int BuildBanks(SpriteSet *set, Sprite *image, int m) {
  // The bank size is m rounded up to a power of two: 10 colours give e = 16, so 16 banks, bank 0
  // holding colours 240 to 255 and bank 15 colours 0 to 15. The whole palette then lands at (0,
  // 16).
  int e = 1;
  while (e < m) e <<= 1;
  const int slot = set->palettes ? SlotTableFind(set->palettes, 0, 0) : -1;
  Palette *found = slot >= 0 ? (Palette *)SlotTableAt(set->palettes, slot) : nullptr;
  // The banks slice a full 256-colour palette; a 24-bit image has none.
  if (!found || found->count != 256 || image->depth != 8 || !image->data) return 0;
  // Copied before the entry goes, because bank 0 needs the key (0, 0). Until the set accepts it
  // again, this copy has to be freed here on failure.
  Palette whole = *found;
  SlotTableRemove(set->palettes, slot);
  int banks = 0;
  for (int k = 0; 256 - (k + 1) * e >= 0; k++) {
    Palette bank;
    if (!PaletteInit(&bank, e, whole.colours + 4 * (256 - (k + 1) * e), 1) ||
        !SprSetAddPalette(set, &bank, 0, k)) {
      PaletteFree(&bank);
      PaletteFree(&whole);
      return 0;
    }
    banks++;
  }
  if (!SprSetAddPalette(set, &whole, 0, banks)) {
    PaletteFree(&whole);
    return 0;
  }
  uint8_t *px = (uint8_t *)image->data;
  const int64_t n = (int64_t)image->width * image->height;
  for (int64_t i = 0; i < n; i++) {
    // Index 0 stays 0, and anything below the top bank falls to 0 as well. With e = 16, 250
    // becomes 10 and 100 becomes 0.
    if (px[i]) px[i] = px[i] >= 256 - e ? (uint8_t)(px[i] - (256 - e)) : 0;
  }
  image->colours = e;
  image->paletteSlot = -1;
  SprLinkPalette(set, image, 0, 0);
  return 1;
}

}  // namespace

// Copies full-height columns of sprite (0, 0) into dst as packed rows, so dst must hold width *
// height * bytes per pixel. A range outside the image leaves dst untouched.
void FontV1CopyColumns(const SpriteSet *set, int x, int width, unsigned char *dst) {
  Sprite *image = SprSetFindSprite((SpriteSet *)set, 0, 0);
  if (!image || !image->data || !dst || width <= 0 || x < 0 || x > image->width - width) return;
  const uint8_t *src = (const uint8_t *)image->data;
  const int bpp = (image->depth + 7) >> 3;
  for (int y = 0; y < image->height; y++) {
    const int64_t row = image->rows ? image->rows[y] : (int64_t)y * image->width * bpp;
    memcpy(dst + (size_t)y * width * bpp, src + row + (int64_t)x * bpp, (size_t)width * bpp);
  }
}

// Adds a sprite under (0, code), starting at 1 because (0, 0) is the source image. On failure,
// glyphs already added stay in the set for the caller to free.
int FontV1BuildGlyphs(SpriteSet *set, const int *columns, const int *widths) {
  Sprite *image = SprSetFindSprite(set, 0, 0);
  if (!image || image->kind != SPRITE_KIND_RAW || !image->data) return 0;
  const int bpp = (image->depth + 7) >> 3;
  int64_t total = 0;
  for (int code = 1; code < V1Codes; code++) {
    // Columns come from the file: keep the cut inside the image.
    int x = columns[code], w = widths[code];
    if (x < 0) x = 0;
    if (x > image->width) x = image->width;
    // In an image 100 wide, x = 95 and w = 10 leave w = 5; a start at or past the right edge
    // leaves 0, and the code gets no glyph.
    if (w > image->width - x) w = image->width - x;
    if (w <= 0) continue;
    Sprite g;
    memset(&g, 0, sizeof g);
    g.width = w;
    g.height = image->height;
    g.depth = image->depth;
    g.colours = image->depth <= 8 ? 1 << image->depth : 0;
    g.kind = SPRITE_KIND_RAW;
    // Every glyph copies a full-height strip, and codes may share columns: a
    // small file with a tall image could otherwise ask for gigabytes.
    total += (int64_t)w * image->height * bpp;
    // The limit also keeps the int product below from overflowing.
    if (total > V1GlyphBytesMax) return 0;
    g.dataSize = w * image->height * bpp;
    g.paletteSlot = -1;
    g.data = malloc((size_t)g.dataSize > 0 ? (size_t)g.dataSize : 1);
    if (!g.data) return 0;
    g.ownsPixels = 1;
    FontV1CopyColumns(set, x, w, (unsigned char *)g.data);
    if (!SprBuildRowTable(&g)) {
      SpriteRelease(&g);
      return 0;
    }
    SprLinkPalette(set, &g, 0, 0);
    if (!SprSetAddSprite(set, &g, 0, code)) {
      SpriteRelease(&g);
      return 0;
    }
    image = SprSetFindSprite(set, 0, 0);  // the table may have moved
  }
  return 1;
}

// Offsets in the header count from the header's own position: the one at 16 leads to the PCX
// image, the one at 24 to the text.
Font *FontLoadV1(MFstream *s, int header) {
  unsigned char head[V1HeaderSize];
  if (!SeekFrom(s, header, 0) || MFstreamRead(head, V1HeaderSize, 1, s) != 1) return nullptr;
  if (memcmp(head, kV1Signature, sizeof kV1Signature) != 0 || U32At(head + 12) != V1Version) return nullptr;
  Font *f = FontNew();
  if (!f) return nullptr;
  TxtParseFile *text = nullptr;
  int colours = 0;
  int columns[V1Codes], widths[V1Codes];
  memset(columns, 0, sizeof columns);
  memset(widths, 0, sizeof widths);
  Sprite *image;
  // Declared before the first goto, because C++ does not let a jump to fail skip an
  // initialisation.
  int column = 0;

  if (!SeekFrom(s, header, U32At(head + 16)) || !(f->glyphs = PcxLoadSet(s))) goto fail;
  if (!SeekFrom(s, header, U32At(head + 24)) || !(text = TxtParseRead(s, 0))) goto fail;
  if (TxtParseFindGroup(text, "def") < 0) goto fail;
  ReadPair(text, "size", &f->sizeW, &f->sizeH);
  ReadPair(text, "spacing", &f->spacingX, &f->spacingY);
  TxtParseGetIntDef("colors", text, &colours, 0);
  ReadPair(text, "offset", &f->offsetX, &f->offsetY);
  {
    const char *type = TxtParseGetValue(text, "type");
    if (type && (type[0] == 'f' || type[0] == 'F')) f->variableWidth = 0;
  }
  f->offsetY = -f->offsetY;
  if (TxtParseFindGroup(text, "map") < 0) goto fail;
  // Lines without a position take the running column, and lines without a width take sizeW. With
  // sizeW 8, the lines "A", "B 40 6" and "C" put A at 0, B at 40 and C at 14: an explicit x does
  // not move the running column, only widths do.
  for (const char *line = TxtParseFirstLine(text); line; line = TxtParseNextLine(text)) {
    int code, x, w;
    const int given = ParseMapLine(line, &code, &x, &w);
    if (given < 0) continue;
    if (given < 1) x = column;
    if (given < 2) w = f->sizeW;
    const int64_t next = (int64_t)column + w;
    column = next > INT_MAX ? INT_MAX : next < INT_MIN ? INT_MIN : (int)next;
    // Checked after the column has advanced, so a code outside the table still uses up its strip
    // of the image.
    if (code < 0 || code >= V1Codes) continue;
    columns[code] = x;
    widths[code] = w;
  }
  widths[(int)' '] = f->sizeW;
  TxtParseClose(text);
  // Keeps the fail path from closing the text a second time.
  text = nullptr;

  // More than 256 colours per bank cannot be sliced from one palette.
  if (f->sizeW == 0 || f->sizeH == 0 || colours == 0 || colours > 256) goto fail;
  image = SprSetFindSprite(f->glyphs, 0, 0);
  if (!image) goto fail;
  // Must come before the glyphs are cut, since they copy pixels whose indices have already moved.
  // With a single colour the image and palette stay as loaded.
  if (colours > 1 && !BuildBanks(f->glyphs, image, colours)) goto fail;
  if (!FontV1BuildGlyphs(f->glyphs, columns, widths)) goto fail;
  return f;
fail:
  TxtParseClose(text);
  FontFree(f);
  return nullptr;
}

Font *FontLoadV2(MFstream *s, const char *folder, int heightOverride) {
  const int start = MFstreamTell(s);
  Font *f = start >= 0 ? FontNew() : nullptr;
  if (!f) return nullptr;
  char path[PATH_MAX_LEN];
  char *file = nullptr;
  char *name = nullptr;
  TxtParseFile *text = TxtParseRead(s, 0);
  if (!text || TxtParseFindGroup(text, "fnt v2") < 0) goto fail;
  name = TxtParseGetString("name", text);
  if (name) {
    snprintf(f->name, sizeof f->name, "%s", name);
    free(name);
  }
  if (TxtParseFindGroup(text, "def") < 0) goto fail;
  {
    char *type = TxtParseGetString("type", text);
    if (type && (type[0] == 't' || type[0] == 'T')) f->kind = FONT_KIND_TRUETYPE;
    free(type);
  }
  ReadPair(text, "size", &f->sizeW, &f->sizeH);
  ReadPair(text, "spacing", &f->spacingX, &f->spacingY);
  ReadPair(text, "offset", &f->offsetX, &f->offsetY);
  TxtParseGetValues(text, "blend", "%i", &f->blend);
  // The override applies to TrueType fonts only, and the width follows in proportion: size 10,20
  // with an override of 30 gives 30 * 10 / 20 = 15. A file height of 0 leaves the width alone and
  // avoids dividing by zero.
  if (heightOverride > 0 && f->kind == FONT_KIND_TRUETYPE) {
    if (f->sizeH != 0) {
      const int64_t w = (int64_t)heightOverride * f->sizeW / f->sizeH;
      f->sizeW = w < 1 ? 1 : w > INT_MAX ? INT_MAX : (int)w;
    }
    f->sizeH = heightOverride;
  }
  file = TxtParseGetString("file", text);
  if (!file) goto fail;
  PathJoin(file, path, folder ? folder : "");
  if (f->kind == FONT_KIND_BITMAP) {
    f->glyphs = SffLoadFile(path);
    if (!f->glyphs) goto fail;
  } else {
    char real[PATH_MAX_LEN];
    // The path joined to the folder is tried first, then the system fonts under the bare name. A
    // height of 0 or less opens nothing, and loading fails.
    if (f->sizeH > 0 && PathResolve(path, real, sizeof real)) f->ttf = TTF_OpenFont(real, f->sizeH);
    if (!f->ttf && f->sizeH > 0) {
      char system[PATH_MAX_LEN];
      if (SystemFontsFind(file, system, sizeof system)) f->ttf = TTF_OpenFont(system, f->sizeH);
    }
    if (!f->ttf) goto fail;
  }
  free(file);
  TxtParseClose(text);
  MFstreamSeek(s, start, 0);
  return f;
fail:
  free(file);
  TxtParseClose(text);
  FontFree(f);
  MFstreamSeek(s, start, 0);
  return nullptr;
}

Font *FontLoadStream(MFstream *s, const char *folder, int heightOverride) {
  if (!s) return nullptr;
  const int start = MFstreamTell(s);
  if (start < 0) return nullptr;
  unsigned char head[V1HeaderSize];
  memset(head, 0, sizeof head);
  // Counted in single bytes because a text font may be shorter than the 64-byte header; 12 are
  // enough to compare the signature.
  const int got = MFstreamRead(head, 1, V1HeaderSize, s);
  Font *f;
  if (got >= (int)sizeof kV1Signature && memcmp(head, kV1Signature, sizeof kV1Signature) == 0) {
    // A matching signature with another version is not a text font either.
    f = got == V1HeaderSize && U32At(head + 12) == V1Version ? FontLoadV1(s, start) : nullptr;
  } else {
    MFstreamSeek(s, start, 0);
    f = FontLoadV2(s, folder, heightOverride);
  }
  MFstreamSeek(s, start, 0);
  return f;
}

Font *FontLoadFile(const char *path, int heightOverride) {
  if (!path) return nullptr;
  MFstream *s = MFstreamOpen(path, "rb");
  if (!s) return nullptr;
  char folder[PATH_MAX_LEN];
  PathSplit(path, nullptr, folder);
  Font *f = FontLoadStream(s, folder, heightOverride);
  MFstreamClose(s);
  return f;
}

// Fills every entry of out, with null where no font is named or none loads. Folders are tried in
// order up to the null terminator, and the first that gives a font wins.
void FontLoadList(Font *out[FONT_LIST_SIZE], TxtParseFile *def, const char *const *folders) {
  static const char *const onlyEmpty[] = {"", nullptr};
  if (!folders) folders = onlyEmpty;
  for (int n = 0; n < FONT_LIST_SIZE; n++) {
    out[n] = nullptr;
    if (!def) continue;
    char key[32], heightKey[40];
    snprintf(key, sizeof key, "%s%i", "font", n);
    snprintf(heightKey, sizeof heightKey, "%s%i.height", "font", n);
    char *file = TxtParseGetString(key, def);
    if (!file) continue;
    int height = 0;
    TxtParseGetIntDef(heightKey, def, &height, 0);
    for (const char *const *dir = folders; *dir && !out[n]; dir++) {
      char path[PATH_MAX_LEN];
      PathJoin(file, path, *dir);
      out[n] = FontLoadFile(path, height);
    }
    free(file);
  }
}

// Accepts null and half-built fonts, whose unset pointers are still zero. The TrueType handle is
// closed only while SDL_ttf is initialised, since TTF_CloseFont must not run after TTF_Quit.
void FontFree(Font *f) {
  if (!f) return;
  SprSetFree(f->glyphs);
  if (f->ttf && TTF_WasInit()) TTF_CloseFont(f->ttf);
  free(f);
}
