/*
 * Checks that version 1 and version 2 sprite files load into a SpriteSet with the right pixels,
 * axes, links and palettes, and that damaged files are refused. Tests describe subfiles or nodes
 * with the small builders, turn them into bytes with SffWriteV1 or SffWriteV2, and pass them to
 * Load, which picks the full or the selective loader. The builders derive axes, pixels and palette
 * tints from their arguments, so an expected value shows which entry it came from. Tests of broken
 * input edit the finished bytes by offset. The last test reads the writer's layout back with
 * Python's struct module, independently of the loader.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/Containers.h"
#include "core/Stream.h"
#include "graphics/Palette.h"
#include "graphics/Sff.h"
#include "graphics/SprCache.h"
#include "graphics/Sprite.h"
#include "support/PcxWriter.h"
#include "support/SffWriter.h"
#include "support/TempWorkDir.h"

namespace {

// The byte vector dies when this returns, so what the tests read from the set afterwards must not
// point into it. The filter matters only when selected is true. The stream has to be back at 0
// after a refused load as well as after a good one.
SpriteSet *Load(std::vector<uint8_t> bytes, const SpriteFilter *filter = nullptr, bool selected = false) {
  MFstream *s = MFstreamOpenMem(bytes.data(), (int)bytes.size());
  SpriteSet *set = selected ? SffLoadSelected(s, filter) : SffLoad(s);
  EXPECT_EQ(MFstreamTell(s), 0);
  MFstreamClose(s);
  return set;
}

// Pixels count up from base, and palette colour n is the grey n + paletteTint. The tint therefore
// tells which subfile a sprite's palette came from: with tint 3, colour 0 has red 3.
std::vector<uint8_t> Pcx8(int w, int h, uint8_t base, uint8_t paletteTint) {
  PcxImage im;
  im.width = w;
  im.height = h;
  for (int i = 0; i < w * h; i++) im.pixels.push_back((uint8_t)(base + i));
  for (int i = 0; i < 768; i++) im.palette.push_back((uint8_t)(i / 3 + paletteTint));
  return PcxWrite(im);
}

std::vector<uint8_t> Pcx24(int w, int h) {
  PcxImage im;
  im.width = w;
  im.height = h;
  im.depth = 24;
  im.pixels.assign((size_t)w * h * 3, 9);
  return PcxWrite(im);
}

// The axis follows from the key, so a linked subfile can be seen to keep its own: key (5, 5) gives
// 15 and -5. linked is the index of the subfile to share, and -1 means it has its own image.
SffV1Subfile Sub(int group, int number, std::vector<uint8_t> pcx, int samePalette = 0, int linked = -1) {
  SffV1Subfile s;
  s.group = group;
  s.number = number;
  s.axisX = group + 10;
  s.axisY = -number;
  s.pcx = std::move(pcx);
  s.samePalette = samePalette;
  s.linked = linked;
  return s;
}

// Null stands for a missing sprite as well as for one without a palette.
Palette *PaletteOf(SpriteSet *set, const Sprite *s) {
  return s && s->paletteSlot >= 0 ? SprSetPaletteAt(set, s->paletteSlot) : nullptr;
}

// Copies one byte per pixel, so it suits 8-bit sprites only. An empty result means that the sprite
// was not found or that its pixels could not be had.
std::vector<uint8_t> Pixels(SpriteSet *set, int group, int number) {
  int slot = SprSetFindSpriteSlot(set, group, number);
  Sprite *s = SprSetSpriteAt(set, slot);
  uint8_t *p = SprPixels(set, slot);
  if (!s || !p) return {};
  return std::vector<uint8_t>(p, p + (size_t)s->width * s->height);
}

// The i / 5 term shifts the pattern a little every five pixels, so it does not simply repeat. With
// mod 32 and start 1, pixel 4 is 29 and pixel 5 is (1 + 35 + 1) % 32 = 5.
std::vector<uint8_t> Ramp(int n, int mod, int start = 0) {
  std::vector<uint8_t> v;
  for (int i = 0; i < n; i++) v.push_back((uint8_t)((start + i * 7 + i / 5) % mod));
  return v;
}

// Four bytes a colour, and only red carries the tint.
std::vector<uint8_t> Colours(int count, int tint) {
  std::vector<uint8_t> c;
  for (int i = 0; i < count; i++) c.insert(c.end(), {(uint8_t)(i + tint), (uint8_t)i, (uint8_t)(255 - i), 0});
  return c;
}

// Sprites of format 0 and 2 get pixels from the whole byte range, the other formats stay below 32.
// A sprite meant as a link is built with size 0 and gets its linked index from the test.
SffV2Sprite V2Sprite(int group, int number, int w, int h, int format, bool translated, int palette = 0) {
  SffV2Sprite s;
  s.group = group;
  s.number = number;
  s.width = w;
  s.height = h;
  s.axisX = w / 2;
  s.axisY = -h;
  s.format = format;
  s.translated = translated;
  s.palette = palette;
  s.pixels = Ramp(w * h, format == 2 || format == 0 ? 256 : 32, group + number);
  return s;
}

// Literal version 2 sprites stay compressed after loading and are decoded when their pixels are
// asked for, so these tests run with the sprite cache set up. The version 1 tests do without it.
class SffV2Test : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SprCacheInit(1 << 20)); }
  void TearDown() override { SprCacheShutdown(); }
};

}  // namespace

TEST(SffV1, PaletteRulesLinksAndKeys) {
  std::vector<SffV1Subfile> subs = {
      Sub(0, 0, Pcx8(4, 3, 0, 1), 1),   // first image: reads its palette despite the flag
      Sub(0, 1, Pcx8(2, 2, 50, 2), 1),  // links the most recent palette
      Sub(-1, 7, Pcx8(3, 1, 9, 3), 0),  // own palette (0, 1); group stored as 0xFFFF
      Sub(5, 5, {}, 0, 0),              // linked to subfile 0: keeps its palette link
      Sub(6, 0, Pcx24(2, 2), 1),        // true colour: no palette, the flag links nothing
      Sub(6, 1, Pcx8(1, 1, 4, 4), 1),   // still links palette (0, 1)
  };
  SpriteSet *set = Load(SffWriteV1(subs));
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->version, SFF_VERSION_1);
  // Subfiles 0 and 2 bring the two palettes; the others link one or have none.
  EXPECT_EQ(set->palettes->count, 2);

  Sprite *a = SprSetFindSprite(set, 0, 0), *b = SprSetFindSprite(set, 0, 1);
  Sprite *c = SprSetFindSprite(set, -1, 7), *link = SprSetFindSprite(set, 5, 5);
  Sprite *tc = SprSetFindSprite(set, 6, 0), *last = SprSetFindSprite(set, 6, 1);
  ASSERT_TRUE(a && b && c && link && tc && last);
  EXPECT_EQ(PaletteOf(set, a)->colours[4 * 10], 11);  // red of colour 10 in subfile 0's palette
  EXPECT_EQ(a->paletteSlot, b->paletteSlot);
  EXPECT_NE(c->paletteSlot, a->paletteSlot);
  EXPECT_EQ(PaletteOf(set, c)->colours[0], 3);
  EXPECT_EQ(link->paletteSlot, a->paletteSlot);
  // The link shares both pointers and owns neither, so freeing the set releases the block once,
  // through subfile 0.
  EXPECT_EQ(link->data, a->data);
  EXPECT_EQ(link->rows, a->rows);
  EXPECT_EQ(link->ownsPixels, 0);
  EXPECT_EQ(link->ownsRows, 0);
  EXPECT_EQ(link->axisX, 15);
  EXPECT_EQ(link->axisY, -5);
  EXPECT_EQ(a->ownsPixels, 1);
  EXPECT_EQ(a->colours, 256);
  EXPECT_EQ(c->axisX, 9);
  EXPECT_EQ(tc->depth, 24);
  EXPECT_EQ(tc->colours, 0);
  EXPECT_EQ(tc->paletteSlot, -1);
  // Neither the link (5, 5) nor the true-colour image replaced the most recent palette, which is
  // still that of (-1, 7).
  EXPECT_EQ(last->paletteSlot, c->paletteSlot);
  EXPECT_EQ(Pixels(set, 0, 1), std::vector<uint8_t>({50, 51, 52, 53}));
  EXPECT_EQ(SprSetFree(set), 1);

  // A file without subfiles is valid and gives a set whose sprite table is null.
  set = Load(SffWriteV1({}));
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->sprites, nullptr);
  SprSetFree(set);
}

TEST(SffV1, SelectedSubfiles) {
  std::vector<SffV1Subfile> subs = {
      Sub(1, 0, Pcx8(2, 1, 10, 0)),    Sub(9000, 0, Pcx8(2, 1, 20, 0)), Sub(2, 0, {}, 0, 0),
      Sub(9000, 0, Pcx8(2, 1, 30, 0)), Sub(3, 0, Pcx8(2, 1, 40, 5), 1),
  };
  // Group -1 ends the list. The key (77, 7) is in no subfile, which does not make the load fail.
  const SpriteFilter filter[] = {{9000, 0}, {2, 0}, {3, 0}, {77, 7}, {-1, 0}};
  SpriteSet *set = Load(SffWriteV1(subs), filter, true);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->version, 0u);
  EXPECT_EQ(set->sprites->count, 2);
  EXPECT_EQ(Pixels(set, 9000, 0), std::vector<uint8_t>({20, 21}));  // the second one with that key is skipped
  EXPECT_EQ(SprSetFindSprite(set, 2, 0), nullptr);                  // linked subfiles never load
  EXPECT_EQ(SprSetFindSprite(set, 1, 0), nullptr);
  // Only wanted subfiles count for the palette rules.
  Sprite *s3 = SprSetFindSprite(set, 3, 0);
  ASSERT_NE(s3, nullptr);
  EXPECT_EQ(s3->paletteSlot, SprSetFindSprite(set, 9000, 0)->paletteSlot);
  SprSetFree(set);

  // The wanted subfiles come first: a count larger than the file holds is never reached.
  const SpriteFilter first[] = {{1, 0}, {-1, 0}};
  set = Load(SffWriteV1(subs, 1000000), first, true);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(Pixels(set, 1, 0), std::vector<uint8_t>({10, 11}));
  SprSetFree(set);

  // A list that starts with its end marker selects everything, including the linked subfile and
  // the second (9000, 0) that the filter above left out.
  const SpriteFilter all[] = {{-1, 0}};
  set = Load(SffWriteV1(subs), all, true);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->sprites->count, 5);
  SprSetFree(set);
}

TEST(SffV1, BrokenFilesFail) {
  std::vector<uint8_t> good = SffWriteV1({Sub(0, 0, Pcx8(2, 2, 0, 0))});
  // Links may only point back: subfile 0 names subfile 1, which has not been loaded yet.
  std::vector<uint8_t> laterLink = SffWriteV1({Sub(0, 0, {}, 0, 1), Sub(0, 1, Pcx8(2, 2, 0, 0))});
  std::vector<uint8_t> selfLink = SffWriteV1({Sub(0, 0, {}, 0, 0)});
  std::vector<uint8_t> tooMany = SffWriteV1({Sub(0, 0, Pcx8(2, 2, 0, 0))}, 1000000);
  std::vector<uint8_t> badMagic = good;
  badMagic[11] = 'x';
  std::vector<uint8_t> badPcx = good;
  // Past the 512-byte file header and the 32-byte subfile header, byte 3 of the image is its bits
  // per plane.
  badPcx[512 + 32 + 3] = 1;
  // Ends eight bytes into the header of the first subfile.
  std::vector<uint8_t> cut(good.begin(), good.begin() + 520);
  // A next offset back to the same subfile would decode its image once per count.
  std::vector<uint8_t> loop = SffWriteV1({Sub(0, 0, Pcx8(2, 2, 0, 0))}, 21);
  // The next offset is stored low byte first, so 0, 2, 0, 0 is 0x200 = 512, the subfile itself.
  // The count of 21 would keep a reader going round.
  loop[512] = 0, loop[513] = 2, loop[514] = loop[515] = 0;
  std::vector<uint8_t> back = SffWriteV1({Sub(0, 0, Pcx8(2, 2, 0, 0)), Sub(0, 1, Pcx8(2, 2, 0, 0))}, 3);
  const uint32_t second = back[512] | back[513] << 8;
  back[second] = 0, back[second + 1] = 2, back[second + 2] = back[second + 3] = 0;  // back to the first
  // Twenty headers that each declare a 256 x 256 image over the same few bytes
  // that follow: each fits the data after it, together they are 60 times the file.
  std::vector<SffV1Subfile> shared;
  for (int i = 0; i < 24; i++) {
    std::vector<uint8_t> pcx = Pcx8(2, 2, 0, 0);
    // Last column and row 255 with 256 bytes per line, so 65536 pixels each. At 63 values per two
    // bytes, such an image needs about 2081 bytes after its header, and the four plain subfiles at
    // the end supply them even for the twentieth. Only a limit on the sum can refuse this file.
    if (i < 20) pcx[8] = pcx[10] = 255, pcx[9] = pcx[11] = 0, pcx[66] = 0, pcx[67] = 1;
    shared.push_back(Sub(0, i, pcx));
  }
  std::vector<uint8_t> overlapping = SffWriteV1(shared);
  const std::vector<uint8_t> *cases[] = {&laterLink, &selfLink, &tooMany, &badMagic,   &badPcx,
                                         &cut,       &loop,     &back,    &overlapping};
  for (const std::vector<uint8_t> *c : cases) EXPECT_EQ(Load(*c), nullptr);
  // Shorter than the file header.
  EXPECT_EQ(Load(std::vector<uint8_t>(good.begin(), good.begin() + 40)), nullptr);
}

TEST_F(SffV2Test, LiteralSpritesStayCompressedTranslatedOnesAreDecoded) {
  std::vector<SffV2Palette> pals(4);
  pals[0].colours = Colours(256, 0);
  pals[1].group = 1, pals[1].number = 1, pals[1].linked = 0;
  pals[2].group = 2, pals[2].colours = Colours(16, 100);
  pals[3].group = 3, pals[3].number = 9, pals[3].colours = Colours(256, 7);
  std::vector<SffV2Sprite> sprs = {
      V2Sprite(0, 0, 20, 10, 2, false),  V2Sprite(0, 1, 31, 7, 3, false, 3),
      V2Sprite(0, 2, 16, 16, 4, false),  V2Sprite(1, 0, 40, 30, 4, true),
      V2Sprite(1, 1, 5, 5, 2, true),     V2Sprite(1, 2, 6, 4, 0, false),
      V2Sprite(9, 9, 0, 0, 0, false),    V2Sprite(2, 0, 4, 4, 2, false, 4),
      V2Sprite(2, 1, 4, 4, 2, false, 2), V2Sprite(2, 2, 4, 4, 3, false, 2),
  };
  sprs[6].linked = 3;  // reuses the translated sprite
  sprs[6].axisX = 77;
  sprs[9].depth = 4;  // 16 colours: matches palette 2
  SpriteSet *set = Load(SffWriteV2(pals, sprs));
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->version, 0x02000100u);

  struct Want {
    int group, number, kind, owns;
  };
  // A translated sprite is decoded at load, so it becomes kind 0 and owns its pixels. A literal
  // one keeps its format number as kind and points into the set's data block, which is why the raw
  // sprite (1, 2) is kind 0 without owning anything.
  const Want wants[] = {{0, 0, 2, 0}, {0, 1, 3, 0}, {0, 2, 4, 0}, {1, 0, 0, 1}, {1, 1, 0, 1}, {1, 2, 0, 0}};
  for (const Want &w : wants) {
    SCOPED_TRACE(testing::Message() << w.group << "," << w.number);
    Sprite *s = SprSetFindSprite(set, w.group, w.number);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, w.kind);
    EXPECT_EQ(s->ownsPixels, w.owns);
    if (!w.owns) {
      EXPECT_TRUE((uint8_t *)s->data >= set->data);
    }
    // Pins the size for raw pixels only; for the compressed kinds it is left open.
    EXPECT_EQ(s->dataSize, w.kind == 0 ? s->width * s->height : s->dataSize);
    // The result is dereferenced unchecked, so a row added to wants needs a sprite with the same
    // key in sprs.
    const SffV2Sprite &src = *std::find_if(sprs.begin(), sprs.end(), [&](const SffV2Sprite &x) {
      return x.group == w.group && x.number == w.number;
    });
    EXPECT_EQ(Pixels(set, w.group, w.number), src.pixels);
    EXPECT_EQ(s->axisX, src.axisX);
    EXPECT_EQ(s->axisY, src.axisY);
  }
  Sprite *linked = SprSetFindSprite(set, 9, 9), *target = SprSetFindSprite(set, 1, 0);
  EXPECT_EQ(linked->data, target->data);
  EXPECT_EQ(linked->ownsPixels | linked->ownsRows, 0);
  EXPECT_EQ(linked->axisX, 77);
  // The size comes from the target as well: the linked node itself was written as 0 x 0.
  EXPECT_EQ(linked->width, 40);

  // Palettes: a linked node shares the colours under its own key; links need equal colour counts.
  Palette *p0 = (Palette *)((uint8_t *)set->palettes->data);
  // Slots index an array of Palette, so adding the slot found for key (1, 1) to the first element
  // gives the linked node's palette.
  Palette *p1 = p0 + SlotTableFind(set->palettes, 1, 1);
  EXPECT_EQ(p1->colours, p0->colours);
  EXPECT_EQ(p1->ownsColours, 0);
  EXPECT_EQ(SprSetFindSprite(set, 0, 1)->paletteSlot, SlotTableFind(set->palettes, 3, 9));
  EXPECT_EQ(SprSetFindSprite(set, 0, 0)->paletteSlot, 0);
  EXPECT_EQ(SprSetFindSprite(set, 2, 0)->paletteSlot, -1);  // index out of range
  EXPECT_EQ(SprSetFindSprite(set, 2, 1)->paletteSlot, -1);  // 16 colours for a 256-colour sprite
  EXPECT_EQ(SprSetFindSprite(set, 2, 2)->paletteSlot, SlotTableFind(set->palettes, 2, 0));
  EXPECT_EQ(SprSetFree(set), 1);
}

TEST_F(SffV2Test, SelectedSprites) {
  std::vector<SffV2Palette> pals(1);
  pals[0].colours = Colours(256, 0);
  std::vector<SffV2Sprite> sprs = {V2Sprite(0, 0, 8, 8, 4, false), V2Sprite(9000, 0, 9, 9, 2, false),
                                   V2Sprite(9000, 1, 3, 3, 3, true), V2Sprite(5, 5, 0, 0, 0, false)};
  sprs[3].linked = 0;
  sprs[3].axisY = 3;
  // (4, 4) is in no node, so three of the four keys are loaded.
  const SpriteFilter filter[] = {{9000, 0}, {9000, 1}, {5, 5}, {4, 4}, {-1, -1}};
  SpriteSet *set = Load(SffWriteV2(pals, sprs), filter, true);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->version, 0u);
  EXPECT_EQ(set->sprites->count, 3);
  EXPECT_EQ(SprSetFindSprite(set, 0, 0), nullptr);
  EXPECT_EQ(Pixels(set, 9000, 0), sprs[1].pixels);
  EXPECT_EQ(Pixels(set, 9000, 1), sprs[2].pixels);
  // A selected link to an image that was not asked for still gets that image.
  EXPECT_EQ(Pixels(set, 5, 5), sprs[0].pixels);
  EXPECT_EQ(SprSetFindSprite(set, 5, 5)->axisY, 3);
  EXPECT_EQ(SprSetFindSprite(set, 9000, 0)->paletteSlot, 0);
  SprSetFree(set);
}

// Nodes that reach outside their blocks, oversized palettes and bad links refuse the file.
TEST_F(SffV2Test, BrokenFilesFail) {
  std::vector<SffV2Palette> pals(1);
  pals[0].colours = Colours(256, 0);
  std::vector<SffV2Sprite> sprs = {V2Sprite(0, 0, 8, 8, 2, false), V2Sprite(0, 1, 8, 8, 4, true)};
  const std::vector<uint8_t> good = SffWriteV2(pals, sprs);
  // The unedited file has to load first, otherwise the refusals below would prove nothing about
  // the edits.
  SpriteSet *ok = Load(good);
  ASSERT_NE(ok, nullptr);
  SprSetFree(ok);

  // The single 16-byte palette node follows the 512-byte header, and the 28-byte sprite nodes come
  // next, so sprNode + 28 is the second sprite. A second palette would move both.
  const size_t palNode = 512, sprNode = 512 + 16;
  auto put32 = [](std::vector<uint8_t> &b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
  };
  auto put16 = [](std::vector<uint8_t> &b, size_t at, uint32_t v) {
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
  };
  struct Case {
    const char *what;
    std::function<void(std::vector<uint8_t> &)> edit;
  };
  // In a palette node the colour count is at 4, the link at 6, the offset at 8 and the length at
  // 12. In a sprite node the height is at 6, the link at 12, the format at 14, the offset at 16
  // and the length at 20. Length 0 marks a link, so clearing the palette's length makes it link to
  // index 0, itself.
  const Case cases[] = {
      {"palette colours outside the literal block", [&](auto &b) { put32(b, palNode + 8, 0xFFFFFFF0u); }},
      {"palette length past the block", [&](auto &b) { put32(b, palNode + 12, 0x10000); }},
      {"300 colours",
       [&](auto &b) {
         put16(b, palNode + 4, 300);
         // 300 colours of four bytes, so the length agrees with the count and only the limit of
         // 256 can refuse the palette.
         put32(b, palNode + 12, 1200);
       }},
      {"colour count above its bytes", [&](auto &b) { put32(b, palNode + 12, 40); }},
      {"palette linked to itself", [&](auto &b) { put32(b, palNode + 12, 0); }},
      {"literal sprite outside the block", [&](auto &b) { put32(b, sprNode + 16, 0x7FFFFFFF); }},
      {"translated sprite past the file", [&](auto &b) { put32(b, sprNode + 28 + 20, 0x100000); }},
      {"translated raw pixels", [&](auto &b) { b[sprNode + 28 + 14] = 0; }},
      {"sprite linked forward",
       [&](auto &b) {
         put32(b, sprNode + 20, 0);
         // Node 1 comes after node 0, and a link has to point at an earlier node.
         put16(b, sprNode + 12, 1);
       }},
      {"sprite table past the file", [&](auto &b) { put32(b, 40, 1000); }},
      {"no palette nodes", [&](auto &b) { put32(b, 48, 0); }},
      {"literal block past the file", [&](auto &b) { put32(b, 56, 0x7FFFFFFF); }},
      {"height 0", [&](auto &b) { put16(b, sprNode + 6, 0); }},
      {"compatibility version too new", [&](auto &b) { put32(b, 24, 0x02000001u); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = good;
    c.edit(bytes);
    EXPECT_EQ(Load(bytes), nullptr);
    // Both sprites are named, so the selective loader has to deal with whichever node the case
    // edited.
    const SpriteFilter both[] = {{0, 1}, {0, 0}, {-1, 0}};
    EXPECT_EQ(Load(bytes, both, true), nullptr);
  }
}

// A sprite whose data does not decode to exactly width x height bytes draws as nothing.
TEST_F(SffV2Test, SpritesThatDoNotDecodeToTheirSizeAreEmpty) {
  std::vector<SffV2Palette> pals(1);
  pals[0].colours = Colours(256, 0);
  std::vector<SffV2Sprite> sprs = {V2Sprite(0, 0, 8, 8, 2, false), V2Sprite(0, 1, 8, 8, 2, true),
                                   V2Sprite(0, 2, 8, 8, 4, false), V2Sprite(0, 3, 8, 8, 0, false),
                                   V2Sprite(0, 4, 8, 8, 1, false), V2Sprite(0, 5, 4, 4, 3, true),
                                   V2Sprite(0, 6, 2, 2, 2, false)};
  // Compressed data starts with its decoded size in four bytes, low byte first. In format 2, 0x40
  // plus a count is followed by the value to repeat: 0x44, 2 in the last sprite gives four twos,
  // and 0x7F with 0x42 in the second gives 63 + 2 = 65 pixels.
  sprs[0].data = {64, 0, 0, 0, 0x40 | 60, 1};            // 60 of the 64 pixels
  sprs[1].data = {65, 0, 0, 0, 0x7F, 1, 0x42, 1};        // claims 65 for 8 x 8
  sprs[2].data = {64, 0, 0, 0, 0x01, 0x00, 0xFF, 0x07};  // copy before the first pixel
  sprs[3].pixels.resize(63);                             // raw data one byte short
  sprs[4].data = std::vector<uint8_t>(64, 1);            // no such storage kind
  sprs[5].data = {16, 0, 0, 0, 0x0F, 0x81, 0x03, 0x7F};  // 16 pixels then groups past the size
  sprs[6].data = {4, 0, 0, 0, 0x44, 2};                  // fine
  SpriteSet *set = Load(SffWriteV2(pals, sprs));
  // Bad pixel data does not refuse the file, not even for the translated sprites decoded during
  // the load. Those sprites are still found by key and give null pixels, while the intact one is
  // unaffected.
  ASSERT_NE(set, nullptr);
  for (int n = 0; n < 6; n++) {
    SCOPED_TRACE(n);
    ASSERT_NE(SprSetFindSprite(set, 0, n), nullptr);
    EXPECT_EQ(SprPixels(set, SprSetFindSpriteSlot(set, 0, n)), nullptr);
  }
  EXPECT_EQ(Pixels(set, 0, 6), std::vector<uint8_t>({2, 2, 2, 2}));
  SprSetFree(set);
}

TEST(SffFile, LoadsFromDiskBufferedOrNot) {
  TempFolder folder("tovak_sff");
  ASSERT_FALSE(folder.Path().empty());
  const std::string dir = folder.Path();
  ASSERT_TRUE(TestWriteFile(dir + "/Hero.SFF", SffWriteV1({Sub(3, 4, Pcx8(3, 3, 1, 0))})));
  // Both read modes have to give the same set. The name differs in case from the file on disk, so
  // the lookup must ignore case.
  for (int buffered = 0; buffered < 2; buffered++) {
    SffSetBufferedRead(buffered);
    SpriteSet *set = SffLoadFile((dir + "/hero.sff").c_str());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(Pixels(set, 3, 4), std::vector<uint8_t>({1, 2, 3, 4, 5, 6, 7, 8, 9}));
    SprSetFree(set);
  }
  SffSetBufferedRead(0);
  EXPECT_EQ(SffLoadFile((dir + "/none.sff").c_str()), nullptr);
}

// The writer's layout read back by Python's struct at the documented offsets,
// so the writer and our reader cannot share a wrong offset unnoticed.
TEST(SffWriter, LayoutReadBackByPythonStruct) {
  TempFolder folder("tovak_sffpy");
  ASSERT_FALSE(folder.Path().empty());
  const std::string dir = folder.Path();
  std::vector<SffV2Palette> pals(2);
  pals[0].group = 3, pals[0].number = 4, pals[0].colours = Colours(16, 0);
  pals[1].group = 5, pals[1].linked = 0;
  std::vector<SffV2Sprite> sprs = {V2Sprite(7, 8, 10, 6, 4, true, 1), V2Sprite(9, 1, 2, 3, 0, false)};
  // Negative, to check that axes are written as signed 16-bit values.
  sprs[0].axisX = -2;
  ASSERT_TRUE(TestWriteFile(dir + "/v2.sff", SffWriteV2(pals, sprs)));
  ASSERT_TRUE(
      TestWriteFile(dir + "/v1.sff", SffWriteV1({Sub(-3, 2, Pcx8(2, 2, 0, 0), 1), Sub(1, 1, {}, 0, 0)})));
  // The "<" in the formats means low byte first without alignment gaps, so the field lists add up
  // to the true node sizes of 16 and 28 bytes. Tables are found through the offsets in the header,
  // not at assumed positions.
  const std::string script =
      "import struct\n"
      "d = open('" +
      dir +
      "/v2.sff', 'rb').read()\n"
      "magic, ver = struct.unpack_from('<12sI', d, 0)\n"
      "compat, = struct.unpack_from('<I', d, 24)\n"
      "so, sc, po, pc, lo, ll, to = struct.unpack_from('<7I', d, 36)\n"
      "out = [magic.decode('latin1').rstrip('\\0'), hex(ver), hex(compat), sc, pc, ll, len(d) - to]\n"
      "for i in range(pc): out += list(struct.unpack_from('<4H2I', d, po + 16 * i))\n"
      "for i in range(sc): out += list(struct.unpack_from('<HHhhhhHBBIIHH', d, so + 28 * i))\n"
      "e = open('" +
      dir +
      "/v1.sff', 'rb').read()\n"
      "ver1, count, first = struct.unpack_from('<I4xiI', e, 12)\n"
      "nxt, ln, ax, ay, g, n, link, same = struct.unpack_from('<Iihhhhhb', e, first)\n"
      "nxt2, ln2, _, _, g2, n2, link2 = struct.unpack_from('<Iihhhhh', e, nxt)\n"
      "out += [hex(ver1), count, g, n, ax, ay, same, ln == nxt - first - 32, e[first + 32], ln2, g2, n2, "
      "link2]\n"
      "print(' '.join(str(x) for x in out))\n";
  ASSERT_TRUE(TestWriteFile(dir + "/check.py", std::vector<uint8_t>(script.begin(), script.end())));
  ASSERT_EQ(system(("python3 '" + dir + "/check.py' > '" + dir + "/out.txt'").c_str()), 0);
  std::vector<uint8_t> text;
  FILE *f = fopen((dir + "/out.txt").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  for (int c; (c = fgetc(f)) != EOF;) text.push_back((uint8_t)c);
  fclose(f);
  const std::string got(text.begin(), text.end());
  int packed = 0;  // the LZ5 block's length, whatever the encoder made of it
  // The length is taken from Python's own output and put into the expected text, where it has to
  // appear twice: as the size of the translated block and as the length of the first sprite. The
  // literal block is 70 bytes: 16 colours of four bytes and the six raw pixels of the 2 x 3
  // sprite.
  ASSERT_EQ(sscanf(got.c_str(), "TarvonelSpr 0x2000100 0x2000000 2 2 70 %d", &packed), 1);
  // Header; palette nodes (group, number, colours, link, offset, length); sprite nodes
  // (group, number, width, height, axis, link, format, depth, offset, length, palette,
  // flags); then the version-1 header and its two subfiles.
  char expect[512];
  // The second sprite's data therefore starts at offset 64 with length 6. In the version 1 part,
  // True says that the stored length ends the first subfile exactly where the next one starts, and
  // 10 is the first byte of a PCX image.
  snprintf(expect, sizeof expect,
           "TarvonelSpr 0x2000100 0x2000000 2 2 70 %d "
           "3 4 16 0 0 64 5 0 16 0 0 0 "
           "7 8 10 6 -2 -6 0 4 8 0 %d 1 1 9 1 2 3 1 -3 0 0 8 64 6 0 0 "
           "0x1000100 2 -3 2 7 -2 1 True 10 0 1 1 0\n",
           packed, packed);
  EXPECT_EQ(got, expect);
}
