/*
 * Takes storyboards from .def text to pixels: parsing, tick-by-tick playback, the text reveal,
 * fades, drawing and the blocking player with its keys and log lines. Most cases write a .def and
 * a one-sprite file into the temporary working directory, load them, tick the storyboard and then
 * read its scene and playback fields. A loaded storyboard belongs to the test, which must free it.
 * Fades go through the global palette effect, drawing through the current draw target and the
 * player through gGameVars, so whoever sets one of these up must also take it down before the next
 * test.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/Clock.h"
#include "core/Containers.h"
#include "core/Input.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "frontend/GameVars.h"
#include "frontend/SampleScreens.h"
#include "frontend/Storyboard.h"
#include "graphics/Palette.h"
#include "graphics/Sprite.h"
#include "graphics/render/ScreenBuffer.h"
#include "graphics/scene/DrawList.h"
#include "support/AnimBGFixtures.h"
#include "support/SffWriter.h"
#include "support/TempWorkDir.h"

namespace {

::testing::Environment *const kWorkDir =
    ::testing::AddGlobalTestEnvironment(new TempWorkDirEnv("tovak_story"));

// Binary mode keeps each "\n" a single byte, so the parser reads exactly the text given in the
// test.
void WriteText(const std::string &name, const std::string &text) {
  std::ofstream out(name, std::ios::binary);
  out << text;
}

// A file that can't be opened gives an empty string, not a failure.
std::string ReadText(const std::string &name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A sprite file with one 4 x 4 sprite (0, 0) of colour 1 (pure red).
void WriteSprites(const std::string &name) {
  // Four bytes a colour: byte 4 is the first channel of colour 1, the index that all 16 pixels
  // use.
  SffV2Palette pal;
  pal.colours.assign(256 * 4, 0);
  pal.colours[4] = 255;
  SffV2Sprite spr;
  spr.width = spr.height = 4;
  spr.pixels.assign(16, 1);
  // A failed ASSERT leaves only this helper. The calling test runs on and fails later, at the
  // load.
  ASSERT_TRUE(TestWriteFile(name, SffWriteV2({pal}, {spr})));
}

// Ends inside [SceneDef], so a key appended straight after it, such as startscene, still belongs
// to that group.
const char kHeader[] =
    "[Info]\nlocalcoord = 320,240\n"
    "[SceneDef]\nspr = sb.sff\n";

// Writes both files anew on each call, so cases in a loop don't see each other's text. Returns
// null when the load fails, with the reason in LibErrorTextGet; otherwise the caller frees the
// result.
Storyboard *Load(const std::string &text, const std::string &name = "sb.def") {
  WriteSprites("sb.sff");
  WriteText(name, text);
  return StoryboardLoadFile(name.c_str());
}

StoryboardScene *Scene(Storyboard *sb, int i) { return (StoryboardScene *)SlotTableGet(0, i, sb->scenes); }

TEST(StoryboardFit, ScalesUniformlyAndCentres) {
  // The scale is the smaller of the two ratios and the space left over is halved. For 320 x 240 in
  // 640 x 400 the ratios are 2 and 1.667; the picture becomes 533.3 wide, and (640 - 533.3) / 2 =
  // 53.3 loses its fraction to give 53. The last row is fitted as 1 x 1: scale 480, offset (640 -
  // 480) / 2 = 80.
  struct Case {
    int w, h, gameW, gameH;
    float scale, offsetX, offsetY;
  } cases[] = {
      {320, 240, 640, 480, 2.0f, 0, 0},    {320, 240, 640, 400, 400.0f / 240.0f, 53, 0},
      {320, 240, 1280, 720, 3.0f, 160, 0}, {320, 240, 640, 960, 2.0f, 0, 240},
      {0, -5, 640, 480, 480.0f, 80, 0},  // a size below 1 becomes 1
  };
  for (const Case &c : cases) {
    float s, x, y;
    StoryboardFit(c.w, c.h, c.gameW, c.gameH, &s, &x, &y);
    EXPECT_FLOAT_EQ(c.scale, s) << c.w << "x" << c.h << " in " << c.gameW << "x" << c.gameH;
    EXPECT_FLOAT_EQ(c.offsetX, x) << c.gameW << "x" << c.gameH;
    EXPECT_FLOAT_EQ(c.offsetY, y) << c.gameW << "x" << c.gameH;
  }
}

TEST(TextPrefixLength, CountsCharactersNotBytes) {
  // The count is in characters and the result in bytes. Ideographic spaces that follow the prefix
  // are taken along for free, so "A", space, "B" gives 1 + 3 = 4 bytes for one character and 5 for
  // two. A count past the end gives the whole length. The literals are split before "B" because B
  // is a hex digit and would otherwise join the \x80 escape.
  struct Case {
    const char *text;
    int count, bytes;
  } cases[] = {
      {"Hello", 0, 0},
      {"Hello", 2, 2},
      {"Hello", 9, 5},
      {"\xE3\x80\x80", 1, 3},  // the ideographic space does not count
      {"\xE3\x80\x80", 0, 3},
      {"A\xE3\x80\x80"
       "B",
       1, 4},
      {"A\xE3\x80\x80"
       "B",
       2, 5},
      {"\xC3\xA9t\xC3\xA9", 1, 2},  // the prefix ends after the continuation byte
      {"\xC3\xA9t\xC3\xA9", 3, 5},
      {"\xE6\x97\xA5\xE6\x9C\xAC", 1, 3},
      {"", 4, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.bytes, TextPrefixLength(c.text, c.count)) << c.text << " " << c.count;
}

TEST(StoryboardText, DelayRevealsOneCharacterPerDelay) {
  StoryboardLayer l = {};
  l.kind = STORYBOARD_LAYER_TEXT;
  // The cast is harmless here: the layer lives on the stack and never reaches StoryboardFree, so
  // the literal is not freed.
  l.text = (char *)"Hello";
  l.startTime = 10;
  l.endTime = -1;
  l.textDelay = 3;
  // scene tick k is drawn with the scene time after the tick, k + 1
  const struct {
    // The length is (tick - start) / delay + 1, held to the text's length: tick 13 gives 3 / 3 + 1
    // = 2, tick 21 gives 11 / 3 + 1 = 4. Before the start it is -1, which means not shown, as
    // opposed to a length of 0. The end time of -1 means no end, hence the row for tick 500.
    int tick, length;
  } cases[] = {{9, -1}, {10, 1}, {12, 1}, {13, 2}, {15, 2}, {16, 3}, {21, 4}, {22, 5}, {500, 5}};
  for (auto c : cases) EXPECT_EQ(c.length, StoryboardTextLength(&l, c.tick + 1)) << "tick " << c.tick;
  // Without a delay the whole text is there from the first tick, which is scene time 11.
  l.textDelay = 0;
  EXPECT_EQ(5, StoryboardTextLength(&l, 11));
  // Scene time 20 belongs to tick 19, so the end tick itself no longer shows the text.
  l.endTime = 20;
  EXPECT_EQ(5, StoryboardTextLength(&l, 20));
  EXPECT_EQ(-1, StoryboardTextLength(&l, 21));
}

TEST(StoryboardParse, LaterScenesInheritClearColourWindowAndLayerPosition) {
  Storyboard *sb =
      Load(std::string(kHeader) +
           "[Scene 1]\nclearcolor = 10,20,30\nwindow = 0,0,100,50\nlayerall.pos = 5,6\nend.time = 2\n"
           "layer0.anim = 7\nlayer1.text = \"Hi\\nthere\"\nlayer1.anim = 7\nlayer1.font = 3,1,-1,9,8,7\n"
           "sound2.value = 4,5\nsound2.volume = -100\nsound3.value = 6\n"
           "[Scene two]\nend.time = 3\n"
           "[Scenery]\nend.time = 9\n"
           "[Scene]\nclearcolor = 1,2,3\nwindow = -1,0,0,0\nlayerall.pos = 0,1\nbgm = Tune.mp3\n"
           "end.time = 4\n");
  ASSERT_NE(nullptr, sb) << LibErrorTextGet();
  ASSERT_EQ(3, sb->sceneCount);  // [Scenery] is not a scene
  StoryboardScene *a = Scene(sb, 0), *b = Scene(sb, 1), *c = Scene(sb, 2);
  // The first scene counts as a music change even without a bgm key; a later one does so only when
  // it names its own.
  EXPECT_EQ(1, a->musicChange);
  EXPECT_EQ(0, b->musicChange);
  EXPECT_EQ(1, c->musicChange);
  // The path is stored in lower case.
  EXPECT_STREQ("tune.mp3", c->music.path);
  // The second scene gives only its end time, so all these values must have come from the first.
  for (StoryboardScene *s : {a, b}) {
    EXPECT_EQ(10, s->clearColour[0]);
    EXPECT_EQ(30, s->clearColour[2]);
    EXPECT_EQ(1, s->hasWindow);
    EXPECT_EQ(100, s->windowX2);
    EXPECT_EQ(50, s->windowY2);
    EXPECT_EQ(5, s->layerAllX);
    EXPECT_EQ(6, s->layerAllY);
  }
  EXPECT_EQ(1, c->clearColour[0]);
  // A window of -1,0,0,0 switches the inherited one off.
  EXPECT_EQ(0, c->hasWindow);
  EXPECT_EQ(1, c->layerAllY);
  EXPECT_EQ(STORYBOARD_LAYER_ANIM, a->layers[0].kind);
  EXPECT_EQ(7, a->layers[0].actionNo);
  // Layer 0 has no font key: the font stays at -1 and the colour at full 255.
  EXPECT_EQ(-1, a->layers[0].font);
  EXPECT_EQ(255, a->layers[0].g);
  EXPECT_EQ(STORYBOARD_LAYER_TEXT, a->layers[1].kind);  // a text wins over an action
  // The .def holds a backslash and an n as two characters; the parser turns them into one line
  // break.
  EXPECT_STREQ("Hi\nthere", a->layers[1].text);
  EXPECT_EQ(3, a->layers[1].font);
  EXPECT_EQ(-1, a->layers[1].align);
  EXPECT_EQ(7, a->layers[1].b);
  EXPECT_EQ(STORYBOARD_LAYER_EMPTY, a->layers[2].kind);
  ASSERT_NE(nullptr, a->sounds);
  EXPECT_EQ(1, a->sounds->count);  // sound 3 lacks its number
  // The table is keyed by the number in the key name, so sound2 is found at 2 although it is the
  // only entry.
  auto *s = (StoryboardSound *)SlotTableGet(0, 2, a->sounds);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(5, s->number);
  EXPECT_EQ(-100, s->volume);
  // Sounds are not inherited, and a scene without any has no table at all, so users must check for
  // null.
  EXPECT_EQ(nullptr, b->sounds);
  StoryboardFree(sb);
}

TEST(StoryboardParse, BadFilesFailWithAClearMessage) {
  const std::string scene = "[Scene 1]\nend.time = 5\n";
  // The first six rows go through the loader's checks in order, each supplying what the row before
  // lacked: the group, the spr key, a readable sprite file, a readable sound file (or none), a
  // scene, its end time. Reordering those checks in the loader can change which message a row
  // gets.
  struct Case {
    std::string text, message;
  } cases[] = {
      {"[Info]\n" + scene, "Can't access group SceneDef"},
      {"[SceneDef]\n" + scene, "Error: sff file must be specified"},
      {"[SceneDef]\nspr = nothere.sff\n" + scene, "Error reading sprite nothere.sff"},
      {"[SceneDef]\nspr = sb.sff\nsnd = nothere.snd\n" + scene, "Error reading sound nothere.snd"},
      {kHeader, "Need at least one [scene] type act"},
      {std::string(kHeader) + "[Scene 1]\n", "In [Scene 1]: end.time not specified."},
      {std::string(kHeader) + "startscene = 1\n" + scene,
       "startscene 1 is not a scene of this storyboard (0 to 0)"},
      {std::string(kHeader) + "startscene = -1\n" + scene, "startscene -1 is not a scene"},
      {std::string(kHeader) + "[Scene 1]\nend.time = 5\nbg.name = sky\n", "Need at least one [sky] type bg"},
  };
  for (const Case &c : cases) {
    Storyboard *sb = Load(c.text);
    EXPECT_EQ(nullptr, sb) << c.text;
    const std::string got = LibErrorTextGet();
    EXPECT_NE(std::string::npos, got.find(c.message)) << got;
    EXPECT_NE(std::string::npos, got.find("\nCutscene error reading sb.def")) << got;
    // In a passing case sb is null here, so StoryboardFree has to accept null.
    StoryboardFree(sb);
  }
  // A file that can't be opened is reported without the "Cutscene error" line. The full comparison
  // also shows that nothing is left over from the failures above.
  EXPECT_EQ(nullptr, StoryboardLoadFile("absent.def"));
  EXPECT_STREQ("\nTXTPARSE error opening absent.def", LibErrorTextGet());
}

TEST(StoryboardTick, RunsFromTheStartSceneAndLayersFollowTheirTimes) {
  const std::string text =
      std::string(kHeader) + "startscene = 1\n" +
      "[Begin Action 7]\n0,0, 0,0, 5\n"
      "[Scene 1]\nend.time = 2\n"
      "[Scene 2]\nend.time = 4\nlayer3.anim = 7\nlayer3.starttime = 1\nlayer3.endtime = 3\n"
      "layer4.anim = 99\n"
      "[Scene 3]\nend.time = 3\n";
  Storyboard *sb = Load(text);
  ASSERT_NE(nullptr, sb) << LibErrorTextGet();
  StoryboardPlayback *p = &sb->playback;
  // startscene counts from 0, so 1 is the section called [Scene 2].
  EXPECT_EQ(1, p->scene);
  // Start time 1 and end time 3 show the layer at scene times 1 and 2; the end is exclusive.
  const int visible3[] = {0, 1, 1, 0};
  for (int t = 0; t < 4; t++) {
    EXPECT_EQ(0, StoryboardTick(sb));
    EXPECT_EQ(visible3[t], p->visible[3]) << "scene time " << t;
    EXPECT_EQ(0, p->visible[4]) << "action 99 does not exist";
  }
  // The fifth tick is the first of the next scene. Finishing a scene returns 0 as long as another
  // follows; only the last tick of the last scene returns 1, after 4 + 3 = 7 frames.
  EXPECT_EQ(0, StoryboardTick(sb));
  EXPECT_EQ(2, p->scene);
  EXPECT_EQ(1, p->sceneTime);
  EXPECT_EQ(0, StoryboardTick(sb));
  EXPECT_EQ(1, StoryboardTick(sb));
  EXPECT_EQ(7, p->frameCount);
  // Ticking a finished storyboard goes on returning 1.
  EXPECT_EQ(1, StoryboardTick(sb));
  // A reset goes back to the start scene, not to scene 0.
  StoryboardReset(sb);
  EXPECT_EQ(1, p->scene);
  EXPECT_EQ(0, p->sceneTime);
  StoryboardFree(sb);
}

class StoryboardFade : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(PalGlobalEffectInit()); }
  void TearDown() override { PalGlobalEffectShutdown(); }
  // The global effect after ticks ticks of a 100-tick scene.
  PalEffect After(const std::string &fades, int ticks) {
    Storyboard *sb = Load(std::string(kHeader) + "[Scene 1]\nend.time = 100\n" + fades);
    EXPECT_NE(nullptr, sb) << LibErrorTextGet();
    PalEffect e = {};
    if (!sb) return e;
    for (int i = 0; i < ticks; i++) StoryboardTick(sb);
    // Clears what an earlier case left in the global effect, so that only this storyboard's fade
    // is measured.
    PalGlobalEffectReset();
    StoryboardApplyFade(sb);
    // The effect is copied out before the storyboard is freed.
    e = PalGlobalEffectGet()->current;
    StoryboardFree(sb);
    return e;
  }
};

TEST_F(StoryboardFade, FadesFromAndToBlackOrWhite) {
  // A fade-in has done ticks - 1 steps: after 16 ticks 15 / 30 of 256 is 128. A fade-out of 20
  // starts at 100 - 20 = 80, so 85 ticks leave 256 - 256 * 5 / 20 = 192. Black fades scale mul and
  // leave add at 0; white ones keep mul at 256 and move add. A colour of 128 fades like full
  // white: halfway, add is 128, not 64.
  struct Case {
    const char *fades;
    int ticks, mul, add;
  } cases[] = {
      {"fadein.time = 30\n", 1, 0, 0},
      {"fadein.time = 30\n", 16, 128, 0},
      {"fadein.time = 30\n", 31, 256, 0},
      {"fadein.time = 30\nfadein.col = 255\n", 1, 256, 256},
      {"fadein.time = 30\nfadein.col = 255\n", 31, 256, 0},
      {"fadeout.time = 20\n", 80, 256, 0},
      {"fadeout.time = 20\n", 85, 192, 0},
      {"fadeout.time = 20\n", 90, 128, 0},
      {"fadeout.time = 20\n", 100, 0, 0},
      {"fadeout.time = 20\nfadeout.col = 128\n", 90, 256, 128},
  };
  for (const Case &c : cases) {
    const PalEffect e = After(c.fades, c.ticks);
    EXPECT_EQ(c.mul, e.mulR) << c.fades << " t=" << c.ticks;
    EXPECT_EQ(c.mul, e.mulB) << c.fades << " t=" << c.ticks;
    EXPECT_EQ(c.add, e.addG) << c.fades << " t=" << c.ticks;
  }
}

// The clear colour fills the whole target; the window clips the layers; both follow the scale and offset.
TEST(StoryboardDraw, ClearColourWindowAndLayersFollowScaleAndOffset) {
  Storyboard *sb = Load(std::string(kHeader) + "[Begin Action 1]\n0,0, 0,0, -1\n" +
                        "[Scene 1]\nclearcolor = 0,0,255\nwindow = 10,10,19,19\nlayerall.pos = 2,2\n"
                        "layer0.anim = 1\nlayer0.offset = 6,6\nend.time = 9\n");
  ASSERT_NE(nullptr, sb) << LibErrorTextGet();
  ASSERT_TRUE(PalGlobalEffectInit());
  // Smaller than the scaled storyboard, so the clear colour has to reach the target's own corners.
  FixtureTarget target(160, 80);
  StoryboardSetScale(sb, 2.0f, 2.0f);
  sb->offsetX = 53;
  // The tick decides which layers are visible, so it must come before the draw.
  StoryboardTick(sb);
  StoryboardDraw(sb);
  // Pixels are 16-bit 5-6-5: red in the top five bits, blue in the lowest five.
  const uint16_t blue = 0x001F, red = 0xF800;
  // the sprite covers x 53 + 16 .. 53 + 23 and y 16 .. 23; the window starts at 53 + 20 and 20
  const struct {
    // (53 + 17, 17) is on the sprite but outside the window, (53 + 21, 17) only above it, and (53
    // + 24, 21) is inside the window but one pixel past the sprite.
    int x, y;
    uint16_t colour;
  } cases[] = {{0, 0, blue},       {159, 79, blue},    {53 + 17, 17, blue}, {53 + 21, 17, blue},
               {53 + 21, 21, red}, {53 + 23, 23, red}, {53 + 24, 21, blue}};
  for (auto c : cases) EXPECT_EQ(c.colour, target.Pixel(c.x, c.y)) << c.x << "," << c.y;
  EXPECT_EQ(0, DrawTargetGet()->clipLeft) << "the clip is restored";
  EXPECT_EQ(159, DrawTargetGet()->clipRight);
  StoryboardFree(sb);
  PalGlobalEffectShutdown();
}

// StoryboardPlay in this process, with the keyboard and a screen buffer set up as start-up does.
class StoryboardPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument 0 keeps a video driver already chosen in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    ASSERT_NE(nullptr, SDL_SetVideoMode(640, 480, 16, SDL_SWSURFACE));
    ASSERT_TRUE(GameVarsAlloc());
    gGameVars->config.gameWidth = 640;
    gGameVars->config.gameHeight = 480;
    gGameVars->config.speedup = 1;
    gGameVars->screen = ScreenBufferCreate(640, 480);
    gGameVars->drawList = DrawListCreate(8);
    ASSERT_TRUE(PalGlobalEffectInit());
    ClockInit();
    KeyboardInit();
    ASSERT_TRUE(KeyStateInstall());
    InputKeys *k = InputKeysGet();
    // Unbinds everything first, so that only the two keys set below can act as a direction or a
    // button.
    for (int p = 0; p < 2; p++)
      for (int b = 0; b < 13; b++) {
        k->keys[p][b] = KEYCONFIG_UNSET_KEY;
        k->activeJoy[p][b] = KEYCONFIG_UNSET_BUTTON;
      }
    k->keys[1][BUTTON_UP] = SDLK_UP;
    k->keys[1][BUTTON_A] = SDLK_a;
  }
  void TearDown() override {
    KeyStateUninstall();
    KeyboardShutdown();
    PalGlobalEffectShutdown();
    // Deselects the screen buffer before it is freed, so the current target doesn't point at freed
    // memory. gGameVars goes after its members, which are reached through it.
    ScreenBufferSelect(nullptr);
    DrawListFree(gGameVars->drawList);
    SprSetFree(gGameVars->screen);
    free(gGameVars);
    gGameVars = nullptr;
    SDL_Quit();
  }
  // StoryboardPlay returns only when playback is over, so a key has to be queued before the call.
  static void PushKey(SDLKey key) {
    SDL_Event ev = KeyEvent(key, true);
    ASSERT_EQ(0, SDL_PushEvent(&ev));
  }
  // The status log written since the call.
  static std::string LogAfter(size_t from) { return ReadText("tovak.log").substr(from); }
};

TEST_F(StoryboardPlayTest, AButtonCancelsADirectionDoesNot) {
  LogPrintf("mark\n");
  WriteSprites("sb.sff");
  // Far too long to finish by itself in a test; only a cancelling key ends it soon. The short one
  // must end on its own.
  WriteText("long.def", std::string(kHeader) + "[Scene 1]\nend.time = 100000\n");
  WriteText("short.def", std::string(kHeader) + "[Scene 1]\nend.time = 3\nlayer0.text = \"x\"\n");

  size_t at = ReadText("tovak.log").size();
  PushKey(SDLK_a);
  StoryboardPlay("long.def");
  std::string log = LogAfter(at);
  EXPECT_NE(std::string::npos, log.find("Playing storyboard long.def: scene\n")) << log;
  // k61 is the key code in hexadecimal: SDLK_a is 97, or 0x61.
  EXPECT_NE(std::string::npos, log.find("Storyboard playback canceled 10:1 k61 p0\n")) << log;
  EXPECT_NE(std::string::npos, log.find("Finished playing storyboard long.def: scene\n")) << log;

  at = ReadText("tovak.log").size();
  PushKey(SDLK_UP);
  StoryboardPlay("short.def");
  log = LogAfter(at);
  EXPECT_EQ(std::string::npos, log.find("canceled")) << log;
  EXPECT_NE(std::string::npos, log.find("Storyboard playback finished OK\n")) << log;

  at = ReadText("tovak.log").size();
  // Escape needs no binding and logs a message of its own.
  PushKey(SDLK_ESCAPE);
  StoryboardPlay("long.def");
  EXPECT_NE(std::string::npos, LogAfter(at).find("Storyboard playback canceled by Esc\n"));
}

TEST_F(StoryboardPlayTest, MissingOrBadFilesOnlyLog) {
  LogPrintf("mark\n");
  size_t at = ReadText("tovak.log").size();
  StoryboardPlay("");
  StoryboardPlay("nowhere.def");
  WriteText("bad.def", "[SceneDef]\nspr = sb.sff\n");
  // With the sprite file present the load gets as far as the missing scene, which is the error
  // expected below.
  WriteSprites("sb.sff");
  StoryboardPlay("bad.def");
  const std::string log = LogAfter(at);
  // Position 0 also proves that the call with an empty name logged nothing.
  EXPECT_EQ(0u, log.find("Playing storyboard nowhere.def: scene\nStoryboard file not found: nowhere.def\n"))
      << log;
  EXPECT_NE(std::string::npos,
            log.find("Need at least one [scene] type act\nCutscene error reading ./bad.def\n"
                     "Error loading storyboard: bad.def\n"))
      << log;
}

}  // namespace
