/*
 * Collects the process's diagnostics: a status log, two error texts with a code and an
 * out-of-memory flag, player warning lines, and the fatal exit that reports them. The formatting
 * functions write into a local buffer first and then hand it to a plain setter or writer. A thread
 * that has bound its own texts is routed to those without locking, while other threads share the
 * globals, with one mutex each for log, error texts and warnings. The fatal exit composes its
 * message from the shared state, logs it and closes the log before it runs the stop hooks and
 * shows the dialog.
 */
#include "core/Log.h"

#include <SDL.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "core/Containers.h"
#include "core/Input.h"
#include "platform/TextDialog.h"

namespace {

// ---- status log ----
std::mutex g_logMutex;
// Null before the first message, after a failed open and after closing; messages are then dropped.
FILE *g_logFile = nullptr;
// Stays false after closing, so a late message cannot reopen the file with "w" and wipe it.
bool g_logFirst = true;
bool g_logMidLine = false;   // the last message did not end its line
bool g_logFailSaid = false;  // the user was told once that the log cannot be written

const char kLogDashes[] = "------------------------------------------\n";

// ---- error texts ----
std::mutex g_errMutex;
// g_errMutex guards both shared texts; threads with bound texts bypass them.
char g_errorText[ERROR_TEXT_SIZE];
char g_libErrorText[LIB_ERROR_TEXT_SIZE];
// This code and the flag below are shared by all threads, even those with bound texts.
std::atomic<int> g_libErrorCode{0};
std::atomic<int> g_outOfMemory{0};

// The calling thread's own texts, when it bound some.
thread_local ThreadErrorTexts *t_texts = nullptr;

// ---- warnings ----
std::mutex g_warnMutex;
// g_warnMutex guards this pointer and the two hooks below.
Clipboard *g_debugClipboard = nullptr;
WarnPlayerInfoFn g_warnInfo = nullptr;
WarnGameTickFn g_warnTick = nullptr;

// ---- fatal exit ----
std::atomic<ErrExitHookFn> g_musicStopHook{nullptr};
std::atomic<ErrExitHookFn> g_soundStopHook{nullptr};
std::atomic<bool> g_exiting{false};
// Lets ErrExit tell a nested call on the exiting thread from a call on a second thread.
std::atomic<std::thread::id> g_exitingThread;

// Bounded copy; dst always terminated.
void CopyText(char *dst, size_t size, const char *src) {
  if (size == 0) return;
  if (!src) src = "";
  size_t n = strlen(src);
  // Keeps one byte for the terminator: 300 characters into 256 bytes leave 255.
  if (n >= size) n = size - 1;
  memcpy(dst, src, n);
  dst[n] = '\0';
}

// Cuts what does not fit: with 1,000 characters in a 1,024-byte text, 23 more go in. A dst without
// a terminator within size is left alone.
void AppendText(char *dst, size_t size, const char *src) {
  size_t len = strnlen(dst, size);
  if (len >= size) return;
  CopyText(dst + len, size - len, src);
}

void PlayerInfo(const Player *p, WarnPlayerInfo *info) {
  info->name = "";
  info->id = 0;
  info->state = 0;
  // A redirected warning may come without its source player: the hook
  // only ever sees a real one.
  if (!p) return;
  WarnPlayerInfoFn fn;
  {
    // The hook is copied under the lock but called outside it, since the mutex is not recursive
    // and a hook that raised a warning itself would deadlock.
    std::lock_guard<std::mutex> lock(g_warnMutex);
    fn = g_warnInfo;
  }
  if (fn) fn(p, info);
  // The name goes to a %s, so a hook that leaves it null still yields a printable string.
  if (!info->name) info->name = "";
}

int GameTick(void) {
  WarnGameTickFn fn;
  {
    std::lock_guard<std::mutex> lock(g_warnMutex);
    fn = g_warnTick;
  }
  return fn ? fn() : 0;
}

void AppendWarning(const char *line) {
  // A bound thread never falls back to the shared clipboard; with a null one of its own the line
  // is dropped.
  if (t_texts) {
    if (t_texts->clipboard) ClipboardAppendText(t_texts->clipboard, line);
    return;
  }
  // The lock is held during the append, so DebugClipboardSet returns only once no warning is still
  // writing to the old clipboard.
  std::lock_guard<std::mutex> lock(g_warnMutex);
  if (g_debugClipboard) ClipboardAppendText(g_debugClipboard, line);
}

const char *const kLibErrorNames[LIBERR_COUNT] = {
#define LIBERR_TEXT(name, text) text,
    LIBERR_LIST(LIBERR_TEXT)
#undef LIBERR_TEXT
};

const char *LibErrorName(int code) {
  // The code is a plain int that callers can set freely, so it is checked before it indexes the
  // table. LIBERR_NONE also gets the fallback text.
  if (code <= LIBERR_NONE || code >= LIBERR_COUNT) return "Error not defined";
  return kLibErrorNames[code];
}

// ---- status log ----------------------------------------------------------

// A game folder that takes no writes (read-only, or a full disk) would make a
// silent run: the user hears of it once on standard error. Call with the lock.
void LogSayFailed(int err) {
  if (g_logFailSaid) return;
  g_logFailSaid = true;
  fprintf(stderr, "Can't write the status log tovak.log in the game folder: %s\n", strerror(err));
}

// The one writer behind both log functions. closing ignores msg and ends the log, and ownLine
// gives the message a line to itself. The lock covers the whole call, so messages from different
// threads do not mix.
void LogWrite(bool closing, bool ownLine, const char *msg) {
  if (t_texts && t_texts->noLog) return;
  std::lock_guard<std::mutex> lock(g_logMutex);
  if (g_logFirst) {
    // One try per run.
    g_logFirst = false;
    g_logFile = fopen("tovak.log", "w");
    if (g_logFile) {
      fputs(kLogDashes, g_logFile);
      fprintf(g_logFile, "Tovak ver %i.%i%i (%i.%02i.%02i) status log\n", 1, 0, 0, 2010, 6, 29);
      fputs(kLogDashes, g_logFile);
    } else {
      LogSayFailed(errno);
    }
  }
  if (!g_logFile) return;
  if (closing) {
    fputs("\nLog file successfully closed.\n", g_logFile);
    // Flushed separately before fclose so that a failed write is still reported.
    if (fflush(g_logFile) != 0) LogSayFailed(errno);
    fclose(g_logFile);
    g_logFile = nullptr;
    return;
  }
  // After LogPrintf("Reading..."), an own-line "done" first gets this newline and so starts on a
  // fresh line.
  if (ownLine && g_logMidLine) fputc('\n', g_logFile);
  fputs(msg, g_logFile);
  const size_t len = strlen(msg);
  // A message that already ends in a newline gets no second one, while an empty message gives a
  // blank line.
  if (ownLine && (len == 0 || msg[len - 1] != '\n')) fputc('\n', g_logFile);
  // An empty message without its own line leaves the flag as it was, because it wrote nothing.
  if (ownLine)
    g_logMidLine = false;
  else if (len > 0)
    g_logMidLine = msg[len - 1] != '\n';
  // Flushed per message so a crash keeps the last lines.
  if (fflush(g_logFile) != 0) LogSayFailed(errno);
}

}  // namespace

void LogPrintf(const char *fmt, ...) {
  if (!fmt) return;
  char msg[LOG_MESSAGE_SIZE] = "";
  // The format is compared, not the formatted result, so outside text passed through "%s" cannot
  // close the log.
  const bool closing = strcmp(fmt, "close log") == 0;
  if (!closing) {
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(msg, sizeof msg, fmt, ap);
    va_end(ap);
  }
  LogWrite(closing, false, msg);
}

void LogPrintLine(const char *fmt, ...) {
  if (!fmt) return;
  char msg[LOG_MESSAGE_SIZE];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(msg, sizeof msg, fmt, ap);
  va_end(ap);
  LogWrite(false, true, msg);
}

// ---- error texts ---------------------------------------------------------

void ErrorTextBindThread(ThreadErrorTexts *texts) { t_texts = texts; }

void ErrorTextSet(const char *text) {
  if (t_texts) return CopyText(t_texts->errorText, sizeof t_texts->errorText, text);
  std::lock_guard<std::mutex> lock(g_errMutex);
  CopyText(g_errorText, sizeof g_errorText, text);
}

// Formatting ends in a local buffer before the text is replaced, so an argument may point at the
// current error text.
void ErrorTextSetf(const char *fmt, ...) {
  char buf[ERROR_TEXT_SIZE];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  ErrorTextSet(buf);
}

void ErrorTextAppend(const char *text) {
  if (t_texts) return AppendText(t_texts->errorText, sizeof t_texts->errorText, text);
  std::lock_guard<std::mutex> lock(g_errMutex);
  AppendText(g_errorText, sizeof g_errorText, text);
}

void ErrorTextAppendf(const char *fmt, ...) {
  char buf[ERROR_TEXT_SIZE];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  ErrorTextAppend(buf);
}

void ErrorTextClear(void) {
  if (t_texts) {
    t_texts->errorText[0] = '\0';
    return;
  }
  std::lock_guard<std::mutex> lock(g_errMutex);
  g_errorText[0] = '\0';
}

// Returns the live buffer, not a copy, so the next set, append or clear on it changes what the
// caller sees. ErrorTextCopy gives a lasting snapshot.
const char *ErrorTextGet(void) {
  if (t_texts) return t_texts->errorText;
  return g_errorText;
}

void ErrorTextCopy(char *out, int size) {
  if (!out || size <= 0) return;
  if (t_texts) return CopyText(out, (size_t)size, t_texts->errorText);
  std::lock_guard<std::mutex> lock(g_errMutex);
  CopyText(out, (size_t)size, g_errorText);
}

void LibErrorTextSet(const char *text) {
  if (t_texts) return CopyText(t_texts->libErrorText, sizeof t_texts->libErrorText, text);
  std::lock_guard<std::mutex> lock(g_errMutex);
  CopyText(g_libErrorText, sizeof g_libErrorText, text);
}

void LibErrorTextSetf(const char *fmt, ...) {
  char buf[LIB_ERROR_TEXT_SIZE];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  LibErrorTextSet(buf);
}

void LibErrorTextAppend(const char *text) {
  if (t_texts) return AppendText(t_texts->libErrorText, sizeof t_texts->libErrorText, text);
  std::lock_guard<std::mutex> lock(g_errMutex);
  AppendText(g_libErrorText, sizeof g_libErrorText, text);
}

void LibErrorTextClear(void) {
  if (t_texts) {
    t_texts->libErrorText[0] = '\0';
    return;
  }
  std::lock_guard<std::mutex> lock(g_errMutex);
  g_libErrorText[0] = '\0';
}

const char *LibErrorTextGet(void) {
  if (t_texts) return t_texts->libErrorText;
  return g_libErrorText;
}

int LibErrorCodeGet(void) { return g_libErrorCode.load(); }
void LibErrorCodeSet(int code) { g_libErrorCode.store(code); }
int OutOfMemoryFlagGet(void) { return g_outOfMemory.load(); }
void OutOfMemoryFlagSet(int flag) { g_outOfMemory.store(flag); }

// ---- player warnings -----------------------------------------------------

void DebugClipboardSet(Clipboard *clipboard) {
  std::lock_guard<std::mutex> lock(g_warnMutex);
  g_debugClipboard = clipboard;
}

Clipboard *DebugClipboardGet(void) {
  if (t_texts) return t_texts->clipboard;
  std::lock_guard<std::mutex> lock(g_warnMutex);
  return g_debugClipboard;
}

void WarnPlayerSetInfoHook(WarnPlayerInfoFn fn) {
  std::lock_guard<std::mutex> lock(g_warnMutex);
  g_warnInfo = fn;
}

void WarnSetGameTickHook(WarnGameTickFn fn) {
  std::lock_guard<std::mutex> lock(g_warnMutex);
  g_warnTick = fn;
}

void WarnPlayerGetInfo(const Player *p, WarnPlayerInfo *out) { PlayerInfo(p, out); }

int WarnGameTick(void) { return GameTick(); }

void WarnPlayer(Player *p, const char *text) {
  if (!p) return;
  WarnPlayerInfo info;
  PlayerInfo(p, &info);
  char line[CLIPBOARD_MSG_SIZE];
  // The tick is padded on the right to four places: tick 7 starts the line with "7   : Warning:".
  snprintf(line, sizeof line, "%-4i: Warning: Player %s (%i) in state %i: %s\n", GameTick(), info.name,
           info.id, info.state, text ? text : "");
  AppendWarning(line);
}

void WarnPlayerf(Player *p, const char *fmt, ...) {
  // Checked here too, so that no text is formatted for a warning that would be dropped.
  if (!p) return;
  char buf[WARN_TEXT_SIZE];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  WarnPlayer(p, buf);
}

void WarnPlayerRedirected(Player *p, Player *from, const char *text) {
  if (!p) return;
  WarnPlayerInfo info, finfo;
  PlayerInfo(p, &info);
  PlayerInfo(from, &finfo);
  char line[CLIPBOARD_MSG_SIZE];
  snprintf(line, sizeof line,
           "%-4i: Warning: Player %s (%i) in state %i: in redirected trigger from player %s (%i) "
           "in state %i: %s\n",
           GameTick(), info.name, info.id, info.state, finfo.name, finfo.id, finfo.state, text ? text : "");
  AppendWarning(line);
}

// ---- fatal exit ----------------------------------------------------------

void ErrExitSetMusicStopHook(ErrExitHookFn fn) { g_musicStopHook.store(fn); }

void ErrExitSetSoundStopHook(ErrExitHookFn fn) { g_soundStopHook.store(fn); }

// The text is built in full before it is cut to size, so a call with a null out measures it. The
// returned length leaves out the terminator.
int ErrExitComposeText(char *out, int size) {
  std::string text;
  char buf[ERROR_TEXT_SIZE + 64];
  int code = LibErrorCodeGet();
  if (code != 0) {
    snprintf(buf, sizeof buf, "Library (built in) message: %s.\n\n", LibErrorName(code));
    text += buf;
  }
  {
    // One lock spans both texts so that they are read as a pair, with no other thread's change in
    // between.
    std::lock_guard<std::mutex> lock(g_errMutex);
    if (g_errorText[0]) {
      text += "Error message: ";
      text += g_errorText;
      text += "\n\n";
    } else {
      text += "Error detected.\n\n";
    }
    if (g_libErrorText[0]) {
      text += "Library error message: ";
      text += g_libErrorText;
      text += "\n\n";
    }
  }
  if (OutOfMemoryFlagGet()) text += "Out of memory error.\n\n";
  if (out && size > 0) CopyText(out, (size_t)size, text.c_str());
  return (int)text.size();
}

void ErrExit(const char *text) {
  bool expected = false;
  bool reentered = false;
  // Only the first caller flips the flag. A later call from another thread sleeps until the
  // process ends, while a nested call on the same thread goes on and still reaches exit.
  if (!g_exiting.compare_exchange_strong(expected, true)) {
    // Another thread is already on its way out: let it finish the exit.
    if (g_exitingThread.load() != std::this_thread::get_id())
      for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    reentered = true;  // a hook failed fatally: skip the hooks this time
  } else {
    g_exitingThread.store(std::this_thread::get_id());
  }

  // Must come before the message is composed, which reads the stored texts rather than this
  // argument.
  if (text) ErrorTextSet(text);
  int len = ErrExitComposeText(nullptr, 0);
  // The first call measured the text; the extra byte takes the terminator and is trimmed off
  // below. A 40-character message uses 41 bytes, then 40.
  std::string msg((size_t)len + 1, '\0');
  ErrExitComposeText(msg.data(), len + 1);
  msg.resize((size_t)len);

  // The log keeps what failed, for a user who never saw the dialog.
  LogPrintf("Exit with an error.\n");
  LogPrintf("%s", msg.c_str());
  // Closed before the hooks run, so the message is already on disk if a hook hangs or fails. A
  // nested call from a hook finds the log closed and writes nothing more.
  LogPrintf("close log");

  if (!reentered) {
    // Loaded once into a local so that the test and the call use the same pointer, even if the
    // hook is removed meanwhile.
    ErrExitHookFn stop = g_musicStopHook.load();
    if (stop) stop();
    // the music plays through the sound device, so the device closes after it
    ErrExitHookFn stopSound = g_soundStopHook.load();
    if (stopSound) stopSound();
    // no focus change may post music commands while the text is shown
    InputSetFocusCallback(nullptr);
  }
  TextDialogShow("Tovak Error", msg.c_str(), TEXT_DIALOG_ERROR);
  SDL_Quit();
  exit(1);
}

// The arguments are formatted before ErrExit replaces the error text, so they may include the
// current one.
void ErrExitf(const char *fmt, ...) {
  char buf[ERROR_TEXT_SIZE];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  ErrExit(buf);
}
