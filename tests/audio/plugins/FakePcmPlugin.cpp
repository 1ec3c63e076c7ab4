// A music plug-in library for the tests: a pcm subsystem whose music is a
// ramp of frame numbers. The file it loads holds the ramp's length as text
// ("12345"); each frame of the decoded output has (n % 30000) + 1 in every
// channel, so silence (0) never looks like music. The tests reach its record
// of calls through FakePcmState.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/BGMPlugin.h"
#include "audio/plugins/FakePcmPlugin.h"

extern "C" {
// Stands in for a music decoder behind the BGMSubsystem table, producing predictable samples and
// counting the calls it gets. The host fetches the table with getBGMSubsystem, calls Init to fix
// the output format, then creates an instance, loads and plays it, and pulls data with Decode.
// Position and play state belong to the Inst, while the counters, volume and output format are
// shared by all instances. Play before Load is refused, and Decode gives nothing before Play.
__attribute__((visibility("default"))) FakePcmState *FakePcmGetState(void);
// Default visibility keeps the symbol findable by dlsym even when the library is built with hidden
// symbols.
__attribute__((visibility("default"))) const BGMSubsystem *getBGMSubsystem(void);
}

namespace {

// The values follow the field order of FakePcmState; the volume of -1 shows that SetVolume has not
// been called.
FakePcmState g_state = {0x01000000u, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, ""};
AudioFormat g_out;

struct Inst {
  int loaded, playing, total, pos, loop;
};

unsigned Version(void) { return g_state.version; }
const char *Extensions(void) { return "ramp"; }
// The option "fail" makes Init return its number as the status: "7" gives the status that
// ErrorText words as a refused init. The call is counted either way.
int Init(const BGMInitParams *p, const BGMHostCallbacks *, BGMOptionLookup lookup) {
  g_state.inits++;
  g_out = p->output;
  const char *fail = lookup ? lookup(p->options, "fail") : NULL;
  return fail ? atoi(fail) : 0;
}
void Shutdown(void) {}
void *Create(void) {
  g_state.creates++;
  return calloc(1, sizeof(Inst));
}
void Destroy(void *i) {
  g_state.destroys++;
  free(i);
}
int IsPlaying(void *i) { return ((Inst *)i)->playing; }
int Play(void *i) {
  g_state.plays++;
  if (!((Inst *)i)->loaded) return 3;
  ((Inst *)i)->playing = 1;
  return 0;
}
int Stop(void *i) {
  g_state.stops++;
  ((Inst *)i)->playing = 0;
  return 0;
}
int Rewind(void *i) {
  ((Inst *)i)->pos = 0;
  return 0;
}
int Seek(void *i, int pos) {
  ((Inst *)i)->pos = pos;
  return 0;
}
int Load(void *i, BGMStreamCallbacks *s, BGMSpec *req, BGMLoadResult *out) {
  g_state.loads++;
  char text[32] = {0};
  // Reading at most 31 bytes leaves the last zero of text in place, so atoi finds an end.
  int n = s->read(text, 1, (int)sizeof text - 1, s->stream);
  if (n <= 0) return 4;
  Inst *in = (Inst *)i;
  in->total = atoi(text);
  in->pos = 0;
  in->loaded = 1;
  in->loop = req->loop;
  g_state.framesDone = 0;
  snprintf(g_state.lastPath, sizeof g_state.lastPath, "%s", req->path);
  out->pcm = 1;
  out->format = g_out;
  return 0;
}
// Clearing the whole instance also clears loaded, so Play gives 3 until the next Load.
int Unload(void *i) {
  g_state.unloads++;
  memset(i, 0, sizeof(Inst));
  return 0;
}
double GetVolume(void *) { return g_state.volume; }
int SetVolume(void *, double v) {
  g_state.volume = v;
  return 0;
}
int GetLoop(void *i) { return ((Inst *)i)->loop; }
int SetLoop(void *i, int l) {
  ((Inst *)i)->loop = l;
  return 0;
}
int GetLoopPoints(void *, int *s, int *e) {
  *s = -1;
  *e = -1;
  return 0;
}
int SetLoopPoints(void *, int, int) { return 0; }
void SetFinished(void *, BGMFinishedFn, void *) {}
const char *ErrorText(void *, int status) {
  switch (status) {
    case 0:
      return "OK";
    case 3:
      return "fake: nothing loaded";
    case 4:
      return "fake: empty file";
    case 7:
      return "fake: init refused";
    default:
      return NULL;
  }
}
int Decode(void *i, void *buf, int capacity, int *written, int *state) {
  g_state.decodes++;
  Inst *in = (Inst *)i;
  *written = 0;
  if (!in->playing) {
    *state = 2;
    return 0;
  }
  *state = 1;
  if (__atomic_load_n(&g_state.stall, __ATOMIC_RELAXED)) return 0;
  int channels = g_out.channels;
  // Whole frames only: 4096 bytes in stereo make 4096 / (2 * 2) = 1024. Init must have set a
  // non-zero channel count.
  int frames = capacity / (2 * channels);
  short *out = (short *)buf;
  int n = 0;
  while (n < frames && in->pos < in->total) {
    // Position 0 gives 1, 29999 gives 30000 and 30000 gives 1 again, which stays within a short.
    for (int c = 0; c < channels; c++) out[n * channels + c] = (short)(in->pos % 30000 + 1);
    n++;
    in->pos++;
  }
  *written = n * 2 * channels;
  __atomic_add_fetch(&g_state.framesDone, n, __ATOMIC_RELAXED);
  // The end comes with the last data: a ramp of 1500 read 1024 frames at a time gives 1024 with
  // state 1, then 476 with state 2.
  if (in->pos >= in->total) {
    *state = 2;
    in->playing = 0;
  }
  return 0;
}
void GetOutputFormat(void *, AudioFormat *f) { *f = g_out; }

const BGMSubsystem kTable = {
    Version, Extensions,    Init,          Shutdown,    Create,    Destroy,   IsPlaying,       Play,
    Stop,    Rewind,        Seek,          Load,        Unload,    GetVolume, SetVolume,       GetLoop,
    SetLoop, GetLoopPoints, SetLoopPoints, SetFinished, ErrorText, Decode,    GetOutputFormat, NULL,
    NULL,    NULL,          NULL,          NULL,        NULL,      NULL};

}  // namespace

FakePcmState *FakePcmGetState(void) { return &g_state; }
const BGMSubsystem *getBGMSubsystem(void) { return &kTable; }
