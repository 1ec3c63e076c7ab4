/*
 * Runs the built tovak binary as a separate process on a copy of the sample game and judges it
 * from outside. RunTovak builds the shell command, and its result carries the exit status and
 * standard output. Standard error goes to stderr.txt, and the program's own account of its run is
 * read from tovak.log. Tests that need another configuration or a storyboard write those files
 * before the run, because the program reads them at start-up.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "FrontendTestDir.h"
#include "support/RunCommand.h"
#include "support/SffWriter.h"

namespace {

// Runs the program in the working folder with dummy drivers; stdout only.
// A shell prefix can set limits first. A run without a quick match waits at
// the title for a player: after a few seconds the window's quit request (SDL
// turns the interrupt into one) ends it, and the program's own status counts.
CommandResult RunTovak(const std::string &args, const std::string &prefix = "") {
  // After 5 seconds timeout sends the interrupt, and 30 seconds later it kills a program that
  // still runs. Without --preserve-status a timed-out run would report 124 and not the program's
  // status. The prefix is pasted in as it is, so it must end with its own separator, and args are
  // split by the shell at blanks.
  std::string cmd =
      prefix +
      "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -s INT -k 30 --preserve-status 5 " TOVAK_BINARY_DIR
      "/tovak " +
      args + " 2>stderr.txt";
  return RunCommand(cmd);
}

// Compared byte for byte, with the two blank lines at the end. The "Tovak Command line options"
// heading is left out because the tests add it themselves, one of them after an error line.
const char kHelp[] =
    "Tovak ver 1.00 (2010.06.29)\n"
    "\n"
    "Options (case sensitive):\n"
    " -h -?               Help\n"
    " -log <logfile>      Records match data to <logfile>\n"
    " -r <sysfile>        Loads motif <sysfile>. eg. -r motifdir or -r motifdir/system.def\n"
    "\n"
    "Quick VS Options:\n"
    " -p<n> <playername>  Loads player n, eg. -p3 qel\n"
    " -p<n>.ai 1          Enables AI for player ?, eg. -p1.ai 1\n"
    " -p<n>.color <col>   Set player n's color to <col>\n"
    " -p<n>.life <life>   Sets player n's life to <life>\n"
    " -p<n>.power <power> Sets player n's power to <power>\n"
    " -rounds <num>       Plays for <num> rounds, and then quits\n"
    " -s <stagename>      Loads stage <stagename>\n"
    "\n"
    "Debug Options:\n"
    " -nojoy              Disables joysticks\n"
    " -nomusic            Disables music\n"
    " -nosound            Disables all sound effects and music\n"
    "\n"
    "\n";

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // the sample game: start-up reads its screen pack, fight screen, select file and fonts
    ASSERT_EQ(0, system("cp -r " TOVAK_SOURCE_DIR "/game/. ."));
  }
  // As a member it is constructed before SetUp runs its copy into the current folder, and
  // destroyed after the test body has read the files.
  FrontendTestDir dir_;
};

TEST_F(ProgramTest, HelpIsPrintedExactlyAndExitsZero) {
  CommandResult r = RunTovak("-h");
  EXPECT_EQ(0, r.exitCode);
  EXPECT_EQ(std::string("Tovak Command line options\n\n") + kHelp, r.out);
}

TEST_F(ProgramTest, InvalidOptionIsNamedBeforeTheHelp) {
  CommandResult r = RunTovak("-x");
  // A wrong option leads to the help text and counts as a normal end, so the status is 0 and not
  // an error code.
  EXPECT_EQ(0, r.exitCode);
  EXPECT_EQ(std::string("Error: Invalid option -x\n\nTovak Command line options\n\n") + kHelp, r.out);
}

TEST_F(ProgramTest, RunLogsEveryStepAndEndsCleanly) {
  CommandResult r = RunTovak("-nosound -seed 5 tarvo");
  EXPECT_EQ(0, r.exitCode) << FrontendTestDir::Read("stderr.txt");
  const std::string log = FrontendTestDir::Read("tovak.log");
  // Pieces of the log in the order they must appear. Where a piece stops short, as in
  // "Initializing timer..." or "Frames      : ", the text that follows varies or is not checked. A
  // new start-up or shutdown message between two pieces does not break the test, but a changed
  // order does.
  const char *const steps[] = {
      "Parsing command line...\n",
      "Command line: " TOVAK_BINARY_DIR "/tovak -nosound -seed 5 tarvo\n",
      "Parse command line OK\n",
      "Initializing...\n",
      "Allocating game variables\n",
      "Reading configuration file...OK\n",
      "Initializing timer...",
      "Initializing keyboard...configuring...OK\n",
      "Initializing input engine...OK\n",
      "Initializing sound...sound is disabled\n",
      "Initializing graphics...gameCoord 640x480...render mode 0_0...trying 640x480x0 mode "
      "0x0...success...OK\n",
      "Setting callbacks...OK\n",
      "Initializing font...OK\n",
      "Initializing game variables...OK\n",
      "Loading system fonts...OK\n",
      "Loading options...\n",
      "Options loaded OK\n",
      "Loading system...\n",
      "  Load system file system.def...OK\n",
      "  Load system spr...OK\n",
      "  Load system fonts...OK\n",
      "  Load [Title Info]...OK\n",
      "  Load [Select Info]...OK\n",
      "  Load TitleBG...VersusBG...VictoryBG...SelectBG...OptionBG...OK\n",
      "  Fight data loaded OK\n",
      "System loaded OK\n",
      "Initialize OK\n",
      "Set up graphics...timer...OK\n",
      "Initializing character info...OK\n",
      "Initializing select screen...finding characters...OK\n",
      "\nEntering main loop\n",
      "Returned from main loop\n",
      "Deinitializing...\n",
      "Frames      : ",
      "\nTime elapsed: ",
      " sec\nticks: ",
      ", tps: 100, start ",
      "Freeing character info...OK\n",
      "Freeing select screen...OK\n",
      "Freeing fight data...OK\n",
      "Freeing system data...OK\n",
      "Freeing game variables...OK\n",
      "Deinitializing input...pad...keyboard...OK\n",
      "Removing callbacks...OK\n",
      "Deintializing timer...OK\n",
      "Deinitializing graphics...OK\n",
      "Deinitializing sound...OK\n",
      "Successful program termination.\n\nLog file successfully closed.\n",
  };
  // Position just after the last piece found, where the next search begins. A 14-character piece
  // found at 120 moves it to 134, so a piece that occurs only earlier in the log counts as
  // missing.
  size_t at = 0;
  for (const char *step : steps) {
    size_t found = log.find(step, at);
    ASSERT_NE(std::string::npos, found) << "missing in order: " << step << "\nlog:\n" << log;
    at = found + strlen(step);
  }
  // The last piece must finish exactly at the end of the text, which shows that nothing is logged
  // after the closing line.
  EXPECT_EQ(log.size(), at) << "the closing line ends the log";
  // Unlike the log, standard output is compared whole, so an extra print anywhere in the run fails
  // here.
  EXPECT_EQ(
      "Loading button config for P1 Joystick.\nLoading button config for P2 Joystick.\n"
      "Initializing keyboard.\nInitializing sound...sound is disabled\nInitializing graphics.\n",
      r.out);
  // the write probe is removed again
  EXPECT_NE(0, access("_tovak__.tmp", F_OK));
}

TEST_F(ProgramTest, SoundDeviceOpensAndCloses) {
  // Without -nosound the device is really opened. SDL's dummy audio driver stands in for the
  // hardware, so this works on a machine with no sound card.
  CommandResult r = RunTovak("-seed 5 tarvo");
  EXPECT_EQ(0, r.exitCode) << FrontendTestDir::Read("stderr.txt");
  const std::string log = FrontendTestDir::Read("tovak.log");
  EXPECT_NE(std::string::npos, log.find("Initializing sound...OK\n")) << log;
  EXPECT_NE(std::string::npos, log.find("Deinitializing sound...OK\n")) << log;
  // Standard output says "ok" in small letters where the log says "OK", so the two searches cannot
  // share one text.
  EXPECT_NE(std::string::npos, r.out.find("Initializing sound...ok\n")) << r.out;
}

TEST_F(ProgramTest, RefusedSoundDeviceLeavesSoundOff) {
  std::string cfg = FrontendTestDir::Read("data/tovak.cfg");
  // The replacement below counts on this exact text, which is 13 characters long. The ASSERT stops
  // the test if the sample configuration changes, since the run would otherwise keep its old
  // depth.
  const size_t at = cfg.find("BitDepth = 16");
  ASSERT_NE(std::string::npos, at);
  cfg.replace(at, 13, "BitDepth = 24");
  FrontendTestDir::Write("data/tovak.cfg", cfg);
  CommandResult r = RunTovak("-seed 5 tarvo");
  // A refused mixer is not fatal: the program goes on without sound and still ends with status 0.
  EXPECT_EQ(0, r.exitCode) << FrontendTestDir::Read("stderr.txt");
  const std::string log = FrontendTestDir::Read("tovak.log");
  EXPECT_NE(std::string::npos, log.find("Initializing sound...Could not initialize sound mixer.\n")) << log;
  EXPECT_NE(std::string::npos, r.out.find("Initializing sound...Could not initialize sound mixer.\n"))
      << r.out;
}

TEST_F(ProgramTest, StoryboardRunSkipsTheGameAndStillShutsDown) {
  FrontendTestDir::Write("match.txt", "an old match\n");
  // the sample game has an intro.def: a name it lacks shows the missing-file path
  CommandResult r = RunTovak("-log match.txt -storyboard gone.def");
  EXPECT_EQ(0, r.exitCode) << FrontendTestDir::Read("stderr.txt");
  EXPECT_EQ("", FrontendTestDir::Read("match.txt")) << "the match log starts empty";
  const std::string log = FrontendTestDir::Read("tovak.log");
  EXPECT_EQ(std::string::npos, log.find("Entering main loop"));
  // A storyboard that cannot be found is noted in the log only. The exit status above stays 0, and
  // the usual freeing steps below still run.
  EXPECT_NE(std::string::npos,
            log.find("Playing storyboard gone.def: scene\nStoryboard file not found: gone.def\n"));
  EXPECT_NE(std::string::npos, log.find("Freeing game variables...OK\n"));
  EXPECT_NE(std::string::npos, log.find("Deinitializing graphics...OK\n"));
  const std::string end = "Successful program termination.\n\nLog file successfully closed.\n";
  // The sizes are unsigned, so a log shorter than the expected ending would wrap the subtraction
  // to a huge position and make substr throw. The ASSERT turns that into a readable failure.
  ASSERT_GE(log.size(), end.size());
  EXPECT_EQ(end, log.substr(log.size() - end.size()));
}

TEST_F(ProgramTest, StoryboardPlaysToItsEndAndExitsZero) {
  SffV2Palette pal;
  // 256 colours of four bytes each, and below them 64 pixels for the 8 by 8 sprite, all using
  // colour 1.
  pal.colours.assign(256 * 4, 200);
  SffV2Sprite spr;
  spr.width = spr.height = 8;
  spr.pixels.assign(64, 1);
  ASSERT_TRUE(TestWriteFile("data/sb.sff", SffWriteV2({pal}, {spr})));
  // The two scenes end by themselves at times 12 and 6, so playback finishes without a key press.
  // Both files lie in data/, yet the command line names just sb.def, so the run also covers the
  // lookup in that folder.
  FrontendTestDir::Write("data/sb.def",
                         "[SceneDef]\nspr = sb.sff\n[Begin Action 1]\n0,0, 0,0, -1\n"
                         "[Scene 1]\nfadein.time = 5\nclearcolor = 0,0,90\nlayer0.anim = 1\nend.time = 12\n"
                         "[Scene 2]\nlayer0.text = \"Fin\"\nlayer0.font = 0\nend.time = 6\n");
  CommandResult r = RunTovak("-nosound -storyboard sb.def");
  EXPECT_EQ(0, r.exitCode) << FrontendTestDir::Read("stderr.txt");
  const std::string log = FrontendTestDir::Read("tovak.log");
  // The three lines are searched as one text, so another message between the start and the end of
  // playback fails the test.
  EXPECT_NE(std::string::npos, log.find("Playing storyboard sb.def: scene\nStoryboard playback finished OK\n"
                                        "Finished playing storyboard sb.def: scene\n"))
      << log;
  EXPECT_NE(std::string::npos, log.find("Successful program termination.\n"));
}

TEST_F(ProgramTest, BrokenConfigurationIsFatal) {
  // The file can be read but has no [Rules] section, so loading fails at the rules and not at
  // opening the file.
  FrontendTestDir::Write("data/tovak.cfg", "[Config]\n");
  CommandResult r = RunTovak("");
  EXPECT_EQ(1, r.exitCode);
  // The same message must reach both standard error and the log, where it stands between the exit
  // notice and the closing line.
  EXPECT_NE(std::string::npos,
            FrontendTestDir::Read("stderr.txt").find("Can't load rules.\nError reading data/tovak.cfg"));
  const std::string log = FrontendTestDir::Read("tovak.log");
  EXPECT_NE(std::string::npos, log.find("Reading configuration file..."));
  // The log says what failed, then closes.
  const std::string end =
      "Exit with an error.\nError message: Can't load rules.\nError reading data/tovak.cfg\n\n"
      "\nLog file successfully closed.\n";
  ASSERT_GE(log.size(), end.size());
  EXPECT_EQ(end, log.substr(log.size() - end.size())) << "the fatal exit closes the log";
}

// Replaces the value of the first line "key = ..." of the shipped configuration.
std::string WithValue(std::string cfg, const std::string &key, const std::string &value) {
  // The leading line break ties the key to the start of a line, so "Width" does not match inside a
  // longer key that ends in it. A key on the very first line is therefore not found, and a missing
  // key returns the text unchanged. Sections are not looked at.
  const size_t at = cfg.find("\n" + key + " = ");
  if (at == std::string::npos) return cfg;
  // The 4 stands for the line break and " = ". With "Width" found at 100, the value starts at 100
  // + 5 + 4 = 109. Everything up to the line end is replaced, a trailing comment included; on a
  // last line without a break, replace stops at the end of the text.
  const size_t from = at + key.size() + 4, to = cfg.find('\n', from);
  return cfg.replace(from, to - from, value);
}

TEST_F(ProgramTest, HostileSizesAreClampedAndLogged) {
  std::string cfg = FrontendTestDir::Read("data/tovak.cfg");
  cfg = WithValue(cfg, "Width", "100000");
  cfg = WithValue(cfg, "Height", "-7");
  cfg = WithValue(cfg, "LayeredSpriteMax", "2000000000");
  FrontendTestDir::Write("data/tovak.cfg", cfg);
  CommandResult r = RunTovak("-nosound");
  EXPECT_EQ(0, r.exitCode) << FrontendTestDir::Read("stderr.txt");
  const std::string log = FrontendTestDir::Read("tovak.log");
  // One search text fixes the whole block: the notes start on a new line, give the keys in small
  // letters and come in this order, although the test sets the width first. The closing OK shows
  // that loading went on.
  EXPECT_NE(std::string::npos,
            log.find("Reading configuration file...\n"
                     "Config: layeredspritemax = 2000000000 is out of range; 65536 is used.\n"
                     "Config: width = 100000 is out of range; 8192 is used.\n"
                     "Config: height = -7 is out of range; 1 is used.\n"
                     "OK\n"))
      << log;
  // The video mode request shows that the limited values are really used and not just reported:
  // 100000 became 8192 and -7 became 1.
  EXPECT_NE(std::string::npos, log.find("trying 8192x1x0 mode")) << log;
}

// A disk that takes no more than a kilobyte a file: the first-run rewrite fails
// and keeps the old file, its line stands on its own, and the log, once full,
// is reported on standard error.
TEST_F(ProgramTest, FullDiskKeepsTheConfigurationAndSaysSo) {
  // A set FirstRun flag makes the program rewrite its configuration at start-up, and that is the
  // write meant to fail.
  const std::string cfg = WithValue(FrontendTestDir::Read("data/tovak.cfg"), "FirstRun", "1");
  // Shells count ulimit -f in blocks of 512 or 1024 bytes, so the limit of 2 is at most 2048
  // bytes. A larger configuration cannot be written under either count.
  ASSERT_GT(cfg.size(), 2048u);
  FrontendTestDir::Write("data/tovak.cfg", cfg);
  // The ignored XFSZ signal is inherited by the program, so a write over the limit comes back as
  // an error and does not end the process. The exit status is not checked.
  RunTovak("-nosound", "trap '' XFSZ; ulimit -f 2; ");
  // The file must be unchanged to the byte, with FirstRun still 1, so a later start can try the
  // rewrite again.
  EXPECT_EQ(cfg, FrontendTestDir::Read("data/tovak.cfg"));
  const std::string log = FrontendTestDir::Read("tovak.log");
  EXPECT_NE(std::string::npos, log.find("Reading configuration file...\nCan't write the first-run flag to "
                                        "the configuration: Can't write data/tovak.cfg.\nOK\n"))
      << log;
  // The search ends at the colon, because the reason after it is left open. The message is short
  // enough to fit into stderr.txt, which is under the same limit.
  EXPECT_NE(
      std::string::npos,
      FrontendTestDir::Read("stderr.txt").find("Can't write the status log tovak.log in the game folder: "));
}

}  // namespace
