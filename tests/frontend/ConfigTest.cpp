/*
 * Writes small configuration files, loads them and checks where the values land: the global game
 * variables, the input tables, the video mode, the sprite reader's setting and the language code.
 * A builder makes the smallest text that loads and adds the lines of a case, so each table row
 * states just its difference. The fixture allocates the game variables before a test and frees
 * them after it, and resets the shared input tables and language. Later tests cover the files
 * themselves: the first-run flag rewritten in place, key settings written back, and the shipped
 * configuration.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "FrontendTestDir.h"
#include "audio/BGM.h"
#include "core/Input.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "core/StrUtil.h"
#include "core/TxtParse.h"
#include "core/Video.h"
#include "frontend/Config.h"
#include "frontend/GameVars.h"
#include "graphics/Sff.h"

namespace {

// Group name first, then the text to put in it, which may hold several lines parted by line
// breaks.
typedef std::vector<std::pair<std::string, std::string>> GroupLines;

// Leaving out one of these makes the load fail, as the failure table below checks group by group.
const char *const kRequiredGroups[] = {"Rules", "Config", "Video", "Sound", "Misc", "Arcade", "Input"};

// The smallest configuration that loads: every required group, only
// gametype set; lines are added below their group's header.
std::string MakeConfig(const GroupLines &lines, const std::string &skipGroup = "") {
  std::string text;
  for (const char *group : kRequiredGroups) {
    // Lines given for the skipped group are lost with it, because the last loop adds those of
    // unlisted groups alone.
    if (skipGroup == group) continue;
    text += std::string("[") + group + "]\n";
    // True when the caller brings a gametype line, so that the default isn't written as well and
    // the case's own value is the one read. rfind with position 0 is a plain test of the
    // beginning.
    bool ownType = false;
    for (const auto &l : lines) ownType |= l.first == "Rules" && l.second.rfind("gametype", 0) == 0;
    if (std::string(group) == "Rules" && !ownType) text += "gametype = Match\n";
    for (const auto &l : lines)
      if (l.first == group) text += l.second + "\n";
  }
  // Groups outside the required list, such as Debug or P1 Keys, go to the end. Each entry writes
  // its own header, so put all lines of such a group into one entry.
  for (const auto &l : lines) {
    bool known = false;
    for (const char *group : kRequiredGroups) known |= l.first == group;
    if (!known) text += "[" + l.first + "]\n" + l.second + "\n";
  }
  return text;
}

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorTextClear();
    // The key tables are shared by the whole program, so without this a test could pass on numbers
    // loaded by an earlier one.
    InputKeys *k = InputKeysGet();
    memset(k->keys, 0, sizeof k->keys);
    memset(k->joy, 0, sizeof k->joy);
    memset(k->activeJoy, 0, sizeof k->activeJoy);
    ASSERT_TRUE(GameVarsAlloc());
  }
  void TearDown() override {
    // The plugin list hangs on the game variables, so it has to be freed while they still exist.
    // The language code is global as well and would change how later tests read their files.
    BGMFreePluginConfig(gGameVars->config.musicPlugins);
    free(gGameVars);
    gGameVars = nullptr;
    SetLanguageCode(NULL);
  }
  int Load(const std::string &text) {
    FrontendTestDir::Write("data/tovak.cfg", text);
    return ConfigLoad();
  }
  FrontendTestDir dir_;
};

// Results are compared as double, which lets integers, enum values, flags and fractions share one
// table. The integers used here are small enough to be exact in it.
struct ValueCase {
  const char *name;
  GroupLines lines;
  std::function<double(const GameVars *)> get;
  double expected;
};

// Makes a reader without captures for one field of the record. Settings kept elsewhere, such as
// the joystick switches, need a lambda written out in the table.
#define FIELD(expr) [](const GameVars *g) { return (double)(g->expr); }
// The configured video mode: 0 width, 1 height, 2 depth.
#define VIDEO_MODE(i)                         \
  [](const GameVars *) {                      \
    int m[3];                                 \
    VideoConfiguredMode(&m[0], &m[1], &m[2]); \
    return (double)m[i];                      \
  }

// Numbers out of range are pulled to the nearest limit and don't fail the load: helpermax 100
// becomes 56 and 0 becomes 4, explodmax stays within 8 to 16384. Centres are whole numbers, (size
// - 1) / 2, so 641 gives 320 and 480 gives 239. The least int as width gives centre 0, the same as
// a width of 1.
TEST_F(ConfigTest, DefaultsAndClamps) {
  // Some values aren't stored as written. playercache 3 is kept as 5, reversestereo 1 becomes
  // direction -1, and the resample quality is 0 with SDL whatever the file says. Video size
  // follows the game size unless given. speedup is ignored while debug mode is off, and debug = 1
  // switches it on. The ramp indexes are mode (arcade, team, survival), start or end, then the
  // first or second number: survival end 9,2 puts 9 at [2][1][0].
  const ValueCase cases[] = {
      {"attack mul", {}, FIELD(config.attackLifeToPowerMul), 3.0},
      {"gethit mul", {}, FIELD(config.getHitLifeToPowerMul), 2.0},
      {"super defence mul", {}, FIELD(config.superTargetDefenceMul), 1.0},
      {"game type m", {}, FIELD(config.gameType), 1},
      {"game type v", {{"Rules", "gametype = Versus"}}, FIELD(config.gameType), 0},
      {"game width", {}, FIELD(config.gameWidth), 640},
      {"game height", {}, FIELD(config.gameHeight), 480},
      {"game speed", {}, FIELD(config.gameSpeed), 60},
      {"draw shadows", {}, FIELD(config.drawShadows), 1},
      {"firstrun", {}, FIELD(config.firstRun), 0},
      {"afterimagemax missing", {}, FIELD(config.afterImageMax), 1},
      {"afterimagemax kept", {{"Config", "afterimagemax = 9"}}, FIELD(config.afterImageMax), 9},
      {"layeredspritemax missing", {}, FIELD(config.layeredSpriteMax), 32},
      {"layeredspritemax small", {{"Config", "layeredspritemax = 31"}}, FIELD(config.layeredSpriteMax), 32},
      {"layeredspritemax kept", {{"Config", "layeredspritemax = 33"}}, FIELD(config.layeredSpriteMax), 33},
      {"decompression missing", {}, FIELD(config.spriteDecompressionBufferSize), 128},
      {"explodmax", {{"Config", "explodmax = -5"}}, FIELD(config.explodMax), 8},
      {"sysexplodmax", {}, FIELD(config.sysExplodMax), 8},
      {"helpermax 100", {{"Config", "helpermax = 100"}}, FIELD(config.helperMax), 56},
      {"helpermax 0", {{"Config", "helpermax = 0"}}, FIELD(config.helperMax), 4},
      {"helpermax 20", {{"Config", "helpermax = 20"}}, FIELD(config.helperMax), 20},
      {"projectiles", {}, FIELD(config.playerProjectileMax), 5},
      {"palettes", {{"Config", "playerpalmax = 11"}}, FIELD(config.playerPalMax), 12},
      {"centre x", {{"Config", "gamewidth = 641"}}, FIELD(config.gameCoord.centreX), 320},
      {"game width of the least int",
       {{"Config", "gamewidth = -2147483648"}},
       FIELD(config.gameCoord.centreX),
       0},
      {"game height huge", {{"Config", "gameheight = 65536"}}, FIELD(config.gameHeight), 8192},
      {"layeredspritemax huge",
       {{"Config", "layeredspritemax = 2147483647"}},
       FIELD(config.layeredSpriteMax),
       65536},
      {"explodmax huge", {{"Config", "explodmax = 99999999"}}, FIELD(config.explodMax), 16384},
      {"palettes huge", {{"Config", "playerpalmax = 99999999"}}, FIELD(config.playerPalMax), 1024},
      {"decompression huge",
       {{"Config", "spritedecompressionbuffersize = 2147483647"}},
       FIELD(config.spriteDecompressionBufferSize),
       1 << 18},
      {"video height huge", {{"Video", "height = 50000"}}, VIDEO_MODE(1), 8192},
      {"video width zero", {{"Video", "width = 0"}}, VIDEO_MODE(0), 1},
      {"centre y", {{"Config", "gameheight = 480"}}, FIELD(config.gameCoord.centreY), 239},
      {"aspect", {}, FIELD(config.gameCoord.aspect), 0.75},
      {"debug off", {{"Debug", "allowdebugmode = 0\nspeedup = 1"}}, FIELD(config.speedup), 0},
      {"debug forces allow", {{"Debug", "debug = 1"}}, FIELD(config.allowDebugMode), 1},
      {"debug reads speedup", {{"Debug", "debug = 1\nspeedup = 1"}}, FIELD(config.speedup), 1},
      {"video width follows game", {{"Config", "gamewidth = 800"}}, VIDEO_MODE(0), 800},
      {"video height follows game", {{"Config", "gameheight = 600"}}, VIDEO_MODE(1), 600},
      {"video width own", {{"Video", "width = 1024"}}, VIDEO_MODE(0), 1024},
      {"depth", {}, VIDEO_MODE(2), 0},
      {"vretrace", {}, FIELD(config.vretrace), 0},
      {"windowed", {}, FIELD(config.videoFlags), 0},
      {"fullscreen", {{"Video", "fullscreen = 1"}}, FIELD(config.videoFlags), VIDEO_FLAG_FULLSCREEN},
      {"render system", {{"Video", "rendermode = System"}}, FIELD(config.renderMode), RENDER_MODE_SOFTWARE},
      {"render opengl",
       {{"Video", "rendermode = OpenGLScreen"}},
       FIELD(config.renderMode),
       RENDER_MODE_OPENGL},
      {"render directx", {{"Video", "rendermode = DirectX"}}, FIELD(config.videoFlags), VIDEO_FLAG_DIRECTX},
      {"blit pageflip", {{"Video", "blitmode = PageFlip"}}, FIELD(config.videoFlags), VIDEO_FLAG_DOUBLEBUF},
      {"sound", {}, FIELD(volume.soundEnabled), 1},
      {"sound off", {{"Sound", "sound = 0"}}, FIELD(volume.soundEnabled), 0},
      {"stereo effects", {}, FIELD(config.stereoEffects), 1},
      {"panning", {}, FIELD(config.panningWidth), 160},
      {"stereo missing", {}, FIELD(config.stereoDirection), 1},
      {"stereo 0", {{"Sound", "reversestereo = 0"}}, FIELD(config.stereoDirection), 1},
      {"stereo 1", {{"Sound", "reversestereo = 1"}}, FIELD(config.stereoDirection), -1},
      {"sfx method", {}, FIELD(config.sfxResampleMethod), RESAMPLE_LIBRESAMPLE},
      {"sfx method sdl",
       {{"Sound", "SFXResampleMethod = sdl"}},
       FIELD(config.sfxResampleMethod),
       RESAMPLE_SDL},
      {"sfx method other",
       {{"Sound", "SFXResampleMethod = fast"}},
       FIELD(config.sfxResampleMethod),
       RESAMPLE_LIBRESAMPLE},
      {"sfx quality", {{"Sound", "SFXResampleQuality = 3"}}, FIELD(config.sfxResampleQuality), 3},
      {"sfx quality with sdl",
       {{"Sound", "SFXResampleMethod = SDL\nSFXResampleQuality = 3"}},
       FIELD(config.sfxResampleQuality),
       0},
      {"bgm method sdl",
       {{"Sound", "BGMResampleMethod = SDL"}},
       FIELD(config.bgmResampleMethod),
       RESAMPLE_SDL},
      {"bgm quality", {{"Sound", "BGMResampleQuality = 2"}}, FIELD(config.bgmResampleQuality), 2},
      {"master", {}, FIELD(volume.master), 100},
      {"wav", {{"Sound", "wavvolume = 50.25"}}, FIELD(volume.sfx), 50.25},
      {"bgm", {}, FIELD(volume.music), 100},
      {"rate", {}, FIELD(config.sampleRate), 44100},
      {"channels", {}, FIELD(config.channels), 2},
      {"bits", {}, FIELD(config.bitDepth), 16},
      {"buffer", {}, FIELD(config.bufferSize), 11},
      {"wav channels", {}, FIELD(config.wavChannels), 8},
      {"player cache", {}, FIELD(config.playerCache), 2},
      {"player cache 3", {{"Misc", "playercache = 3"}}, FIELD(config.playerCache), 5},
      {"precache", {}, FIELD(config.precache), 0},
      {"buffered read", {}, [](const GameVars *) { return (double)SffGetBufferedRead(); }, 0},
      {"buffered read on",
       {{"Misc", "bufferedread = 1"}},
       [](const GameVars *) { return (double)SffGetBufferedRead(); },
       1},
      {"unload system", {}, FIELD(config.unloadSystem), 0},
      {"sfx bg default", {}, FIELD(config.sfxBackgroundMode), SFX_BG_PLAY},
      {"sfx bg mute", {{"Misc", "sfxbackgroundmode = Mute"}}, FIELD(config.sfxBackgroundMode), SFX_BG_MUTE},
      {"sfx bg other", {{"Misc", "sfxbackgroundmode = pause"}}, FIELD(config.sfxBackgroundMode), SFX_BG_PLAY},
      {"bgm bg default", {}, FIELD(config.bgmBackgroundMode), BGM_BG_PLAY},
      {"bgm bg pause",
       {{"Misc", "bgmbackgroundmode = pause"}},
       FIELD(config.bgmBackgroundMode),
       BGM_BG_PAUSE},
      {"bgm bg mute", {{"Misc", "bgmbackgroundmode = mute"}}, FIELD(config.bgmBackgroundMode), BGM_BG_MUTE},
      {"bgm bg other", {{"Misc", "bgmbackgroundmode = loud"}}, FIELD(config.bgmBackgroundMode), BGM_BG_PLAY},
      {"random colour", {}, FIELD(config.aiRandomColor), 0},
      {"cheat", {{"Arcade", "ai.cheat = 1"}}, FIELD(config.aiCheat), 1},
      {"ramp default", {}, FIELD(config.aiRamp[0][0][1]), 0},
      {"arcade ramp start", {{"Arcade", "arcade.AIramp.start = 3, 7"}}, FIELD(config.aiRamp[0][0][1]), 7},
      {"survival ramp end", {{"Arcade", "survival.AIramp.end = 9,2"}}, FIELD(config.aiRamp[2][1][0]), 9},
      {"team ramp end", {{"Arcade", "team.AIramp.end = 4,5"}}, FIELD(config.aiRamp[1][1][1]), 5},
      {"joystick type",
       {{"Input", "p2.joystick.type = 1"}},
       [](const GameVars *) { return (double)InputKeysGet()->joyEnabled[1]; },
       1},
      {"joystick off", {}, [](const GameVars *) { return (double)InputKeysGet()->joyEnabled[0]; }, 0},
  };
  for (const ValueCase &c : cases) {
    // Stops at the first failed load, since the values of a half-read configuration would say
    // nothing.
    ASSERT_EQ(1, Load(MakeConfig(c.lines))) << c.name << ": " << ErrorTextGet();
    EXPECT_DOUBLE_EQ(c.expected, c.get(gGameVars)) << c.name;
    // Zeroed so that a value left by this case can't satisfy the next one.
    memset(gGameVars, 0, sizeof *gGameVars);
  }
}

TEST_F(ConfigTest, FailuresNameTheCause) {
  struct FailCase {
    std::string text;
    const char *message;
  };
  // Texts are compared whole, and a missing gametype gives the same one as an unknown gametype.
  // Unknown render and blit modes fail the load, unlike an unknown resample method, which falls
  // back to the default. A key group is needed just for a player who uses the keyboard: the last
  // case supplies P1 Keys and still fails, on player 2.
  const FailCase cases[] = {
      {MakeConfig({}, "Rules"), "Can't load rules."},
      {MakeConfig({{"Rules", "gametype = x"}}), "Can't get game type."},
      {"[Rules]\n[Config]\n[Video]\n[Sound]\n[Misc]\n[Arcade]\n[Input]\n", "Can't get game type."},
      {MakeConfig({}, "Config"), "Can't access config."},
      {MakeConfig({}, "Video"), "Can't load video config: [video]"},
      {MakeConfig({{"Video", "rendermode = opengl"}}), "Unrecognised RenderMode: opengl"},
      {MakeConfig({{"Video", "blitmode = xor"}}), "Unrecognised BlitMode: xor"},
      {MakeConfig({}, "Sound"), "Can't load sound config: [sound]"},
      {MakeConfig({}, "Misc"), "Can't load misc config."},
      {MakeConfig({}, "Arcade"), "Can't load arcade config."},
      {MakeConfig({}, "Input"), "Can't load input config."},
      {MakeConfig({{"Input", "p1.usekeyboard = 1"}}), "Can't read p1 key config."},
      {MakeConfig({{"Input", "p2.usekeyboard = 1"}, {"P1 Keys", "Jump = 1"}}), "Can't read p2 key config."},
  };
  for (const FailCase &c : cases) {
    ErrorTextClear();
    EXPECT_EQ(0, Load(c.text)) << c.message;
    EXPECT_STREQ(c.message, ErrorTextGet());
    memset(gGameVars, 0, sizeof *gGameVars);
  }
  // The last case left its file behind, so it has to go before the missing-file message can be
  // seen.
  remove("data/tovak.cfg");
  EXPECT_EQ(0, ConfigLoad());
  EXPECT_STREQ("Can't open config file data/tovak.cfg.", ErrorTextGet());
}

// The load returns 1 and stays windowed, yet the error text is set. Callers must judge by the
// return value and not by whether there is a text.
TEST_F(ConfigTest, UnknownFullscreenValueOnlyLeavesItsMessage) {
  ASSERT_EQ(1, Load(MakeConfig({{"Video", "fullscreen = yes"}})));
  EXPECT_EQ(0u, gGameVars->config.videoFlags & VIDEO_FLAG_FULLSCREEN);
  EXPECT_STREQ("Unrecognised fullscreen option: yes.", ErrorTextGet());
}

TEST_F(ConfigTest, KeyTables) {
  // Mixes three states: player 1 has keys and an enabled joystick without a group, player 2 has a
  // joystick group that isn't enabled. A = 0 in the key group counts as unset and is read back as
  // 512.
  ASSERT_EQ(1, Load(MakeConfig({{"Input", "p1.usekeyboard = 1\np1.joystick.type = 1"},
                                {"P1 Keys", "Jump = 273\nA = 0\nStart = 13"},
                                {"P2 Joystick", "Jump = 7\nZ = 12"}})));
  const InputKeys &k = *InputKeysGet();
  // keyboard: given keys, every other entry unset (512)
  EXPECT_EQ(273, k.keys[0][BUTTON_UP]);
  EXPECT_EQ(13, k.keys[0][BUTTON_START]);
  EXPECT_EQ(512, k.keys[0][BUTTON_A]);
  EXPECT_EQ(512, k.keys[0][12]);
  for (int i = 1; i <= 12; ++i) EXPECT_EQ(512, k.keys[1][i]) << i;  // p2.usekeyboard 0: group not read
  // a missing joystick group: Jump 1, Crouch 2, Left 3, Right 4, the rest 128
  const int p1Joy[13] = {0, 1, 4, 2, 3, 128, 128, 128, 128, 128, 128, 128, 128};
  // The table follows the button numbers, which run up, right, down, left. That is why the
  // defaults 1 to 4 appear as 1, 4, 2, 3. Entry 0 belongs to no button and stays 0.
  for (int i = 0; i < 13; ++i) EXPECT_EQ(p1Joy[i], k.joy[0][i]) << i;
  EXPECT_EQ(7, k.joy[1][BUTTON_UP]);
  EXPECT_EQ(12, k.joy[1][BUTTON_Z]);
  // Not named in the group, so it keeps its default: a joystick group changes the keys it lists
  // and leaves the rest.
  EXPECT_EQ(4, k.joy[1][BUTTON_RIGHT]);
  // player 1's joystick is enabled: its active table is the configured one;
  // player 2's is not: all unset
  for (int i = 1; i <= 12; ++i) {
    // Player 2's table was filled above from the group, so the 128s in the active table come from
    // the switch and not from missing settings.
    EXPECT_EQ(k.joy[0][i], k.activeJoy[0][i]) << i;
    EXPECT_EQ(128, k.activeJoy[1][i]) << i;
  }
}

TEST_F(ConfigTest, FirstRunIsClearedInPlaceKeepingComments) {
  const std::string before =
      MakeConfig({{"Config", "; first start\nFirstRun = 1      ; shows the notice\nGameWidth = 640"}});
  std::string after = before;
  // Old and new text are both 13 characters long, so the comment after the value stays in its
  // column. Comparing the whole file then proves that nothing but the digit changed.
  after.replace(after.find("FirstRun = 1 "), 13, "FirstRun = 0 ");
  ASSERT_EQ(1, Load(before));
  // The flag is cleared on disk alone. In memory it stays 1, so this run can still act on it.
  EXPECT_EQ(1, gGameVars->config.firstRun);
  EXPECT_EQ(after, FrontendTestDir::Read("data/tovak.cfg"));
}

TEST_F(ConfigTest, FirstRunRewriteKeepsLinksAndReadOnlyFiles) {
  const std::string before = MakeConfig({{"Config", "FirstRun = 1"}});
  std::string after = before;
  after.replace(after.find("FirstRun = 1"), 12, "FirstRun = 0");

  // A linked configuration: the link's target gets the cleared flag.
  FrontendTestDir::Write("data/real.cfg", before);
  // The link's target is relative to the folder of the link, so it names data/real.cfg.
  ASSERT_EQ(0, symlink("real.cfg", "data/tovak.cfg"));
  ASSERT_EQ(1, ConfigLoad()) << ErrorTextGet();
  EXPECT_EQ(after, FrontendTestDir::Read("data/real.cfg"));
  struct stat st;
  // lstat looks at the link itself, where stat would follow it. A rewrite that put a new file in
  // place of the path would pass the text check but fail this one.
  ASSERT_EQ(0, lstat("data/tovak.cfg", &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  // A read-only one in a writable folder stays as it is, and the log says why.
  ASSERT_EQ(0, unlink("data/tovak.cfg"));
  FrontendTestDir::Write("data/tovak.cfg", before);
  // Set after the text is written, as the write needs access. The load must still succeed: failing
  // to clear the flag is worth a log line, not an error.
  ASSERT_EQ(0, chmod("data/tovak.cfg", 0444));
  ASSERT_EQ(1, ConfigLoad()) << ErrorTextGet();
  EXPECT_EQ(before, FrontendTestDir::Read("data/tovak.cfg"));
  EXPECT_NE(std::string::npos,
            FrontendTestDir::Read("tovak.log").find("data/tovak.cfg is read-only; left as it is."));
}

TEST_F(ConfigTest, LanguagePrefixAppliesToLaterFiles) {
  // The quotes around the value aren't part of the code, which is read back as plain ja.
  ASSERT_EQ(1, Load(MakeConfig({{"Config", "language = \"ja\""}})));
  EXPECT_STREQ("ja", LanguageCodeGet());
  FrontendTestDir::Write("data/other.def", "[Info]\nname = plain\n[ja.Info]\nname = local\n");
  // Opened after the load because the language has to be set by then. The search asks for Info,
  // yet the value comes from [ja.Info], although the plain group stands first in the file.
  TxtParseFile *f = TxtParseOpen("data/other.def");
  ASSERT_NE(nullptr, f);
  ASSERT_GE(TxtParseFindGroup(f, "Info"), 0);
  EXPECT_STREQ("local", TxtParseGetValue(f, "name"));
  TxtParseClose(f);
}

TEST_F(ConfigTest, KeyConfigWriteTouchesOnlyKeysThatExist) {
  // The group holds just two of the keys, so the comparison at the end shows that the others
  // aren't added.
  FrontendTestDir::Write("data/tovak.cfg", "[P1 Keys]\nJump = 1   ; up\nA = 2\n");
  TxtParseFile *f = TxtParseOpenConfig();
  ASSERT_NE(nullptr, f);
  // Indexed by button number, with entry 0 unused: Jump takes entry 1, which is 50, and A takes
  // entry 5, which is 54.
  int table[13] = {0, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 0};
  // Finding the group also selects it. KeyConfigWrite is given no group name, so this has to come
  // first.
  ASSERT_GE(TxtParseFindGroup(f, "P1 Keys"), 0);
  KeyConfigWrite(table, f);
  ASSERT_EQ(1, TxtParseWriteConfig(f));
  TxtParseClose(f);
  // The value grew by one character and the gap before the comment shrank by one, from three
  // spaces to two, so the comment keeps its column.
  EXPECT_EQ("[P1 Keys]\nJump = 50  ; up\nA = 54\n", FrontendTestDir::Read("data/tovak.cfg"));
}

TEST_F(ConfigTest, ShippedConfigurationLoads) {
  // Works on a copy, because a load may rewrite the file to clear the first-run flag and must not
  // change the source folder. TOVAK_SOURCE_DIR has to be a string literal for the joining to
  // compile.
  FrontendTestDir::Write("data/tovak.cfg", FrontendTestDir::Read(TOVAK_SOURCE_DIR "/game/data/tovak.cfg"));
  ASSERT_EQ(1, ConfigLoad()) << ErrorTextGet();
  const GameVars *g = gGameVars;
  EXPECT_EQ(640, g->config.gameWidth);
  EXPECT_EQ(RENDER_MODE_SOFTWARE, g->config.renderMode);
  EXPECT_EQ(0u, g->config.videoFlags);
  EXPECT_EQ(273, InputKeysGet()->keys[0][BUTTON_UP]);
  EXPECT_STREQ("en", LanguageCodeGet());
  ASSERT_NE(nullptr, g->config.musicPlugins);
  // Ends the test on a wrong count, as the entries are indexed below. Their order is checked too.
  ASSERT_EQ(2, g->config.musicPlugins->count);
  EXPECT_STREQ("mpg123", g->config.musicPlugins->entries[0].name);
  EXPECT_STREQ("sdlmix", g->config.musicPlugins->entries[1].name);
}

}  // namespace
