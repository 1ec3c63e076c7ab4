/*
 * Loads backgrounds from text and checks the parsed layers, their motion over time and the pixels
 * they draw. The text goes through BGLoad into a set of layers and controllers; BGTick runs
 * controllers, velocities and animations, BGUpdatePositions turns that state and the camera into
 * positions, and BGDraw paints one layer number into the current draw target. The drawing tests
 * therefore create a target first and update positions before drawing. Load failures are read from
 * the library's shared error text. The last test compares a whole scene with a stored image.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "core/Containers.h"
#include "core/Log.h"
#include "core/TxtParse.h"
#include "core/Video.h"
#include "graphics/Anim.h"
#include "graphics/Sprite.h"
#include "graphics/render/ScreenBuffer.h"
#include "graphics/scene/AnimPlayer.h"
#include "graphics/scene/BG.h"
#include "support/AnimBGFixtures.h"
#include "support/RunCommand.h"
#include "support/SffWriter.h"

namespace {

// Sprites: (0,0) 10x4, (1,0) 100x4 and (2,0) 320x2 with column number + 1 as the index;
// (3,0) 100x100; (4,0) one row of 8; (5,0) 4x6 with row number + 1 as the index.
SpriteSet *Sprites() {
  // Adding 1 keeps 0 free for pixels that were not drawn, so a value read from the target names
  // the source column it came from. Column 255 starts again at 1.
  auto column = [](int x, int) { return (uint8_t)(x % 255 + 1); };
  return FixtureSpriteSet({
      {0, 0, 10, 4, 0, 0, column},
      {1, 0, 100, 4, 0, 0, column},
      {2, 0, 320, 2, 0, 0, column},
      {3, 0, 100, 100, 0, 0, column},
      {4, 0, 8, 1, 0, 0, column},
      {5, 0, 4, 6, 0, 0, [](int, int y) { return (uint8_t)(y + 1); }},
  });
}

// Loads one background and frees everything behind it. Sprites passed to BGLoad still belong to
// the Stage, so the set that refers to them is freed before them. Without default sprites the set
// must find its own through the spr key, which is looked up in the folder.
struct Stage {
  TxtParseFile *file = nullptr;
  SpriteSet *sprites = nullptr;
  BGSet *set = nullptr;
  explicit Stage(const std::string &text, bool defaultSprites = true, const char *folder = "") {
    file = FixtureParseText(text);
    if (defaultSprites) sprites = Sprites();
    if (file) set = BGLoad(file, folder, "BG", sprites, nullptr);
  }
  ~Stage() {
    BGSetFree(set);
    SprSetFree(sprites);
    TxtParseClose(file);
  }
  BGLayer *Layer(int i) { return BGGetLayer(set, i); }
};

const char *kNormal = "type = normal\nspriteno = 0,0\n";

TEST(BGLoad, GroupsByPrefix) {
  // Four groups count as layers: [BG 0], [BG 1], [BG] and [BG Ctrl]. A layer is named BG alone or
  // BG and a space, so the bogus types under [BGFoo] and [BGdefault] cause no error, and [BGCtrl
  // 0] becomes a controller.
  Stage s(std::string("[BGdef]\n") + "[BG 0]\n" + kNormal + "[BG 1]\n" + kNormal + "id = 5\n" +
          "[BGFoo]\ntype = bogus\n[BGCtrlDef 0]\nctrlid = 5\n[BGCtrl 0]\ntype = null\n[BG]\n" + kNormal +
          "[BGdefault]\ntype = bogus\n[BG Ctrl]\n" + kNormal);
  ASSERT_NE(s.set, nullptr) << LibErrorTextGet();
  EXPECT_EQ(BGLayerCount(s.set), 4);
  EXPECT_EQ(s.set->controllerCount, 1);
  EXPECT_EQ(s.Layer(1)->id, 5);
  EXPECT_EQ(BGFindLayerById(s.set, 5), s.Layer(1));
  EXPECT_EQ(BGFindLayerById(s.set, 9), nullptr);
  EXPECT_EQ(s.set->controllers[0].ids[0], 5);
  // The list of ids ends with -1. The 5 before it comes from [BGCtrlDef 0], since the controller
  // names no ids of its own.
  EXPECT_EQ(s.set->controllers[0].ids[1], -1);
  const BGLayer *l = s.Layer(0);
  EXPECT_EQ(l->type, BG_LAYER_NORMAL);
  EXPECT_EQ(l->width, 10);
  EXPECT_EQ(l->height, 4);
  // The default delta of 1 is stored negated, because a layer moves against the camera.
  EXPECT_FLOAT_EQ(l->deltaX, -1.0f);
  EXPECT_EQ(l->enabled, 1);
  EXPECT_EQ(l->visible, 1);
  EXPECT_FLOAT_EQ(l->scaleX, 1.0f);
  EXPECT_EQ(s.set->ownsSprites, 0);
  EXPECT_EQ(s.set->anims, nullptr);
}

TEST(BGLoad, ErrorTexts) {
  const std::string layer = std::string("[BGdef]\n[BG 0]\n");
  // Messages are compared in full, including tabs and line breaks. Loading stops at the first
  // problem: with both a missing sprite and a bad trans, the sprite is reported. A spriteno with
  // one number leaves the other at -1, and a single width is refused before the parallax is set
  // up, while a negative one fails during the setup.
  struct Case {
    std::string text;
    const char *message;
  } cases[] = {
      {"[BGdef]\n[BGx]\n", "Need at least one [BG] type bg"},
      {std::string("[BG 0]\n") + kNormal, "Can't access group BGdef"},
      {layer + "spriteno = 0,0\n", "Missing type in [BG 0]"},
      {layer + "type = xyz\n", "Invalid type: xyz\n\tin [BG 0]"},
      {layer + "type = anim\n", "Missing actionno in [BG 0]"},
      {layer + "type = anim\nactionno = 5\n", "Error adding anim for [BG 0]"},
      {layer + "type = normal\n", "Invalid or missing spriteno: -1,-1\n\tin [BG 0]"},
      {layer + "type = normal\nspriteno = 3\n", "Invalid or missing spriteno: 3,-1\n\tin [BG 0]"},
      {layer + "type = normal\nspriteno = 9,9\n", "Sprite doesn't exist: 9,9\nError in [BG 0]"},
      {layer + kNormal + "trans = foo\n", "Invalid argument: trans = foo\nin [BG 0]"},
      {layer + "type = normal\nspriteno = 9,9\ntrans = foo\n", "Sprite doesn't exist: 9,9\nError in [BG 0]"},
      {layer + "type = parallax\nspriteno = 1,0\nwidth = 5\n",
       "Missing or invalid width or xscale for parallax in [BG 0]."},
      {layer + "type = parallax\nspriteno = 1,0\nwidth = -5,10\n", "Can't init parallax in [BG 0]."},
      {layer + kNormal + "[BGCtrlDef]\n[BGCtrl a]\ntime = 1\n",
       "\n1/1 [BGCtrl a]: Missing \"type\" parameter.\nError reading bg control data"},
      {layer + kNormal + "[BGCtrl a]\ntype = null\n[BGCtrl b]\ntype = spin\n",
       "\nspin: Invalid type: \nError reading bg control data"},
      {layer + kNormal + "[Begin Action 1]\n0,0\n",
       "Too few arguments on element 1 of [Begin Action 1]:\n0,0 (2)\nError loading anim."},
  };
  for (const Case &c : cases) {
    Stage s(c.text);
    EXPECT_EQ(s.set, nullptr) << c.text;
    EXPECT_STREQ(LibErrorTextGet(), c.message) << c.text;
  }
  // The layer is valid, but there is neither a passed sprite set nor a spr key to load one from.
  Stage noSprites(layer + kNormal, false);
  EXPECT_EQ(noSprites.set, nullptr);
  EXPECT_STREQ(LibErrorTextGet(), "Error: sff file must be specified");
  Stage missingFile("[BGdef]\nspr = none.sff\n[BG 0]\n" + std::string(kNormal), false, "/nonexistent");
  EXPECT_EQ(missingFile.set, nullptr);
  EXPECT_STREQ(LibErrorTextGet(), "Error reading sprite none.sff");
}

TEST(BGLoad, OwnSpritesAndActions) {
  FixtureDir dir;
  std::vector<uint8_t> colours(256 * 4, 0);
  SffV2Palette pal;
  pal.colours = colours;
  SffV2Sprite spr;
  spr.group = 7;
  spr.number = 1;
  spr.width = 3;
  spr.height = 2;
  // One index for each of the 3 * 2 pixels.
  spr.pixels = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(TestWriteFile(dir.path + "/stage.sff", SffWriteV2({pal}, {spr})));
  Stage s(
      "[BGdef]\nspr = stage.sff\n[BG 0]\ntype = normal\nspriteno = 7,1\n"
      "[BG 1]\ntype = anim\nactionno = 4\n[Begin Action 4]\n7,1,0,0,3\n",
      false, dir.path.c_str());
  ASSERT_NE(s.set, nullptr) << LibErrorTextGet();
  // Sprites loaded through the spr key belong to the set, unlike those a caller passes in, so
  // BGSetFree has to release them.
  EXPECT_EQ(s.set->ownsSprites, 1);
  EXPECT_EQ(s.set->ownsAnims, 1);
  EXPECT_EQ(s.Layer(0)->width, 3);
  ASSERT_NE(s.Layer(1)->player, nullptr);
  EXPECT_EQ(s.Layer(1)->type, BG_LAYER_ANIM);
  EXPECT_EQ(s.Layer(1)->actionNo, 4);
}

TEST(BGLoad, ClearColour) {
  // A red value of -1 means that no clear colour is set, and green and blue are then not compared.
  // The debugbg key takes precedence over bgclearcolor even when it is 0: 0 gives no colour and 1
  // gives magenta.
  struct Case {
    const char *def;
    int r, g, b;
  } cases[] = {
      {"bgclearcolor = 0,0,64\n", 0, 0, 64},
      {"debugbg = 0\nbgclearcolor = 0,0,64\n", -1, 0, 0},
      {"debugbg = 1\nbgclearcolor = 0,0,64\n", 255, 0, 255},
      {"", -1, 0, 0},
  };
  for (const Case &c : cases) {
    Stage s(std::string("[BGdef]\n") + c.def + "[BG 0]\n" + kNormal);
    ASSERT_NE(s.set, nullptr);
    EXPECT_EQ(s.set->clearColour[0], c.r) << c.def;
    if (c.r != -1) {
      EXPECT_EQ(s.set->clearColour[1], c.g) << c.def;
      EXPECT_EQ(s.set->clearColour[2], c.b) << c.def;
    }
    EXPECT_EQ(s.set->currentClearColour[0], c.r) << c.def;
  }
}

TEST(BGLoad, TransAndAlpha) {
  // The alpha key counts only for the modes stored as 3, add1 and addalpha. Without a trans key,
  // alpha = 128,128 leaves the weights at 256 and 0. With add1 and no alpha key the destination
  // weight is 128.
  struct Case {
    const char *keys;
    int trans, src, dst;
  } cases[] = {
      {"trans = add1\n", 3, 256, 128},  {"trans = add1\nalpha = 128,128\n", 3, 128, 128},
      {"alpha = 128,128\n", 0, 256, 0}, {"trans = add\n", 1, 256, 0},
      {"trans = sub\n", 2, 256, 0},     {"trans = addalpha\nalpha = 64,192\n", 3, 64, 192},
  };
  for (const Case &c : cases) {
    Stage s(std::string("[BGdef]\n[BG 0]\n") + kNormal + c.keys);
    ASSERT_NE(s.set, nullptr) << c.keys << LibErrorTextGet();
    EXPECT_EQ(s.Layer(0)->trans, c.trans) << c.keys;
    EXPECT_EQ(s.Layer(0)->srcAlpha, c.src) << c.keys;
    EXPECT_EQ(s.Layer(0)->dstAlpha, c.dst) << c.keys;
  }
}

TEST(BGLoad, LayerKeys) {
  Stage s(
      "[BGdef]\n[BG 0]\ntype = normal\nspriteno = 0,0\nstart = 3.5, -2\ndelta = 0.5, 0.25\n"
      "velocity = 1,2\ntile = 1,3\ntilespacing = 4,5\nwindow = 1,2,30,40\nwindowdelta = 0.5,1\n"
      "layerno = 1\nmask = 1\nid = 9\npositionlink = 1\nsin.x = 10, 60, 15\nsin.y = 2, 30\n"
      "[BG 1]\ntype = normal\nspriteno = 0,0\nwindow = 1,2,3\n");
  ASSERT_NE(s.set, nullptr) << LibErrorTextGet();
  const BGLayer *l = s.Layer(0);
  EXPECT_FLOAT_EQ(l->startX, 3.5f);
  EXPECT_FLOAT_EQ(l->startY, -2.0f);
  // Delta is stored negated on both axes, while windowdelta keeps its sign.
  EXPECT_FLOAT_EQ(l->deltaX, -0.5f);
  EXPECT_FLOAT_EQ(l->deltaY, -0.25f);
  EXPECT_FLOAT_EQ(l->velocityY, 2.0f);
  EXPECT_EQ(l->tileX, 1);
  EXPECT_EQ(l->tileY, 3);
  EXPECT_EQ(l->tileSpacingY, 5);
  EXPECT_EQ(l->hasWindow, 1);
  EXPECT_EQ(l->windowX1, 1);
  EXPECT_EQ(l->windowY1, 2);
  EXPECT_EQ(l->windowX2, 30);
  EXPECT_EQ(l->windowY2, 40);
  EXPECT_FLOAT_EQ(l->windowDeltaX, 0.5f);
  EXPECT_EQ(l->layerNo, 1);
  EXPECT_EQ(l->mask, 1);
  EXPECT_EQ(l->positionLink, 1);
  EXPECT_FLOAT_EQ(l->sinAmplitudeX, 10.0f);
  EXPECT_FLOAT_EQ(l->sinPeriodX, 60.0f);
  EXPECT_FLOAT_EQ(l->sinTimeX, 15.0f);
  EXPECT_FLOAT_EQ(l->sinPeriodY, 30.0f);
  // A window needs four numbers; with three the layer is loaded without one.
  EXPECT_EQ(s.Layer(1)->hasWindow, 0);
}

TEST(BGLoad, ParallaxRowWidths) {
  Stage given("[BGdef]\n[BG 0]\ntype = parallax\nspriteno = 3,0\nwidth = 400,800\n");
  ASSERT_NE(given.set, nullptr) << LibErrorTextGet();
  const BGLayer *g = given.Layer(0);
  EXPECT_EQ(g->type, BG_LAYER_PARALLAX);
  EXPECT_EQ(g->widthGiven, 1);
  EXPECT_EQ(g->width, 400);
  EXPECT_FLOAT_EQ(g->widthRatio, 2.0f);
  EXPECT_EQ(g->rowWidths[0], 400);
  // Widths run from the first row to the last, so 100 rows make 99 steps: row 50 is 400 + 20000 /
  // 99 = 602 after truncation. Dividing by 100 would leave the last row short of 800.
  EXPECT_EQ(g->rowWidths[50], 400 + 400 * 50 / 99);
  EXPECT_EQ(g->rowWidths[99], 800);
  // Resampled rows take pixel j * 100 / 800 of the source row (column number + 1).
  EXPECT_EQ(g->rowBuffers[99][0], 1);
  EXPECT_EQ(g->rowBuffers[99][799], 100);
  // Each source pixel fills 800 / 100 = 8 places in the last row, so place 8 is the first to show
  // column 1, whose value is 2.
  EXPECT_EQ(g->rowBuffers[99][8], 2);
  Stage narrowing("[BGdef]\n[BG 0]\ntype = parallax\nspriteno = 3,0\nwidth = 800,400\n");
  ASSERT_NE(narrowing.set, nullptr) << LibErrorTextGet();
  EXPECT_EQ(narrowing.Layer(0)->rowWidths[50], 597);  // 800 - 202.02
  EXPECT_EQ(narrowing.Layer(0)->rowWidths[99], 400);

  Stage scaled(
      "[BGdef]\n[BG 0]\ntype = parallax\nspriteno = 2,0\nxscale = 1,2\nyscalestart = 50\n"
      "yscaledelta = 10\ntile = 2\n");
  ASSERT_NE(scaled.set, nullptr) << LibErrorTextGet();
  const BGLayer *x = scaled.Layer(0);
  EXPECT_EQ(x->widthGiven, 0);
  EXPECT_EQ(x->width, 320);
  // With xscale the second number only sets the ratio: the stored rows keep the sprite's width, as
  // row 1 shows.
  EXPECT_FLOAT_EQ(x->widthRatio, 2.0f);
  EXPECT_EQ(x->rowWidths[1], 320);
  EXPECT_EQ(x->rowBuffers[1][319], 65);  // 320 % 255 wraps the column numbers
  EXPECT_FLOAT_EQ(x->yScaleStart, 0.5f);
  // Both vertical values are percentages, and the delta is negated as well, so 10 becomes -0.1.
  EXPECT_FLOAT_EQ(x->yScaleDelta, -0.1f);
  // For a parallax layer a tile value of 2 is stored as 1.
  EXPECT_EQ(x->tileX, 1);
  EXPECT_EQ(x->tileY, 0);
  Stage inexact("[BGdef]\n[BG 0]\ntype = parallax\nspriteno = 2,0\nxscale = 0.7,1\n");
  ASSERT_NE(inexact.set, nullptr) << LibErrorTextGet();
  // 0.7 has no exact binary form. In single precision the stored value times 320 is about
  // 223.999996, so cutting off that exact product would give 223 instead of 224.
  EXPECT_EQ(inexact.Layer(0)->width, 224);

  Stage oneRow("[BGdef]\n[BG 0]\ntype = parallax\nspriteno = 4,0\nwidth = 10,20\n");
  ASSERT_NE(oneRow.set, nullptr) << LibErrorTextGet();
  // With a single row there are no steps between rows to divide by, and the first width is used.
  EXPECT_EQ(oneRow.Layer(0)->rowWidths[0], 10);
}

TEST(BGLoad, AnimTilingNeedsSpacing) {
  const char *head = "[BGdef]\n[BG 0]\ntype = anim\nactionno = 1\n";
  const char *action = "[Begin Action 1]\n0,0,0,0,5\n";
  // An animation layer takes the distance between its copies from tilespacing alone. An axis
  // without spacing loses its tiling, as the second stage shows for y.
  Stage none(std::string(head) + "tile = 1,0\n" + action);
  ASSERT_NE(none.set, nullptr) << LibErrorTextGet();
  EXPECT_EQ(none.Layer(0)->tileX, 0);
  Stage spaced(std::string(head) + "tile = 1,1\ntilespacing = 5,0\n" + action);
  ASSERT_NE(spaced.set, nullptr);
  EXPECT_EQ(spaced.Layer(0)->tileX, 1);
  EXPECT_EQ(spaced.Layer(0)->tileY, 0);
}

// Builds one [BG n] group for each entry, numbered from 0. The extra keys come before the common
// ones so that an entry can replace the default sprite.
std::string Layers(std::initializer_list<const char *> extras) {
  std::string text = "[BGdef]\n";
  int i = 0;
  for (const char *e : extras)
    text += "[BG " + std::to_string(i++) + "]\n" + e + kNormal;  // the first value of a key wins
  return text;
}

TEST(BGControllers, DefaultIdsFromDefinition) {
  Stage s(Layers({"id = 3\n", "id = 4\n", "id = 5\n"}) +
          "[BGCtrlDef 0]\nctrlid = 3,4\n[BGCtrl hide]\ntype = visible\nvalue = 0\n"
          "[BGCtrl off]\ntype = enable\nctrlid = 5\nvalue = 0\n[BGCtrl keep]\ntype = null\nctrlid = -1\n");
  ASSERT_NE(s.set, nullptr) << LibErrorTextGet();
  // The controller's own ctrlid = -1 is treated as no list, so it takes the 3,4 of the definition.
  EXPECT_EQ(s.set->controllers[2].ids[0], 3);
  // Without a time key all three controllers act in the first tick. The first hides layers 3 and 4
  // through the default list, while the second disables layer 5 through its own.
  BGTick(s.set);
  EXPECT_EQ(s.Layer(0)->visible, 0);
  EXPECT_EQ(s.Layer(1)->visible, 0);
  EXPECT_EQ(s.Layer(2)->visible, 1);
  EXPECT_EQ(s.Layer(2)->enabled, 0);
  EXPECT_EQ(s.Layer(0)->enabled, 1);
  // A reset undoes what the controllers did to visible and enabled.
  BGReset(s.set);
  EXPECT_EQ(s.Layer(0)->visible, 1);
  EXPECT_EQ(s.Layer(2)->enabled, 1);
}

// The ticks (0-based) in which a posadd controller acted, up to n ticks.
std::set<int> ActiveTicks(BGSet *set, int n) {
  std::set<int> ticks;
  // Offsets start at 0 after loading, so the set must be fresh. Each active tick adds a nonzero x,
  // and a changed offset marks it.
  float last = 0.0f;
  for (int i = 0; i < n; ++i) {
    BGTick(set);
    float now = BGGetLayer(set, 0)->ctrlOffsetX;
    if (now != last) ticks.insert(i);
    last = now;
  }
  return ticks;
}

// Time is start, end and loop length, with both ends included. The window 10 to 20 repeats at 70
// to 80, and the next one at 130 lies beyond the 125 ticks. A looptime in the definition does the
// same for a controller without its own. For 2,3,4 the active ticks are 2 and 3, then 6 and 7,
// then 10 and 11.
TEST(BGControllers, TimeWindows) {
  struct Case {
    const char *ctrl;
    int ticks;
    std::set<int> want;
  } cases[] = {
      {"[BGCtrl a]\ntype = posadd\nx = 1\ntime = 10,20,60\n", 125, {}},
      {"[BGCtrlDef]\nlooptime = 60\n[BGCtrl a]\ntype = posadd\nx = 1\ntime = 10,20\n", 125, {}},
      {"[BGCtrl a]\ntype = posadd\nx = 1\ntime = -1\n", 12, {0}},
      {"[BGCtrl a]\ntype = posadd\nx = 1\ntime = 3\n", 12, {3}},
      {"[BGCtrl a]\ntype = posadd\nx = 1\ntime = 2,3,4\n", 12, {2, 3, 6, 7, 10, 11}},
  };
  for (int t = 10; t <= 20; ++t) {
    cases[0].want.insert(t);
    cases[0].want.insert(t + 60);
  }
  cases[1].want = cases[0].want;
  for (const Case &c : cases) {
    Stage s(Layers({""}) + c.ctrl);
    ASSERT_NE(s.set, nullptr) << c.ctrl << LibErrorTextGet();
    EXPECT_EQ(ActiveTicks(s.set, c.ticks), c.want) << c.ctrl;
  }
}

// A time of -1 means one action, in the first tick. Five ticks therefore add x only once, and a
// reset makes the controller act again.
TEST(BGControllers, TimeMinusOneActsAgainAfterReset) {
  Stage s(Layers({""}) + "[BGCtrl a]\ntype = posadd\nx = 2\ny = 1\ntime = -1\n");
  ASSERT_NE(s.set, nullptr);
  for (int i = 0; i < 5; ++i) BGTick(s.set);
  EXPECT_FLOAT_EQ(s.Layer(0)->ctrlOffsetX, 2.0f);
  EXPECT_FLOAT_EQ(s.Layer(0)->ctrlOffsetY, 1.0f);
  BGReset(s.set);
  EXPECT_FLOAT_EQ(s.Layer(0)->ctrlOffsetX, 0.0f);
  BGTick(s.set);
  EXPECT_FLOAT_EQ(s.Layer(0)->ctrlOffsetX, 2.0f);
}

TEST(BGRuntime, DeltaMovesAgainstTheCamera) {
  Stage s(Layers({"delta = 0.5, 0.5\nstart = 10, 0\n", "delta = 0, 0\n", ""}));
  ASSERT_NE(s.set, nullptr);
  BGUpdatePositions(s.set, 100.0f, 40.0f, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(s.Layer(0)->posX, 10.0f - 50.0f);
  EXPECT_FLOAT_EQ(s.Layer(0)->posY, -20.0f);
  EXPECT_FLOAT_EQ(s.Layer(1)->posX, 0.0f);
  EXPECT_FLOAT_EQ(s.Layer(2)->posX, -100.0f);
  // The last two arguments shift a layer directly, without its delta: the layer with delta 0
  // ignores the camera but moves by (7,-3). They are not added to the stored camera position.
  BGUpdatePositions(s.set, 100.0f, 40.0f, 7.0f, -3.0f);
  EXPECT_FLOAT_EQ(s.Layer(1)->posX, 7.0f);
  EXPECT_FLOAT_EQ(s.Layer(1)->posY, -3.0f);
  EXPECT_FLOAT_EQ(s.set->cameraX, 100.0f);
}

TEST(BGRuntime, VelocityAndMotionControllers) {
  Stage s(Layers({"velocity = 1,0\n", "id = 1\n", "id = 2\n"}) +
          "[BGCtrl v]\ntype = velset\nctrlid = 1\nx = 2\ntime = 0\n"
          "[BGCtrl p]\ntype = posset\nctrlid = 2\ny = 7\ntime = 0\n");
  ASSERT_NE(s.set, nullptr) << LibErrorTextGet();
  for (int i = 0; i < 3; ++i) BGTick(s.set);
  BGUpdatePositions(s.set, 0, 0, 0, 0);
  EXPECT_FLOAT_EQ(s.Layer(0)->posX, 3.0f);
  // The velocity set in tick 0 already moves the layer in that tick, so three ticks give 3 * 2 =
  // 6.
  EXPECT_FLOAT_EQ(s.Layer(1)->posX, 6.0f);
  EXPECT_FLOAT_EQ(s.Layer(1)->ctrlVelocityX, 2.0f);
  EXPECT_FLOAT_EQ(s.Layer(2)->posY, 7.0f);
  EXPECT_FLOAT_EQ(s.Layer(2)->posX, 0.0f);  // x not given: left alone
  BGReset(s.set);
  BGUpdatePositions(s.set, 0, 0, 0, 0);
  EXPECT_FLOAT_EQ(s.Layer(0)->posX, 0.0f);
  EXPECT_FLOAT_EQ(s.Layer(1)->posX, 0.0f);
  EXPECT_FLOAT_EQ(s.Layer(2)->posY, 0.0f);
}

TEST(BGRuntime, PositionLinkFollowsMotionNotControllerOffset) {
  Stage s(
      Layers({"start = 5,1\ndelta = 0.5,1\nvelocity = 1,0\nid = 1\n", "positionlink = 1\nstart = 2,3\n"}) +
      "[BGCtrl p]\ntype = posset\nctrlid = 1\nx = 100\ntime = 0\n");
  ASSERT_NE(s.set, nullptr);
  for (int i = 0; i < 4; ++i) BGTick(s.set);
  BGUpdatePositions(s.set, 100.0f, 10.0f, 0, 0);
  // Start, minus half the camera's 100, plus four ticks of velocity: -41. The linked layer adds
  // its own start of 2 to this and uses neither its own delta nor the 100 that posset gave the
  // first layer.
  float base = 5.0f - 50.0f + 4.0f;
  EXPECT_FLOAT_EQ(s.Layer(0)->posX, base + 100.0f);
  EXPECT_FLOAT_EQ(s.Layer(1)->posX, base + 2.0f);
  EXPECT_FLOAT_EQ(s.Layer(1)->posY, 1.0f - 10.0f + 3.0f);
}

TEST(BGRuntime, SineMotion) {
  Stage s(Layers({"sin.x = 10, 40, 10\n"}) + "[BGCtrl s]\ntype = siny\nvalue = 4, 8, 2\ntime = 0\n");
  ASSERT_NE(s.set, nullptr);
  BGUpdatePositions(s.set, 0, 0, 0, 0);
  EXPECT_NEAR(s.Layer(0)->posX, 10.0f, 1e-4);  // a quarter period in
  BGTick(s.set);
  BGUpdatePositions(s.set, 0, 0, 0, 0);
  // The controller sets the sine time to 2 and the same tick moves it on to 3, three eighths of
  // the period of 8.
  EXPECT_NEAR(s.Layer(0)->posY, 4.0f * sin(2 * M_PI * 3 / 8), 1e-4);
  BGReset(s.set);
  BGUpdatePositions(s.set, 0, 0, 0, 0);
  // A reset does not bring back the quarter period from the text: x is 0 here, where it was 10
  // after loading.
  EXPECT_NEAR(s.Layer(0)->posX, 0.0f, 1e-4);
}

const char *kAnimLayer =
    "[BG 0]\ntype = anim\nactionno = 1\nid = 1\n[Begin Action 1]\n0,0,0,0,3\n0,0,0,0,3\n";

TEST(BGRuntime, DisabledLayerKeepsItsControllerVelocity) {
  FixtureTarget target(320, 8);
  Stage s(std::string("[BGdef]\n") + kAnimLayer +
          "[BGCtrl e]\ntype = enable\nvalue = 0\ntime = 1\n[BGCtrl v]\ntype = velset\nx = 1\ntime = 0\n");
  ASSERT_NE(s.set, nullptr) << LibErrorTextGet();
  for (int i = 0; i < 5; ++i) BGTick(s.set);
  const BGLayer *l = s.Layer(0);
  EXPECT_EQ(l->enabled, 0);
  EXPECT_EQ(l->player->actionTime, 1);  // stepped in tick 0 only
  // Velocity set by a controller is applied in all five ticks, including the four in which the
  // layer is disabled. Disabling stops the animation and the drawing, not this motion.
  EXPECT_FLOAT_EQ(l->ctrlOffsetX, 5.0f);
  BGUpdatePositions(s.set, 0, 0, 0, 0);
  BGDraw(s.set, 0);
  for (int x = 0; x < 320; ++x) ASSERT_EQ(target.Pixel(x, 0), 0) << x;
}

TEST(BGRuntime, AnimControllerRestartsTheLayer) {
  Stage s(std::string("[BGdef]\n") + kAnimLayer + "[Begin Action 2]\n0,0,0,0,9\n" +
          "[BGCtrl a]\ntype = anim\nvalue = 2\ntime = 4\n");
  ASSERT_NE(s.set, nullptr) << LibErrorTextGet();
  for (int i = 0; i < 6; ++i) BGTick(s.set);
  const AnimPlayer *p = s.Layer(0)->player;
  EXPECT_EQ(AnimSetFindAction(s.set->anims, 2), AnimPlayerAction(p));
  // The controller switches in tick 4 and the new action is stepped in that same tick, so ticks 4
  // and 5 bring it to time 2.
  EXPECT_EQ(p->actionTime, 2);
  BGReset(s.set);
  EXPECT_EQ(AnimSetFindAction(s.set->anims, 1), AnimPlayerAction(p));
  EXPECT_EQ(p->actionTime, 0);
}

TEST(BGRuntime, ParallaxVerticalFactor) {
  Stage s(
      "[BGdef]\n[BG 0]\ntype = parallax\nspriteno = 1,0\nxscale = 1,1\nyscalestart = 100\n"
      "yscaledelta = 50\n");
  ASSERT_NE(s.set, nullptr) << LibErrorTextGet();
  struct Case {
    float cameraY, factor;
  } cases[] = {{0.0f, 1.0f}, {2.0f, 1000000.0f}, {-2.0f, 0.5f}, {1.0f, 2.0f}};
  for (const Case &c : cases) {
    BGUpdatePositions(s.set, 0.0f, c.cameraY, 0, 0);
    EXPECT_FLOAT_EQ(s.Layer(0)->yFactor, c.factor) << c.cameraY;
  }
}

// Row y of the target as a list of pixel values (0 where nothing was drawn).
std::vector<int> Row(const FixtureTarget &t, int y) {
  std::vector<int> v;
  for (int x = 0; x < t.width; ++x) v.push_back(t.Pixel(x, y));
  return v;
}

TEST(BGDraw, TilesStartLeftOfTheScreen) {
  FixtureTarget target(320, 6);
  Stage s(Layers(
      {"spriteno = 1,0\ntile = 1,0\ntilespacing = 20,0\n", "spriteno = 1,0\ntile = 3,0\nlayerno = 1\n"}));
  ASSERT_NE(s.set, nullptr) << LibErrorTextGet();
  BGUpdatePositions(s.set, 0, 0, 0, 0);
  BGDraw(s.set, 0);
  std::vector<int> row = Row(target, 0);
  // Axis at the centre (160); copies every 120 from -80.
  for (int x = 0; x < 320; ++x) {
    // One period is the sprite's width of 100 plus a spacing of 20. Adding 80 counts from the copy
    // at -80, and the last 20 columns of each period stay empty.
    int within = (x + 80) % 120;
    ASSERT_EQ(row[x], within < 100 ? within + 1 : 0) << x;
  }
  EXPECT_EQ(target.Pixel(0, 4), 0);  // one row of copies: the sprite is 4 high
  target.Fill(0);
  BGDraw(s.set, 1);
  row = Row(target, 3);
  // A tile value of 1 repeats in both directions, but 3 means three copies to the right of the
  // position. They start at 160, 260 and 360, so column 159 stays empty and column 319 shows
  // source column 59.
  EXPECT_EQ(row[159], 0);
  EXPECT_EQ(row[160], 1);
  EXPECT_EQ(row[260], 1);
  EXPECT_EQ(row[319], 60);
}

TEST(BGDraw, TilesBothWaysAndInAWindow) {
  FixtureTarget target(40, 12);
  // The window's corners are included, so (24,5) is drawn and both (25,5) and (24,6) are not.
  // Copies of the 10x4 sprite start at multiples of 10 and 4, which makes (24,5) source column 4.
  Stage s(Layers({"tile = 1,1\nwindow = 0,0,24,5\n"}));
  ASSERT_NE(s.set, nullptr);
  BGUpdatePositions(s.set, 0, 0, 0, 0);
  BGDraw(s.set, 0);
  EXPECT_EQ(target.Pixel(0, 0), 1);
  EXPECT_EQ(target.Pixel(9, 3), 10);
  EXPECT_EQ(target.Pixel(10, 4), 1);
  EXPECT_EQ(target.Pixel(24, 5), 5);
  EXPECT_EQ(target.Pixel(25, 5), 0);
  EXPECT_EQ(target.Pixel(24, 6), 0);
  // The window narrows the shared clip rectangle for one layer. It must be back at the full target
  // afterwards, or later drawing would be cut off.
  const DrawTarget *t = DrawTargetGet();
  EXPECT_EQ(t->clipRight, 39);
  EXPECT_EQ(t->clipBottom, 11);
}

TEST(BGDraw, ClearColourOnThePassBehind) {
  FixtureTarget target(16, 4);
  Stage s(
      "[BGdef]\nbgclearcolor = 0,0,64\n[BG 0]\ntype = normal\nspriteno = 0,0\nlayerno = 1\nstart = -8,0\n");
  ASSERT_NE(s.set, nullptr);
  BGTick(s.set);
  BGUpdatePositions(s.set, 0, 0, 0, 0);
  target.Fill(3);
  // Layer number 1 is drawn first to show that it clears nothing: pixel (15,3) lies outside the
  // sprite and keeps its 3. The pass for layer number 0 then fills the target, covering the sprite
  // as well.
  BGDraw(s.set, 1);
  EXPECT_EQ(target.Pixel(15, 3), 3);
  EXPECT_EQ(target.Pixel(0, 0), 1);
  BGDraw(s.set, 0);
  EXPECT_EQ(target.Pixel(0, 0), 8);  // 64 >> 3 in the blue field
}

TEST(BGDraw, AnimLayersUntiledAndTiled) {
  FixtureTarget target(120, 5);
  Stage s(
      "[BGdef]\n[BG 0]\ntype = anim\nactionno = 1\nstart = -60,0\n"
      "[BG 1]\ntype = anim\nactionno = 1\ntile = 1,0\ntilespacing = 50,0\nlayerno = 1\n"
      "[Begin Action 1]\n0,0,0,0,-1\n");
  ASSERT_NE(s.set, nullptr) << LibErrorTextGet();
  BGTick(s.set);
  BGUpdatePositions(s.set, 0, 0, 0, 0);
  BGDraw(s.set, 0);
  EXPECT_EQ(target.Pixel(0, 0), 1);
  EXPECT_EQ(target.Pixel(9, 0), 10);
  EXPECT_EQ(target.Pixel(10, 0), 0);
  target.Fill(0);
  BGDraw(s.set, 1);
  // Axis at 60, wrapped into (-50, 0]: copies at -40, 10, 60, 110.
  std::vector<int> row = Row(target, 0);
  for (int x = 0; x < 120; ++x) {
    // For an animation, tilespacing is the whole distance from one copy to the next. The sprite's
    // width of 10 is not added, unlike for a normal layer.
    int within = (x + 40) % 50;
    ASSERT_EQ(row[x], within < 10 ? within + 1 : 0) << x;
  }
}

TEST(BGDraw, AnimTileLeftOfTheScreenStillShowsItsOffsetSprite) {
  // Three copies at -45, -25 and -5; the element's offset of 30 brings the second and third on screen.
  FixtureTarget target(60, 1);
  Stage s(
      "[BGdef]\n[BG 0]\ntype = anim\nactionno = 1\nstart = -75,0\ntile = 3,0\ntilespacing = 20,0\n"
      "[Begin Action 1]\n0,0,30,0,-1\n");
  ASSERT_NE(s.set, nullptr) << LibErrorTextGet();
  BGTick(s.set);
  BGUpdatePositions(s.set, 0, 0, 0, 0);
  BGDraw(s.set, 0);
  std::vector<int> row = Row(target, 0);
  for (int x = 0; x < 60; ++x) {
    // With the offset added the copies start at -15, 5 and 25. The first ends before the screen,
    // and the other two show columns 0 to 9 as values 1 to 10.
    int expected = x >= 5 && x < 15 ? x - 4 : x >= 25 && x < 35 ? x - 24 : 0;
    ASSERT_EQ(row[x], expected) << x;
  }
}

TEST(BGDraw, AnimTileOffsetPastTheScreenWidth) {
  // Copies at -135, -115, -95, ... -15; the element's offset of two screen widths (120) brings
  // the ones at -115 and -95 into view at 5 and 25, however far before the screen they stand.
  FixtureTarget target(60, 1);
  Stage s(
      "[BGdef]\n[BG 0]\ntype = anim\nactionno = 1\nstart = -165,0\ntile = 7,0\ntilespacing = 20,0\n"
      "[Begin Action 1]\n0,0,120,0,-1\n");
  ASSERT_NE(s.set, nullptr) << LibErrorTextGet();
  BGTick(s.set);
  BGUpdatePositions(s.set, 0, 0, 0, 0);
  BGDraw(s.set, 0);
  std::vector<int> row = Row(target, 0);
  for (int x = 0; x < 60; ++x) {
    // The copy at -75 is moved to 45 and is the last to show, since the next one lands at 65, past
    // the width of 60.
    int expected = x >= 5 && x < 15 ? x - 4 : x >= 25 && x < 35 ? x - 24 : x >= 45 && x < 55 ? x - 44 : 0;
    ASSERT_EQ(row[x], expected) << x;
  }
}

// The 100x4 sprite with xscale 1,1 keeps all rows equally wide, so a test sees only the effect of
// the keys it adds.
std::string Parallax(const char *keys) {
  return std::string("[BGdef]\n[BG 0]\ntype = parallax\nspriteno = 1,0\nxscale = 1,1\n") + keys;
}

TEST(BGDraw, ParallaxRowLeftOfClipStartsInsideTheSource) {
  FixtureTarget target(320, 8);
  Stage s(Parallax("start = -85,0\n"));
  ASSERT_NE(s.set, nullptr) << LibErrorTextGet();
  // The scale applies to the position as well as the pixels: 160 - 85 * 2 gives the row start of
  // -10, and 100 columns of width 2 end before 190.
  BGSetScale(s.set, 2.0f, 2.0f);
  BGUpdatePositions(s.set, 0, 0, 0, 0);
  BGDraw(s.set, 0);
  // Row start -10 with h = 2: source pixel 5 at x 0.
  EXPECT_EQ(target.Pixel(0, 0), 6);
  EXPECT_EQ(target.Pixel(1, 0), 6);
  EXPECT_EQ(target.Pixel(2, 0), 7);
  EXPECT_EQ(target.Pixel(189, 0), 100);
  EXPECT_EQ(target.Pixel(190, 0), 0);
  EXPECT_EQ(target.Pixel(0, 7), 6);  // four rows at v = 2
}

TEST(BGDraw, ParallaxColumnsSampleAtTheScalesStep) {
  // With h = 1 / k exactly, screen column i shows source pixel floor(i * k): the step of 65536 / h
  // in single precision is whole, where a double quotient falls one short and lags a pixel.
  struct Case {
    float h;
    double k;
  } cases[] = {{2.0f / 3.0f, 1.5}, {0.8f, 1.25}, {0.4f, 2.5}};
  for (const Case &c : cases) {
    FixtureTarget target(320, 4);
    Stage s(Parallax(""));
    ASSERT_NE(s.set, nullptr) << LibErrorTextGet();
    BGSetScale(s.set, c.h, 1.0f);
    BGUpdatePositions(s.set, 0, 0, 0, 0);
    BGDraw(s.set, 0);
    // Forty columns stay inside the sprite even at the largest step: floor(39 * 2.5) = 97 of 100.
    // At that step column 3 shows source pixel 7, so its value is 8.
    for (int i = 0; i < 40; ++i)
      ASSERT_EQ(target.Pixel(160 + i, 0), (int)floor(i * c.k) + 1) << "h " << c.h << " column " << i;
  }
}

TEST(BGDraw, TiledParallaxRowRepeatsFromClipLeft) {
  FixtureTarget target(320, 4);
  Stage s(Parallax("start = 90,0\ntile = 1,0\n"));
  ASSERT_NE(s.set, nullptr) << LibErrorTextGet();
  BGUpdatePositions(s.set, 0, 0, 0, 0);
  BGDraw(s.set, 0);
  std::vector<int> row = Row(target, 0);
  // The row starts at 160 + 90 = 250 and repeats every 100, also to the left. The copy at -50
  // covers the first 50 columns, so x 0 shows source column 50, value 51.
  for (int x = 0; x < 320; ++x) ASSERT_EQ(row[x], x < 50 ? x + 51 : (x - 50) % 100 + 1) << x;
}

TEST(BGDraw, ParallaxVerticalSteps) {
  // A yscalestart of 50 stretches the sprite to twice its height, and 200 halves it and shows
  // every second row. At 50 the six rows would need 12 lines, so the eight of the target end with
  // row 4.
  struct Case {
    const char *yscale;
    std::vector<int> column;
  } cases[] = {
      {"yscalestart = 50\n", {1, 1, 2, 2, 3, 3, 4, 4}},
      {"yscalestart = 200\n", {1, 3, 5, 0, 0, 0, 0, 0}},
      {"yscalestart = 100\n", {1, 2, 3, 4, 5, 6, 0, 0}},
  };
  for (const Case &c : cases) {
    FixtureTarget target(320, 8);
    Stage s(std::string("[BGdef]\n[BG 0]\ntype = parallax\nspriteno = 5,0\nxscale = 1,1\n") + c.yscale);
    ASSERT_NE(s.set, nullptr) << LibErrorTextGet();
    BGUpdatePositions(s.set, 0, 0, 0, 0);
    BGDraw(s.set, 0);
    std::vector<int> column;
    // The sprite is four pixels wide from the centre at 160, so column 161 lies inside it.
    for (int y = 0; y < 8; ++y) column.push_back(target.Pixel(161, y));
    EXPECT_EQ(column, c.column) << c.yscale;
  }
}

TEST(BGDraw, ParallaxThatCannotBeDrawnDrawsNothing) {
  struct Case {
    const char *keys;
    float cameraY, scaleX;
  } cases[] = {
      {"yscalestart = 100\nyscaledelta = 50\n", 2.0f, 1.0f},  // vertical scale 0 at the camera
      {"yscalestart = 100\nyscaledelta = 50\n", 3.0f, 1.0f},  // below 0
      {"tile = 1,0\n", 0.0f, 0.001f},                         // repeats of no width
      {"", 0.0f, 0.0f},
  };
  for (const Case &c : cases) {
    FixtureTarget target(64, 8);
    Stage s(Parallax(c.keys));
    ASSERT_NE(s.set, nullptr) << LibErrorTextGet();
    // The 100 pixel row becomes 0.1 pixels wide at 0.001. Repeats that advance by less than a
    // pixel must not keep the drawing loop from reaching the right edge.
    BGSetScale(s.set, c.scaleX, 1.0f);
    BGUpdatePositions(s.set, 0.0f, c.cameraY, 0, 0);
    BGDraw(s.set, 0);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 64; ++x) ASSERT_EQ(target.Pixel(x, y), 0) << c.keys << " at " << x << "," << y;
  }
}

// Only loading is asserted. The drawing has to finish and stay within memory for positions, sizes
// and tile counts far beyond the integer range or the target, so the test is most useful under a
// memory checker.
TEST(BGDraw, ExtremeValuesStayInBounds) {
  const char *cases[] = {
      "type = parallax\nspriteno = 1,0\nwidth = 16,40\nyscaledelta = 333333333333333333333\n",
      "type = parallax\nspriteno = 1,0\nxscale = 1,1\ntile = 1\nstart = 1e30,-1e30\n",
      "type = parallax\nspriteno = 3,0\nwidth = 0,4000\ntile = 1\nyscalestart = 0.0001\n",
      "type = normal\nspriteno = 0,0\ntile = 2000000000,2000000000\nstart = -1e9,-1e9\n",
      "type = normal\nspriteno = 0,0\ntile = 1,1\nstart = 1e30,1e30\nwindow = "
      "-2147483648,0,2147483647,9\nwindowdelta = 1e30,1e30\n",
      "type = anim\nactionno = 1\ntile = 1,1\ntilespacing = 1,1\nstart = 3e9,-3e9\n",
      "type = anim\nactionno = 1\ntile = 1,1\ntilespacing = 9,1\ndelta = 99999999999999999,1\n",
      "type = normal\nspriteno = 0,0\ntile = 2000000000,1\ndelta = 99999999999999999,1\n",
      "type = anim\nactionno = 1\ntile = 2000000000,2000000000\ntilespacing = 1,1\nstart = -1e9,-1e9\n",
  };
  for (const char *c : cases) {
    FixtureTarget target(64, 16);
    // The action is added to all cases, though only the animation layers use it. Its offsets are
    // the limits of an int, so adding any position to them can overflow unless the sum is made in
    // a wider type.
    Stage s(std::string("[BGdef]\n[BG 0]\n") + c + "[Begin Action 1]\n0,0,2147483647,-2147483648,1\n");
    ASSERT_NE(s.set, nullptr) << c << LibErrorTextGet();
    BGSetScale(s.set, 1.5f, 1.5f);
    for (int i = 0; i < 6; ++i) {
      BGTick(s.set);
      // Camera x is 0, -1e9 and -2e9 at first, then -59, -52 and -45, so the same layer is drawn
      // from far away and from nearby after an extreme position.
      BGUpdatePositions(s.set, i < 3 ? -1e9f * (float)i : 7.0f * (float)i - 80.0f, -4.0f * (float)i, 0, 0);
      BGDraw(s.set, 0);
    }
  }
}

// A small stage: a tiled cloud layer, a parallax floor and an animated block, over a clear colour.
const char *kGoldenStage =
    "[BGdef]\nbgclearcolor = 40,60,120\n"
    "[BG clouds]\ntype = normal\nspriteno = 1,0\ntile = 1,0\ntilespacing = 8,0\n"
    "start = 0,10\ndelta = 0.5,0.5\nvelocity = 0.5,0\nmask = 1\n"
    "[BG floor]\ntype = parallax\nspriteno = 2,0\nwidth = 64,220\ntile = 1,0\n"
    "start = 0,90\ndelta = 1,1\n"
    "[BG block]\ntype = anim\nactionno = 5\nstart = -20,60\nsin.y = 6,20,0\nlayerno = 1\n"
    "[BGCtrl drift]\ntype = veladd\nx = 0.25\ntime = 2,3\n"
    "[Begin Action 5]\n3,0, 0,0, 3\n3,1, 4,-2, 3,H\n";

// Colours are set for indexes 1 to 7 only; the others stay black. The sprites use just those
// indexes and 0, which the masked cloud layer needs for its empty corners.
SpriteSet *GoldenSprites() {
  uint8_t colours[256 * 4] = {};
  auto set = [&](int i, int r, int g, int b) {
    colours[i * 4] = (uint8_t)r;
    colours[i * 4 + 1] = (uint8_t)g;
    colours[i * 4 + 2] = (uint8_t)b;
  };
  set(1, 250, 250, 250);
  set(2, 200, 210, 230);
  set(3, 40, 140, 40);
  set(4, 90, 190, 70);
  set(5, 220, 40, 40);
  set(6, 250, 220, 40);
  set(7, 20, 20, 20);
  auto cloud = [](int x, int y) {
    int dx = x - 8, dy = y - 6;
    // An ellipse around (8,6) with a darker rim. In row 6, x 3 gives 25 and the bright inside, x 1
    // gives 49 and the rim, and x 0 gives 64 and no cloud.
    return (uint8_t)(dx * dx + 2 * dy * dy < 36 ? 1 : dx * dx + 2 * dy * dy < 56 ? 2 : 0);
  };
  // Cells of 8x6 pixels: the cell at (0,0) has index 4 and its neighbour at (8,0) has index 3.
  auto checker = [](int x, int y) { return (uint8_t)(((x / 8) + (y / 6)) % 2 ? 3 : 4); };
  auto block = [](uint8_t fill) {
    // A one pixel frame of index 7 around the fill. The two frames of the animation differ only in
    // their fill.
    return [fill](int x, int y) { return (uint8_t)(x == 0 || y == 0 || x == 11 || y == 11 ? 7 : fill); };
  };
  return FixtureSpriteSet({{1, 0, 16, 12, 8, 6, cloud},
                           {2, 0, 64, 24, 0, 0, checker},
                           {3, 0, 12, 12, 6, 12, block(5)},
                           {3, 1, 12, 12, 6, 12, block(6)}},
                          colours);
}

TEST(BGDraw, GoldenStageImage) {
  const std::string golden = std::string(TOVAK_SOURCE_DIR) + "/tests/graphics/golden/bg-stage.png";
  FixtureDir dir;
  const std::string shot = dir.path + "/bg-stage.png";
  {
    FixtureTarget target(160, 120);
    TxtParseFile *file = FixtureParseText(kGoldenStage);
    SpriteSet *sprites = GoldenSprites();
    BGSet *set = BGLoad(file, "", "BG", sprites, nullptr);
    ASSERT_NE(set, nullptr) << LibErrorTextGet();
    BGReset(set);
    // Seven ticks take in both ticks of the drift controller and carry the six-tick animation into
    // its second run. The camera moves from 20 to 38 meanwhile, and the picture shows only the
    // final state.
    for (int i = 0; i < 7; ++i) {
      BGTick(set);
      BGUpdatePositions(set, 20.0f + 3.0f * (float)i, 0.0f, 0.0f, 0.0f);
    }
    // Layer number 0 goes first, because it also fills the target with the clear colour and would
    // wipe out the block drawn as number 1.
    BGDraw(set, 0);
    BGDraw(set, 1);
    ASSERT_EQ(PngWriteImage(ScreenBufferSurface(target.buffer, 0), fopen(shot.c_str(), "wb")), 0);
    BGSetFree(set);
    SprSetFree(sprites);
    TxtParseClose(file);
  }
  // With this variable set, the new picture replaces the stored one before the comparison, which
  // then compares equal images. Use it only when the drawing is meant to change, and look at the
  // result.
  if (getenv("TOVAK_WRITE_GOLDEN")) {
    std::string copy = "cp '" + shot + "' '" + golden + "'";
    ASSERT_EQ(system(copy.c_str()), 0);
  }
  // The AE metric counts differing pixels, and null: discards the difference image. The count is
  // printed on the error stream, so that stream is joined to the output. A single differing pixel
  // fails the test.
  std::string cmd = "/usr/bin/compare -metric AE '" + shot + "' '" + golden + "' null: 2>&1";
  EXPECT_EQ(RunCommand(cmd).out, "0") << "differing pixels against " << golden;
}

}  // namespace
