/*
 * Builds sprite sets by hand and checks what the set functions do with ownership, copies,
 * palettes, row tables and pixel access. MakeSource supplies a filled source set, and copies of it
 * share its sprite records while holding palette records of their own. The source counts its live
 * copies and can't be freed, cleared or overwritten until they are gone, so the tests release
 * copies before sources. Later tests fill sets themselves to reach compressed sprites, which need
 * the decode cache, and surface sprites, which need a target hook.
 */
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/Containers.h"
#include "graphics/Palette.h"
#include "graphics/SprCache.h"
#include "graphics/Sprite.h"
#include "support/SprEncode.h"

namespace {

// Four bytes per colour, with red fixed and green counting up: entry 7 of Colours(256, 10) is 10,
// 7, 0, 255. The red value tells the palettes apart once a copy has been remapped.
std::vector<uint8_t> Colours(int count, int red) {
  std::vector<uint8_t> c;
  for (int i = 0; i < count; i++) c.insert(c.end(), {(uint8_t)red, (uint8_t)i, 0, 255});
  return c;
}

// A source set as a loader leaves it: owned pixels, owned palettes (0, 0) of 256
// and (1, 1) of 256 colours, (2, 0) of 16.
SpriteSet *MakeSource() {
  // The one Palette and the one Sprite here are only carriers. The same p is refilled for each
  // key, which works because adding stores the record in the set.
  SpriteSet *set = SprSetCreate(3, 2);
  Palette p;
  std::vector<uint8_t> a = Colours(256, 10), b = Colours(256, 200), c = Colours(16, 50);
  PaletteInit(&p, 256, a.data(), 1);
  SprSetAddPalette(set, &p, 0, 0);
  PaletteInit(&p, 256, b.data(), 1);
  SprSetAddPalette(set, &p, 1, 1);
  PaletteInit(&p, 16, c.data(), 1);
  SprSetAddPalette(set, &p, 2, 0);
  Sprite s;
  memset(&s, 0, sizeof s);
  s.width = 4;
  s.height = 2;
  s.depth = 8;
  s.colours = 256;
  s.kind = SPRITE_KIND_RAW;
  s.dataSize = 8;
  s.data = malloc(8);
  memset(s.data, 3, 8);
  s.ownsPixels = 1;
  // No palette is linked yet. SprLinkPalette below looks the key up in the set, so the palettes
  // have to be added first, and the sprite's 256 colours must match the palette's count.
  s.paletteSlot = -1;
  SprBuildRowTable(&s);
  SprLinkPalette(set, &s, 0, 0);
  // Added last, because the set keeps the record as it stands now; later changes to s would not
  // reach it.
  SprSetAddSprite(set, &s, 0, 0);
  return set;
}

// The slot's record as stored, giving the tests direct access to the colours pointer and the
// ownsColours flag.
Palette *PalAt(SpriteSet *set, int slot) { return (Palette *)SlotTableAt(set->palettes, slot); }

}  // namespace

TEST(SpriteSet, CopiesSharePixelsAndCountAgainstTheSource) {
  SpriteSet *src = MakeSource();
  SpriteSet *copy = SprSetCopy(src);
  ASSERT_NE(copy, nullptr);
  SpriteSet *copy2 = SprSetCopy(copy);  // a copy of a copy belongs to the source
  ASSERT_NE(copy2, nullptr);
  EXPECT_EQ(copy2->source, src);
  EXPECT_EQ(src->copies, 2);
  EXPECT_EQ(copy->copies, 0);
  EXPECT_EQ(copy2->sprites, src->sprites);
  EXPECT_EQ(SprPixels(copy2, 0), SprPixels(src, 0));

  // Own palette records that borrow the source's colours.
  EXPECT_NE(copy->palettes, src->palettes);
  EXPECT_EQ(PalAt(copy, 0)->colours, PalAt(src, 0)->colours);
  EXPECT_EQ(PalAt(copy, 0)->ownsColours, 0);
  const uint16_t before = SprSetPaletteAt(src, 0)->rgb565[7];
  // Multiplying by zero blackens the copy's rgb565 table. That table belongs to the record, so the
  // source's entry 7 keeps its value even though both records point at the same colours.
  PaletteMulEffect(PalAt(copy, 0), 0, 0, 0);
  EXPECT_EQ(SprSetPaletteAt(copy, 0)->rgb565[7], 0);
  EXPECT_EQ(SprSetPaletteAt(src, 0)->rgb565[7], before);

  // A refused free or clear returns 0 and leaves the source intact, which is why the same pointer
  // can be tried again below. The count goes 2, 1, 0, and only then does freeing succeed.
  EXPECT_EQ(SprSetFree(src), 0);
  EXPECT_EQ(SprSetClear(src), 0);
  EXPECT_EQ(SprSetFree(copy), 1);
  EXPECT_EQ(src->copies, 1);
  EXPECT_EQ(SprPixels(copy2, 0)[0], 3);  // unaffected by the intermediate copy going
  EXPECT_EQ(SprSetFree(src), 0);
  EXPECT_EQ(SprSetFree(copy2), 1);
  EXPECT_EQ(SprSetFree(src), 1);
  EXPECT_EQ(SprSetFree(nullptr), 1);
}

TEST(SpriteSet, RemapAndRestorePalettes) {
  SpriteSet *src = MakeSource();
  SpriteSet *copy = SprSetCopy(src);
  EXPECT_EQ(SprSetRemapPalette(src, 0, 0, 1, 1), 0);  // only copies remap
  ASSERT_EQ(SprSetRemapPalette(copy, 0, 0, 1, 1), 1);
  EXPECT_EQ(PalAt(copy, 0)->colours, PalAt(src, 1)->colours);
  EXPECT_EQ(PalAt(copy, 0)->ownsColours, 0);
  // Entry 0 has red 200 in palette (1, 1) and red 10 in (0, 0), so the remap shows in the copy and
  // not in the source.
  EXPECT_EQ(SprSetPaletteAt(copy, 0)->rgb565[0], PalPack565(200, 0, 0));
  EXPECT_EQ(SprSetPaletteAt(src, 0)->rgb565[0], PalPack565(10, 0, 0));
  // Different colour counts and missing keys leave the palette as it was.
  EXPECT_EQ(SprSetRemapPalette(copy, 0, 0, 2, 0), 0);
  EXPECT_EQ(SprSetRemapPalette(copy, 0, 0, 8, 8), 0);
  EXPECT_EQ(PalAt(copy, 0)->colours, PalAt(src, 1)->colours);
  // Remapping to its own key restores the source's record.
  ASSERT_EQ(SprSetRemapPalette(copy, 0, 0, 0, 0), 1);
  EXPECT_EQ(PalAt(copy, 0)->colours, PalAt(src, 0)->colours);
  // The source has a palette (2, 0) but none at (0, 2), so there is nothing to restore from.
  EXPECT_EQ(SprSetRestorePalette(copy, 0, 2), 0);
  SprSetFree(copy);
  SprSetFree(src);
}

// A target may hold its own sprites and palettes or nothing at all; either way it ends up as a
// counted copy of src, with the same keys in the same slots.
TEST(SpriteSet, CopyIntoReusesTheTargetAndClearedCopiesStandAlone) {
  SpriteSet *src = MakeSource();
  SpriteSet *other = MakeSource();
  SpriteSet *empty = SprSetCreate(0, 0);
  for (SpriteSet *dst : {other, empty}) {
    SCOPED_TRACE(dst == other ? "from a source set" : "from an empty set");
    ASSERT_EQ(SprSetCopyInto(dst, src), dst);
    EXPECT_EQ(dst->source, src);
    EXPECT_EQ(dst->sprites, src->sprites);
    ASSERT_NE(dst->palettes, nullptr);
    EXPECT_EQ(dst->palettes->count, 3);
    EXPECT_EQ(SlotTableFind(dst->palettes, 2, 0), SlotTableFind(src->palettes, 2, 0));
    EXPECT_EQ(PalAt(dst, 1)->ownsColours, 0);
  }
  EXPECT_EQ(src->copies, 2);
  EXPECT_EQ(SprSetCopyInto(src, other), nullptr);  // src has live copies
  // Clearing detaches the set from src and lowers the count, but the set itself lives on and still
  // has to be freed.
  ASSERT_EQ(SprSetClear(other), 1);
  EXPECT_EQ(other->source, nullptr);
  EXPECT_EQ(other->sprites, nullptr);
  EXPECT_EQ(src->copies, 1);
  EXPECT_EQ(SprSetFree(other), 1);
  EXPECT_EQ(SprSetFree(empty), 1);
  EXPECT_EQ(SprSetFree(src), 1);
}

TEST(SpriteSet, KeysLinksAndRowTables) {
  SpriteSet *set = SprSetCreate(0, 0);
  Sprite s;
  memset(&s, 0, sizeof s);
  s.width = 3;
  s.height = 0;
  s.depth = 8;
  EXPECT_EQ(SprBuildRowTable(&s), 0);
  s.height = 4;
  s.depth = 24;
  ASSERT_EQ(SprBuildRowTable(&s), 4);
  // Offsets are in bytes: 3 pixels of 3 bytes make 9 per row, so row 3 starts at 27.
  EXPECT_EQ(s.rows[3], 27);
  EXPECT_EQ(SprBuildRowTable(&s), 0);  // already has one
  SpriteRelease(&s);
  EXPECT_EQ(s.rows, nullptr);

  // Tables grow as records arrive; equal keys are found in the lower slot.
  for (int i = 0; i < 40; i++) {
    // Forty records over twenty keys: slots 5 and 25 both carry (7, 5), with widths 5 and 25, so
    // finding width 5 proves the lower slot wins.
    s.width = i;
    ASSERT_EQ(SprSetAddSprite(set, &s, 7, i % 20), 1);
  }
  EXPECT_EQ(SprSetFindSprite(set, 7, 5)->width, 5);
  EXPECT_EQ(SprSetFindSprite(set, 7, 20), nullptr);
  EXPECT_EQ(SprSetSpriteAt(set, 40), nullptr);
  EXPECT_EQ(SprSetSpriteAt(set, -1), nullptr);
  EXPECT_EQ(SprPixels(set, 1), nullptr);  // no data

  Palette p;
  std::vector<uint8_t> c = Colours(16, 1);
  PaletteInit(&p, 16, c.data(), 1);
  ASSERT_EQ(SprSetAddPalette(set, &p, 1, 3), 1);
  // The palette was added as (1, 3) and is found here by its second number alone.
  EXPECT_EQ(SprSetFindCharPalette(set, 3)->count, 16);
  EXPECT_EQ(SprSetFindCharPalette(set, 4), nullptr);
  Sprite *first = SprSetFindSprite(set, 7, 0);
  first->colours = 256;
  EXPECT_EQ(SprLinkPalette(set, first, 1, 3), 0);
  first->colours = 16;
  EXPECT_EQ(SprLinkPalette(set, first, 1, 3), 1);
  EXPECT_EQ(first->paletteSlot, 0);
  EXPECT_EQ(SprSetPaletteAt(set, 5), nullptr);
  SprSetFree(set);
}

TEST(SpriteSet, CompressedPixelsComeFromTheDecodeCache) {
  std::vector<uint8_t> px(64);
  for (int i = 0; i < 64; i++) px[i] = (uint8_t)(i % 32);
  int len = 0;
  uint8_t *block = Lz5Encode(px.data(), 8, 8, &len);
  SpriteSet *set = SprSetCreate(0, 1);
  set->data = block;  // the set's block, as a version-2 literal block
  Sprite s;
  memset(&s, 0, sizeof s);
  s.width = s.height = 8;
  s.depth = 8;
  s.kind = SPRITE_KIND_LZ5;
  s.data = block;
  s.dataSize = len;
  s.paletteSlot = -1;
  SprBuildRowTable(&s);
  SprSetAddSprite(set, &s, 0, 0);
  s.width = 7;  // claims another size than its block holds
  // The first record now holds the row table built above. Clearing the pointer and the flag keeps
  // the second record from owning, and later freeing, the same table.
  s.rows = nullptr;
  s.ownsRows = 0;
  SprSetAddSprite(set, &s, 0, 1);

  EXPECT_EQ(SprPixels(set, 0), nullptr);  // no cache
  ASSERT_TRUE(SprCacheInit(4096));
  // The first request decodes and counts as a miss; the second returns the same pointer and counts
  // as a hit.
  uint8_t *got = SprPixels(set, 0);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(got, got + 64), px);
  EXPECT_EQ(SprCacheGet()->misses, 1);
  EXPECT_EQ(SprPixels(set, 0), got);
  EXPECT_EQ(SprCacheGet()->hits, 1);
  EXPECT_EQ(SprPixels(set, 1), nullptr);
  SprSetFree(set);  // forgets the block
  EXPECT_EQ(SprCacheGet()->usedBlocks, 0);
  SprCacheShutdown();
}

TEST(SpriteSet, SurfaceSpritesBlitWhole) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  SDL_Surface *img = SDL_CreateRGBSurface(SDL_SWSURFACE, 2, 2, 16, 0xF800, 0x07E0, 0x001F, 0);
  SDL_Surface *target = SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 4, 16, 0xF800, 0x07E0, 0x001F, 0);
  ASSERT_TRUE(img && target);
  // Two 16-bit pixels fill a 4-byte row without padding, so the image can be written as one run of
  // four.
  for (int i = 0; i < 4; i++) ((uint16_t *)img->pixels)[i] = 0x1234;
  memset(target->pixels, 0, (size_t)target->pitch * 4);
  SpriteSet *set = SprSetCreate(0, 1);
  Sprite s;
  memset(&s, 0, sizeof s);
  s.width = s.height = 2;
  s.depth = 16;
  s.kind = SPRITE_KIND_SURFACE;
  s.data = img;
  s.ownsPixels = 1;
  s.axisX = 1;
  SprSetAddSprite(set, &s, 0, 0);
  EXPECT_EQ(SprPixels(set, 0), (uint8_t *)img->pixels);

  // Static, so that the hook's lambda can read it without a capture.
  static SDL_Surface *current;
  current = target;
  SprBlitSurface(set, 0, 2, 1);  // no hook yet: nothing drawn
  EXPECT_EQ(((uint16_t *)((uint8_t *)target->pixels + target->pitch))[2], 0);
  SprSetBlitTargetHook([]() { return current; });
  SprBlitSurface(set, 0, 2, 1);  // the axis is not subtracted
  const uint16_t *row1 = (const uint16_t *)((uint8_t *)target->pixels + target->pitch);
  EXPECT_EQ(row1[1], 0);
  EXPECT_EQ(row1[2], 0x1234);
  EXPECT_EQ(row1[3], 0x1234);
  // The hook goes before the target is freed, or it would hand out a dead surface.
  SprSetBlitTargetHook(nullptr);
  SprSetFree(set);  // frees the owned surface
  SDL_FreeSurface(target);
}
