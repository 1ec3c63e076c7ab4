/*
 * Loads the game's own system fonts through the global game variables, once from the real game
 * folder and once from a temporary one with files left out. The loader uses paths relative to the
 * working folder, so each test changes into its folder first and goes back at the end.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "FontKit.h"
#include "core/Log.h"
#include "frontend/GameMain.h"
#include "graphics/Sprite.h"
#include "graphics/render/Font.h"
#include "platform/SystemFonts.h"

namespace {

// SystemFontsLoad reads "font/..." from the working folder: the game's.
struct InFolder {
  char saved[4096];
  explicit InFolder(const std::string &dir) {
    // If this fails, the empty path makes the chdir in the destructor fail, which reports it.
    if (!getcwd(saved, sizeof saved)) saved[0] = 0;
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  ~InFolder() { EXPECT_EQ(chdir(saved), 0); }
};

}  // namespace

TEST(FontSystem, TheGamesSystemFontsLoad) {
  InFolder in(TOVAK_SOURCE_DIR "/game");
  ASSERT_TRUE(GameVarsAlloc());
  gGameVars->config.gameHeight = 720;
  ASSERT_TRUE(SystemFontsLoad());
  GameVars *gv = gGameVars;
  // A size of -1 is not checked.
  struct Case {
    Font *font;
    int sizeW, sizeH, variableWidth;
  } cases[] = {{gv->font4x6, 3, 6, 0}, {gv->font6x9, 6, 9, 0}, {gv->fontOptions, -1, -1, 0}};  // all in fixed cells
  for (const Case &k : cases) {
    ASSERT_NE(k.font, nullptr);
    EXPECT_EQ(k.font->kind, FONT_KIND_BITMAP);
    if (k.sizeW >= 0) {
      EXPECT_EQ(k.font->sizeW, k.sizeW);
      EXPECT_EQ(k.font->sizeH, k.sizeH);
    }
    EXPECT_EQ(k.font->variableWidth, k.variableWidth);
    // Every printable character has a glyph.
    for (int c = 33; c < 127; c++) ASSERT_NE(SprSetFindSprite(k.font->glyphs, 0, c), nullptr) << c;
    EXPECT_GT(FontTextWidth("Tovak", k.font), 0);
  }
  // Distinct pointers show that the options font came from its own file and not from the 6x9
  // fallback.
  EXPECT_NE(gv->fontOptions, gv->font6x9);
  GameVarsFree();
  EXPECT_EQ(gGameVars, nullptr);
}

TEST(FontSystem, MissingFontsFailOrFallBack) {
  fontkit::TempDir dir;
  ASSERT_EQ(system(("mkdir -p '" + (dir / "font") + "' && cp " TOVAK_SOURCE_DIR "/game/font/f-4x6.def '" +
                    (dir / "font") + "/'")
                       .c_str()),
            0);
  // Declared after dir and so destroyed first: the process leaves the folder before dir goes.
  InFolder in(dir.Path());
  ASSERT_TRUE(GameVarsAlloc());
  // The error code is global; cleared here, it can only come from the load below.
  LibErrorCodeSet(LIBERR_NONE);
  EXPECT_FALSE(SystemFontsLoad());
  EXPECT_STREQ(ErrorTextGet(), "f-6x9.def");
  EXPECT_EQ(LibErrorCodeGet(), LIBERR_FONTS);
  LibErrorCodeSet(LIBERR_NONE);

  // Without options.def the 6x9 font serves, and is freed once.
  ASSERT_EQ(system(("cp " TOVAK_SOURCE_DIR "/game/font/f-6x9.def '" + (dir / "font") + "/'").c_str()), 0);
  ASSERT_TRUE(SystemFontsLoad());
  EXPECT_EQ(gGameVars->fontOptions, gGameVars->font6x9);
  GameVarsFree();
}
