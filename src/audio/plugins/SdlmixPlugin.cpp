// "sdlmix": module and MIDI music through SDL_mixer's music functions.
#include "audio/plugins/SdlmixPlugin.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/BGM.h"
#include "core/Log.h"
#include "core/StrUtil.h"
#include "core/Stream.h"
#include "core/TxtParse.h"

// Indexed by SdlmixType; the order must follow the enum.
const char *const SdlmixTypeNames[SDLMIX_TYPE_COUNT] = {"unknown", "module", "MIDI",
                                                        "WAV",     "MP3",    "Ogg Vorbis"};
static_assert(sizeof(SdlmixTypeNames) / sizeof(SdlmixTypeNames[0]) == SDLMIX_TYPE_COUNT,
              "a name for every music type");
const char *const SdlmixStatusNames[SDLMIX_STATUS_COUNT] = {
    "OK", "Can't change looping while file is playing", "Can't change volume during fade",
    "No music file loaded!", "Error attempting to load the file."};
static_assert(sizeof(SdlmixStatusNames) / sizeof(SdlmixStatusNames[0]) == SDLMIX_STATUS_COUNT,
              "a text for every status");

namespace {

// Both lists are in lower case, as SdlmixTypeOf lowers the extension before it searches.
// Extensions repeats their items, so a new one has to be added there too.
const char kModuleExts[] = "669,amf,apun,dsm,far,gdm,it,imf,mod,med,mtm,okt,s3m,stm,stx,ult,uni,xm";
const char kMidiExts[] = "mid,midi";

struct SdlmixInst {
  Mix_Music *music;
  // The loop points are only stored and given back. Playback loops over the whole file.
  int loop, loopStart, loopEnd;
  int type;
  double volume;
  int muted;
  // Set by StartPaused: the music counts as playing and paused, but SDL_mixer has not been started
  // yet. Resume then does the real start.
  int startPending;
  // Set on SDL's audio thread when the music ends.
  std::atomic<int> finished;
  BGMFinishedFn callback;
  void *callbackUser;
};

struct SdlmixGlobal {
  BGMHostCallbacks host;
  AudioFormat output;
  double typeVolume[SDLMIX_TYPE_COUNT];
  // SDL_mixer's finished hook takes no argument, so MusicFinished finds the instance here. It is
  // atomic because that hook runs on the audio thread.
  std::atomic<SdlmixInst *> current;
  std::atomic<int> lastMixerVolume;
};
SdlmixGlobal g_mix;

// Turns a percentage into SDL_mixer's range of 0 to 128, scaled by the option for the music's
// type: 50 percent with a type volume of 100 gives 64. The percentage is kept while muted, so that
// unmuting can restore it.
void ApplyVolume(SdlmixInst *m, double percent) {
  if (m->type == SDLMIX_UNKNOWN) return;
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  m->volume = percent;
  int v = m->muted ? 0 : (int)(percent / 100.0 * g_mix.typeVolume[m->type] * 1.28);
  g_mix.lastMixerVolume.store(v);
  Mix_VolumeMusic(v);
}

// Runs on SDL's audio thread, where SDL_mixer functions must not be called. The host's callback
// runs here too and is bound by the same rule.
void MusicFinished(void) {
  SdlmixInst *m = g_mix.current.load();
  if (!m) return;
  m->finished.store(1);
  if (m->callback) m->callback(m->callbackUser);
}

unsigned Version(void) { return 0x01000000u; }
const char *Extensions(void) {
  return "669,amf,apun,dsm,far,gdm,it,imf,mod,med,mtm,okt,s3m,stm,stx,ult,uni,xm,mid,midi";
}

// Each type starts at 100 percent; an option that parses replaces that, with negative values
// raised to 0. The unknown type has no option.
int Init(const BGMInitParams *params, const BGMHostCallbacks *host, BGMOptionLookup lookup) {
  if (host) g_mix.host = *host;
  g_mix.output = params->output;
  static const char *const keys[SDLMIX_TYPE_COUNT] = {NULL,        "modvolume", "midivolume",
                                                      "wavvolume", "mp3volume", "oggvolume"};
  for (int t = 0; t < SDLMIX_TYPE_COUNT; t++) {
    g_mix.typeVolume[t] = 100;
    const char *v = keys[t] && lookup ? lookup(params->options, keys[t]) : NULL;
    double x = 0;
    if (v && TxtParseScanValues(v, "%lf", &x) == 1) g_mix.typeVolume[t] = x < 0 ? 0 : x;
  }
  g_mix.lastMixerVolume.store(-1);
  return SDLMIX_OK;
}

void Shutdown(void) {}

// Refuses a second instance until Destroy has released the first.
void *Create(void) {
  if (g_mix.current.load()) return NULL;
  SdlmixInst *m = new (std::nothrow) SdlmixInst();
  if (!m) {
    OutOfMemoryFlagSet(1);
    return NULL;
  }
  g_mix.current.store(m);
  return m;
}

int Unload(void *inst) {
  SdlmixInst *m = (SdlmixInst *)inst;
  if (!m) return SDLMIX_OK;
  // Freeing music that still plays stops it, which would call the hook. Removing the hook first
  // keeps an unload from being reported as the music's end.
  Mix_HookMusicFinished(NULL);
  if (m->music) Mix_FreeMusic(m->music);
  m->music = NULL;
  m->startPending = 0;
  m->finished.store(0);
  return SDLMIX_OK;
}

void Destroy(void *inst) {
  SdlmixInst *m = (SdlmixInst *)inst;
  if (!m) return;
  // Removes the hook while the instance still exists, since MusicFinished would otherwise reach it
  // through g_mix.current.
  Unload(m);
  if (g_mix.current.load() == m) g_mix.current.store(NULL);
  delete m;
}

int IsPlaying(void *inst) {
  SdlmixInst *m = (SdlmixInst *)inst;
  return m && m->music && (m->startPending || Mix_PlayingMusic()) ? 1 : 0;
}

int Play(void *inst) {
  SdlmixInst *m = (SdlmixInst *)inst;
  if (!m || !m->music) return SDLMIX_NOT_LOADED;
  m->startPending = 0;
  ApplyVolume(m, m->volume);
  // SDL_mixer takes -1 as endless repetition and 1 as playing once. The count is fixed here, which
  // is why SetLoop refuses changes during playback.
  Mix_PlayMusic(m->music, m->loop ? -1 : 1);
  Mix_HookMusicFinished(MusicFinished);
  m->finished.store(0);
  return SDLMIX_OK;
}

int Stop(void *inst) {
  SdlmixInst *m = (SdlmixInst *)inst;
  // Halting calls the finished hook, so it is removed first: a stop asked for by the host is not
  // reported as a natural end.
  Mix_HookMusicFinished(NULL);
  Mix_HaltMusic();
  if (m) {
    m->startPending = 0;
    m->finished.store(0);
  }
  return SDLMIX_OK;
}

int Rewind(void *) {
  Mix_RewindMusic();
  return SDLMIX_OK;
}

// The unit of position depends on the type. Modules get the number as it is, while MP3 and Ogg get
// seconds: 88,200 at an output rate of 44,100 is 2 seconds.
int Seek(void *inst, int position) {
  SdlmixInst *m = (SdlmixInst *)inst;
  if (!m) return SDLMIX_NOT_LOADED;
  double rate = g_mix.output.rate > 0 ? g_mix.output.rate : 1;
  switch (m->type) {
    case SDLMIX_MODULE:
      Mix_SetMusicPosition(position);
      break;
    case SDLMIX_MP3:
      // SDL_mixer moves an MP3 on from its current place, so it has to start from the beginning to
      // reach an absolute position.
      Mix_RewindMusic();
      Mix_SetMusicPosition(position / rate);
      break;
    case SDLMIX_OGG:
      Mix_SetMusicPosition(position / rate);
      break;
    case SDLMIX_UNKNOWN:
    case SDLMIX_MIDI:
    case SDLMIX_WAV:
      break;  // no position to seek to
    default:
      LogPrintf("sdlmix: unknown music type %d\n", m->type);
      break;
  }
  return SDLMIX_OK;
}

// Drops the old music, picks the type by the path's extension and lets SDL_mixer read the file
// through the host's stream. The cleared result leaves pcm at 0, as no samples will come from
// Decode.
int Load(void *inst, BGMStreamCallbacks *stream, BGMSpec *req, BGMLoadResult *out) {
  SdlmixInst *m = (SdlmixInst *)inst;
  memset(out, 0, sizeof *out);
  if (!m) return SDLMIX_LOAD_FAILED;
  m->finished.store(0);
  Unload(m);
  const char *ext = g_mix.host.extensionOf ? g_mix.host.extensionOf(req->path) : NULL;
  int type = SdlmixTypeOf(ext);
  // SdlmixTypeOf knows more types than are accepted here; WAV, MP3 and Ogg files are turned away.
  if (type != SDLMIX_MODULE && type != SDLMIX_MIDI) return SDLMIX_LOAD_FAILED;
  // The host's stream is its MFstream.
  SDL_RWops *rw = stream && stream->stream ? MFstreamToRWops((MFstream *)stream->stream) : NULL;
  if (!rw) return SDLMIX_LOAD_FAILED;
  m->music = Mix_LoadMUS_RW(rw);
  // modules and MIDI files are read whole by the load
  SDL_RWclose(rw);
  if (!m->music) return SDLMIX_LOAD_FAILED;
  m->type = type;
  m->loop = req->loop;
  m->loopStart = req->loopStart;
  m->loopEnd = req->loopEnd;
  // Must come after the type is set, because the type selects the volume factor.
  ApplyVolume(m, m->volume);
  return SDLMIX_OK;
}

double GetVolume(void *inst) { return inst ? ((SdlmixInst *)inst)->volume : 0; }
int SetVolume(void *inst, double percent) {
  if (inst) ApplyVolume((SdlmixInst *)inst, percent);
  return SDLMIX_OK;
}
int GetLoop(void *inst) { return inst ? ((SdlmixInst *)inst)->loop : 0; }
// Setting the value it already has succeeds even during playback.
int SetLoop(void *inst, int loop) {
  SdlmixInst *m = (SdlmixInst *)inst;
  if (!m) return SDLMIX_NOT_LOADED;
  if (loop != m->loop && Mix_PlayingMusic()) return SDLMIX_LOOP_WHILE_PLAYING;
  m->loop = loop;
  return SDLMIX_OK;
}
int GetLoopPoints(void *inst, int *start, int *end) {
  SdlmixInst *m = (SdlmixInst *)inst;
  if (!m) return SDLMIX_NOT_LOADED;
  if (start) *start = m->loopStart;
  if (end) *end = m->loopEnd;
  return SDLMIX_OK;
}
int SetLoopPoints(void *inst, int start, int end) {
  SdlmixInst *m = (SdlmixInst *)inst;
  if (!m) return SDLMIX_NOT_LOADED;
  m->loopStart = start;
  m->loopEnd = end;
  return SDLMIX_OK;
}
void SetFinishedCallback(void *inst, BGMFinishedFn fn, void *user) {
  SdlmixInst *m = (SdlmixInst *)inst;
  if (!m) return;
  m->callback = fn;
  m->callbackUser = user;
}
const char *ErrorText(void *, int status) {
  return status >= 0 && status < SDLMIX_STATUS_COUNT ? SdlmixStatusNames[status] : NULL;
}
// Delivers no samples. The host calls it to learn through *state whether MusicFinished has run
// since the last start.
int Decode(void *inst, void *, int, int *bytes, int *state) {
  SdlmixInst *m = (SdlmixInst *)inst;
  if (bytes) *bytes = 0;
  if (state) *state = m ? m->finished.load() : 0;
  return SDLMIX_OK;
}
// Only notes the start, and only if nothing is playing yet.
int StartPaused(void *inst) {
  SdlmixInst *m = (SdlmixInst *)inst;
  if (m && m->music && !m->startPending && !Mix_PlayingMusic()) m->startPending = 1;
  return SDLMIX_OK;
}
int IsPaused(void *inst) {
  SdlmixInst *m = (SdlmixInst *)inst;
  if (m && m->startPending) return 1;
  return Mix_PausedMusic() ? 1 : 0;
}
void Pause(void *) { Mix_PauseMusic(); }
int Resume(void *inst) {
  SdlmixInst *m = (SdlmixInst *)inst;
  if (m && m->startPending) {
    Play(m);
  } else {
    Mix_ResumeMusic();
  }
  return SDLMIX_OK;
}
// Compares the two as true or false, so going from 1 to another non-zero value changes nothing.
int SetMuted(void *inst, int muted) {
  SdlmixInst *m = (SdlmixInst *)inst;
  if (m && (muted != 0) != (m->muted != 0)) {
    m->muted = muted;
    ApplyVolume(m, m->volume);
  }
  return SDLMIX_OK;
}
int GetMuted(void *inst) { return inst ? ((SdlmixInst *)inst)->muted : 0; }

// Filled by position in the order of BGMSubsystem. The NULL after Decode is the output format,
// which has no meaning without samples.
const BGMSubsystem kTable = {Version,   Extensions, Init,          Shutdown,      Create,
                             Destroy,   IsPlaying,  Play,          Stop,          Rewind,
                             Seek,      Load,       Unload,        GetVolume,     SetVolume,
                             GetLoop,   SetLoop,    GetLoopPoints, SetLoopPoints, SetFinishedCallback,
                             ErrorText, Decode,     NULL,          StartPaused,   IsPaused,
                             Pause,     Resume,     SetMuted,      GetMuted,      NULL};

}  // namespace

const BGMSubsystem *SdlmixPluginTable(void) { return &kTable; }

int SdlmixTypeOf(const char *ext) {
  if (!ext) return SDLMIX_UNKNOWN;
  std::string e(ext);
  for (char &c : e) c = (char)CharToLower((unsigned char)c);
  if (BGMListHasItem("mp3", e.c_str())) return SDLMIX_MP3;
  if (BGMListHasItem(kModuleExts, e.c_str())) return SDLMIX_MODULE;
  if (BGMListHasItem(kMidiExts, e.c_str())) return SDLMIX_MIDI;
  if (BGMListHasItem("wav", e.c_str())) return SDLMIX_WAV;
  if (BGMListHasItem("ogg,vorbis", e.c_str())) return SDLMIX_OGG;
  return SDLMIX_UNKNOWN;
}

int SdlmixInstType(void *inst) { return inst ? ((SdlmixInst *)inst)->type : SDLMIX_UNKNOWN; }
int SdlmixLastMixerVolume(void) { return g_mix.lastMixerVolume.load(); }
