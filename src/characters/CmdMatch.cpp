// Recording button events into the decoded input history, and matching the
// commands of a set against its newest entries.
#include "characters/Cmd.h"

namespace {

// Bits of InputBuf buttons 0..15: 1 U, 2 F, 3 D, 4 B, 5..11 a, b, c, x, y, z, s.
const int kButtonToBits[16] = {0,    0x1000, 0x2000, 0x4000, 0x8000, 0x10, 0x20, 0x40,
                               0x80, 0x100,  0x200,  0x400,  0,      0,    0,    0};

int Prev(int i) { return i == 0 ? INPUT_HISTORY_SIZE - 1 : i - 1; }
int Next(int i) { return i == INPUT_HISTORY_SIZE - 1 ? 0 : i + 1; }

int IsSingleDirection(unsigned keys) {
  return keys == CMD_BIT_U || keys == CMD_BIT_F || keys == CMD_BIT_D || keys == CMD_BIT_B;
}

int LowestBit(unsigned bits) {
  for (int n = 0; n < INPUT_PRESS_BITS; n++)
    if (bits & (1u << n)) return n;
  return -1;
}

int IsHold(const CmdElem &e) { return ((unsigned)e.key & CMD_BIT_HOLD) != 0; }

int HoldMatches(unsigned w, unsigned held) {
  if (!(w & (CMD_BITS_DIR | CMD_BIT_NODIR))) return (w & CMD_BITS_BUTTON) && (held & w & CMD_BITS_BUTTON);
  unsigned dirs = held & CMD_BITS_DIR;
  if ((w & CMD_BIT_NODIR) && !dirs) return 1;
  if (w & CMD_BIT_CONTAINS) dirs &= w & CMD_BITS_DIR;
  return dirs == (w & (CMD_BITS_DIR | CMD_BIT_NODIR));
}

}  // namespace

int InputCodeToBits(int event) {
  int bits = kButtonToBits[event & 0x0F];
  if (!bits) return 0;
  if (event & INPUTBUF_RELEASE) bits |= (int)CMD_BIT_RELEASE;
  if (event & INPUTBUF_POLLED) bits |= (int)CMD_BIT_POLLED;
  return bits;
}

int InputStateToBits(const InputBuf *buf) {
  int bits = 0;
  if (!buf) return 0;
  for (int b = BUTTON_UP; b <= BUTTON_START; b++)
    if (buf->held[b]) bits |= kButtonToBits[b];
  return bits;
}

void InputHistoryPush(InputHistory *hist, int code, int tick, int duration) {
  hist->codes[hist->next] = code;
  hist->ticks[hist->next] = tick;
  hist->durations[hist->next] = duration;
  hist->next = Next(hist->next);
  if (hist->next == hist->oldest) {
    // The read cursor follows the oldest entry out, or it would sit on the
    // newest slot and take the ring for already read.
    if (hist->cursor == hist->oldest) hist->cursor = Next(hist->cursor);
    hist->oldest = Next(hist->oldest);
  }
}

int InputRecordKey(int event, InputHistory *hist, const InputBuf *buf, int tick) {
  unsigned b = event ? (unsigned)InputCodeToBits(event) : 0;
  if (event && !b) return 0;
  int duration = 0, pushed = 0;
  int n = LowestBit(b & CMD_BITS_KEYS);
  if (n >= 0) {
    if (b & CMD_BIT_RELEASE)
      duration = tick - hist->pressTicks[n];
    else
      hist->pressTicks[n] = tick;
  }
  // Directions are recorded as the combination held: pressing D under a held
  // F records F's release, then DF.
  if (IsSingleDirection(b & CMD_BITS_KEYS)) {
    unsigned held = (unsigned)InputStateToBits(buf) & CMD_BITS_DIR;
    if (held != (unsigned)hist->directions) {
      if (hist->directions) {
        InputHistoryPush(hist, (int)((unsigned)hist->directions | CMD_BIT_RELEASE), tick, duration);
        pushed = 1;
      }
      b = held | ((b & CMD_BIT_RELEASE) ? (b & CMD_BIT_POLLED) : 0);
      hist->directions = (int)held;
    }
  }
  // Button presses wait for the first tick without an event, so presses on
  // consecutive ticks become one entry.
  if (!(b & (CMD_BIT_NODIR | CMD_BIT_RELEASE | CMD_BITS_DIR))) {
    if (b) {
      hist->pendingButtons |= (int)b;
      return pushed;
    }
    b = (unsigned)hist->pendingButtons;
    hist->pendingButtons = 0;
  }
  if (b & CMD_BITS_KEYS) {
    // The combination a direction release leaves held is a press: no duration.
    InputHistoryPush(hist, (int)b, tick, (b & CMD_BIT_RELEASE) ? duration : 0);
    pushed = 1;
  }
  return pushed;
}

int CommandElementMatches(int key, int entry, const InputHistory *hist) {
  unsigned w = (unsigned)key;
  if (w & CMD_BIT_HOLD) return HoldMatches(w, (unsigned)hist->heldBits);
  unsigned e = (unsigned)hist->codes[entry];
  if ((long long)hist->durations[entry] < (long long)(w >> CMD_HOLD_SHIFT) * 4) return 0;
  if ((e & CMD_BIT_POLLED) && !(e & CMD_BIT_RELEASE)) return 0;
  if ((w ^ e) & CMD_BIT_RELEASE) return 0;
  if (!(w & (CMD_BITS_DIR | CMD_BIT_NODIR)))
    return (w & CMD_BITS_BUTTON) && (e & w & CMD_BITS_KEYS) == (w & CMD_BITS_KEYS);
  const unsigned low17 = CMD_BITS_KEYS | CMD_BIT_RELEASE;
  if (w & CMD_BIT_CONTAINS) return (e & w & low17) == (w & low17);
  return (e & low17) == (w & low17);
}

int CommandMatches(const Cmd *cmd, const InputHistory *hist, int *startTick) {
  int i = cmd->elementCount - 1;
  if (i < 0) return 0;
  int k = Prev(hist->cursor);
  if (!CommandElementMatches(cmd->elements[i].key, k, hist)) return 0;
  int c = hist->ticks[k], limit = cmd->time;
  int strict = 0;
  // Walks back from the newest entry (met again first, for the last element).
  for (int j = hist->cursor; j != hist->oldest;) {
    j = Prev(j);
    long long age = (long long)c - hist->ticks[j];
    if (age > limit && !IsHold(cmd->elements[i])) return 0;
    if (CommandElementMatches(cmd->elements[i].key, j, hist)) {
      strict = cmd->elements[i].flags;
      if (--i < 0) {
        if (startTick) *startTick = hist->ticks[j];
        return 1;
      }
    } else {
      if (strict & CMD_FLAG_STRICT) return 0;
      strict = 0;
    }
    if (age > limit && IsHold(cmd->elements[i])) return 0;
  }
  return 0;
}

void CommandsUpdate(const CmdSet *set, CmdBufferState *buf, InputHistory *hist, int tick, int mask) {
  int count = set && set->cmds ? set->count : 0;
  while (hist->cursor != hist->next) {
    hist->cursor = Next(hist->cursor);
    for (int c = 0; c < count; c++) {
      const Cmd *cmd = &set->cmds[c];
      int start = 0;
      if (!(cmd->kind & mask) || !CommandMatches(cmd, hist, &start)) continue;
      // One performance is met again as newer entries arrive: it sets the label once.
      if (start > buf->lastMatch[cmd->label]) {
        buf->remaining[cmd->label] = (uint8_t)cmd->bufferTime;
        buf->lastMatch[cmd->label] = tick;
      }
    }
  }
  // Held single-element commands hold on every tick.
  for (int c = 0; c < count; c++) {
    const Cmd *cmd = &set->cmds[c];
    if (!(cmd->kind & mask) || cmd->elementCount != 1 || !IsHold(cmd->elements[0])) continue;
    int start = 0;
    if (CommandMatches(cmd, hist, &start)) {
      buf->remaining[cmd->label] = 1;
      buf->lastMatch[cmd->label] = tick;
    }
  }
}
