// Character loading: the test character from a folder and from zip archives,
// the constants with their defaults and limits, palettes, the learned-AI file
// name and every load error text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "characters/CharDef.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "graphics/Anim.h"
#include "graphics/Palette.h"
#include "graphics/Sprite.h"
#include "support/TempWorkDir.h"
#include "support/TestChar.h"

namespace {

// Loads a small test character with CharLoad and checks the resulting definition, the log and the
// error text. Most tests take the default files from TestCharDefault, change a line with Replace,
// and pass them to LoadFolder or LoadZip, which write them to disk afresh and load them. Tables of
// cases cover limits, version words, learned-AI names and errors. The paths are relative, so the
// tests depend on the temporary working directory that this environment sets up.
const ::testing::Environment *const kEnv =
    ::testing::AddGlobalTestEnvironment(new TempWorkDirEnv("tovak_charload"));

// The game is 640 wide, so a character made for 320 gets a coordinate scale of 2.
CharLoadSettings Game() {
  CharLoadSettings g{};
  g.gameCoord = CoordSpace{640.0f, 480.0f, 0.75f, 319.0f, 239.0f};
  return g;
}

// Lets a unique_ptr free definitions through CharFreeDef, so a test that returns early on a failed
// assertion still releases them.
struct CharDefDeleter {
  void operator()(CharDef *d) const { CharFreeDef(d); }
};
using CharDefPtr = std::unique_ptr<CharDef, CharDefDeleter>;

// Writes the character into chars/<folder> and loads it from there.
CharDefPtr LoadFolder(const TestCharFiles &c, const std::string &folder = "tamsk") {
  std::string dir = "chars/" + folder;
  // Files of an earlier test must not linger, or a character with a file taken out would still
  // find it.
  EXPECT_EQ(0, system(("rm -rf " + dir).c_str()));
  EXPECT_TRUE(TestCharWrite(c, dir));
  CharLoadSettings g = Game();
  // Clearing the text first means that what a test reads afterwards comes from this load alone.
  ErrorTextClear();
  return CharDefPtr(CharLoad(&g, dir.c_str(), kTestCharDef));
}

// Writes the files outside chars and packs them into chars/tamsk.zip. The archive stays on disk,
// and ZipErrorTexts opens it again after the helper returns.
CharDefPtr LoadZip(const TestCharFiles &c) {
  EXPECT_EQ(0, system("rm -rf zipsrc && mkdir -p chars"));
  EXPECT_TRUE(TestCharWrite(c, "zipsrc/tamsk"));
  EXPECT_TRUE(TestCharZip("zipsrc/tamsk", "chars/tamsk.zip"));
  CharLoadSettings g = Game();
  ErrorTextClear();
  return CharDefPtr(CharLoad(&g, "chars/tamsk.zip", kTestCharDef));
}

// Returns the whole log, so a search can match text from any load it holds, not just the latest.
std::string ReadLog() {
  std::ifstream f("tovak.log");
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

TEST(CharLoad, FolderAndZipGiveTheSameCharacter) {
  CharDefPtr folder = LoadFolder(TestCharDefault());
  ASSERT_TRUE(folder) << ErrorTextGet();
  CharDefPtr zip = LoadZip(TestCharDefault());
  ASSERT_TRUE(zip) << ErrorTextGet();

  // Compares the raw bytes, so a constant that only one of the two paths sets differently is
  // caught without naming it.
  EXPECT_EQ(0, memcmp(&folder->constants, &zip->constants, sizeof(CharConstants)));
  for (const CharDef *d : {folder.get(), zip.get()}) {
    EXPECT_STREQ("Tamsk", d->name);
    EXPECT_STREQ("Tamsk of the Tests", d->displayName);
    EXPECT_STREQ("Tovak test suite", d->author);
    EXPECT_EQ(CHAR_VERSION_1_0, d->version);
    // A date month,day,year becomes the number yyyymmdd less 0x1000000: 04,01,2026 gives 20260401
    // - 16777216 = 3483185. That is below 0x01000000, the word for version 1.0, so dated versions
    // compare as older.
    EXPECT_EQ(20260401 - 0x1000000, d->versionDate);
    EXPECT_FLOAT_EQ(2.0f, d->coordMap.xScale);
    EXPECT_DOUBLE_EQ(80.0, d->volumeScale);
    EXPECT_EQ(2, d->quoteCount);
    // Quotes keep their own numbers: only two exist, yet one sits at index 7.
    EXPECT_STREQ("Green across the board.", d->quotes[7]);
    // The sprite file was named "Sprites\Tamsk.sff" and the animations
    // "tamsk.air": other letter case and '\' find them.
    ASSERT_TRUE(d->sprites && d->anims);
    EXPECT_TRUE(SprSetFindSprite(d->sprites, 9000, 0));
    EXPECT_TRUE(SprSetFindCharPalette(d->sprites, 2));
    // Boxes are scaled by the coordinate scale as the actions are read.
    AnimElement *e = AnimActionElement(AnimSetFindAction(d->anims, 0), 0);
    ASSERT_TRUE(e && e->clsn2);
    // At a scale of 2 this edge of -20 is -10 in the character's own coordinates.
    EXPECT_EQ(-20, e->clsn2->boxes[0].x1);
    EXPECT_EQ(-80, e->clsn2->boxes[0].y1);
  }
}

TEST(CharLoad, ConstantsReadAndDefaulted) {
  CharDefPtr d = LoadFolder(TestCharDefault());
  ASSERT_TRUE(d) << ErrorTextGet();
  const CharConstants &c = d->constants;
  EXPECT_EQ(900, c.life);
  EXPECT_EQ(2500, c.power);
  EXPECT_EQ(95, c.defence);
  // fall.defence_up is 50 here, and 100 / (100 + 50) = 0.6666667.
  EXPECT_FLOAT_EQ(0.6666667f, c.fallDefenceMul);
  EXPECT_EQ(50, c.intPersistIndex);
  EXPECT_EQ(-4, c.headPosX);
  EXPECT_EQ(2, c.drawOffsetY);
  EXPECT_FLOAT_EQ(0.25f, c.jumpNeuX);
  EXPECT_FLOAT_EQ(-8.3f, c.jumpY);
  // Running and air jumps default to the jump values, word by word.
  EXPECT_FLOAT_EQ(3.9f, c.runJumpFwdX);
  EXPECT_FLOAT_EQ(-8.05f, c.runJumpY);
  EXPECT_FLOAT_EQ(-2.45f, c.runJumpBackX);
  EXPECT_FLOAT_EQ(-7.95f, c.airJumpY);
  EXPECT_FLOAT_EQ(0.0f, c.airJumpNeuX);
  EXPECT_FLOAT_EQ(2.65f, c.airJumpFwdX);
  EXPECT_FLOAT_EQ(0.5f, c.airGetHitAirRecoverMulX);
  // The const trigger reads the same words by index and name.
  EXPECT_EQ(CHAR_CONST_FLOAT, CharConstType(CharConstFindName("velocity.runjump.y")));
  // The upper-case name finds the same constant, so the lookup ignores letter case.
  EXPECT_FLOAT_EQ(-8.05f, CharConstGetFloat(&c, CharConstFindName("VELOCITY.RUNJUMP.Y")));
  EXPECT_EQ(17, CharConstGetInt(&c, 14));
  // Checks the last name, which would be wrong if the name table and the count drifted apart.
  EXPECT_STREQ("movement.down.friction.threshold", CharConstName(CHAR_CONST_COUNT - 1));
}

// Scaled defaults follow the character's coordinate space: the 320-space
// value times (game width / 320) / the coordinate scale.
TEST(CharLoad, LocalCoordScalesTheDefaults) {
  // For attackDist the 320-space value is 160: at localcoord 640 it is 160 * (640 / 320) / 1 =
  // 320, and at 1280 it is 160 * 2 / 0.5 = 640. A width of 0 or less is held at 1, which makes the
  // scale 640 and the distance 160 * 2 / 640 = 0.5, cut to 0.
  struct Case {
    const char *localcoord;
    float width, scale;
    int attackDist;
    float standThreshold;
  } cases[] = {
      {"320,240", 320, 2.0f, 160, 2.0f},     {"640,480", 640, 1.0f, 320, 4.0f},
      {"1280,960", 1280, 0.5f, 640, 8.0f},   {"0,0", 1, 640.0f, 0, 4.0f / 640.0f},
      {"-7,3", 1, 640.0f, 0, 4.0f / 640.0f},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.localcoord);
    TestCharFiles c = TestCharDefault();
    // Replace reports whether it found the text; without the assertion a changed default file
    // would leave the case testing nothing.
    ASSERT_TRUE(c.Replace(kTestCharDef, "localcoord = 320,240", std::string("localcoord = ") + k.localcoord));
    CharDefPtr d = LoadFolder(c);
    ASSERT_TRUE(d) << ErrorTextGet();
    EXPECT_FLOAT_EQ(k.width, d->localCoord.width);
    EXPECT_FLOAT_EQ(k.scale, d->coordMap.xScale);
    EXPECT_EQ(k.attackDist, d->constants.attackDist);
    EXPECT_FLOAT_EQ(k.standThreshold, d->constants.standFrictionThreshold);
  }
}

TEST(CharLoad, ConstantLimits) {
  // IntPersistIndex is held to 0 through 60 and FloatPersistIndex to at most 40; replacing the
  // latter with ";" comments it out and shows its default of 40. For fall.defence_up both -100 and
  // -250 are held at -99, so the factor is 100 / (100 - 99) = 100.
  struct Case {
    const char *from, *to;
    int defence, intPersist, floatPersist;
    float fallMul;
  } cases[] = {
      {"IntPersistIndex = 50", "IntPersistIndex = 99", 95, 60, 30, 0.6666667f},
      {"IntPersistIndex = 50", "IntPersistIndex = -5", 95, 0, 30, 0.6666667f},
      {"FloatPersistIndex = 30", "FloatPersistIndex = 41", 95, 50, 40, 0.6666667f},
      {"FloatPersistIndex = 30", ";", 95, 50, 40, 0.6666667f},
      // Both sit in divisors: defence is held at 1, fall.defence_up above -100.
      {"defence = 95", "defence = 0", 1, 50, 30, 0.6666667f},
      {"defence = 95", "defence = -40", 1, 50, 30, 0.6666667f},
      {"fall.defence_up = 50", "fall.defence_up = -100", 95, 50, 30, 100.0f},
      {"fall.defence_up = 50", "fall.defence_up = -250", 95, 50, 30, 100.0f},
      {"fall.defence_up = 50", "fall.defence_up = 0", 95, 50, 30, 1.0f},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.to);
    TestCharFiles c = TestCharDefault();
    ASSERT_TRUE(c.Replace("tamsk.cns", k.from, k.to));
    CharDefPtr d = LoadFolder(c);
    ASSERT_TRUE(d) << ErrorTextGet();
    EXPECT_EQ(k.defence, d->constants.defence);
    EXPECT_EQ(k.intPersist, d->constants.intPersistIndex);
    EXPECT_EQ(k.floatPersist, d->constants.floatPersistIndex);
    EXPECT_FLOAT_EQ(k.fallMul, d->constants.fallDefenceMul);
  }
}

// The sprite file holds (1, 1): pal1's file is not read; pal2 comes from its
// file, read last colour first.
TEST(CharLoad, PaletteFilesFillOnlyMissingPalettes) {
  CharDefPtr d = LoadFolder(TestCharDefault());
  ASSERT_TRUE(d) << ErrorTextGet();
  Palette *p1 = SprSetFindCharPalette(d->sprites, 1);
  Palette *p2 = SprSetFindCharPalette(d->sprites, 2);
  ASSERT_TRUE(p1 && p2);
  EXPECT_EQ(255, p1->colours[1]);  // colour 0 of the sprite file: 0, 255, 0
  EXPECT_EQ(256, p2->count);
  // Read from its file, the palette has the full 256 colours. The bytes checked next are the first
  // and third of colour 0.
  EXPECT_EQ(80, p2->colours[0]);
  EXPECT_EQ(82, p2->colours[2]);
  // A palette that neither the sprite file nor the definition supplies is simply absent, and the
  // load still succeeds.
  EXPECT_FALSE(SprSetFindCharPalette(d->sprites, 3));

  // A missing pal1 file does not matter either.
  TestCharFiles c = TestCharDefault();
  // Palette 1 is already in the sprite file, so pal1.act is not opened. A missing file for a
  // palette that is needed fails the load, as the pal3 case in ErrorTexts shows.
  c.files.erase("pal1.act");
  EXPECT_TRUE(LoadFolder(c)) << ErrorTextGet();
}

TEST(CharLoad, V101SpritesTakePaletteOneOne) {
  TestCharFiles c = TestCharDefault();
  c.files[kTestCharSprite] = TestCharSprites(true);
  CharDefPtr d = LoadFolder(c);
  ASSERT_TRUE(d) << ErrorTextGet();
  int pal11 = SlotTableFind(d->sprites->palettes, 1, 1);
  ASSERT_GE(pal11, 0);
  // Sprite (0, 0) must refer to the very slot of palette (1, 1), not to a copy with equal colours.
  EXPECT_EQ(pal11, SprSetFindSprite(d->sprites, 0, 0)->paletteSlot);
  EXPECT_NE(std::string::npos, ReadLog().find("  SFF v1.01 palette hack engaged.\n"));
}

TEST(CharLoad, LogLines) {
  CharDefPtr d = LoadFolder(TestCharDefault());
  ASSERT_TRUE(d);
  std::string log = ReadLog();
  // Each string must appear in one unbroken piece, which also fixes the order of its steps. What
  // is logged between two pieces is left open.
  const char *lines[] = {
      "Loading character chars/tamsk/tamsk.def...\n  Loading info...OK\n"
      "  Loading cmd command set tamsk.cmd...OK\n"
      "  Loading cns tamsk.cns...OK\n",
      "  Loading cmd state entry tamsk.cmd...OK\n  Unloading command names...OK\n"
      "  Loading sff Sprites\\Tamsk.sff...OK\n  Loading anim tamsk.air...OK\n  Loading pals...(1,2)OK\n",
      "  11 expressions (5 on trigger lines)\nCharacter tamsk.def loaded OK\n",
  };
  for (const char *l : lines) EXPECT_NE(std::string::npos, log.find(l)) << l;
  d = LoadZip(TestCharDefault());
  ASSERT_TRUE(d);
  EXPECT_NE(std::string::npos, ReadLog().find("Loading zipped character chars/tamsk.zip:tamsk.def...\n"));
}

TEST(CharLoad, ZipEntryInAFolderOfTheArchive) {
  TestCharFiles c = TestCharDefault();
  // Names in the definition are looked up from the root of the archive, so each needs the folder
  // in front. The sprite line below uses a backslash to show that both separators work.
  for (const char *key : {"cmd = ", "cns = ", "st = ", "anim = ", "pal1 = ", "pal2 = "})
    ASSERT_TRUE(c.Replace(kTestCharDef, key, std::string(key) + "tamsk/"));
  ASSERT_TRUE(c.Replace(kTestCharDef, "sprite = ", "sprite = tamsk\\"));
  ASSERT_EQ(0, system("rm -rf pack && mkdir -p chars"));
  ASSERT_TRUE(TestCharWrite(c, "pack/tamsk"));
  ASSERT_TRUE(TestCharZip("pack/tamsk", "chars/pack.zip", true));
  CharLoadSettings g = Game();
  CharDefPtr d(CharLoad(&g, "chars/pack.zip", "tamsk/tamsk.def"));
  ASSERT_TRUE(d) << ErrorTextGet();
  EXPECT_EQ(900, d->constants.life);
  EXPECT_TRUE(SprSetFindCharPalette(d->sprites, 2));
}

TEST(CharLoad, PreOneModeIsNoted) {
  Clipboard *clip = ClipboardCreate(8);
  DebugClipboardSet(clip);
  TestCharFiles c = TestCharDefault();
  // Without a tovakversion line the version word is 0, which selects the compatible mode.
  ASSERT_TRUE(c.Replace(kTestCharDef, "tovakversion = 1.0\n", ""));
  CharDefPtr d = LoadFolder(c);
  // Detached before the assertion that may leave the test, so a failure here does not leave later
  // tests writing to this clipboard.
  DebugClipboardSet(nullptr);
  ASSERT_TRUE(d) << ErrorTextGet();
  EXPECT_EQ(0, d->version);
  EXPECT_STREQ("Info: Tamsk of the Tests loading in pre-1.0 compatible mode", ClipboardLine(clip, 0));
  ClipboardFree(clip);
}

TEST(CharLoad, VersionWords) {
  // A dotted version packs the major number, the first minor digit and the minor number as two
  // digits into the top three bytes: 2.29 gives 02, 02, 1D, and 1.1 counts as 1.10, so 01, 01, 0A.
  // 1.01 gives 01, 00, 01 and stays below 1.1. Words that cannot be read this way, such as "beta"
  // or "100", give 0.
  struct Case {
    const char *versiondate, *tovakversion;
    int date, version;
  } cases[] = {
      {"1.0", "1.0", 0x01000000, 0x01000000},
      {"1.1", "1.1", 0x01010A00, 0x01010A00},
      {"2.29", "1.01", 0x02021D00, 0x01000100},
      {"06,29,2010", "06,29,2009", 20100629 - 0x1000000, 20090629 - 0x1000000},
      {"1,1,1", "09,01,2009", 0, 0},
      {"beta", "100", 0, 0},
      {"", "99.9", 0, 0x63095A00},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.tovakversion);
    TestCharFiles c = TestCharDefault();
    std::string date = std::string("versiondate = ") + k.versiondate;
    std::string version = std::string("tovakversion = ") + k.tovakversion;
    ASSERT_TRUE(c.Replace(kTestCharDef, "versiondate = 04,01,2026", date));
    ASSERT_TRUE(c.Replace(kTestCharDef, "tovakversion = 1.0", version));
    CharDefPtr d = LoadFolder(c);
    ASSERT_TRUE(d) << ErrorTextGet();
    EXPECT_EQ(k.date, d->versionDate);
    EXPECT_EQ(k.version, d->version);
  }
}

TEST(CharLoad, NamesAreCutToFortySevenCharacters) {
  TestCharFiles c = TestCharDefault();
  std::string longName(60, 'q');
  ASSERT_TRUE(c.Replace(kTestCharDef, "name = \"Tamsk\"", "name = " + longName));
  CharDefPtr d = LoadFolder(c);
  ASSERT_TRUE(d) << ErrorTextGet();
  // 47 characters and the closing zero make 48 bytes. The display name has its own parameter and
  // is not affected.
  EXPECT_EQ(std::string(47, 'q'), d->name);
  EXPECT_STREQ("Tamsk of the Tests", d->displayName);
}

// The learned-AI file is written back later, so its name must stay inside
// the game; a zipped character keeps it beside the archive.
TEST(CharLoad, LearnedAiFileName) {
  // A folder part that is exactly ".." is refused after either separator, even in "ai\..\x.ai",
  // which would stay inside. Names with a leading separator or a drive letter are refused too,
  // while "..x.ai" is an ordinary name and passes.
  struct Case {
    const char *value;
    bool zipped;
    const char *aiFile;
  } cases[] = {
      {"tamsk.ai", false, "tamsk.ai"}, {"ai\\tamsk.ai", false, "ai\\tamsk.ai"},
      {"tamsk.ai", true, "tamsk.ai"},  {"../../tovak.cfg", false, ""},
      {"ai/../../x.ai", false, ""},    {"ai\\..\\x.ai", true, ""},
      {"/tmp/x.ai", false, ""},        {"\\x.ai", true, ""},
      {"c:x.ai", false, ""},           {"..x.ai", false, "..x.ai"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.value);
    TestCharFiles c = TestCharDefault();
    ASSERT_TRUE(c.Replace(kTestCharDef, "[Files]\n", std::string("[Files]\nai = ") + k.value + "\n"));
    CharDefPtr d = k.zipped ? LoadZip(c) : LoadFolder(c);
    ASSERT_TRUE(d) << ErrorTextGet();
    EXPECT_STREQ(k.aiFile, d->aiFile);
    // A refused name does not fail the load: the character comes without a learned-AI file, and
    // the log quotes the name as it was written.
    if (!*k.aiFile) {
      std::string line = std::string("  Loading learned AI ") + k.value +
                         "...ignored: learned-AI files are named relative to the character, without \"..\"\n";
      EXPECT_NE(std::string::npos, ReadLog().find(line));
    }
  }
}

TEST(CharLoad, CommonStatesFoundThroughTheFileSearch) {
  // The doubled backslashes reach the shell as \n inside single quotes, and printf turns them into
  // line breaks. The file goes into data, outside the character's folder, so only the wider search
  // can find it.
  ASSERT_EQ(0, system("mkdir -p data && printf '[Statedef 5000]\\n[State 5000, 1]\\ntype = Null\\ntrigger1 = "
                      "1\\n' > data/shared.cns"));
  TestCharFiles c = TestCharDefault();
  ASSERT_TRUE(c.Replace(kTestCharDef, "[Files]\n", "[Files]\nstcommon = shared.cns\n"));
  EXPECT_TRUE(LoadFolder(c)) << ErrorTextGet();
  // Works on the text already changed above, so only the file name differs between the load that
  // succeeds and the one that fails.
  ASSERT_TRUE(c.Replace(kTestCharDef, "stcommon = shared.cns", "stcommon = absent.cns"));
  EXPECT_FALSE(LoadFolder(c));
  EXPECT_STREQ("Can't find file absent.cns", ErrorTextGet());
}

TEST(CharLoad, ErrorTexts) {
  // Nested errors read from the inside out: the cause first, then the command, then the file.
  // Leaving out a required cmd, cns, st, sprite or anim line fails with an empty text, so the null
  // result and not the text tells of failure. An optional file such as st3 or stcommon may be left
  // out, but once named it must exist.
  struct Case {
    const char *file, *from, *to;
    const char *error;
  } cases[] = {
      {kTestCharDef, "[Info]", "[Inf]", "Can't access Info"},
      {kTestCharDef, "name = \"Tamsk\"\n", "", "Cannot find parameter: name"},
      {kTestCharDef, "[Files]", "[Fils]", "Can't access Files"},
      {kTestCharDef, "cmd = tamsk.cmd\n", "", ""},
      {kTestCharDef, "cmd = tamsk.cmd", "cmd = ", ""},
      {kTestCharDef, "cmd = tamsk.cmd", "cmd = none.cmd", "Can't read file none.cmd"},
      {"tamsk.cmd", "name = \"tap\"", "name = tap", "Command 1 name not in quotes\nError in tamsk.cmd"},
      {"tamsk.cmd", "command = x\n", "command = \n",
       "Empty command\nError in command: tap\nError in tamsk.cmd"},
      {kTestCharDef, "cns = tamsk.cns\n", "", ""},
      {kTestCharDef, "cns = tamsk.cns", "cns = none.cns", "Can't read file: none.cns"},
      {"tamsk.cns", "[Data]", "[Dat]", "Can't access Data\nError in tamsk.cns"},
      {"tamsk.cns", "life = 900\n", "", "Can't load Data constants\nError in tamsk.cns"},
      {"tamsk.cns", "airjuggle = 13\n", "", "Can't load Data constants\nError in tamsk.cns"},
      {"tamsk.cns", "[Size]", "[Sise]", "Can't access Size constants\nError in tamsk.cns"},
      {"tamsk.cns", "air.front = 13\n", "", "Can't load Size constants\nError in tamsk.cns"},
      {"tamsk.cns", "[Velocity]", "[Speed]", "Can't access Velocity constants\nError in tamsk.cns"},
      {"tamsk.cns", "[Movement]", "[Moves]", "Can't access Movement constants\nError in tamsk.cns"},
      {"tamsk.cns", "crouch.friction = .81\n", "", "Can't load movement constants\nError in tamsk.cns"},
      {kTestCharDef, "st = tamsk.st\n", "", ""},
      {kTestCharDef, "st = tamsk.st", "st = none.st", "\nCould not open file: none.st"},
      {kTestCharDef, "st = tamsk.st", "st = tamsk.st\nst3 = none.st", "\nCould not open file: none.st"},
      {kTestCharDef, "[Files]\n", "[Files]\nstcommon = none.cns\n", "Can't find file none.cns"},
      {kTestCharDef, "sprite = Sprites\\Tamsk.sff\n", "", ""},
      {kTestCharDef, "sprite = Sprites\\Tamsk.sff", "sprite = none.sff", "Can't load none.sff"},
      {kTestCharDef, "sprite = Sprites\\Tamsk.sff", "sprite = tamsk.st", "Can't load tamsk.st"},
      {kTestCharDef, "anim = tamsk.air\n", "", ""},
      {kTestCharDef, "anim = tamsk.air", "anim = none.air", "\nCould not open file: none.air"},
      {kTestCharDef, "pal2 = pal2.act", "pal2 = pal2.act\npal3 = none.act", "Can't open none.act"},
      {kTestCharDef, "pal2 = pal2.act", "pal2 = tamsk.st", "Can't load tamsk.st"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(std::string(k.from) + " -> " + k.to);
    TestCharFiles c = TestCharDefault();
    ASSERT_TRUE(c.Replace(k.file, k.from, k.to));
    // The result is null and dropped at once; the text stays readable until the next LoadFolder
    // clears it.
    EXPECT_FALSE(LoadFolder(c));
    EXPECT_STREQ(k.error, ErrorTextGet());
  }
  CharLoadSettings g = Game();
  // The folder left by the loop exists, so the missing definition file is the sole cause.
  EXPECT_FALSE(CharLoad(&g, "chars/tamsk", "none.def"));
  EXPECT_STREQ("Can't open none.def", ErrorTextGet());
}

TEST(CharLoad, ZipErrorTexts) {
  TestCharFiles c = TestCharDefault();
  ASSERT_TRUE(c.Replace(kTestCharDef, "sprite = Sprites\\Tamsk.sff", "sprite = none.sff"));
  EXPECT_FALSE(LoadZip(c));
  // A missing sprite file is worded differently here than for a folder, where the text is "Can't
  // load none.sff".
  EXPECT_STREQ("\nCould not open file: none.sff", ErrorTextGet());
  CharLoadSettings g = Game();
  // LoadZip left a readable archive, so this fails for the missing entry; the next call fails for
  // the missing archive.
  EXPECT_FALSE(CharLoad(&g, "chars/tamsk.zip", "none.def"));
  EXPECT_FALSE(CharLoad(&g, "chars/none.zip", kTestCharDef));
}

}  // namespace
