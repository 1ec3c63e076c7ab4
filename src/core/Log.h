// Status log "tovak.log", the shared error texts, player warnings and the
// fatal exit. Every function here may be called from any thread.
#pragma once

#include <cstdarg>

struct Player;
struct Clipboard;

#if defined(__GNUC__)
#define TOVAK_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define TOVAK_PRINTF(f, a)
#endif

enum {
  ERROR_TEXT_SIZE = 1024,     // ErrorText: 1,023 characters and a NUL
  LIB_ERROR_TEXT_SIZE = 256,  // LibErrorText: 255 characters and a NUL
  LOG_MESSAGE_SIZE = 8096,    // one log message: at most 8,095 characters
  WARN_TEXT_SIZE = 2048       // WarnPlayerf's formatted text
};

// Library error codes (LibErrorCode).
// The codes from 0 in order, each with its text; the text table comes from the same list.
#define LIBERR_LIST(X)                      \
  X(LIBERR_NONE, "No error")                \
  X(LIBERR_FONTS, "Can't load fonts")       \
  X(LIBERR_SOUND, "Can't init sound")       \
  X(LIBERR_GRAPHICS, "Can't init graphics") \
  X(LIBERR_VIDEO_MODE, "Can't change video mode")
enum LibErrorCode {
#define LIBERR_CODE(name, text) name,
  LIBERR_LIST(LIBERR_CODE)
#undef LIBERR_CODE
      LIBERR_COUNT
};

// ---- status log ----------------------------------------------------------

// Appends one formatted message (cut to 8,095 characters) to "tovak.log" in
// the working folder. The first call of the run creates the file with its
// header. A format of exactly "close log" writes the closing line and closes
// the log. No newline is added; each message is flushed. fmt is always a
// literal of ours: pass outside text as a "%s" argument.
void LogPrintf(const char *fmt, ...) TOVAK_PRINTF(1, 2);
// As LogPrintf, but the message stands on a line of its own: a line left open
// by an earlier message ("Reading...") is ended first, and a newline is added.
void LogPrintLine(const char *fmt, ...) TOVAK_PRINTF(1, 2);

// ---- error texts (mutex-guarded, truncated, always terminated) -----------

// ErrorText (1,024 bytes). It lives outside the game variables, so it
// survives GameVarsFree and reaches the fatal exit.
void ErrorTextSet(const char *text);
void ErrorTextSetf(const char *fmt, ...) TOVAK_PRINTF(1, 2);
void ErrorTextAppend(const char *text);
void ErrorTextAppendf(const char *fmt, ...) TOVAK_PRINTF(1, 2);
void ErrorTextClear(void);
// The current text. Read it on the thread that wrote it (the main thread).
const char *ErrorTextGet(void);
// Copies the current text into out (size bytes, truncated, terminated).
void ErrorTextCopy(char *out, int size);

// LibErrorText (256 bytes): one-line diagnostics of parsers and loaders.
void LibErrorTextSet(const char *text);
void LibErrorTextSetf(const char *fmt, ...) TOVAK_PRINTF(1, 2);
void LibErrorTextAppend(const char *text);
void LibErrorTextClear(void);
const char *LibErrorTextGet(void);

// A thread's own error texts and debug clipboard: a worker that loads beside
// the main thread binds one, so its messages neither mix with nor overwrite
// the main thread's; its owner hands them on (ErrorTextAppend) afterwards.
struct ThreadErrorTexts {
  char errorText[ERROR_TEXT_SIZE];
  char libErrorText[LIB_ERROR_TEXT_SIZE];
  Clipboard *clipboard;  // what DebugClipboardGet gives the thread; NULL drops its notes
  int noLog;             // 1: its status-log lines are dropped, so they never split the main thread's
};
// Binds texts to the calling thread (NULL unbinds): until then every ErrorText*
// and LibErrorText* call and DebugClipboardGet on that thread use them (and
// with noLog its LogPrintf and LogPrintLine write nothing).
void ErrorTextBindThread(ThreadErrorTexts *texts);

// LibErrorCode: one of LIBERR_*.
int LibErrorCodeGet(void);
void LibErrorCodeSet(int code);

// OutOfMemoryFlag: set to 1 by every allocating create function that fails.
int OutOfMemoryFlagGet(void);
void OutOfMemoryFlagSet(int flag);

// ---- player warnings -----------------------------------------------------

// What a warning line shows about a player; filled by the characters
// subsystem through the hook below (core only knows `struct Player;`).
struct WarnPlayerInfo {
  const char *name;
  int id;
  int state;
};
typedef void (*WarnPlayerInfoFn)(const Player *p, WarnPlayerInfo *out);
typedef int (*WarnGameTickFn)(void);

// The debug clipboard warnings go to (NULL: warnings are dropped). The game
// variables set it when they create it and clear it before freeing it.
void DebugClipboardSet(Clipboard *clipboard);
Clipboard *DebugClipboardGet(void);
// Hooks for the player's name, id and state and for the game tick. Without
// an info hook the name is "" and id and state are 0; without a tick hook
// the tick is 0.
void WarnPlayerSetInfoHook(WarnPlayerInfoFn fn);
void WarnSetGameTickHook(WarnGameTickFn fn);

// What the info hook gives for p (name "", id and state 0 without a hook or
// a player), and the tick the tick hook gives (0 without one); for messages
// that name a player outside a warning line.
void WarnPlayerGetInfo(const Player *p, WarnPlayerInfo *out);
int WarnGameTick(void);

// Appends "%-4i: Warning: Player %s (%i) in state %i: %s\n" (tick, name, id,
// state, text) to the debug clipboard; nothing when p is NULL.
void WarnPlayer(Player *p, const char *text);
// Formats text into 2,048 bytes, then acts as WarnPlayer.
void WarnPlayerf(Player *p, const char *fmt, ...) TOVAK_PRINTF(2, 3);
// A warning raised in a trigger of `from` redirected to p; nothing when p is
// NULL.
void WarnPlayerRedirected(Player *p, Player *from, const char *text);

// ---- fatal exit ----------------------------------------------------------

// Called by the fatal exit before it shows the text, so that no sound keeps
// playing behind it. The audio subsystem installs it (NULL removes it).
typedef void (*ErrExitHookFn)(void);
void ErrExitSetMusicStopHook(ErrExitHookFn fn);
// Called after the music stop, to close the sound device (NULL removes it).
void ErrExitSetSoundStopHook(ErrExitHookFn fn);

// Builds the fatal-error text from LibErrorCode, ErrorText, LibErrorText and
// OutOfMemoryFlag into out (size bytes, truncated, terminated) and returns
// the full length. ErrExit shows exactly this text.
int ErrExitComposeText(char *out, int size);

// Logs "Exit with an error.\n", closes the log, stops the music and the sound, shows the
// composed text in the error dialog (standard error) and exits with code 1.
// A non-NULL text first replaces ErrorText; NULL keeps what the layers below
// left there.
[[noreturn]] void ErrExit(const char *text = nullptr);
// Replaces ErrorText with the formatted text, then ErrExit.
[[noreturn]] void ErrExitf(const char *fmt, ...) TOVAK_PRINTF(1, 2);
