// "mpg123": MP3 music through libmpg123, loaded by file name.
#include "audio/plugins/Mp3Plugin.h"

#include <sys/types.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Log.h"
#include "core/StrUtil.h"
#include "core/TxtParse.h"
#include "platform/DynLib.h"

// Indexed by Mp3Status, so the texts must keep the enum's order.
const char *const Mp3StatusNames[MP3_STATUS_COUNT] = {"OK",
                                                      "Out of memory",
                                                      "mpg123 internal error",
                                                      "bad output format request",
                                                      "file not loaded or plugin not initiated",
                                                      "I/O error",
                                                      "libmpg123.so.0 not found"};
static_assert(sizeof(Mp3StatusNames) / sizeof(Mp3StatusNames[0]) == MP3_STATUS_COUNT,
              "a text for every status");

namespace {

// libmpg123's codes and records, as its interface defines them.
enum {
  // Mp3Read can return these three as well as real errors, and all of them are negative. Callers
  // must test for MPG_DONE and MPG_NEW_FORMAT before they treat a negative result as a failure.
  MPG_DONE = -12,
  MPG_NEW_FORMAT = -11,
  MPG_NEED_MORE = -10,
  MPG_ENC_U8 = 0x01,
  MPG_ENC_S16 = 0xD0,
  MPG_ENC_F32 = 0x200,
  MPG_PARAM_RVA = 5,
  MPG_MONO = 1,
  MPG_STEREO = 2
};
struct mpg123_handle;
struct MpgFrameInfo {  // struct mpg123_frameinfo
  int version, layer;
  long rate;
  int mode, modeExt, framesize, flags, emphasis, bitrate, abrRate, vbr;
};

// Init fills this struct as if it were an array of pointers. It may hold nothing but function
// pointers, in the order of kMpgNames; swapping two members without their names would call the
// wrong function.
struct MpgApi {
  int (*init)(void);
  int (*format)(mpg123_handle *, long, int, int);
  int (*param)(mpg123_handle *, int, long, double);
  mpg123_handle *(*newHandle)(const char *, int *);
  void (*exit)(void);
  void (*del)(mpg123_handle *);
  int (*getformat)(mpg123_handle *, long *, int *, int *);
  int (*read)(mpg123_handle *, void *, size_t, size_t *);
  int (*openFeed)(mpg123_handle *);
  int (*close)(mpg123_handle *);
  int (*feed)(mpg123_handle *, const unsigned char *, size_t);
  off_t (*feedseek)(mpg123_handle *, off_t, int, off_t *);
  const char *(*plainStrerror)(int);
  int (*formatNone)(mpg123_handle *);
  int (*getstate)(mpg123_handle *, int, long *, double *);
  const char *(*currentDecoder)(mpg123_handle *);
  int (*getvolume)(mpg123_handle *, double *, double *, double *);
  int (*volume)(mpg123_handle *, double);
  int (*info)(mpg123_handle *, MpgFrameInfo *);
  int (*getparam)(mpg123_handle *, int, long *, double *);
  const char *(*strerror)(mpg123_handle *);
};

const char *const kMpgNames[] = {
    "mpg123_init",           "mpg123_format",      "mpg123_param",     "mpg123_new",
    "mpg123_exit",           "mpg123_delete",      "mpg123_getformat", "mpg123_read",
    "mpg123_open_feed",      "mpg123_close",       "mpg123_feed",      "mpg123_feedseek",
    "mpg123_plain_strerror", "mpg123_format_none", "mpg123_getstate",  "mpg123_current_decoder",
    "mpg123_getvolume",      "mpg123_volume",      "mpg123_info",      "mpg123_getparam",
    "mpg123_strerror"};
static_assert(sizeof(kMpgNames) / sizeof(kMpgNames[0]) == sizeof(MpgApi) / sizeof(void *),
              "a name for every libmpg123 function");

// Shared by all instances: the opened library, its functions and the options Init read. Instances
// use output, rva, volumeFactor and ntom from here, but keep their own copy of readBufferSize.
struct Mp3Global {
  DynLib *lib;
  MpgApi api;
  int initialized;
  AudioFormat output;
  char decoder[64];
  int rva;
  double volumeFactor;
  int ntom;
  int readBufferSize;
  char libraryName[256];
};
Mp3Global g_mp3 = {};

struct Mp3Inst {
  mpg123_handle *h;
  int loop;
  int loopStart, loopEnd;  // as last given
  double volume;
  BGMFinishedFn finished;
  void *finishedUser;
  BGMStreamCallbacks stream;  // stream.stream NULL: nothing loaded
  AudioFormat format;
  int frameBytes;
  long sourceRate;
  // The loop points DecodeLooped works with. They differ from loopStart and loopEnd when ntom
  // scales them or when the file turns out shorter than the loop.
  int frameLoopStart, frameLoopEnd;  // decoded frames; INT_MAX: no end
  long long position;                // decoded frames since the load, seek or loop
  long long sinceLoop;               // frames decoded since the last loop-back, -1 none yet
  int lastError;
  int playing;
  int readBufferSize;
  // Create allocates readBufferSize bytes beyond the struct, so this array runs on past its
  // declared size. It must stay the last member.
  unsigned char buffer[1];  // readBufferSize bytes
};

const MpgApi &Api() { return g_mp3.api; }

// Format code 6 is unsigned 8-bit, whose silent level is the midpoint 128; the other formats are
// silent at zero. A count of zero or less writes nothing.
void Silence(Mp3Inst *m, unsigned char *p, long long bytes) {
  if (bytes > 0) memset(p, m->format.format == 6 ? 128 : 0, (size_t)bytes);
}

// Converts source frames to frames at the decoder's output rate, rounded to the nearest. With a
// 44,100 Hz source and 48,000 Hz output, 1000 becomes 1088 (1088.4 before rounding). While the
// source rate is unknown, v comes back unchanged.
long long ScaleToDecoded(const Mp3Inst *m, long long v) {
  if (m->sourceRate <= 0) return v;
  return (long long)floor(m->format.rate / (double)m->sourceRate * (double)v + 0.5);
}

// Reads decoded bytes, feeding the decoder from the stream as it asks.
int Mp3Read(Mp3Inst *m, unsigned char *dst, size_t bytes, size_t *done) {
  size_t n = 0;
  int r = Api().read(m->h, dst, bytes, &n);
  *done = n;
  int atEnd = 0;
  while (r == MPG_NEED_MORE && !atEnd) {
    int got = m->stream.read(m->buffer, 1, m->readBufferSize, m->stream.stream);
    if (got < 0) got = 0;
    atEnd = m->stream.eof(m->stream.stream) != 0;
    // A short read is normal for the last chunk of a file. Without the end of the stream it means
    // that reading failed.
    if (got < m->readBufferSize && !atEnd) {
      LogPrintf("I/O error in mpg123 subsystem\n");
      return MP3_IO;
    }
    int f = Api().feed(m->h, m->buffer, (size_t)got);
    if (f != 0) return f;
    // An earlier read may have delivered some bytes before it asked for more input, so this one
    // continues behind them and asks only for the rest.
    r = Api().read(m->h, dst + *done, bytes - *done, &n);
    *done += n;
  }
  // The last chunk has been fed and the decoder still wants more, so the music is over. Callers
  // then need to know only MPG_DONE.
  if (atEnd && r == MPG_NEED_MORE) return MPG_DONE;
  return r;
}

// Takes the decoder's current output format into m->format, with the frame size and the source
// rate that ScaleToDecoded needs. It runs at load and again whenever decoding reports
// MPG_NEW_FORMAT. An encoding without a format code here is refused before m->format changes.
int Mp3QueryFormat(Mp3Inst *m) {
  long rate = 0;
  int channels = 0, enc = 0;
  Api().getformat(m->h, &rate, &channels, &enc);
  int code;
  switch (enc) {
    case MPG_ENC_U8:
      code = 6;
      break;
    case MPG_ENC_S16:
      code = 73;
      break;
    case MPG_ENC_F32:
      code = 80;
      break;
    default:
      return MP3_BAD_FORMAT;
  }
  m->format.rate = (double)rate;
  m->format.format = code;
  m->format.channels = channels;
  m->frameBytes = AudioFrameBytes(&m->format);
  MpgFrameInfo fi = {};
  int r = Api().info(m->h, &fi);
  if (r != 0) {
    m->lastError = r;
    return MP3_INTERNAL;
  }
  m->sourceRate = fi.rate;
  return MP3_OK;
}

// Keeps the points as given for GetLoopPoints and derives the decoded frames that DecodeLooped
// compares with position. A negative start becomes frame 0 and a negative end becomes INT_MAX.
void Mp3SetLoopPoints(Mp3Inst *m, int start, int end) {
  // A loop that would end at or before its start loses its end: start 500 with end 300 becomes 500
  // to the end of the file.
  if (end != -1 && start >= end) end = -1;
  m->loopStart = start;
  m->loopEnd = end;
  long long s = start < 0 ? 0 : start;
  long long e = end < 0 ? INT_MAX : end;
  // With ntom the points count source frames. From 22,050 Hz to 44,100 Hz a start of 1000 becomes
  // 2000. The INT_MAX that stands for no end must not be scaled.
  if (g_mp3.ntom) {
    s = ScaleToDecoded(m, s);
    if (end >= 0) e = ScaleToDecoded(m, e);
  }
  m->frameLoopStart = (int)(s > INT_MAX ? INT_MAX : s);
  m->frameLoopEnd = (int)(e > INT_MAX ? INT_MAX : e);
}

// ---- the table's operations --------------------------------------------------

unsigned Version(void) { return 0x01000000u; }
const char *Extensions(void) { return "mp3"; }

// Returns -1 when the option is absent, 1 when a value was read and 0 when the text did not parse.
// Callers must compare with 1, since -1 is true as well.
int ReadOption(BGMOptionLookup lookup, void *options, const char *key, const char *fmt, void *out) {
  const char *v = lookup ? lookup(options, key) : NULL;
  if (!v) return -1;
  return TxtParseScanValues(v, fmt, out) == 1;
}

int Init(const BGMInitParams *params, const BGMHostCallbacks *, BGMOptionLookup lookup) {
  Mp3Global *g = &g_mp3;
  g->output = params->output;
  g->readBufferSize = 16384;
  const char *name = g->libraryName[0] ? g->libraryName : "libmpg123.so.0";
  // A library left open by an earlier Init is used again, whatever name is set by now.
  if (!g->lib) g->lib = DynLibOpen(name);
  if (!g->lib) {
    LogPrintf("%s\n", DynLibError());
    return MP3_NO_LIBRARY;
  }
  void **slots = (void **)&g->api;
  for (size_t i = 0; i < sizeof kMpgNames / sizeof kMpgNames[0]; i++) {
    slots[i] = DynLibSymbol(g->lib, kMpgNames[i]);
    // One missing function fails the whole plugin. The library is closed again, so that a table
    // filled halfway is not taken for a usable one.
    if (!slots[i]) {
      LogPrintf("%s\n", DynLibError());
      DynLibClose(g->lib);
      g->lib = NULL;
      return MP3_NO_LIBRARY;
    }
  }
  void *opts = params->options;
  g->decoder[0] = 0;
  const char *dec = lookup ? lookup(opts, "decoder") : NULL;
  if (dec) snprintf(g->decoder, sizeof g->decoder, "%s", dec);
  const char *rva = lookup ? lookup(opts, "rva") : NULL;
  // 1 selects track gain, 2 album gain and 0 none. Create hands the number to each new decoder.
  g->rva = StrEqNoCase(rva, "track") ? 1 : StrEqNoCase(rva, "album") ? 2 : 0;
  double vol = 0;
  int r = ReadOption(lookup, opts, "volume", "%lf", &vol);
  // The percentage becomes a factor for SetVolume: 150 gives 1.5, zero or less gives 0, and a
  // missing or unreadable option gives 1.
  g->volumeFactor = r == 1 ? (vol > 0 ? vol / 100.0 : 0.0) : 1.0;
  int ntom = 0;
  g->ntom = ReadOption(lookup, opts, "ntom", "%d", &ntom) == 1 ? ntom : 0;
  int rbs = 0;
  // A size of zero or less is ignored and the default stays.
  if (ReadOption(lookup, opts, "readbuffersize", "%d", &rbs) == 1 && rbs > 0) g->readBufferSize = rbs;
  if (Api().init() != 0) return MP3_INTERNAL;
  g->initialized = 1;
  return MP3_OK;
}

// The library's exit function must run before the library is closed, because the pointers in the
// table lead into it. Instances must be destroyed earlier still, since Destroy calls through the
// same table.
void Shutdown(void) {
  if (g_mp3.initialized) Api().exit();
  g_mp3.initialized = 0;
  DynLibClose(g_mp3.lib);
  g_mp3.lib = NULL;
}

// Makes a decoder with its read buffer in one allocation. Init must have succeeded before;
// otherwise, or when a step fails, the result is NULL and whatever was made so far is freed.
void *Create(void) {
  if (!g_mp3.initialized) return NULL;
  size_t size = sizeof(Mp3Inst) + (size_t)g_mp3.readBufferSize;
  Mp3Inst *m = (Mp3Inst *)calloc(1, size);
  if (!m) {
    OutOfMemoryFlagSet(1);
    return NULL;
  }
  // Kept per instance, so that a later Init with another size cannot make Mp3Read write past this
  // allocation.
  m->readBufferSize = g_mp3.readBufferSize;
  // Zero would be a real loop end, so the cleared memory does not do here: -1 and INT_MAX mean
  // that there is none.
  m->loopEnd = -1;
  m->frameLoopEnd = INT_MAX;
  int err = 0;
  // A NULL name lets libmpg123 choose the decoder itself.
  m->h = Api().newHandle(g_mp3.decoder[0] ? g_mp3.decoder : NULL, &err);
  if (!m->h) {
    free(m);
    return NULL;
  }
  if (Api().param(m->h, MPG_PARAM_RVA, g_mp3.rva, 0.0) != 0) {
    Api().del(m->h);
    free(m);
    return NULL;
  }
  return m;
}

// Frees the decoder and the instance. The host's stream is not closed here; it stays the host's to
// close.
void Destroy(void *inst) {
  Mp3Inst *m = (Mp3Inst *)inst;
  if (!m) return;
  if (m->h) {
    Api().close(m->h);
    Api().del(m->h);
  }
  free(m);
}

int IsPlaying(void *inst) { return inst ? ((Mp3Inst *)inst)->playing : 0; }

// Only sets the flag that Decode checks. The samples themselves are produced when the host calls
// Decode.
int Play(void *inst) {
  Mp3Inst *m = (Mp3Inst *)inst;
  if (!m || !m->h || !m->stream.stream) return MP3_NOT_LOADED;
  m->playing = 1;
  return MP3_OK;
}

int Stop(void *inst) {
  Mp3Inst *m = (Mp3Inst *)inst;
  if (!m) return MP3_NOT_LOADED;
  if (m->playing) {
    m->playing = 0;
    m->position = 0;
  }
  return MP3_OK;
}

// Moves the decoder and the host's stream together. With ntom the position counts source frames
// and is scaled first, as the loop points are.
int Seek(void *inst, int position) {
  Mp3Inst *m = (Mp3Inst *)inst;
  if (!m || !m->h || !m->stream.stream) return MP3_NOT_LOADED;
  long long pos = position;
  if (g_mp3.ntom) pos = ScaleToDecoded(m, pos);
  off_t input = 0;
  off_t r = Api().feedseek(m->h, (off_t)pos, SEEK_SET, &input);
  if (r < 0) {
    m->lastError = (int)r;
    return MP3_INTERNAL;
  }
  // The decoder now expects its input from this byte offset on. Without the matching seek in the
  // stream, the next Mp3Read would feed it bytes from the old place.
  m->stream.seek(m->stream.stream, (int)input, 0);
  m->position = pos;
  return MP3_OK;
}

int Rewind(void *inst) { return Seek(inst, 0); }

// Closes the current music but keeps the decoder handle, so that Load can open the next file with
// it. Without an instance it does nothing and still succeeds.
int Unload(void *inst) {
  Mp3Inst *m = (Mp3Inst *)inst;
  if (m && m->h) {
    Api().close(m->h);
    m->stream.stream = NULL;
    m->playing = 0;
    m->position = 0;
  }
  return MP3_OK;
}

// Opens the decoder for fed input, reads far enough to learn the format, then sets the loop. Music
// still loaded is unloaded first.
int Load(void *inst, BGMStreamCallbacks *stream, BGMSpec *req, BGMLoadResult *out) {
  Mp3Inst *m = (Mp3Inst *)inst;
  if (!m || !m->h) return MP3_NOT_LOADED;
  if (m->stream.stream) Unload(m);
  // The callbacks are copied, but the stream behind them must stay open as long as Decode or Seek
  // may use it.
  m->stream = *stream;
  if (Api().openFeed(m->h) != 0) {
    m->stream.stream = NULL;
    return MP3_INTERNAL;
  }
  // Clears the formats the decoder would accept and then allows only the host's rate, which makes
  // it convert while decoding. One output channel asks for mono, two for stereo, and 0 accepts
  // either.
  if (g_mp3.ntom) {
    Api().formatNone(m->h);
    int ch = g_mp3.output.channels;
    int mode = ch == 1 ? MPG_MONO : ch == 2 ? MPG_STEREO : ch == 0 ? (MPG_MONO | MPG_STEREO) : -1;
    int enc = g_mp3.output.format == 6 ? MPG_ENC_U8 : g_mp3.output.format == 73 ? MPG_ENC_S16 : -1;
    if (mode > 0 && enc > 0) Api().format(m->h, (long)g_mp3.output.rate, mode, enc);
  }
  size_t done = 0;
  // Asking for zero bytes writes no samples, but makes the decoder take input until it has found
  // the first frame and its format. MPG_NEW_FORMAT is therefore a success here.
  int r = Mp3Read(m, m->buffer, 0, &done);
  if (r == 0 || r == MPG_NEW_FORMAT) {
    int q = Mp3QueryFormat(m);
    if (q != MP3_OK) return q;
    out->pcm = 1;
    out->format = m->format;
    m->loop = req->loop;
    // Must follow Mp3QueryFormat, because scaling the loop points needs both rates.
    Mp3SetLoopPoints(m, req->loopStart, req->loopEnd);
    m->position = 0;
    m->sinceLoop = -1;
    return MP3_OK;
  }
  if (r > 0) return r;
  m->lastError = r;
  return MP3_INTERNAL;
}

double GetVolume(void *inst) { return inst ? ((Mp3Inst *)inst)->volume : 0; }

// Limits the volume to 0..100 and keeps that percentage for GetVolume. The decoder gets it times
// the option's factor: 50 with a factor of 1.5 sets 0.75.
int SetVolume(void *inst, double percent) {
  Mp3Inst *m = (Mp3Inst *)inst;
  if (!m) return MP3_NOT_LOADED;
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  m->volume = percent;
  Api().volume(m->h, percent / 100.0 * g_mp3.volumeFactor);
  return MP3_OK;
}

int GetLoop(void *inst) { return inst ? ((Mp3Inst *)inst)->loop : 0; }
// Takes effect with the next Decode, which checks the flag on every call.
int SetLoop(void *inst, int loop) {
  if (!inst) return MP3_NOT_LOADED;
  ((Mp3Inst *)inst)->loop = loop;
  return MP3_OK;
}

int GetLoopPoints(void *inst, int *start, int *end) {
  Mp3Inst *m = (Mp3Inst *)inst;
  if (!m) return MP3_NOT_LOADED;
  if (start) *start = m->loopStart;
  if (end) *end = m->loopEnd;
  return MP3_OK;
}

int SetLoopPoints(void *inst, int start, int end) {
  if (!inst) return MP3_NOT_LOADED;
  Mp3SetLoopPoints((Mp3Inst *)inst, start, end);
  return MP3_OK;
}

// The callback is called from inside Decode, so it runs on the thread that decodes.
void SetFinishedCallback(void *inst, BGMFinishedFn fn, void *user) {
  Mp3Inst *m = (Mp3Inst *)inst;
  if (!m) return;
  m->finished = fn;
  m->finishedUser = user;
}

// For MP3_INTERNAL the library explains the instance's last error, which needs the library still
// initialized. Other statuses take their text from the table, and a number outside it gives NULL.
const char *ErrorText(void *inst, int status) {
  Mp3Inst *m = (Mp3Inst *)inst;
  if (status == MP3_INTERNAL && m && g_mp3.initialized) return Api().plainStrerror(m->lastError);
  if (status < 0 || status >= MP3_STATUS_COUNT) return NULL;
  return Mp3StatusNames[status];
}

// The decoder's text for a stored error, or ours for a status.
const char *FailText(Mp3Inst *m, int r) { return r < 0 ? Api().plainStrerror(r) : ErrorText(m, r); }

// Leaves the finished callback to Decode, which calls it once the state is set.
void Finish(Mp3Inst *m, int *state) {
  *state = BGM_DECODE_END;
  m->playing = 0;
}

// Fills the buffer across as many loop-backs as it takes. With the loop at 100 to 300, position
// 250 and room for 100 frames, it reads 50, seeks to 100 and reads 50 more, ending at position
// 150. Decode has made sure that frameBytes is positive and *written is 0.
int DecodeLooped(Mp3Inst *m, unsigned char *buf, int capacity, int *written, int *state) {
  long long framesToGo = capacity / m->frameBytes;
  for (;;) {
    long long want = m->frameLoopEnd - m->position;
    if (want > framesToGo) want = framesToGo;
    // SetLoopPoints may have moved the end behind the current position. Nothing is read then, and
    // the pass goes on to the loop-back.
    if (want < 0) want = 0;
    size_t done = 0;
    int r = Mp3Read(m, buf + *written, (size_t)(want * m->frameBytes), &done);
    long long framesRead = (long long)done / m->frameBytes;
    m->position += framesRead;
    if (m->sinceLoop >= 0) m->sinceLoop += framesRead;
    *written += (int)done;
    if (r == MPG_DONE) {
      // the file is shorter than the loop
      if (m->position < m->frameLoopEnd) {
        // Later passes then turn back at the real end. GetLoopPoints still returns the points as
        // given.
        m->frameLoopEnd = (int)m->position;
        // A start beyond the real end could not be reached: in a file of 1000 frames, a start of
        // 2000 becomes 0.
        if (m->frameLoopStart >= m->frameLoopEnd) m->frameLoopStart = 0;
      }
    } else if (m->position < m->frameLoopEnd) {
      // Stops early, so that the host can take over the new format before it gets samples in it.
      if (r == MPG_NEW_FORMAT) {
        *state = BGM_DECODE_FORMAT;
        return Mp3QueryFormat(m);
      }
      if (r != 0) {
        if (r < 0) m->lastError = r;
        LogPrintf("mpg123 error %s: filling silence...\n", FailText(m, r));
        // The host still gets a full buffer, cut to whole frames: 4098 bytes with 4-byte frames
        // are reported as 4096.
        Silence(m, buf + *written, capacity - *written);
        *written = capacity - capacity % m->frameBytes;
        return r < 0 ? MP3_INTERNAL : r;
      }
      framesToGo -= framesRead;
      if (framesToGo > 0) continue;
      return MP3_OK;
    }
    // Loop back. A whole pass that decoded nothing would repeat for ever
    // (a file without samples, or loop points on the same frame): the music
    // ends instead.
    if (m->sinceLoop == 0 || (m->sinceLoop < 0 && m->position == 0)) {
      Finish(m, state);
      return MP3_OK;
    }
    off_t input = 0;
    off_t off = Api().feedseek(m->h, m->frameLoopStart, SEEK_SET, &input);
    m->position = m->frameLoopStart;
    m->sinceLoop = 0;
    if (off < 0) {
      m->lastError = (int)off;
      LogPrintf("mpg123 error %s: filling silence...\n", Api().plainStrerror((int)off));
      Silence(m, buf + *written, capacity - *written);
      *written = capacity - capacity % m->frameBytes;
      return MP3_INTERNAL;
    }
    m->stream.seek(m->stream.stream, (int)input, 0);
    // The subtraction further up is skipped on the way to a loop-back, so the frames of this pass
    // are counted here.
    framesToGo -= framesRead;
    if (framesToGo <= 0) return MP3_OK;
  }
}

// Produces the next samples and tells through *state whether data, a new format or the end came.
// Finish clears playing, so later calls report the end again without a second callback.
int Decode(void *inst, void *buffer, int capacity, int *bytesWritten, int *state) {
  Mp3Inst *m = (Mp3Inst *)inst;
  *bytesWritten = 0;
  if (!m) return MP3_NOT_LOADED;
  if (!m->h || !m->stream.stream) return MP3_NOT_LOADED;
  if (!m->playing) {
    *state = BGM_DECODE_END;
    return MP3_OK;
  }
  *state = BGM_DECODE_DATA;
  unsigned char *buf = (unsigned char *)buffer;
  // The frame size is a divisor below and in DecodeLooped.
  if (m->frameBytes <= 0 || capacity < 0) return MP3_BAD_FORMAT;
  if (m->loop) {
    int r = DecodeLooped(m, buf, capacity, bytesWritten, state);
    if (*state == BGM_DECODE_END && m->finished) m->finished(m->finishedUser);
    return r;
  }
  size_t done = 0;
  // Without looping the loop points play no part, and the file is read to its end.
  int r = Mp3Read(m, buf, (size_t)capacity, &done);
  *bytesWritten = (int)done;
  m->position += (long long)done / m->frameBytes;
  // The last samples can arrive together with the end, so *bytesWritten counts even when the state
  // is BGM_DECODE_END.
  if (r == MPG_DONE) {
    Finish(m, state);
    if (m->finished) m->finished(m->finishedUser);
    return MP3_OK;
  }
  if (r == MPG_NEW_FORMAT) {
    *state = BGM_DECODE_FORMAT;
    return Mp3QueryFormat(m);
  }
  if (r < 0) {
    m->lastError = r;
    return MP3_INTERNAL;
  }
  return r;
}

// After Decode has reported BGM_DECODE_FORMAT, this returns the new format.
void GetOutputFormat(void *inst, AudioFormat *out) {
  if (inst && out) *out = ((Mp3Inst *)inst)->format;
}

// Filled by position, so the order must be that of BGMSubsystem's members. The NULL entries
// include pausing and muting, which this plugin does not provide.
const BGMSubsystem kTable = {Version,
                             Extensions,
                             Init,
                             Shutdown,
                             Create,
                             Destroy,
                             IsPlaying,
                             Play,
                             Stop,
                             Rewind,
                             Seek,
                             Load,
                             Unload,
                             GetVolume,
                             SetVolume,
                             GetLoop,
                             SetLoop,
                             GetLoopPoints,
                             SetLoopPoints,
                             SetFinishedCallback,
                             ErrorText,
                             Decode,
                             GetOutputFormat,
                             NULL,
                             NULL,
                             NULL,
                             NULL,
                             NULL,
                             NULL,
                             NULL};

}  // namespace

const BGMSubsystem *Mp3PluginTable(void) { return &kTable; }

// Has to be called before Init opens the library. NULL stores an empty name, which Init replaces
// by the default one.
void Mp3PluginSetLibraryName(const char *name) {
  snprintf(g_mp3.libraryName, sizeof g_mp3.libraryName, "%s", name ? name : "");
}
