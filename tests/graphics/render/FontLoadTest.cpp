/*
 * Checks that version 1 binary fonts and version 2 text definitions load with the right glyphs,
 * palettes and sizes, and that damaged or incomplete ones give null. The tests build small font
 * files in memory or in temporary folders, load them and compare the result with values worked out
 * by hand. Those that may open a TrueType face run in a fixture that keeps SDL_ttf running, so
 * their fonts have to be freed before the test body ends. The folders searched for system fonts
 * are global state, which is put back after use.
 */
#include <gtest/gtest.h>

#include <SDL/SDL_ttf.h>

#include <cstring>
#include <string>
#include <vector>

#include "FontKit.h"
#include "core/Containers.h"
#include "core/Stream.h"
#include "core/TxtParse.h"
#include "graphics/Palette.h"
#include "graphics/Sprite.h"
#include "graphics/render/Font.h"
#include "platform/SystemFonts.h"
#include "support/FntWriter.h"
#include "support/SffWriter.h"

using namespace fontkit;

namespace {

// Must exist on the machine: one test copies it into its own folders, another names it by absolute
// path in a font definition.
const char *kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Loads a font from memory, or returns null. The stream is closed and the bytes are gone when this
// returns, so the font must not refer back to either. The caller frees the result with FontFree.
Font *LoadBytes(std::vector<uint8_t> bytes, int heightOverride = 0) {
  // The extra zero lies just past the length given to the stream, so it is not part of the data.
  // It also keeps data() non-null for an empty input.
  bytes.push_back(0);
  MFstream *s = MFstreamOpenMem(bytes.data(), (int)bytes.size() - 1);
  if (!s) return nullptr;
  Font *f = FontLoadStream(s, "", heightOverride);
  MFstreamClose(s);
  return f;
}

// Returns null when the font, its table or the bank itself is missing, so the tests can also prove
// that a bank does not exist. The palette stays with the font and is not freed here.
Palette *PaletteOf(Font *f, int bank) {
  if (!f || !f->glyphs || !f->glyphs->palettes) return nullptr;
  return (Palette *)SlotTableGet(0, bank, f->glyphs->palettes);
}

// Reads one byte per pixel with rows back to back, so it only suits uncompressed 8-bit sprites.
std::vector<uint8_t> Pixels(const Sprite *s) {
  const uint8_t *p = (const uint8_t *)s->data;
  return std::vector<uint8_t>(p, p + (size_t)s->width * s->height);
}

// TTF_Quit runs after the test body, so a test has to close its TrueType fonts itself while the
// library is still up.
class TtfEnv : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(TTF_Init(), 0); }
  void TearDown() override {
    // Runs even when an assertion ends the test early, so one test's folders never reach the next.
    SystemFontsSetRoots(nullptr);
    TTF_Quit();
  }
};

}  // namespace

// The 256 colours are cut into equal banks from the top of the palette down, and pixels are stored
// relative to the first colour of bank 0. The bank size e is the colour count rounded up to a
// power of two: 5 becomes 8, which makes 256 / 8 = 32 banks.
TEST(FontLoad, V1ColourBanks) {
  const std::vector<uint8_t> pal = TestPalette();
  const std::vector<uint8_t> row = {250, 240, 17, 0, 255, 1};
  const std::vector<uint8_t> pcx = NetpbmPcx(6, 1, row, pal);
  ASSERT_FALSE(pcx.empty()) << "ppmtopcx missing";
  // With 16 colours bank 0 starts at 240, so 250 becomes 10 and 255 becomes 15, while 17, 0 and 1
  // lie below it and become 0. With 5 colours it starts at 248, so 250 becomes 2 and 240 drops to
  // 0 as well. Where e and banks are 0 the pixels stay as they were.
  struct Case {
    int colours, e, banks;
    std::vector<uint8_t> pixels;
  } cases[] = {
      {16, 16, 16, {10, 0, 0, 0, 15, 0}},
      {5, 8, 32, {2, 0, 0, 0, 7, 0}},
      {2, 2, 128, {0, 0, 0, 0, 1, 0}},
      {256, 256, 1, {250, 240, 17, 0, 255, 1}},
      {1, 0, 0, {250, 240, 17, 0, 255, 1}},
      {-3, 0, 0, {250, 240, 17, 0, 255, 1}},  // no banks below 2 colours
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.colours);
    Font *f = LoadBytes(
        V1Font(pcx, "[Def]\nsize = 6,1\ncolors = " + std::to_string(k.colours) + "\n[Map]\n0x41 0 6\n"));
    ASSERT_NE(f, nullptr);
    Sprite *image = SprSetFindSprite(f->glyphs, 0, 0);
    Sprite *glyph = SprSetFindSprite(f->glyphs, 0, 'A');
    ASSERT_TRUE(image && glyph);
    EXPECT_EQ(Pixels(image), k.pixels);
    EXPECT_EQ(Pixels(glyph), k.pixels);
    // Without banks the full palette sits at index 0 and nothing follows it.
    if (k.colours <= 1) {
      ASSERT_NE(PaletteOf(f, 0), nullptr);
      EXPECT_EQ(PaletteOf(f, 0)->count, 256);
      EXPECT_EQ(PaletteOf(f, 1), nullptr);
      EXPECT_EQ(image->colours, 256);
    } else {
      EXPECT_EQ(image->colours, k.e);
      for (int bank = 0; bank < k.banks; bank++) {
        Palette *p = PaletteOf(f, bank);
        ASSERT_NE(p, nullptr) << bank;
        ASSERT_EQ(p->count, k.e);
        // For e = 8, bank 0 starts at 256 - 8 = 248 and bank 31 at 256 - 32 * 8 = 0.
        const int first = 256 - (bank + 1) * k.e;
        for (int j = 0; j < k.e; j++) {
          // Entries take four bytes, red first. Red equals the index in the test palette, so a
          // bank that is off by a single entry fails here.
          ASSERT_EQ(p->colours[4 * j], first + j) << bank;
          ASSERT_EQ(p->colours[4 * j + 1], 255 - (first + j)) << bank;
        }
        // The packed 16-bit colours must be filled in for each bank too; the last entry of bank 0
        // is colour 255.
        EXPECT_EQ(p->rgb565[k.e - 1],
                  PalPack565(first + k.e - 1, 255 - (first + k.e - 1), (first + k.e - 1) / 2));
      }
      // One more palette follows the banks, with all 256 colours in file order. For 16 colours it
      // has index 16, and index 17 is absent.
      Palette *whole = PaletteOf(f, k.banks);
      ASSERT_NE(whole, nullptr);
      EXPECT_EQ(whole->count, 256);
      EXPECT_EQ(whole->colours[4 * 17], 17);
      EXPECT_EQ(PaletteOf(f, k.banks + 1), nullptr);
      // The image is drawn through bank 0 by default.
      EXPECT_EQ(image->paletteSlot, SlotTableFind(f->glyphs->palettes, 0, 0));
    }
    FontFree(f);
  }
}

// The pixel values tell where a glyph was cut: one that begins with 12 came from column 11. The
// running column is the sum of the widths so far, and an explicit column does not move it, which
// is why D starts at 11 although C was cut at 2.
TEST(FontLoad, V1MapColumnsAndWidths) {
  // Column c of the 20-column strip holds colour c + 1.
  std::vector<uint8_t> strip;
  for (int y = 0; y < 2; y++)
    for (int c = 0; c < 20; c++) strip.push_back((uint8_t)(c + 1));
  const std::vector<uint8_t> pcx = NetpbmPcx(20, 2, strip, TestPalette());
  // One colour means no banks, so the glyph pixels keep the strip's own values and can be compared
  // directly.
  const std::string text =
      "[Def]\nsize = 4,2\nspacing = 1,3\ncolors = 1\noffset = 2,5\ntype = Fixed\n"
      "[Map]\n"
      "A\n"          // running column 0, width size w
      "0x42 10\n"    // column 10, width size w
      "C 2 3\n"      // explicit column and width
      "D\n"          // running column: 4 + 4 + 3
      "0x20 0 9\n"   // the space keeps size w, but the column still advances
      "E\n"          // column 24 lies past the image: no glyph
      "0x46 18 6\n"  // reaches past the image: cut to its last 2 columns
      "G -3 2\n"     // a column before the image starts at its first
      "0x80 0 3\n";  // outside 0..127
  Font *f = LoadBytes(V1Font(pcx, text));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->kind, FONT_KIND_BITMAP);
  EXPECT_EQ(f->sizeW, 4);
  EXPECT_EQ(f->sizeH, 2);
  EXPECT_EQ(f->spacingX, 1);
  EXPECT_EQ(f->spacingY, 3);
  EXPECT_EQ(f->offsetX, 2);
  // A version 1 file's vertical offset changes sign on loading, so 5 becomes -5.
  EXPECT_EQ(f->offsetY, -5);
  EXPECT_EQ(f->variableWidth, 0);
  EXPECT_EQ(f->blend, 0);
  struct Glyph {
    int code;
    std::vector<uint8_t> row;
  } glyphs[] = {
      {'A', {1, 2, 3, 4}}, {'B', {11, 12, 13, 14}}, {'C', {3, 4, 5}},    {'D', {12, 13, 14, 15}},
      {'F', {19, 20}},     {'G', {1, 2}},           {' ', {1, 2, 3, 4}},
  };
  for (const Glyph &g : glyphs) {
    SCOPED_TRACE(g.code);
    Sprite *s = SprSetFindSprite(f->glyphs, 0, g.code);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->width, (int)g.row.size());
    EXPECT_EQ(s->height, 2);
    EXPECT_EQ(s->axisX, 0);
    EXPECT_EQ(s->kind, SPRITE_KIND_RAW);
    // Both rows of the strip are alike, so a glyph is its expected row twice.
    std::vector<uint8_t> both = g.row;
    both.insert(both.end(), g.row.begin(), g.row.end());
    EXPECT_EQ(Pixels(s), both);
    EXPECT_EQ(s->paletteSlot, SlotTableFind(f->glyphs->palettes, 0, 0));
  }
  EXPECT_EQ(SprSetFindSprite(f->glyphs, 0, 'E'), nullptr);
  // 0x80 in a signed char is -128, so a code wrongly accepted could have landed here.
  EXPECT_EQ(SprSetFindSprite(f->glyphs, 0, -128), nullptr);
  // Size w, not the 9 written in the map.
  EXPECT_EQ(FontCharWidth(f, ' '), 4);
  FontFree(f);
}

// The fonts that must load come first. Without them a refusal below could pass for an unrelated
// reason, such as a missing converter.
TEST(FontLoad, V1Refusals) {
  const std::vector<uint8_t> pal = TestPalette();
  const std::vector<uint8_t> pcx = NetpbmPcx(4, 1, {1, 2, 3, 4}, pal);
  const std::vector<uint8_t> pcx24 = NetpbmPcx(4, 1, {1, 2, 3, 4}, pal, true);
  ASSERT_FALSE(pcx24.empty());
  const std::string good = "[Def]\nsize = 4,1\ncolors = 4\n[Map]\nA\n";
  const std::vector<uint8_t> goodFile = V1Font(pcx, good);
  Font *base = LoadBytes(goodFile);
  ASSERT_NE(base, nullptr) << "the base case must load";
  FontFree(base);
  // 24-bit with one colour has no banks to make: it loads.
  Font *plain24 = LoadBytes(V1Font(pcx24, "[Def]\nsize = 4,1\ncolors = 1\n[Map]\nA\n"));
  EXPECT_NE(plain24, nullptr);
  FontFree(plain24);

  // 127 codes on the same tall strip: a 18 KB file that would cut 68 MB of glyphs.
  const std::vector<uint8_t> tall = NetpbmPcx(4096, 132, std::vector<uint8_t>(4096 * 132, 1), pal);
  // Each glyph would take 4096 * 132 = 540672 bytes, and there are 127 of them. The limit has to
  // look at the pixels to be cut, since the file itself is small.
  ASSERT_FALSE(tall.empty());
  std::string shared = "[Def]\nsize = 4096,132\ncolors = 4\n[Map]\n";
  // Writes the code in hex. It stays below 0x80, so the first digit is at most 7 and decimal
  // output serves: 75 gives 4 and b, hence 0x4b.
  for (int code = 1; code < 0x80; code++)
    shared += "0x" + std::to_string(code / 16) + "0123456789abcdef"[code % 16] + " 0 4096\n";

  struct Case {
    const char *what;
    std::vector<uint8_t> file;
  } cases[] = {
      {"glyphs sharing a tall strip", V1Font(tall, shared)},
      {"version 0x101", V1Font(pcx, good, 0x101)},
      {"size w 0", V1Font(pcx, "[Def]\nsize = 0,1\ncolors = 4\n[Map]\nA\n")},
      {"size h 0", V1Font(pcx, "[Def]\nsize = 4\ncolors = 4\n[Map]\nA\n")},
      {"colors 0", V1Font(pcx, "[Def]\nsize = 4,1\n[Map]\nA\n")},
      {"colors 257", V1Font(pcx, "[Def]\nsize = 4,1\ncolors = 257\n[Map]\nA\n")},
      {"no map", V1Font(pcx, "[Def]\nsize = 4,1\ncolors = 4\n")},
      {"no def", V1Font(pcx, "[Map]\nA\n")},
      {"24-bit image with banks", V1Font(pcx24, good)},
      {"not an image", V1Font({1, 2, 3, 4, 5}, good)},
      {"cut header", std::vector<uint8_t>(goodFile.begin(), goodFile.begin() + 40)},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    Font *f = LoadBytes(k.file);
    EXPECT_EQ(f, nullptr);
    // Does nothing for the expected null, and releases a font that loaded against expectation.
    FontFree(f);
  }
  // Offsets past the end of the stream.
  std::vector<uint8_t> far = V1Font(pcx, good);
  // The file is built afresh before the second change, so each damaged offset is tested alone.
  far[19] = 0x7F;
  EXPECT_EQ(LoadBytes(far), nullptr);
  far = V1Font(pcx, good);
  far[27] = 0xFF;
  EXPECT_EQ(LoadBytes(far), nullptr);
}

TEST(FontLoad, V1InsideALargerStreamAndTextFirst) {
  const std::vector<uint8_t> pcx = NetpbmPcx(4, 1, {1, 2, 3, 4}, TestPalette());
  FntV1File file;
  file.pcx = pcx;
  file.text = "[Def]\nsize = 4,1\ncolors = 1\n[Map]\nA\n";
  // Both orders must load, so the image and the text have to be found by their offsets and not by
  // their sequence.
  for (bool textFirst : {false, true}) {
    SCOPED_TRACE(textFirst);
    file.textFirst = textFirst;
    // With 100 bytes in front of the font and 50 behind it, offsets taken from the start of the
    // stream would point 100 bytes too early. They count from the position at the time of the
    // call.
    std::vector<uint8_t> bytes(100, 0xAB);
    const std::vector<uint8_t> font = FntWriteV1(file);
    bytes.insert(bytes.end(), font.begin(), font.end());
    bytes.insert(bytes.end(), 50, 0xCD);
    MFstream *s = MFstreamOpenMem(bytes.data(), (int)bytes.size());
    ASSERT_EQ(MFstreamSeek(s, 100, 0), 0);
    Font *f = FontLoadStream(s, "", 0);
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(MFstreamTell(s), 100);
    if (f) {
      EXPECT_NE(SprSetFindSprite(f->glyphs, 0, 'A'), nullptr);
    }
    FontFree(f);
    // A failed load leaves the stream where it was too.
    ASSERT_EQ(MFstreamSeek(s, 3, 0), 0);
    EXPECT_EQ(FontLoadStream(s, "", 0), nullptr);
    EXPECT_EQ(MFstreamTell(s), 3);
    MFstreamClose(s);
  }
}

TEST_F(TtfEnv, V2TrueTypeFromTheSystemFonts) {
  TempDir fontDir, systemDir;
  // The copy lies two folders down and in capitals, while the definition asks for it in lower
  // case, so the search must descend and ignore case.
  ASSERT_EQ(system(("mkdir -p '" + (systemDir / "Truetype/Sub") + "' && cp " + kDejaVu + " '" +
                    (systemDir / "Truetype/Sub/DEJAVUSANS.TTF") + "'")
                       .c_str()),
            0);
  const std::string def =
      "; a text font\n[FNT v2]\nname = \"Dee Sans\"\n[Def]\ntype = TrueType\n"
      "size = 10,20\nspacing = 1,2\noffset = 3,4\nblend = 1\nfile = dejavusans.ttf\n";
  ASSERT_TRUE(FntWriteFile(fontDir / "dee.def", std::vector<uint8_t>(def.begin(), def.end())));

  const char *roots[] = {systemDir.Path().c_str(), nullptr};
  SystemFontsSetRoots(roots);
  // Height 0 keeps the size in the file. Any other height here scales the width along: 30 gives 10
  // * 30 / 20 = 15. Height 1 would give half a pixel, and the width still comes out as 1.
  struct Case {
    int height, sizeW, sizeH;
  } cases[] = {{0, 10, 20}, {30, 15, 30}, {1, 1, 1}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.height);
    Font *f = FontLoadFile((fontDir / "dee.def").c_str(), k.height);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kind, FONT_KIND_TRUETYPE);
    EXPECT_STREQ(f->name, "Dee Sans");
    EXPECT_EQ(f->sizeW, k.sizeW);
    EXPECT_EQ(f->sizeH, k.sizeH);
    EXPECT_EQ(f->spacingX, 1);
    EXPECT_EQ(f->offsetY, 4);  // version 2 keeps the sign
    EXPECT_EQ(f->blend, 1);
    ASSERT_NE(f->ttf, nullptr);
    // Opened at the point size: a 30-point face is taller than a 20-point one.
    if (k.height == 30) {
      EXPECT_GT(TTF_FontHeight(f->ttf), 30);
    }
    FontFree(f);
  }

  // Not in the font's folder and not below the system folders: nothing.
  const char *none[] = {nullptr};
  // An empty list must not fall back on the machine's own font folders, where this face is
  // installed.
  SystemFontsSetRoots(none);
  EXPECT_EQ(FontLoadFile((fontDir / "dee.def").c_str(), 0), nullptr);

  // The font's own folder comes first, matched ignoring case.
  ASSERT_EQ(system(("cp " + std::string(kDejaVu) + " '" + (fontDir / "DejaVuSans.ttf") + "'").c_str()), 0);
  // The root list is still empty, so only the definition's own folder can supply the face.
  Font *local = FontLoadFile((fontDir / "dee.def").c_str(), 0);
  EXPECT_NE(local, nullptr);
  FontFree(local);
}

TEST_F(TtfEnv, V2BitmapAndRefusals) {
  TempDir fontDir, systemDir;
  // The sprite file is the glyph set, as its author arranged it.
  SffV1Subfile glyph;
  // Glyphs are looked up in group 0 under their character code, so a sprite file numbered this way
  // needs no map.
  glyph.group = 0;
  glyph.number = 'A';
  glyph.pcx = NetpbmPcx(3, 2, {1, 2, 3, 4, 5, 6}, TestPalette());
  // Saved with capitals but named letters.sff in the definition, so this lookup ignores case too.
  ASSERT_TRUE(FntWriteFile(fontDir / "Letters.SFF", SffWriteV1({glyph})));
  const std::string letters =
      "[FNT v2]\nname = letters\n[Def]\nsize = 4,2\nspacing = 1,0\nfile = letters.sff\n";
  ASSERT_TRUE(FntWriteFile(fontDir / "letters.def", std::vector<uint8_t>(letters.begin(), letters.end())));
  Font *ok = FontLoadFile((fontDir / "letters.def").c_str(), 30);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->kind, FONT_KIND_BITMAP);
  EXPECT_EQ(ok->sizeH, 2);  // the height override is for TrueType fonts only
  EXPECT_STREQ(ok->name, "letters");
  Sprite *a = SprSetFindSprite(ok->glyphs, 0, 'A');
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->width, 3);
  // 3 + 1 + 3: the glyphs' own widths, not size w, with spacing between them but none after the
  // last.
  EXPECT_EQ(FontTextWidth("AA", ok), 7);
  FontFree(ok);

  const std::string bitmap = "[FNT v2]\n[Def]\ntype = bitmap\nsize = 10,20\nfile = glyphs.sff\n";
  ASSERT_TRUE(FntWriteFile(fontDir / "bmp.def", std::vector<uint8_t>(bitmap.begin(), bitmap.end())));
  // A bitmap font's sprite file is never looked for among the system fonts.
  ASSERT_TRUE(FntWriteFile(systemDir / "glyphs.sff", std::vector<uint8_t>(10, 0)));
  const char *roots[] = {systemDir.Path().c_str(), nullptr};
  SystemFontsSetRoots(roots);
  EXPECT_EQ(FontLoadFile((fontDir / "bmp.def").c_str(), 30), nullptr);

  struct Case {
    const char *what;
    std::string text;
  } cases[] = {
      {"no fnt group", "[Def]\ntype = truetype\nsize = 10,20\nfile = DejaVuSans.ttf\n"},
      {"no def group", "[FNT v2]\nname = x\n"},
      {"no file", "[FNT v2]\n[Def]\ntype = truetype\nsize = 10,20\n"},
      {"missing file", "[FNT v2]\n[Def]\ntype = truetype\nsize = 10,20\nfile = nothere.ttf\n"},
      {"not text at all", std::string("\x01\x02\x03", 3)},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(LoadBytes(std::vector<uint8_t>(k.text.begin(), k.text.end())), nullptr);
  }
  EXPECT_EQ(FontLoadFile((fontDir / "absent.def").c_str(), 0), nullptr);
  FontFree(nullptr);
}

// Slot n comes from the line fontn, with fontn.height as an optional override. text.def is only in
// the second folder, so the search goes on after a miss. nope.def is in neither, which leaves its
// slot null without stopping the others.
TEST_F(TtfEnv, LoadListTriesEachFolder) {
  TempDir a, b;
  const std::vector<uint8_t> pcx = NetpbmPcx(4, 1, {1, 2, 3, 4}, TestPalette());
  ASSERT_TRUE(FntWriteFile(a / "bits.fnt", V1Font(pcx, "[Def]\nsize = 4,1\ncolors = 1\n[Map]\nA\n")));
  const std::string ttf =
      std::string("[FNT v2]\n[Def]\ntype = truetype\nsize = 10,20\nfile = ") + kDejaVu + "\n";
  ASSERT_TRUE(FntWriteFile(b / "text.def", std::vector<uint8_t>(ttf.begin(), ttf.end())));
  std::string defText =
      "[Files]\nfont0 = nope.def\nfont1 = text.def\nfont1.height = 30\nfont3 = \"bits.fnt\"\n"
      "font9 = bits.fnt\nfont10 = bits.fnt\n";
  MFstream *s = MFstreamOpenMem(defText.data(), (int)defText.size());
  TxtParseFile *def = TxtParseRead(s, 0);
  MFstreamClose(s);
  ASSERT_NE(def, nullptr);
  // The text says [Files], so group names match without regard to case.
  ASSERT_GE(TxtParseFindGroup(def, "files"), 0);
  const char *folders[] = {a.Path().c_str(), b.Path().c_str(), nullptr};
  // Uninitialised until the call, so FontLoadList must write each slot, with null where nothing
  // loaded: the loops below pass the whole array to FontFree.
  Font *out[FONT_LIST_SIZE];
  FontLoadList(out, def, folders);
  EXPECT_EQ(out[0], nullptr);
  ASSERT_NE(out[1], nullptr);
  EXPECT_EQ(out[1]->sizeH, 30);
  EXPECT_EQ(out[1]->sizeW, 15);
  EXPECT_EQ(out[2], nullptr);
  ASSERT_NE(out[3], nullptr);
  EXPECT_EQ(out[3]->kind, FONT_KIND_BITMAP);
  EXPECT_NE(out[9], nullptr);
  for (int n : {4, 5, 6, 7, 8}) EXPECT_EQ(out[n], nullptr);
  // The slots dangle after this, so the next FontLoadList call must overwrite them without freeing
  // what they held.
  for (Font *f : out) FontFree(f);

  // Without a folder list only the names as written are tried.
  FontLoadList(out, def, nullptr);
  EXPECT_EQ(out[3], nullptr);
  for (Font *f : out) FontFree(f);
  TxtParseClose(def);
}

TEST(SystemFonts, FindsByNameIgnoringCase) {
  TempDir one, two;
  ASSERT_EQ(system(("mkdir -p '" + (one / "a/Font.TTF") + "' '" + (two / "b/c") + "' && touch '" +
                    (two / "b/c/font.ttf") + "' '" + (two / "b/other.ttf") + "'")
                       .c_str()),
            0);
  // The first root holds a folder called Font.TTF, made by mkdir above. The search must pass over
  // it and go on to the second root.
  const char *roots[] = {one.Path().c_str(), two.Path().c_str(), nullptr};
  SystemFontsSetRoots(roots);
  char out[512];
  struct Case {
    const char *name;
    std::string found;
  } cases[] = {
      {"FONT.ttf", two / "b/c/font.ttf"},             // a folder of that name is not a match
      {"some\\path/Other.TTF", two / "b/other.ttf"},  // only the last component counts
      {"missing.ttf", ""},
      {"dir/", ""},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(SystemFontsFind(k.name, out, sizeof out), k.found.empty() ? 0 : 1);
    // A miss has to clear the buffer, which otherwise still holds the path found by an earlier
    // case.
    EXPECT_EQ(std::string(out), k.found);
  }
  // Too short even for the bare name with its terminator. The call then reports a miss and an
  // empty string, not a cut path that would name something else.
  char small[8];
  EXPECT_EQ(SystemFontsFind("font.ttf", small, sizeof small), 0);
  EXPECT_STREQ(small, "");
  // A plain TEST has no fixture to reset the roots, so it is done by hand.
  SystemFontsSetRoots(nullptr);
}
