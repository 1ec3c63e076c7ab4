/*
 * Tests how music plug-ins are configured, registered and found by file extension, and how BGMInit
 * reacts when one of them fails. Most tests go through the fixture's Init, which parses a [Music]
 * group into a plug-in list and starts the music system with it; others register bare tables
 * directly. Registrations and settings are global to the process, so TearDown has to undo them
 * after each test. Results are read from return values, lookups and the log text.
 */
#include "audio/BGM.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "MusicTestSupport.h"
#include "audio/BGMThread.h"
#include "audio/plugins/Mp3Plugin.h"
#include "core/Containers.h"
#include "support/TempWorkDir.h"

using music_test::Group;
using music_test::LogMark;

namespace {

// The variable exists only so that the registration runs during static initialization, before the
// tests start. GoogleTest takes ownership of the environment.
const ::testing::Environment *const kDir =
    ::testing::AddGlobalTestEnvironment(new TempWorkDirEnv("tovak_bgmreg"));

unsigned V1(void) { return 0x01000000u; }
unsigned V09(void) { return 0x00090000u; }
const char *NoExt(void) { return ""; }

// The remaining entries stay null, so such a table serves for registration and lookup but cannot
// play anything.
BGMSubsystem Table(unsigned (*version)(void)) {
  BGMSubsystem t = {};
  t.version = version;
  t.extensions = NoExt;
  return t;
}

int FakeDevice(AudioFormat *out, int *frames) {
  *out = AudioFormat{44100.0, 73, 2};
  *frames = 1024;
  return 1;
}

class BGMRegistry : public ::testing::Test {
 protected:
  // Both settings must be in place before Init, because BGMInit uses the device format and looks
  // for plug-in libraries.
  void SetUp() override {
    BGMSetDeviceFormatSource(FakeDevice);
    BGMSetPluginDir(TOVAK_BINARY_DIR "/test-plugins");
  }
  // The music system is shut down before its subsystems are unregistered, so nothing is still
  // playing through a table when it goes.
  void TearDown() override {
    BGMShutdown();
    BGMUnregisterAll();
    Mp3PluginSetLibraryName(NULL);
  }
  // Parses a [Music] group and starts the music system with it.
  int Init(const std::string &music) {
    Group g("[Music]\n" + music, "Music");
    BGMPluginConfig *list = BGMParsePluginConfig(g.f);
    int r = BGMInit(list, BGM_RESAMPLE_LIBRESAMPLE, 0, 100);
    // The list is freed while the music system may be running, so BGMInit must not keep pointers
    // into it.
    BGMFreePluginConfig(list);
    return r;
  }
};

TEST_F(BGMRegistry, FindsTheSubsystemByWholeExtensionItems) {
  BGMSubsystem a = Table(V1), b = Table(V1), c = Table(V1);
  ASSERT_TRUE(BGMRegisterWithExtensions(&a, "mp3x,mp3"));
  // Both b and c hold mp3 as a whole item, and b wins because it was registered first.
  ASSERT_TRUE(BGMRegisterWithExtensions(&b, "ogg,mp3"));
  ASSERT_TRUE(BGMRegisterWithExtensions(&c, "mod,xm,mp3"));
  struct Case {
    const char *path;
    const BGMSubsystem *want;
  } cases[] = {
      {"music/theme.MP3", &b},  // a's list holds "mp3" only inside "mp3x"
      {"music.d/track", NULL},  // the text after the last '.' holds a '/'
      {"song.x", NULL},         // one-letter extensions find nothing
      {"song.", NULL},         {"song", NULL},   {"a:b.xm", &c},    {"dir.mod\\file", NULL},
      {"tune.Xm", &c},         {"tune.ogg", &b}, {"tune.mp", NULL},
  };
  // Letter case is ignored, but the whole extension must match: "tune.mp" does not find mp3.
  for (const Case &k : cases) EXPECT_EQ(BGMFindSubsystem(k.path), k.want) << k.path;
}

TEST_F(BGMRegistry, RefusesATableTwiceAndOldVersions) {
  BGMSubsystem a = Table(V1), old = Table(V09);
  EXPECT_EQ(BGMRegister(&a), 1);
  EXPECT_EQ(BGMRegister(&a), 0);
  LogMark log;
  EXPECT_EQ(BGMRegister(&old), 0);
  EXPECT_TRUE(log.Has("Subsystem version 0.9.0.0 is too old for this version of Tovak\n"));
}

TEST_F(BGMRegistry, PluginConfigEntries) {
  // The first key stands before any plugin line and belongs to no entry. The third plugin line has
  // a file but no name, so it is dropped together with the volume key that follows it.
  Group g(
      "[Music]\nfoo = 1\n"
      "plugin = mpg123\nextensions = mp3,mp2\nrva = track\nExtensions = skipped\nempty =\n"
      "plugin = ,nothing.so\nvolume = 5\n"
      "Plugin = custom , libcustom.so\nreadbuffersize = 4096\n",
      "Music");
  BGMPluginConfig *list = BGMParsePluginConfig(g.f);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 2);
  PluginConfig *e = &list->entries[0];
  EXPECT_STREQ(e->name, "mpg123");
  EXPECT_EQ(e->file, nullptr);
  EXPECT_STREQ(e->extensions, "mp3,mp2");
  EXPECT_STREQ(StrMapGet(e->options, "rva"), "track");
  // Only the lower-case key sets the entry's extension list; this spelling stays an ordinary
  // option. The plugin key, in contrast, is accepted with a capital.
  EXPECT_STREQ(StrMapGet(e->options, "Extensions"), "skipped");
  EXPECT_EQ(StrMapGet(e->options, "empty"), nullptr);
  // Only rva and Extensions count: the lower-case extensions key went to its own field and the
  // empty value was dropped.
  EXPECT_EQ(StrMapCount(e->options), 2);
  e = &list->entries[1];
  EXPECT_STREQ(e->name, "custom");
  EXPECT_STREQ(e->file, "libcustom.so");
  EXPECT_EQ(e->extensions, nullptr);
  EXPECT_STREQ(StrMapGet(e->options, "readbuffersize"), "4096");
  EXPECT_EQ(StrMapGet(e->options, "volume"), nullptr);  // belonged to the skipped entry
  BGMFreePluginConfig(list);
}

TEST_F(BGMRegistry, APluginNamedTwiceIsRefusedAndTheRestRuns) {
  LogMark log;
  // Names are compared without regard to case, so MPG123 is a duplicate. Refusing it does not fail
  // the start, and the sdlmix entry after it is still registered. The test needs libmpg123 on the
  // machine.
  ASSERT_EQ(Init("plugin = mpg123\nplugin = MPG123\nplugin = sdlmix\n"), 1);
  EXPECT_TRUE(log.Has("Internal error while registering plugin: MPG123\n"));
  EXPECT_TRUE(log.Has("BGMThreadInit returned 0\n"));
  EXPECT_TRUE(BGMIsRunning());
  EXPECT_NE(BGMFindSubsystem("a.mp3"), nullptr);
  EXPECT_NE(BGMFindSubsystem("a.mod"), nullptr);
}

TEST_F(BGMRegistry, PluginLibrariesLoadOnlyByBareNameFromThePluginFolder) {
  LogMark log;
  // The entries "up" and "abs" point at the library that "fake" loads, so they are refused for the
  // path in the name and not for a missing file. Four unrecognized entries still leave a
  // successful start.
  ASSERT_EQ(Init("plugin = fake, fakepcm.so\n"
                 "plugin = up, ../test-plugins/fakepcm.so\n"
                 "plugin = abs, " TOVAK_BINARY_DIR "/test-plugins/fakepcm.so\n"
                 "plugin = none\n"
                 "plugin = gone, missing.so\n"),
            1);
  std::string text = log.Since();
  EXPECT_NE(text.find("Loading plugin fake from " TOVAK_BINARY_DIR "/test-plugins/fakepcm.so\n"),
            std::string::npos);
  for (const char *name : {"up", "abs", "none", "gone"})
    EXPECT_NE(text.find(std::string("Unrecognized plugin: ") + name), std::string::npos) << name;
  EXPECT_NE(BGMFindSubsystem("x.ramp"), nullptr);
}

TEST_F(BGMRegistry, AFailingInitFailsTheMusicSystem) {
  LogMark log;
  // The fail option is handed to the plug-in, whose init then refuses. Unlike an unrecognized
  // name, this stops the whole start, and the plug-in must not remain findable.
  EXPECT_EQ(Init("plugin = fake, fakepcm.so\nfail = 7\n"), 0);
  EXPECT_TRUE(log.Has("Error initializing plugin fake: fake: init refused\n"));
  EXPECT_FALSE(BGMIsRunning());
  EXPECT_EQ(BGMFindSubsystem("x.ramp"), nullptr);
}

TEST_F(BGMRegistry, WithoutLibmpg123TheMusicSystemFailsWithItsText) {
  // The name has to be replaced before Init, which is when the library is loaded. The logged text
  // keeps the usual library name, not the replaced one.
  Mp3PluginSetLibraryName("libmpg123-absent.so.0");
  LogMark log;
  EXPECT_EQ(Init("plugin = mpg123\n"), 0);
  EXPECT_TRUE(log.Has("Error initializing plugin mpg123: libmpg123.so.0 not found\n"));
  EXPECT_FALSE(BGMIsInitialized());
}

TEST_F(BGMRegistry, ResamplingMethods) {
  Group g("[Music]\nplugin = sdlmix\n", "Music");
  struct Case {
    int method;
    int ok;
    const char *log;
  } cases[] = {
      {BGM_RESAMPLE_NONE, 0, "The chosen resampling method is of unacceptable quality. "},
      {7, 0, "Unrecognized resampling method: 7"},
      {BGM_RESAMPLE_LIBRESAMPLE, 1, "BGMThreadInit returned 0\n"},
  };
  for (const Case &c : cases) {
    BGMPluginConfig *list = BGMParsePluginConfig(g.f);
    LogMark log;
    EXPECT_EQ(BGMInit(list, c.method, 0, 100), c.ok) << c.method;
    EXPECT_TRUE(log.Has(c.log)) << c.method;
    BGMFreePluginConfig(list);
    // Each round must start from a stopped system, including the rounds where BGMInit failed.
    BGMShutdown();
  }
}

TEST_F(BGMRegistry, NoListLeavesMusicOffAndMasterVolumeIsClamped) {
  // No list counts as success with music switched off, so callers cannot take a return of 1 to
  // mean that music is available.
  EXPECT_EQ(BGMInit(NULL, BGM_RESAMPLE_LIBRESAMPLE, 0, 100), 1);
  EXPECT_FALSE(BGMIsInitialized());
  Group g("[Music]\n", "Music");
  BGMPluginConfig *list = BGMParsePluginConfig(g.f);
  ASSERT_EQ(BGMInit(list, BGM_RESAMPLE_LIBRESAMPLE, 0, 250), 1);
  BGMFreePluginConfig(list);
  // The 250 is held at 100, so 50 * 100 / 100 stays 50; without the clamp it would be 125.
  EXPECT_DOUBLE_EQ(BGMEffectiveVolume(50), 50);
  BGMSetMasterVolume(80);
  // 50 * 80 / 100 = 40.
  EXPECT_DOUBLE_EQ(BGMEffectiveVolume(50), 40);
  EXPECT_DOUBLE_EQ(BGMEffectiveVolume(-5), 0);
}

}  // namespace
