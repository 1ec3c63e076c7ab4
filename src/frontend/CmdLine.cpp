/*
 * Turns the argument list into a CmdLineArgs record. CmdLineParse sets the "not given" values,
 * walks the arguments and passes those starting with a dash to ParseOption, which hands the
 * per-player ones on to ParsePlayerOption. Both move the caller's index forward when an option
 * takes a value. Errors have no return path: they end in CmdLineShowHelp, which exits the process,
 * and the checks here rely on it never coming back.
 */
#include "frontend/CmdLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Log.h"
#include "platform/TextDialog.h"

namespace {

// Cuts a text that is too long to size - 1 characters and always terminates it.
void CopyText(char *dst, const char *src, size_t size) { snprintf(dst, size, "%s", src); }

// The value of an option is the next argument; an option given last is a
// malformed command line.
const char *TakeValue(int *i, int argc, char **argv) {
  // The index is moved only after this check, so argv[*i] stays inside the list. The next argument
  // is taken as it is, even if it starts with a dash, which is what lets "-speed -3" work.
  if (*i + 1 >= argc) CmdLineShowHelp();
  ++*i;
  return argv[*i];
}

void ParsePlayerOption(CmdLineArgs *out, const char *opt, int *i, int argc, char **argv) {
  // opt points behind "-p"
  if (opt[0] < '1' || opt[0] > '4') CmdLineShowHelp();
  // The digits 1 to 4 become the indices 0 to 3.
  int n = opt[0] - '1';
  if (opt[1] == '\0') {
    CopyText(out->names[n], TakeValue(i, argc, argv), CMDLINE_NAME_SIZE);
    return;
  }
  if (opt[1] != '.') CmdLineShowHelp();
  const char *suffix = opt + 2;
  if (strcmp(suffix, "ai") == 0) {
    out->ai[n] = atoi(TakeValue(i, argc, argv));
  } else if (strcmp(suffix, "color") == 0) {
    int c = atoi(TakeValue(i, argc, argv));
    // palettes are numbered 1..12; anything else counts as not given
    out->color[n] = (c >= 1 && c <= 12) ? c - 1 : -1;
  } else if (strcmp(suffix, "life") == 0) {
    out->life[n] = atoi(TakeValue(i, argc, argv));
  } else if (strcmp(suffix, "power") == 0) {
    out->power[n] = atoi(TakeValue(i, argc, argv));
  } else {
    CmdLineShowHelp();
  }
}

void ParseOption(CmdLineArgs *out, const char *arg, int *i, int argc, char **argv) {
  const char *opt = arg + 1;
  switch (opt[0]) {
    case '?':
    case 'h':
      // This call does not return, so control never falls into the cases below.
      CmdLineShowHelp();
    // Options starting with these letters are accepted and ignored. They take no value, so a word
    // after one is read as a plain player name.
    case 'g':
    case 'm':
    case 'q':
    case 't':
      return;
    case 'a':
      if (strcmp(opt, "ailevel") != 0) CmdLineShowHelp();
      out->aiLevel = atoi(TakeValue(i, argc, argv));
      // An unusable level becomes 4 instead of an error; text without a number reads as 0 and ends
      // up here too.
      if (out->aiLevel < 1 || out->aiLevel > 9) out->aiLevel = 4;
      return;
    case 'l':
      if (strcmp(opt, "log") != 0) CmdLineShowHelp();
      out->logEnabled = 1;
      CopyText(out->logPath, TakeValue(i, argc, argv), CMDLINE_PATH_SIZE);
      return;
    case 'n':
      if (strcmp(opt, "nomusic") == 0)
        out->noMusic = 1;
      else if (strcmp(opt, "nosound") == 0)
        out->noSound = 1;
      else if (strcmp(opt, "nojoy") == 0)
        out->noJoy = 1;
      else
        CmdLineShowHelp();
      return;
    case 'p':
      ParsePlayerOption(out, opt + 1, i, argc, argv);
      return;
    case 'r':
      if (strcmp(opt, "r") == 0 || strcmp(opt, "rubric") == 0) {
        CopyText(out->motif, TakeValue(i, argc, argv), CMDLINE_NAME_SIZE);
      } else if (strcmp(opt, "rounds") == 0) {
        out->rounds = atoi(TakeValue(i, argc, argv));
        if (out->rounds < 1) out->rounds = 1;
      } else {
        CmdLineShowHelp();
      }
      return;
    case 's':
      if (strcmp(opt, "s") == 0 || strcmp(opt, "stage") == 0) {
        CopyText(out->stage, TakeValue(i, argc, argv), CMDLINE_NAME_SIZE);
      } else if (strcmp(opt, "speedtest") == 0) {
        out->speedTest = 1;
      } else if (strcmp(opt, "storyboard") == 0) {
        CopyText(out->storyboard, TakeValue(i, argc, argv), CMDLINE_NAME_SIZE);
      } else if (strcmp(opt, "stresstest") == 0) {
        out->stressTest = atoi(TakeValue(i, argc, argv));
      } else if (strcmp(opt, "speed") == 0) {
        out->speed = atoi(TakeValue(i, argc, argv));
        // Speeds outside -9 to 9 count as not given. 0 is a valid speed, which is why the unset
        // mark lies far outside the range.
        if (out->speed < -9 || out->speed > 9) out->speed = CMDLINE_SPEED_UNSET;
      } else if (strcmp(opt, "seed") == 0) {
        // replays a match: both random streams start from it (0 = the clock)
        out->seed = atoi(TakeValue(i, argc, argv));
      } else {
        CmdLineShowHelp();
      }
      return;
    default:
      printf("Error: Invalid option %s\n\n", arg);
      CmdLineShowHelp();
  }
}

}  // namespace

void CmdLineParse(CmdLineArgs *out, int argc, char **argv) {
  LogPrintf("Command line: %s", argc > 0 && argv[0] ? argv[0] : "");
  memset(out, 0, sizeof *out);
  out->rounds = CMDLINE_ROUNDS_UNSET;
  out->speed = CMDLINE_SPEED_UNSET;
  for (int n = 0; n < 4; ++n) {
    // Zero is a possible value for these fields, so the cleared record is not enough and -1 marks
    // them as not given.
    out->ai[n] = out->color[n] = out->life[n] = out->power[n] = -1;
  }
  int plainNames = 0;
  for (int i = 1; i < argc; ++i) {
    const char *arg = argv[i];
    LogPrintf(" %s", arg);
    if (arg[0] != '-') {
      // The first two words without a dash name players 1 and 2; further ones are counted but
      // dropped. Names given with -p1 or -p2 use the same fields, so the later argument wins.
      if (plainNames < 2) CopyText(out->names[plainNames], arg, CMDLINE_NAME_SIZE);
      ++plainNames;
      continue;
    }
    int before = i;
    ParseOption(out, arg, &i, argc, argv);
    // The index has moved only if the option took a value, which is then added to the echoed line.
    if (i != before) LogPrintf(" %s", argv[i]);
  }
  LogPrintf("\n");
}

void CmdLineShowHelp(void) {
  static const char kOptions[] =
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
  char text[2048];
  snprintf(text, sizeof text, "Tovak ver %i.%i%i (%i.%02i.%02i)\n\n%s", 1, 0, 0, 2010, 6, 29, kOptions);
  TextDialogShow("Tovak Command line options", text, TEXT_DIALOG_HELP);
  // Ending the process here is what the [[noreturn]] promise in the header rests on.
  exit(0);
}
