#include <gtest/gtest.h>

#include <climits>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/Stream.h"
#include "core/Video.h"
#include "graphics/Palette.h"
#include "support/TempWorkDir.h"

namespace {

PalEffect Effect(int colour, int add, int mul, int invert) {
  PalEffect e = PalEffectIdentity();
  e.colour = colour;
  e.addR = e.addG = e.addB = add;
  e.mulR = e.mulG = e.mulB = mul;
  e.invert = invert;
  return e;
}

// The global effect is program state: every test starts from a fresh one.
class PaletteGlobal : public ::testing::Test {
 protected:
  void SetUp() override {
    PalGlobalEffectShutdown();
    ASSERT_TRUE(PalGlobalEffectInit());
    VideoSetRenderMode(0);
  }
  void TearDown() override {
    PalGlobalEffectShutdown();
    VideoSetRenderMode(0);
  }
  PalGlobalEffect *G() { return PalGlobalEffectGet(); }
  // One presented frame: logic sets the effect, then the frame is drawn and presented.
  template <class F>
  void Frame(F set) {
    set();
    PalGlobalEffectFrameStart();
    PalGlobalEffectFramePresented();
  }
};

}  // namespace

TEST(Palette, EffectMathsThroughTheTable) {
  // grey of (200, 100, 50) = (1000 + 700 + 200) >> 4 = 118
  struct Case {
    const char *what;
    uint8_t in[3];
    PalEffect e;
    int out[3];
  } cases[] = {
      {"identity", {200, 100, 50}, Effect(256, 0, 256, 0), {200, 100, 50}},
      {"add then multiply, limited once", {200, 200, 200}, Effect(256, 100, 128, 0), {150, 150, 150}},
      {"grey and invert", {200, 100, 50}, Effect(0, 0, 256, 1), {137, 137, 137}},
      {"half grey", {200, 100, 50}, Effect(128, 0, 256, 0), {159, 109, 84}},
      {"invert before add", {200, 100, 50}, Effect(256, 10, 256, 1), {65, 165, 215}},
      {"negative add floors at 0", {200, 100, 50}, Effect(256, -150, 256, 0), {50, 0, 0}},
      {"large multiplier caps at 255", {200, 100, 1}, Effect(256, 0, 1 << 20, 0), {255, 255, 255}},
      {"colour above 256 is full colour", {200, 100, 50}, Effect(1000, 0, 256, 0), {200, 100, 50}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    const uint8_t colour[4] = {k.in[0], k.in[1], k.in[2], 255};
    uint16_t out = 0;
    PalEffectTo565(&k.e, colour, 0, &out);
    EXPECT_EQ(out, PalPack565(k.out[0], k.out[1], k.out[2]));
  }
  EXPECT_EQ(PalPack565(255, 255, 255), 0xFFFF);
  EXPECT_EQ(PalPack565(0x08, 0x04, 0x08), (1 << 11) | (1 << 5) | 1);
}

TEST(Palette, ColourArraySteps) {
  const uint8_t src[8] = {200, 100, 50, 9, 10, 20, 30, 7};
  struct Case {
    const char *what;
    void (*run)(const uint8_t *, uint8_t *);
    uint8_t want[8];
  } cases[] = {
      {"mul",
       [](const uint8_t *s, uint8_t *d) { PalMul(s, d, 0, 1, 128, 512, 300); },
       {100, 200, 58, 9, 5, 40, 35, 7}},
      {"mul product of 65536 or more is 255",
       [](const uint8_t *s, uint8_t *d) { PalMul(s, d, 0, 0, 328, 256, 256); },
       {255, 100, 50, 9}},
      {"add clamps",
       [](const uint8_t *s, uint8_t *d) { PalAdd(s, d, 0, 1, 100, -150, 0); },
       {255, 0, 50, 9, 110, 0, 30, 7}},
      {"grey", [](const uint8_t *s, uint8_t *d) { PalGrey(s, d, 0, 0, 0); }, {118, 118, 118, 9}},
      {"half grey", [](const uint8_t *s, uint8_t *d) { PalGrey(s, d, 0, 0, 128); }, {159, 109, 84, 9}},
      {"invert", [](const uint8_t *s, uint8_t *d) { PalInvert(s, d, 1, 1); }, {0, 0, 0, 0, 245, 235, 225, 7}},
      {"skipped steps copy",
       [](const uint8_t *s, uint8_t *d) {
         PalMul(s, d, 0, 0, 256, 256, 256);
         PalAdd(s, d, 1, 1, 0, 0, 0);
       },
       {200, 100, 50, 9, 10, 20, 30, 7}},
      {"grey 256 copies",
       [](const uint8_t *s, uint8_t *d) { PalGrey(s, d, 0, 1, 256); },
       {200, 100, 50, 9, 10, 20, 30, 7}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    uint8_t dst[8] = {};
    k.run(src, dst);
    for (int i = 0; i < 8; i++) {
      if (k.want[i] || dst[i]) {
        EXPECT_EQ(dst[i], k.want[i]) << "byte " << i;
      }
    }
  }
  // In place works the same.
  uint8_t same[8];
  memcpy(same, src, 8);
  PalAdd(same, same, 0, 1, 100, -150, 0);
  const uint8_t want[8] = {255, 0, 50, 9, 110, 0, 30, 7};
  EXPECT_EQ(memcmp(same, want, 8), 0);
}

TEST(Palette, InitCopyBorrowAndLimits) {
  std::vector<uint8_t> colours(256 * 4, 0);
  colours[4 * 3 + 0] = 255;  // colour 3 red
  Palette p;
  ASSERT_TRUE(PaletteInit(&p, 256, colours.data(), 1));
  EXPECT_EQ(p.ownsColours, 1);
  EXPECT_NE(p.colours, colours.data());
  EXPECT_EQ(p.rgb565[3], 0xF800);
  EXPECT_EQ(p.flags, PalFlagIdentity);
  PaletteFree(&p);

  ASSERT_TRUE(PaletteInit(&p, 4, colours.data(), 0));
  EXPECT_EQ(p.ownsColours, 0);
  EXPECT_EQ(p.colours, colours.data());
  PaletteFree(&p);

  EXPECT_FALSE(PaletteInit(&p, 257, colours.data(), 1));
  EXPECT_FALSE(PaletteInit(&p, -1, colours.data(), 1));
  EXPECT_FALSE(PaletteInit(&p, 4, nullptr, 0));
}

TEST_F(PaletteGlobal, ApplyRgbClampsBeforeMultiplying) {
  PalGlobalEffectSetAdd(100, 100, 100);
  PalGlobalEffectSetMul(128, 128, 128);
  uint8_t c[4] = {200, 200, 200, 255};
  PalGlobalEffectApplyRgb(c);
  EXPECT_EQ(c[0], 127);
  EXPECT_EQ(c[1], 127);
  EXPECT_EQ(c[2], 127);
  EXPECT_EQ(c[3], 255);
  // The table route limits once, after multiplying: 150.
  const uint8_t grey200[4] = {200, 200, 200, 255};
  uint16_t out;
  PalEffectTo565(&G()->current, grey200, 0, &out);
  EXPECT_EQ(out, PalPack565(150, 150, 150));

  // Grey, invert, add, multiply in that order.
  PalGlobalEffectReset();
  PalGlobalEffectSetColour(0);
  PalGlobalEffectSetInvert(1);
  PalGlobalEffectSetAdd(10, 10, 10);
  uint8_t d[4] = {200, 100, 50, 255};
  PalGlobalEffectApplyRgb(d);
  EXPECT_EQ(d[0], 147);
  EXPECT_EQ(d[2], 147);
}

TEST_F(PaletteGlobal, Color565FollowsTheCurrentEffect) {
  for (uint16_t c : {(uint16_t)0xFFFF, (uint16_t)0x1234, (uint16_t)0})
    EXPECT_EQ(PalGlobalEffectColor565(c), c);
  PalGlobalEffectSetMul(128, 128, 128);
  EXPECT_EQ(PalGlobalEffectColor565(0xFFFF), PalPack565(124, 126, 124));
  // Same numbers but marked identity by a reset: passed through.
  PalGlobalEffectReset();
  EXPECT_EQ(PalGlobalEffectColor565(0x1234), 0x1234);
}

TEST_F(PaletteGlobal, OneGenerationPerPresentedFrameThatChanged) {
  // A loop iteration: logic (which sets effects), then for a drawn frame the
  // frame start, drawing and presentation.
  struct Step {
    const char *what;
    void (*logic)();
    int drawn;
    int generation;  // after the iteration
    int changed;
  } steps[] = {
      {"no change", [] {}, 1, 0, 0},
      {"darken", [] { PalGlobalEffectSetMul(128, 128, 128); }, 1, 1, 0},
      {"same value again", [] { PalGlobalEffectSetMul(128, 128, 128); }, 1, 1, 0},
      {"change and undo",
       [] {
         PalGlobalEffectSetMul(64, 64, 64);
         PalGlobalEffectSetMul(128, 128, 128);
       },
       1, 1, 0},
      {"fade to white, frame skipped", [] { PalGlobalEffectSetAdd(50, 50, 50); }, 0, 1, 1},
      {"next drawn frame picks it up", [] {}, 1, 2, 0},
      {"reset", [] { PalGlobalEffectReset(); }, 1, 3, 0},
      {"nothing more", [] {}, 1, 3, 0},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    s.logic();
    if (s.drawn) {
      PalGlobalEffectFrameStart();
      PalGlobalEffectFramePresented();
    }
    EXPECT_EQ(G()->generation, s.generation);
    EXPECT_EQ(G()->changed, s.changed);
  }
  EXPECT_TRUE(G()->identity);
  PalEffect id = PalEffectIdentity();
  EXPECT_TRUE(PalEffectEqual(&G()->published, &id));
}

TEST_F(PaletteGlobal, LazyRebuild) {
  // Colours are borrowed, so changing them behind the palette's back shows
  // whether a call rebuilt the table.
  uint8_t colours[2 * 4] = {200, 200, 200, 255, 0, 0, 0, 255};
  Palette p;
  ASSERT_TRUE(PaletteInit(&p, 2, colours, 0));
  auto Rebuilt = [&](uint8_t marker) {
    colours[0] = colours[1] = colours[2] = marker;
    PaletteApplyEffect(&p);
    const PalEffect e = PalEffectCombine(&G()->current, &p.effect);
    uint16_t want;
    PalEffectTo565(&e, colours, 0, &want);
    return p.rgb565[0] == want && want != PalPack565(0, 0, 0);
  };

  EXPECT_FALSE(Rebuilt(40));  // nothing changed since init
  Frame([] {});
  EXPECT_FALSE(Rebuilt(120));  // two frames without any change

  PaletteResetEffect(&p);  // already identity: not dirty
  EXPECT_EQ(p.flags, PalFlagIdentity);
  EXPECT_FALSE(Rebuilt(80));

  PaletteMulEffect(&p, 128, 128, 128);
  EXPECT_EQ(p.flags & (PalFlagDirty | PalFlagIdentity), PalFlagDirty);
  EXPECT_TRUE(Rebuilt(40));
  EXPECT_FALSE(Rebuilt(120));  // once only

  // The per-frame reset followed by the same effect again: dirty, but the
  // applied effect equals the own one, so no rebuild.
  PaletteResetEffect(&p);
  PaletteMulEffect(&p, 128, 128, 128);
  EXPECT_FALSE(Rebuilt(200));
  EXPECT_EQ(p.flags & PalFlagDirty, 0);

  p.flags |= PalFlagForce;  // colours changed
  EXPECT_TRUE(Rebuilt(40));

  // A global change reaches the palette lazily, once.
  PalGlobalEffectSetMul(128, 128, 128);
  PalGlobalEffectFrameStart();
  EXPECT_TRUE(Rebuilt(200));
  EXPECT_EQ(p.rgb565[0], PalPack565(50, 50, 50));  // 200 * 128/256 * 128/256
  EXPECT_FALSE(Rebuilt(40));
  PalGlobalEffectFramePresented();

  // A change of the own effect while a fade is on keeps the fade in the table.
  PaletteResetEffect(&p);
  EXPECT_TRUE(Rebuilt(200));
  EXPECT_EQ(p.rgb565[0], PalPack565(100, 100, 100));

  // Render mode 1 leaves the global effect out: a new generation rebuilds
  // nothing, and a rebuild uses the own effect alone.
  VideoSetRenderMode(1);
  PalGlobalEffectSetMul(64, 64, 64);
  PalGlobalEffectFrameStart();
  colours[0] = colours[1] = colours[2] = 200;
  PaletteApplyEffect(&p);
  EXPECT_EQ(p.rgb565[0], PalPack565(100, 100, 100));
  PaletteMulEffect(&p, 256, 256, 128);
  PaletteApplyEffect(&p);
  EXPECT_EQ(p.rgb565[0], PalPack565(200, 200, 100));
  PaletteFree(&p);
}

TEST_F(PaletteGlobal, CombineMultipliesAndAdds) {
  PalEffect g = Effect(128, 10, 128, 1);
  PalEffect o = Effect(128, -30, 512, 0);
  o.spare = 5;
  PalEffect c = PalEffectCombine(&g, &o);
  PalEffect want = Effect(64, -20, 256, 1);
  EXPECT_TRUE(PalEffectEqual(&c, &want));
  want.spare = 1;
  EXPECT_FALSE(PalEffectEqual(&c, &want));
}

namespace {

// Palette files made by Python, so the reader is not checked against our own writer.
std::vector<uint8_t> PythonPaletteFile(int bytes) {
  TempFolder dir("tovak_pal");
  if (dir.Path().empty()) return {};
  const std::string path = dir / "p.act";
  const std::string cmd =
      "python3 -c \"import struct,sys; d=b''.join(struct.pack('BBB', i, (i*7)%256, 255-i) "
      "for i in range(256)); open(sys.argv[1],'wb').write(d[:" +
      std::to_string(bytes) + "])\" " + path;
  std::vector<uint8_t> data;
  if (system(cmd.c_str()) == 0) {
    FILE *f = fopen(path.c_str(), "rb");
    if (f) {
      int c;
      while ((c = fgetc(f)) != EOF) data.push_back((uint8_t)c);
      fclose(f);
    }
  }
  return data;
}

}  // namespace

TEST(Palette, ReadReversedFile) {
  struct Case {
    int bytes;
    int ok;
  } cases[] = {{768, 1}, {767, 1}, {766, 1}, {764, 0}, {700, 0}, {0, 0}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.bytes);
    std::vector<uint8_t> file = PythonPaletteFile(k.bytes);
    ASSERT_EQ((int)file.size(), k.bytes);
    file.push_back(0);  // a block of size 0 still needs an address
    MFstream *s = MFstreamOpenMem(file.data(), k.bytes);
    ASSERT_NE(s, nullptr);
    uint8_t colours[256 * 4];
    memset(colours, 0x55, sizeof colours);
    EXPECT_EQ(PaletteReadReversed(colours, s), k.ok);
    MFstreamClose(s);
    if (!k.ok) continue;
    // Triplet i of the file is colour 255 - i; the fourth bytes stay as they were.
    for (int i = 0; i < 255; i++) {
      const uint8_t *c = colours + 4 * (255 - i);
      ASSERT_EQ(c[0], i) << i;
      ASSERT_EQ(c[1], (i * 7) % 256) << i;
      ASSERT_EQ(c[2], 255 - i) << i;
      ASSERT_EQ(c[3], 0x55) << i;
    }
    // Bytes missing from the last triplet read as 255.
    EXPECT_EQ(colours[0], 255);
    EXPECT_EQ(colours[1], k.bytes >= 767 ? (255 * 7) % 256 : 255);
    EXPECT_EQ(colours[2], k.bytes == 768 ? 0 : 255);
  }
}

TEST(PaletteEffect, StackedEffectsStopAtTheIntRange) {
  uint8_t colours[4] = {10, 20, 30, 0};
  Palette p = {};
  ASSERT_EQ(PaletteInit(&p, 1, colours, 1), 1);
  for (int i = 0; i < 40; i++) {
    PaletteMulEffect(&p, 512, -512, 0);
    PaletteAddEffect(&p, INT_MAX, INT_MIN, 1);
  }
  EXPECT_EQ(p.effect.mulR, INT32_MAX);
  EXPECT_TRUE(p.effect.mulG == INT32_MAX || p.effect.mulG == INT32_MIN);
  EXPECT_EQ(p.effect.mulB, 0);
  EXPECT_EQ(p.effect.addR, INT32_MAX);
  EXPECT_EQ(p.effect.addG, INT32_MIN);
  EXPECT_EQ(p.effect.addB, 40);
  PaletteFree(&p);
}
