// The command file: [Defaults], [Remap] and every [Command] group, each
// command text compiled into elements, and the label numbering.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "characters/Cmd.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/StrUtil.h"
#include "core/TxtParse.h"

const char *const CmdKindNames[CMD_KIND_COUNT] = {
#define CMD_KIND_LIST_TEXT(name, text) text,
    CMD_KIND_LIST(CMD_KIND_LIST_TEXT)
#undef CMD_KIND_LIST_TEXT
};

namespace {

// Parallel to kButtonBits: the same index names the same button in both, so 'x' at index 3 is bit
// 0x80. ReadRemap and CmdParseSymbol both translate through that index, so the two tables must be
// changed together.
const char kRemapKeys[CMD_REMAP_COUNT] = {'a', 'b', 'c', 'x', 'y', 'z', 's'};
const int kButtonBits[CMD_REMAP_COUNT] = {0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400};

// A bit no input produces: a remap to an unknown button never matches.
enum { REMAP_NEVER = 1 };

// The text goes through a local buffer because the old message is an input of the new one. A
// result longer than the buffer is cut off.
void AppendLibError(const char *what, const char *name) {
  char buf[LIB_ERROR_TEXT_SIZE];
  snprintf(buf, sizeof buf, "%s%s%s", LibErrorTextGet(), what, name);
  LibErrorTextSet(buf);
}

// Returns 0 so that CmdLoadSet can free a half-loaded set and fail in one statement. The error
// text must be set before this.
int Fail(CmdSet *set) {
  CmdFreeSet(set);
  return 0;
}

// Starts from the identity mapping, so a missing group or key leaves that button as it is. With "a
// = b", remap[0] becomes 0x20 and every 'a' in a command text compiles to the bit of b. Just the
// first character of the value counts.
void ReadRemap(TxtParseFile *file, int *remap) {
  memcpy(remap, kButtonBits, sizeof kButtonBits);
  if (TxtParseFindGroup(file, "remap") < 0) return;
  for (int i = 0; i < CMD_REMAP_COUNT; i++) {
    char key[2] = {kRemapKeys[i], 0};
    const char *v = TxtParseGetValue(file, key);
    if (!v) continue;
    remap[i] = REMAP_NEVER;
    for (int k = 0; k < CMD_REMAP_COUNT; k++)
      if (v[0] == kRemapKeys[k]) remap[i] = kButtonBits[k];
  }
}

// Compares the nine characters of "[Command]" only, so text after the closing bracket does not
// matter.
int IsCommandHeader(const char *header) { return StrNEqNoCase(header, "[Command]", 9); }

// The label of a name: "recovery" is label 0, a name seen before keeps its
// label, anything else takes the counter -> label, or -1 past the last label.
int LabelFor(CmdSet *set, int index, const char *name, int *kind) {
  *kind = CMD_KIND_ORDINARY;
  if (strcmp(name, "recovery") == 0) {
    *kind = CMD_KIND_RECOVERY;
    // The counter moves on here as well, although the label is 0: the names "a", "recovery", "b"
    // get the labels 1, 0 and 3.
    set->nextLabel++;
    return 0;
  }
  // Stops before index because LoadCommand has already stored the new name there. Commands with
  // one name share a label but keep their own elements and times, so any of them can set it.
  for (int i = 0; i < index; i++)
    if (strcmp(set->names[i], name) == 0) return set->cmds[i].label;
  // Tested after the search for a known name, so a repeated name still loads when the labels have
  // run out.
  if (set->nextLabel >= CMD_LABEL_COUNT) return -1;
  return set->nextLabel++;
}

int LoadCommand(TxtParseFile *file, CmdSet *set, int index, const int *remap, int defTime, int defBuffer) {
  int n = index + 1;
  const char *v = TxtParseGetValue(file, "name");
  if (!v) {
    LibErrorTextSetf("Command %i missing name parameter", n);
    return 0;
  }
  size_t len = strlen(v);
  // The length test catches a lone quote, which would pass as both the opening and the closing
  // one.
  if (len < 2 || v[0] != '"' || v[len - 1] != '"') {
    LibErrorTextSetf("Command %i name not in quotes", n);
    return 0;
  }
  // Room for the text without its quotes plus a terminator: "abc" in quotes has length 5, so 4
  // bytes are allocated and 3 copied.
  char *name = (char *)MemCalloc(1, (int)len - 1);
  if (!name) {
    LibErrorTextSet("Out of memory.");
    return 0;
  }
  memcpy(name, v + 1, len - 2);
  // The set owns the name from here on, so every later failure can just return and leave the
  // freeing to CmdFreeSet.
  set->names[index] = name;
  Cmd *cmd = &set->cmds[index];
  cmd->label = LabelFor(set, index, name, &cmd->kind);
  if (cmd->label < 0) {
    LibErrorTextSetf("Player has too many commands. Only %i unique commands labels allowed.",
                     CMD_LABEL_COUNT);
    return 0;
  }
  const char *text = TxtParseGetValue(file, "command");
  if (!text) {
    LibErrorTextSetf("Command %i \"%s\" missing command parameter", n, name);
    return 0;
  }
  if (!CmdParseString(text, cmd, remap)) {
    AppendLibError("\nError in command: ", name);
    return 0;
  }
  cmd->time = defTime;
  TxtParseGetInt("time", file, &cmd->time);
  cmd->bufferTime = defBuffer;
  TxtParseGetInt("buffer.time", file, &cmd->bufferTime);
  // Stored in a byte: -1 would give 255 ticks.
  if (cmd->bufferTime < 1) cmd->bufferTime = 1;
  // CommandsUpdate casts this value to uint8_t, so the upper bound matters as much as the lower
  // one.
  if (cmd->bufferTime > CMD_BUFFER_TIME_MAX) cmd->bufferTime = CMD_BUFFER_TIME_MAX;
  return 1;
}

// Unsigned decimal after "~", held at 65,535 so a long number cannot overflow.
unsigned ReadHoldTime(const char **p) {
  // Moves the caller's pointer past all the digits, even once the value is capped. Without digits
  // the result is 0, which asks for no minimum hold.
  unsigned n = 0;
  for (; CharIsDigit((unsigned char)**p); (*p)++) {
    n = n * 10 + (unsigned)(**p - '0');
    if (n > 0xFFFF) n = 0xFFFF;
  }
  return n;
}

}  // namespace

// Returns the number of characters used, or 0 for an unknown symbol, which leaves *bits alone.
// Case matters: 'B' is a direction, 'b' a button. A null remap means the plain button bits.
int CmdParseSymbol(int *bits, const int *remap, const char *text) {
  const int *map = remap ? remap : kButtonBits;
  int used = 1;
  switch (text[0]) {
    case 'B':
      *bits = CMD_BIT_B;
      break;
    case 'F':
      *bits = CMD_BIT_F;
      break;
    case 'N':
      *bits = CMD_BIT_NODIR;
      break;
    case 'D':
    case 'U': {
      int base = text[0] == 'D' ? CMD_BIT_D : CMD_BIT_U;
      *bits = base;
      // A diagonal is one symbol only with the vertical part first, as in "DB".
      if (text[1] == 'B' || text[1] == 'F') {
        *bits = base | (text[1] == 'B' ? CMD_BIT_B : CMD_BIT_F);
        used = 2;
      }
      break;
    }
    default: {
      // kRemapKeys has no terminating zero, so the search is bounded by its count.
      const char *k = text[0] ? (const char *)memchr(kRemapKeys, text[0], CMD_REMAP_COUNT) : nullptr;
      if (!k) return 0;
      *bits = map[k - kRemapKeys];
    }
  }
  return used;
}

// Compiles into a local array and touches cmd only once everything has succeeded, so a bad text
// leaves the old elements in place. For example, "F, F" becomes three elements: F, a strict
// release of F, and a strict F.
int CmdParseString(const char *text, Cmd *cmd, const int *remap) {
  CmdElem elems[CMD_MAX_ELEMENTS];
  int count = 0;
  const char *p = text ? text : "";
  while (*p) {
    while (*p == ' ') p++;
    // Reached by spaces with nothing behind them: "a, " fails as empty element 2, while "a," ends
    // the outer loop and is accepted.
    if (!*p) {
      LibErrorTextSetf("Empty element %i", count + 1);
      return 0;
    }
    unsigned key = 0;
    int flags = 0;
    // The prefixes are accepted in this order only: > / ~ $ +. One out of place, as in "$~a",
    // reaches CmdParseSymbol and is an unknown symbol.
    if (*p == '>') flags |= CMD_FLAG_STRICT, p++;
    if (*p == '/') key |= CMD_BIT_HOLD, p++;
    if (*p == '~') {
      p++;
      // The hold time is kept in units of four ticks, and CommandElementMatches multiplies it
      // back: "~30" stores 7 and asks for at least 28 ticks.
      unsigned quarter = ReadHoldTime(&p) / 4;
      if (quarter > CMD_HOLD_QUARTER_MAX) quarter = CMD_HOLD_QUARTER_MAX;
      key |= CMD_BIT_RELEASE | (quarter << CMD_HOLD_SHIFT);
    }
    if (*p == '$') key |= CMD_BIT_CONTAINS, p++;
    if (*p == '+') p++;
    for (;;) {
      int bits = 0, used = CmdParseSymbol(&bits, remap, p);
      if (!used) {
        LibErrorTextSetf("Unknown symbol in element %i", count + 1);
        return 0;
      }
      // Symbols joined by '+' merge into one key, so "a+b" is 0x10 | 0x20 = 0x30.
      key |= (unsigned)bits;
      p += used;
      if (*p != '+') break;
      p++;
    }
    while (*p && *p != ',') p++;
    if (*p == ',') p++;
    // A repeated direction needs a release in between; it counts as an element.
    int repeat = count > 0 && (int)key == elems[count - 1].key && (key & (CMD_BITS_DIR | CMD_BIT_NODIR));
    // Checked before either element is written, so the local array cannot overflow.
    if (count + repeat + 1 > CMD_MAX_ELEMENTS) {
      LibErrorTextSetf("More than %i elements", CMD_MAX_ELEMENTS);
      return 0;
    }
    if (repeat) {
      const CmdElem &prev = elems[count - 1];
      elems[count++] = CmdElem{(int)((unsigned)prev.key | CMD_BIT_RELEASE), prev.flags | CMD_FLAG_STRICT};
      flags |= CMD_FLAG_STRICT;
    }
    elems[count++] = CmdElem{(int)key, flags};
  }
  if (count == 0) {
    LibErrorTextSet("Empty command");
    return 0;
  }
  CmdElem *owned = (CmdElem *)MemCalloc(count, (int)sizeof(CmdElem));
  if (!owned) {
    LibErrorTextSet("Out of memory.");
    return 0;
  }
  memcpy(owned, elems, sizeof(CmdElem) * (size_t)count);
  free(cmd->elements);
  cmd->elements = owned;
  cmd->elementCount = count;
  return 1;
}

int CmdLoadSet(TxtParseFile *file, CmdSet *set) {
  // The set is overwritten without freeing, so one that is already loaded must go through
  // CmdFreeSet first.
  if (!file || !set) return 0;
  *set = CmdSet{};
  int defTime = CMD_DEFAULT_TIME, defBuffer = 1;
  if (TxtParseFindGroup(file, "defaults") >= 0) {
    TxtParseGetInt("command.time", file, &defTime);
    TxtParseGetInt("command.buffer.time", file, &defBuffer);
  }
  if (defTime < 1) defTime = 1;
  if (defBuffer < 1) defBuffer = 1;
  if (defBuffer > CMD_BUFFER_TIME_MAX) defBuffer = CMD_BUFFER_TIME_MAX;
  int remap[CMD_REMAP_COUNT];
  // Read before any command, because the button letters are compiled through it, wherever the
  // group stands in the file.
  ReadRemap(file, remap);

  int groups = 0;
  for (int g = 0; g < file->groupCount; g++)
    if (IsCommandHeader(file->lines[file->groups[g]])) groups++;
  if (groups == 0) {
    LibErrorTextSet("Need at least 1 command");
    return 0;
  }
  set->cmds = (Cmd *)MemCalloc(groups, (int)sizeof(Cmd));
  set->names = (char **)MemCalloc(groups, (int)sizeof(char *));
  if (!set->cmds || !set->names) {
    LibErrorTextSet("Out of memory.");
    return Fail(set);
  }
  // Set only when both arrays exist, since the free functions index them by count. Entries not
  // loaded yet are still zero and can be freed.
  set->count = groups;
  // Label 0 is kept for "recovery".
  set->nextLabel = 1;
  int index = 0;
  for (int g = 0; g < file->groupCount; g++) {
    if (!IsCommandHeader(file->lines[file->groups[g]])) continue;
    if (TxtParseSelectGroup(file, g) < 0 || !LoadCommand(file, set, index, remap, defTime, defBuffer))
      return Fail(set);
    index++;
  }
  return 1;
}

// Matching works on labels, so the names can go early, but CmdFindLabel then finds nothing.
// Clearing the pointer lets CmdFreeSet run afterwards.
void CmdFreeNames(CmdSet *set) {
  if (!set || !set->names) return;
  for (int i = 0; i < set->count; i++) free(set->names[i]);
  free(set->names);
  set->names = nullptr;
}

void CmdFreeSet(CmdSet *set) {
  if (!set) return;
  CmdFreeNames(set);
  if (set->cmds)
    for (int i = 0; i < set->count; i++) free(set->cmds[i].elements);
  free(set->cmds);
  *set = CmdSet{};
}

int CmdFindLabel(const CmdSet *set, const char *name) {
  if (!set || !set->names || !name) return -1;
  // The first hit is enough, as equal names share one label.
  for (int i = 0; i < set->count; i++)
    if (set->names[i] && strcmp(set->names[i], name) == 0) return set->cmds[i].label;
  return -1;
}

int CmdLabelIsActive(const CmdBufferState *buf, int label) {
  // The range test lets a caller pass on the -1 of CmdFindLabel and get 0.
  if (!buf || label < 0 || label >= CMD_LABEL_COUNT) return 0;
  return buf->remaining[label] > 0;
}
