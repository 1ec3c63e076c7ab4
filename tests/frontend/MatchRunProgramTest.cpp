// A whole quick match of the sample fighter against itself, both computer-
// controlled, run by the program headless in a fresh copy of the sample game;
// the match log is read back by Python's configparser.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "FrontendTestDir.h"
#include "support/RunCommand.h"

namespace {

const char kMatch[] =
    "talvi talvi -p1.ai 1 -p2.ai 1 -s terrace -rounds 2 -speedtest -seed 7 -log m.log -nosound -nojoy";

// Runs the match in a fresh copy of game/ inside folder -> the exit status.
int RunMatch(const std::string &folder, const char *args = kMatch) {
  std::string cmd = "mkdir -p " + folder + " && cp -r " TOVAK_SOURCE_DIR "/game/. " + folder + " && cd " +
                    folder +
                    " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 50 " TOVAK_BINARY_DIR "/tovak " +
                    args + " >stdout.txt 2>stderr.txt";
  return RunCommand(cmd).exitCode;
}

// Python prints one line per group with its winningteam (or "-"), after "ok".
std::string ParseLog(const std::string &path) {
  std::string py =
      "import configparser,sys\n"
      "c=configparser.ConfigParser(strict=False,interpolation=None)\n"
      "c.read_string(open(sys.argv[1]).read())\n"
      "print('ok')\n"
      "for s in c.sections(): print(s, c[s].get('winningteam','-'))\n";
  FrontendTestDir::Write("parse.py", py);
  return RunCommand("python3 parse.py " + path).out;
}

class MatchRunProgramTest : public ::testing::Test {
 protected:
  FrontendTestDir dir_;
};

TEST_F(MatchRunProgramTest, AComputerMatchEndsCleanlyWithAWinnerAndReplaysFromItsSeed) {
  ASSERT_EQ(0, RunMatch("a")) << FrontendTestDir::Read("a/stderr.txt");
  const std::string log = FrontendTestDir::Read("a/tovak.log");
  EXPECT_NE(std::string::npos, log.find("Successful program termination.\n\nLog file successfully closed.\n"))
      << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);

  const std::string parsed = ParseLog("a/m.log");
  ASSERT_EQ(0u, parsed.find("ok\n")) << parsed;
  EXPECT_NE(std::string::npos, parsed.find("\nMatch 1 -\n")) << parsed;
  // two wins decide the match: a group per round, each naming its winner or a draw (0)
  for (const char *group : {"\nMatch 1 Round 1 ", "\nMatch 1 Round 2 "}) {
    size_t at = parsed.find(group);
    ASSERT_NE(std::string::npos, at) << parsed;
    char winner = parsed[at + strlen(group)];
    EXPECT_TRUE(winner == '0' || winner == '1' || winner == '2') << parsed;
  }

  ASSERT_EQ(0, RunMatch("b")) << FrontendTestDir::Read("b/stderr.txt");
  EXPECT_EQ(FrontendTestDir::Read("a/m.log"), FrontendTestDir::Read("b/m.log"))
      << "the same seed, the same match";
}

// The stage starts its own music; the thread taking the request is no failure of the stage.
TEST_F(MatchRunProgramTest, AMatchWithTheStageMusicOnIsFought) {
  ASSERT_EQ(0, RunMatch("m", "talvi talvi -p1.ai 1 -p2.ai 1 -rounds 1 -speedtest -seed 7 -nojoy"))
      << FrontendTestDir::Read("m/tovak.log");
  const std::string log = FrontendTestDir::Read("m/tovak.log");
  EXPECT_NE(std::string::npos, log.find("Stage initialized OK\n")) << log;
  EXPECT_NE(std::string::npos, log.find("Successful program termination.\n")) << log;
}

}  // namespace
