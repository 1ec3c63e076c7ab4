// The MP3 subsystem's feeding and looping over any bytes: it decodes, loops or
// ends, and never writes past the buffer it is given.
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/plugins/Mp3Plugin.h"

namespace {

struct Mem {
  const uint8_t *data;
  int size, pos;
};

// Counts in whole items, as fread does: a partial item at the end is not copied and the position
// stays before it. With 10 bytes left and a size of 4, at most 2 items are read.
int Read(void *dst, int size, int count, void *s) {
  Mem *m = (Mem *)s;
  if (size <= 0 || count <= 0) return 0;
  int n = (m->size - m->pos) / size;
  if (n > count) n = count;
  memcpy(dst, m->data + m->pos, (size_t)n * size);
  m->pos += n * size;
  return n;
}
// Landing exactly on the end is allowed. A target outside the data returns -1 and leaves the
// position alone, so the subtraction in Read cannot go negative.
int Seek(void *s, int offset, int whence) {
  Mem *m = (Mem *)s;
  long long to = whence == 0   ? offset
                 : whence == 1 ? (long long)m->pos + offset
                               : (long long)m->size + offset;
  if (to < 0 || to > m->size) return -1;
  m->pos = (int)to;
  return 0;
}
int Tell(void *s) { return ((Mem *)s)->pos; }
int Eof(void *s) { return ((Mem *)s)->pos >= ((Mem *)s)->size; }

const BGMSubsystem *Setup(void) {
  const BGMSubsystem *t = Mp3PluginTable();
  BGMInitParams p = {{44100, 73, 2}, nullptr};
  return t->init(&p, nullptr, nullptr) == 0 ? t : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Runs once per process; if it gives null, every later input returns at once.
  static const BGMSubsystem *t = Setup();
  if (!t || size < 4 || size > (1 << 20)) return 0;
  // the first four bytes choose the loop
  int loop = data[0] & 1;
  int start = (data[1] << 8) | data[2];
  // A zero fourth byte gives -1 as the end. Otherwise bytes 1, 2, 2 give start 258 and end 258 +
  // 128 = 386.
  int end = data[3] ? start + data[3] * 64 : -1;
  Mem m = {data + 4, (int)size - 4, 0};
  BGMStreamCallbacks cb = {&m, Read, Seek, Tell, Eof};
  void *inst = t->create();
  if (!inst) return 0;
  BGMSpec req = {};
  req.loop = loop;
  req.loopStart = start;
  req.loopEnd = end;
  BGMLoadResult res;
  if (t->load(inst, &cb, &req, &res) == 0 && t->play(inst) == 0) {
    std::vector<unsigned char> buf(4096 + 3);
    // The count is bounded because a looping track need not end.
    for (int i = 0; i < 64; i++) {
      int got = 0, state = 0;
      int r = t->decode(inst, buf.data(), 4096 + 3, &got, &state);
      if (got < 0 || got > 4096 + 3) __builtin_trap();
      if (r != 0 || state != 1) break;
    }
  }
  t->destroy(inst);
  return 0;
}
