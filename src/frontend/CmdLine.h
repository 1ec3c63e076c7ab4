// The program's command line: player names, stage, screen pack, switches and
// per-player overrides for a quick match.
#pragma once

enum {
  CMDLINE_NAME_SIZE = 64,   // names, stage, screen pack, storyboard
  CMDLINE_PATH_SIZE = 512,  // the match-log path
  CMDLINE_ROUNDS_UNSET = 1000000,
  CMDLINE_SPEED_UNSET = 999
};

// Fields in this order; the record starts zeroed, texts are always terminated.
struct CmdLineArgs {
  char names[4][CMDLINE_NAME_SIZE];  // players 1..4, "" = not given
  char stage[CMDLINE_NAME_SIZE];
  char motif[CMDLINE_NAME_SIZE];
  int logEnabled;
  char logPath[CMDLINE_PATH_SIZE];
  int noSound;
  int noMusic;
  int noJoy;
  int rounds;    // CMDLINE_ROUNDS_UNSET or at least 1
  int ai[4];     // -1 = not given
  int color[4];  // given colour - 1 (0..11), -1 = not given
  int life[4];
  int power[4];
  int aiLevel;  // 0 = not given, else 1..9
  int speed;    // CMDLINE_SPEED_UNSET or -9..9
  int speedTest;
  int stressTest;
  char storyboard[CMDLINE_NAME_SIZE];
  int seed;  // both random streams; 0 = the clock
};

// Fills *out from argv (echoed to the status log). A malformed command line
// or a help request ends the program through CmdLineShowHelp.
void CmdLineParse(CmdLineArgs *out, int argc, char **argv);
// Writes the usage text to standard output and exits with code 0.
[[noreturn]] void CmdLineShowHelp(void);
