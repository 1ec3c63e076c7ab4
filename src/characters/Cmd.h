// Commands: the command file compiled into a CmdSet, the decoded input
// history a player records its button events into, and the matcher that
// gives a command's label its buffer time when the newest entries complete it.
// The records (CmdSet, Cmd, CmdElem, InputHistory, CmdBufferState) live with
// the character definition and the player.
#pragma once

#include "characters/Player.h"

struct TxtParseFile;

// Input bits: one word layout for history entries, held states and elements.
enum : unsigned {
  CMD_BIT_U = 0x1000,
  CMD_BIT_F = 0x2000,
  CMD_BIT_D = 0x4000,
  CMD_BIT_B = 0x8000,
  CMD_BITS_DIR = 0xF000,
  CMD_BIT_A = 0x10,  // a, b, c, x, y, z, s follow as 0x20 .. 0x400
  CMD_BITS_BUTTON = 0x7F0,
  CMD_BITS_KEYS = 0xFFFF,  // the low 16 bits: directions and buttons
  CMD_BIT_RELEASE = 0x10000,
  CMD_BIT_HOLD = 0x20000,      // "/": tested against the buttons held now
  CMD_BIT_CONTAINS = 0x40000,  // "$": the entry contains the element's bits
  CMD_BIT_NODIR = 0x80000,     // N: no direction held
  CMD_BIT_POLLED = 0x100000,   // the event came from re-reading the keys
  CMD_HOLD_SHIFT = 22,         // bits 22..31: minimum hold time of a release / 4
  CMD_HOLD_QUARTER_MAX = 1023
};

enum {
  CMD_FLAG_STRICT = 1,  // ">": nothing between the previous element's entry and this one
  CMD_MAX_ELEMENTS = 256,
  CMD_BUFFER_TIME_MAX = 30,
  CMD_DEFAULT_TIME = 15,
  CMD_REMAP_COUNT = 7  // a, b, c, x, y, z, s
};

// Command kinds, also the bits of CommandsUpdate's mask. The codes from 0 in
// order; the name table is made from the same list.
#define CMD_KIND_LIST(X)           \
  X(CMD_KIND_NONE, "none")         \
  X(CMD_KIND_ORDINARY, "ordinary") \
  X(CMD_KIND_RECOVERY, "recovery")
enum CmdKind {
#define CMD_KIND_LIST_CODE(name, text) name,
  CMD_KIND_LIST(CMD_KIND_LIST_CODE)
#undef CMD_KIND_LIST_CODE
      CMD_KIND_COUNT
};
extern const char *const CmdKindNames[CMD_KIND_COUNT];

// Loading (the message of a failure is in LibErrorText).
// Fills set from a parsed command file -> 1/0; a failed load leaves set empty.
int CmdLoadSet(TxtParseFile *file, CmdSet *set);
// Compiles a command text into cmd's elements (remap: 7 button bits, NULL for
// the buttons' own) -> 1/0; an empty text fails.
int CmdParseString(const char *text, Cmd *cmd, const int *remap);
// Reads one symbol at text -> characters used (1 or 2), 0 for an unknown one.
int CmdParseSymbol(int *bits, const int *remap, const char *text);
// Frees the names and the name array.
void CmdFreeNames(CmdSet *set);
// Frees every command's elements, the command array and the names; set ends zeroed.
void CmdFreeSet(CmdSet *set);

// Lookups for the "command" trigger.
// Label of the command named name (compared with regard to case) -> label, or
// -1 when no command has that name or the names are already freed.
int CmdFindLabel(const CmdSet *set, const char *name);
// 1 while label's remaining buffer time is above 0 (0 for a label outside 0..127).
int CmdLabelIsActive(const CmdBufferState *buf, int label);

// Recording.
// Bits of an InputBuf event (button number, +0x10 release, +0x20 polled); 0 for no button.
int InputCodeToBits(int event);
// OR of the bits of every button 1 to 11 held in buf.
int InputStateToBits(const InputBuf *buf);
// Appends an entry; a full ring (127 entries) drops its oldest.
void InputHistoryPush(InputHistory *hist, int code, int tick, int duration);
// Records event (0: none this tick) against buf's held states -> 1 when an entry was added.
int InputRecordKey(int event, InputHistory *hist, const InputBuf *buf, int tick);

// Matching.
// Matches every command whose kind is in mask against the entries after the
// read cursor, then refreshes the held single-element commands; advances the cursor.
void CommandsUpdate(const CmdSet *set, CmdBufferState *buf, InputHistory *hist, int tick, int mask);
// 1 when cmd completes at the entry just before the read cursor; *startTick
// is the tick of its first element's entry.
int CommandMatches(const Cmd *cmd, const InputHistory *hist, int *startTick);
// 1 when element key word key matches entry (or, for a hold element, the held bits).
int CommandElementMatches(int key, int entry, const InputHistory *hist);
