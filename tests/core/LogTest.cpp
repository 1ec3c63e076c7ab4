/*
 * Checks the status log, the error texts, the fatal exit and the player warnings. Tests that write
 * the log or end the process hand a lambda to RunInChild, which forks, runs it in a new temp
 * folder and returns the exit code, the log and the standard error text for the parent to compare.
 * The error text and warning tests run in the test process itself, where texts, hooks and debug
 * clipboard are shared, so they put these back before they end.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Containers.h"
#include "core/Log.h"

namespace {

// The log is compared byte for byte, so any change to the header the log writes must be made here
// too.
const char kHeader[] =
    "------------------------------------------\n"
    "Tovak ver 1.00 (2010.06.29) status log\n"
    "------------------------------------------\n";

// Binary mode keeps the bytes as they were written. A file that can't be opened gives an empty
// string.
std::string ReadFile(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

struct ChildResult {
  // Stays -1 when the child did not exit by itself, for example when a signal killed it.
  int exitCode = -1;
  std::string log;  // tovak.log written in the child's folder
  std::string err;  // the child's standard error
  // Tells an empty log from a missing one, since both read as an empty string.
  bool logExists = false;
};

// The log's first-message state is process-wide, so each run of the log
// starts in a fresh child process working in its own temp folder.
ChildResult RunInChild(const std::function<void()> &body) {
  // mkdtemp writes the final name over the X characters, so this must be a writable array and not
  // a string constant.
  char tmpl[] = "/tmp/tovak_logtest_XXXXXX";
  char *dir = mkdtemp(tmpl);
  EXPECT_NE(dir, nullptr);
  ChildResult r;
  if (!dir) return r;
  std::string errPath = std::string(dir) + "/stderr.txt";
  // Output still buffered at the fork would be copied into the child and written twice.
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // Set-up failures use 97 to 99, so they can't be taken for a normal end (0) or a fatal exit
    // (1).
    if (chdir(dir) != 0) _exit(99);
    int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) _exit(98);
    // Standard error goes to a file, so the parent can check the fatal error text printed there.
    dup2(fd, 2);
    close(fd);
    alarm(20);  // a hang fails the test instead of blocking the run
    // The body may end the process itself, as ErrExit does. A gtest check that fails in here stays
    // in the child and is lost, so bodies only act and the parent does the checking.
    body();
    fflush(nullptr);
    // _exit skips exit handlers and stream flushing, so the child doesn't run the test program's
    // own clean-up; that is why the flush above is explicit.
    _exit(0);
  }
  int status = 0;
  // The files are complete only once the child has ended, so they are read after this wait.
  waitpid(pid, &status, 0);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::string logPath = std::string(dir) + "/tovak.log";
  r.logExists = access(logPath.c_str(), F_OK) == 0;
  r.log = ReadFile(logPath);
  r.err = ReadFile(errPath);
  unlink(logPath.c_str());
  unlink(errPath.c_str());
  // rmdir removes only an empty folder: a body that creates other files must delete them itself.
  rmdir(dir);
  return r;
}

TEST(Log, HeaderMessagesAndClose) {
  ChildResult r = RunInChild([] {
    LogPrintf("Initializing timer...");
    LogPrintf("frequency %lli...", 1000000LL);
    LogPrintf("OK\n");
    LogPrintf("%s", "100%d done\n");  // content text with a format sign
    // This exact text is a command, not a message: it writes the closing line and shuts the log
    // for the rest of the process.
    LogPrintf("close log");
    LogPrintf("after close\n");  // dropped, never reopened
  });
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.log, std::string(kHeader) +
                       "Initializing timer...frequency 1000000...OK\n100%d done\n"
                       "\nLog file successfully closed.\n");
}

// Closing a log that was never opened still opens it first, so the file holds the header and the
// closing line.
TEST(Log, FirstMessageCloseLogStillWritesHeader) {
  ChildResult r = RunInChild([] { LogPrintf("close log"); });
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.log, std::string(kHeader) + "\nLog file successfully closed.\n");
}

TEST(Log, LongMessageIsCut) {
  ChildResult r = RunInChild([] {
    std::string big(9000, 'x');
    LogPrintf("%s", big.c_str());
  });
  ASSERT_EQ(r.exitCode, 0);
  // 8095 of the 9000 characters arrive; the rest is dropped without an error or a mark in the log.
  EXPECT_EQ(r.log, std::string(kHeader) + std::string(8095, 'x'));
}

// A folder that takes no writes says so once on standard error, and the open
// is not retried. Root ignores permission bits, so the two cases are a folder
// in the log's place and a log that leads to a full device.
TEST(Log, UnwritableLogIsReportedOnceAndNotRetried) {
  struct Case {
    const char *what;
    // Runs inside the child, so the relative name puts the obstacle in that child's own folder. It
    // returns 0 on success, like the calls it wraps.
    std::function<int()> make;
    bool exists;
  };
  const Case cases[] = {
      {"a folder named like the log", [] { return mkdir("tovak.log", 0755); }, false},
      {"a full disk", [] { return symlink("/dev/full", "tovak.log"); }, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ChildResult r = RunInChild([&c] {
      if (c.make() != 0) _exit(97);
      LogPrintf("first\n");
      LogPrintf("second\n");
      LogPrintf("close log");
      // One of these two calls fits the obstacle and the other just fails: unlink removes the
      // symlink, rmdir the folder. A folder left here would keep RunInChild from removing the temp
      // folder.
      unlink("tovak.log");
      rmdir("tovak.log");
    });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.logExists, false);
    const std::string said = "Can't write the status log tovak.log in the game folder: ";
    const size_t at = r.err.find(said);
    EXPECT_NE(at, std::string::npos) << r.err;
    // The second search starts one character after the first hit, so it finds only a repeat. If
    // there was no first hit, npos + 1 wraps to 0 and the whole text is searched again.
    EXPECT_EQ(r.err.find(said, at + 1), std::string::npos) << "said once: " << r.err;
  }
}

TEST(Log, AThreadBoundWithoutLogWritesNoLines) {
  ChildResult r = RunInChild([] {
    LogPrintf("Loading stage...");
    std::thread worker([] {
      ThreadErrorTexts texts{};
      texts.noLog = 1;
      // The log switch belongs to the bound texts, so only this thread falls silent. It unbinds
      // before texts goes out of scope, as the binding holds the address of a local.
      ErrorTextBindThread(&texts);
      LogPrintf("  Loading info...");
      LogPrintLine("worker line");
      ErrorTextBindThread(nullptr);
    });
    worker.join();
    // Continues the line begun before the worker ran; the expected text shows that nothing came
    // between the two halves.
    LogPrintf("OK\n");
  });
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.log, std::string(kHeader) + "Loading stage...OK\n");
}

// LogPrintLine adds a line break before its text only when the last line is still open, and one
// after it only when the text has none. So "Clamped.\n" gets no second break, while "alone" is
// given one.
TEST(Log, LineOfItsOwnEndsAnOpenLine) {
  ChildResult r = RunInChild([] {
    LogPrintf("Reading configuration file...");
    LogPrintLine("Can't write %s.", "it");
    LogPrintLine("Clamped.\n");
    LogPrintf("OK\n");
    LogPrintLine("%s", "alone");
  });
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.log,
            std::string(kHeader) + "Reading configuration file...\nCan't write it.\nClamped.\nOK\nalone\n");
}

TEST(Log, ConcurrentMessagesStayWhole) {
  ChildResult r = RunInChild([] {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
      threads.emplace_back([t] {
        // Each message is a single call. Only text within one call is kept whole; the lines of
        // different threads may follow each other in any order.
        for (int i = 0; i < 500; i++) LogPrintf("thread %d line %03d %s\n", t, i, "payload-payload");
      });
    for (auto &th : threads) th.join();
    LogPrintf("close log");
  });
  ASSERT_EQ(r.exitCode, 0);
  ASSERT_EQ(r.log.compare(0, strlen(kHeader), kHeader), 0);
  std::istringstream in(r.log.substr(strlen(kHeader)));
  std::string line;
  int counts[4] = {0, 0, 0, 0};
  int next[4] = {0, 0, 0, 0};
  while (std::getline(in, line)) {
    // Closing the log adds a blank line and the closing line, which belong to no thread.
    if (line.empty() || line == "Log file successfully closed.") continue;
    int t = -1, i = -1;
    char payload[32] = "";
    // A line mixed from two messages would not give all three fields, or would fail the payload
    // check below.
    ASSERT_EQ(sscanf(line.c_str(), "thread %d line %d %31s", &t, &i, payload), 3) << line;
    ASSERT_TRUE(t >= 0 && t < 4);
    EXPECT_EQ(i, next[t]);  // each thread's lines in its own order
    EXPECT_STREQ(payload, "payload-payload");
    next[t] = i + 1;
    counts[t]++;
  }
  for (int c : counts) EXPECT_EQ(c, 500);
}

TEST(ErrorText, BoundedAndAppended) {
  ErrorTextClear();
  ErrorTextSet("Can't find file x.def");
  ErrorTextAppendf("\nError loading p%i", 2);
  // ErrorTextAppend takes its text literally, so the %s stays as it is; only the variants ending
  // in f format.
  ErrorTextAppend("\n%s not a format");
  EXPECT_STREQ(ErrorTextGet(), "Can't find file x.def\nError loading p2\n%s not a format");

  std::string big(3000, 'e');
  ErrorTextSet(big.c_str());
  // 3000 characters are more than the text can hold, so it is cut to its size less one byte for
  // the terminator.
  EXPECT_EQ(strlen(ErrorTextGet()), (size_t)ERROR_TEXT_SIZE - 1);
  ErrorTextAppend("more");  // full: stays cut and terminated
  EXPECT_EQ(strlen(ErrorTextGet()), (size_t)ERROR_TEXT_SIZE - 1);

  LibErrorTextSet(big.c_str());
  EXPECT_EQ(strlen(LibErrorTextGet()), (size_t)LIB_ERROR_TEXT_SIZE - 1);
  LibErrorTextSetf("line %d: %s", 7, "bad");
  EXPECT_STREQ(LibErrorTextGet(), "line 7: bad");
  ErrorTextClear();
  LibErrorTextClear();
}

// A worker that binds its own texts writes only those; the other threads'
// texts and the shared clipboard are untouched, and so are its once unbound.
TEST(ErrorText, ThreadBoundTextsStayWithTheirThread) {
  ErrorTextSet("main");
  LibErrorTextSet("main lib");
  Clipboard *shared = ClipboardCreate(4);
  Clipboard *own = ClipboardCreate(4);
  DebugClipboardSet(shared);
  ThreadErrorTexts texts{};
  // While the texts are bound, DebugClipboardGet gives this clipboard to the worker instead of the
  // shared one.
  texts.clipboard = own;
  std::string seen;
  std::thread worker([&] {
    ErrorTextBindThread(&texts);
    ErrorTextSet("Can't open w.def");
    ErrorTextAppendf("\nError loading %s", "w");
    LibErrorTextSet("line 3: ");
    LibErrorTextAppend("bad");
    ClipboardAppendText(DebugClipboardGet(), "worker note");
    // Copied while still bound, to show that reading follows the binding as well as writing.
    seen = ErrorTextGet();
    ErrorTextBindThread(nullptr);
    ErrorTextAppend(" unbound");  // the shared text again
  });
  // The join must come before the reads below, as nothing else orders them after the worker's
  // writes.
  worker.join();
  EXPECT_EQ(seen, "Can't open w.def\nError loading w");
  EXPECT_STREQ(texts.errorText, "Can't open w.def\nError loading w");
  EXPECT_STREQ(texts.libErrorText, "line 3: bad");
  EXPECT_STREQ(ClipboardLine(own, 0), "worker note");
  EXPECT_STREQ(ErrorTextGet(), "main unbound");
  EXPECT_STREQ(LibErrorTextGet(), "main lib");
  EXPECT_STREQ(ClipboardLine(shared, 0), "");
  // Detached before the free, or the debug clipboard would point at released memory.
  DebugClipboardSet(nullptr);
  ClipboardFree(shared);
  ClipboardFree(own);
  ErrorTextClear();
  LibErrorTextClear();
}

// The parts come in a fixed order: library code, error text, library text, out of memory. Code 0
// and an empty library text add nothing, an unlisted code such as 9 gives "Error not defined.",
// and an empty error text becomes "Error detected.". Texts are copied literally, so "100%s" comes
// through unchanged.
TEST(ErrExit, ComposedTexts) {
  struct Case {
    int code;
    const char *error;
    const char *lib;
    int oom;
    const char *want;
  };
  const Case cases[] = {
      {0, "", "", 0, "Error detected.\n\n"},
      {4, "x", "", 0, "Library (built in) message: Can't change video mode.\n\nError message: x\n\n"},
      {1, "", "", 0, "Library (built in) message: Can't load fonts.\n\nError detected.\n\n"},
      {2, "", "", 0, "Library (built in) message: Can't init sound.\n\nError detected.\n\n"},
      {3, "", "", 0, "Library (built in) message: Can't init graphics.\n\nError detected.\n\n"},
      {9, "e", "lib", 1,
       "Library (built in) message: Error not defined.\n\nError message: e\n\n"
       "Library error message: lib\n\nOut of memory error.\n\n"},
      {0, "100%s", "", 0, "Error message: 100%s\n\n"},
  };
  for (const Case &c : cases) {
    // All four sources are global, so each round sets every one of them and nothing carries over
    // from the case before.
    LibErrorCodeSet(c.code);
    ErrorTextSet(c.error);
    LibErrorTextSet(c.lib);
    OutOfMemoryFlagSet(c.oom);
    char out[2048];
    int n = ErrExitComposeText(out, sizeof out);
    EXPECT_STREQ(out, c.want) << "code " << c.code;
    EXPECT_EQ(n, (int)strlen(c.want));
  }
  LibErrorCodeSet(0);
  ErrorTextClear();
  LibErrorTextClear();
  OutOfMemoryFlagSet(0);
}

int g_musicStops = 0;
// The printed mark lets the parent see in the captured text when the hook ran compared with the
// error message.
void CountMusicStop(void) {
  g_musicStops++;
  fprintf(stderr, "[music stopped]\n");
}

void CountSoundStop(void) { fprintf(stderr, "[sound stopped]\n"); }

TEST(ErrExit, ChildExitsWithCodeOneAndLogs) {
  ChildResult r = RunInChild([] {
    ErrExitSetMusicStopHook(CountMusicStop);
    ErrExitSetSoundStopHook(CountSoundStop);
    LogPrintf("Initializing graphics...");
    LibErrorCodeSet(4);
    ErrorTextSet("V");
    ErrExit();
  });
  EXPECT_EQ(r.exitCode, 1);
  // The log keeps the fatal text too, for a user who never saw the dialog.
  EXPECT_EQ(r.log, std::string(kHeader) +
                       "Initializing graphics...Exit with an error.\n"
                       "Library (built in) message: Can't change video mode.\n\n"
                       "Error message: V\n\n"
                       "\nLog file successfully closed.\n");
  // One search over the joined text checks the order too: music stops, then sound, then the
  // message appears.
  EXPECT_NE(r.err.find("[music stopped]\n[sound stopped]\nTovak Error\n\n"
                       "Library (built in) message: Can't change video mode.\n\n"
                       "Error message: V\n\n"),
            std::string::npos)
      << r.err;
}

TEST(ErrExit, FormattedExitReplacesErrorText) {
  ChildResult r = RunInChild([] {
    ErrorTextSet("old context");
    ErrExitf("Can't init %s (%d)", "input", 3);
  });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Error message: Can't init input (3)\n\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("old context"), std::string::npos);
}

// Calls ErrExit from inside the ErrExit that is running this hook.
void FailingMusicStop(void) { ErrExit("music stop failed"); }

// The nested exit must not call the hook again, or the two would recurse without end. The log
// already holds "first" and is closed when the hook runs, so the second text shows up only on
// standard error.
TEST(ErrExit, FatalHookDoesNotRecurse) {
  ChildResult r = RunInChild([] {
    ErrExitSetMusicStopHook(FailingMusicStop);
    ErrExit("first");
  });
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Error message: music stop failed\n\n"), std::string::npos) << r.err;
  // The log was closed once; the second pass only adds nothing after it.
  EXPECT_EQ(r.log, std::string(kHeader) +
                       "Exit with an error.\nError message: first\n\n\nLog file successfully closed.\n");
}

// A stand-in player record: core only sees `struct Player;`.
struct FakePlayer {
  const char *name;
  int id;
  int state;
};

// The cast is valid only because the tests pass addresses of FakePlayer objects as Player
// pointers.
void FakeInfo(const Player *p, WarnPlayerInfo *out) {
  const FakePlayer *fp = reinterpret_cast<const FakePlayer *>(p);
  out->name = fp->name;
  out->id = fp->id;
  out->state = fp->state;
}

// A fixed tick, so the "42  : " at the start of each warning can be compared exactly.
int FakeTick(void) { return 42; }

TEST(WarnPlayer, LinesInDebugClipboard) {
  Clipboard *cb = ClipboardCreate(8);
  ASSERT_NE(cb, nullptr);
  DebugClipboardSet(cb);
  WarnPlayerSetInfoHook(FakeInfo);
  WarnSetGameTickHook(FakeTick);
  FakePlayer vessa{"Vessa", 56, 200};
  FakePlayer helper{"Helper", 57, 1000};
  Player *p = reinterpret_cast<Player *>(&vessa);
  Player *h = reinterpret_cast<Player *>(&helper);

  WarnPlayer(nullptr, "dropped");
  WarnPlayerRedirected(nullptr, p, "dropped");
  // A new clipboard already counts one empty line, so 1 here means that both warnings were
  // dropped.
  EXPECT_EQ(ClipboardLineCount(cb), 1);
  EXPECT_STREQ(ClipboardLine(cb, 0), "");

  WarnPlayerf(p, "var(%d) %s", 60, "100%");
  EXPECT_STREQ(ClipboardLine(cb, 0), "42  : Warning: Player Vessa (56) in state 200: var(60) 100%");
  ClipboardPrint(cb, "%s", "");
  WarnPlayerRedirected(h, p, "x");
  // The 76-character line width wraps the redirected warning.
  std::string whole = std::string(ClipboardLine(cb, 0)) + ClipboardLine(cb, 1);
  EXPECT_EQ(whole,
            "42  : Warning: Player Helper (57) in state 1000: in redirected trigger from player "
            "Vessa (56) in state 200: x");
  // Without its source player the hook is not asked about it.
  ClipboardPrint(cb, "%s", "");
  WarnPlayerRedirected(h, nullptr, "y");
  whole = std::string(ClipboardLine(cb, 0)) + ClipboardLine(cb, 1);
  EXPECT_EQ(whole,
            "42  : Warning: Player Helper (57) in state 1000: in redirected trigger from player "
            " (0) in state 0: y");
  // The clipboard is about to be freed and the hooks know only these fake players, so none of them
  // may stay registered.
  DebugClipboardSet(nullptr);
  WarnPlayerSetInfoHook(nullptr);
  WarnSetGameTickHook(nullptr);
  ClipboardFree(cb);
}

}  // namespace
