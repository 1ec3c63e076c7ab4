// The music thread's player and its command handlers.
#include <cstdlib>
#include <cstring>

#include "audio/AudioConvert.h"
#include "audio/BGM.h"
#include "audio/BGMLocal.h"
#include "core/Log.h"
#include "core/StrUtil.h"
#include "core/Stream.h"

namespace {

// These four adapters give a subsystem access to the open file through the untyped pointer in
// BGMStreamCallbacks, which BGMPlayerOpenFile sets to the MFstream.
int StreamRead(void *dst, int size, int count, void *s) {
  return MFstreamRead(dst, size, count, (MFstream *)s);
}
int StreamSeek(void *s, int offset, int whence) { return MFstreamSeek((MFstream *)s, offset, whence); }
int StreamTell(void *s) { return MFstreamTell((MFstream *)s); }
int StreamEof(void *s) { return MFstreamEof((MFstream *)s); }

const char *ErrorTextOf(const BGMPlayer *p, int status) {
  const char *t = p->sub && p->sub->errorText ? p->sub->errorText(p->inst, status) : NULL;
  return t ? t : "unknown error";
}

// percent is already scaled by the master volume. It is recorded in lastVolume even when the
// subsystem has no setVolume.
void SetVolume(BGMPlayer *p, double percent) {
  if (p->sub && p->sub->setVolume) p->sub->setVolume(p->inst, percent);
  BGMState()->lastVolume = percent;
}

// Nothing plays and nothing is written until the next start.
void IdleRing(void) {
  BGMThreadState *s = BGMState();
  // The mixer hook reads the ring too, so both flags and the reset change together under the audio
  // lock; the hook cannot see half-cleared offsets.
  BGMAudioLock();
  s->ring->fillIdle.store(1);
  s->ring->hookPaused.store(1);
  BGMRingReset(s->ring);
  s->nextSerial = 0;
  s->playedSerial.store(0);
  BGMAudioUnlock();
  // End events still waiting belong to the music just stopped and are dropped.
  s->eventCount = 0;
}

void SetHookPaused(int paused) {
  BGMAudioLock();
  BGMState()->ring->hookPaused.store(paused);
  BGMAudioUnlock();
}

}  // namespace

void FillSilence(unsigned char *buf, int bytes) {
  // Format 6 is AUDIO_CODE_U8, whose middle level is 0x80; signed and float samples are silent at
  // zero.
  if (bytes > 0) memset(buf, BGMState()->output.format == 6 ? 0x80 : 0, (size_t)bytes);
}

// ---- the player ------------------------------------------------------------

BGMPlayer *BGMPlayerCreate(int payloadBytes) {
  BGMPlayer *p = (BGMPlayer *)calloc(1, sizeof *p);
  if (p) p->payloadBytes = payloadBytes;
  return p;
}

void BGMPlayerFree(BGMPlayer *p) {
  if (!p) return;
  if (BGMPlayerLoaded(p)) {
    BGMPlayerHalt(p);
    BGMPlayerUnload(p);
  }
  // The instance goes last, because stop and unload above still work on it.
  if (p->sub && p->inst && p->sub->destroy) p->sub->destroy(p->inst);
  if (p->conv) ConverterDestroy(p->conv);
  free(p->scratch);
  free(p);
}

// An instance may outlive its music for reuse, so the path is what marks music as loaded.
int BGMPlayerLoaded(const BGMPlayer *p) { return p && p->sub && p->inst && p->req.path[0]; }

int BGMCompareSpec(const BGMPlayer *p, const BGMSpec *req) {
  if (!req || !req->path[0]) return 1;
  // Only path (ignoring case) and loop are compared, so a different volume or loop point alone
  // does not restart the music. Music that is loaded but not playing gives 2.
  if (p->playing && StrEqNoCase(p->req.path, req->path) && p->req.loop == req->loop) return 0;
  return 2;
}

int BGMPlayerSetupConverter(BGMPlayer *p, const AudioFormat *decoded) {
  if (p->conv) {
    const AudioFormat *in = ConverterInFormat(p->conv);
    // An equal input format keeps the converter and only empties it of the previous stream.
    if (in->rate == decoded->rate && in->format == decoded->format && in->channels == decoded->channels) {
      ConverterReset(p->conv);
      p->formatChange = 0;
      p->scratchFill = 0;
      return 1;
    }
    ConverterDestroy(p->conv);
    p->conv = NULL;
  }
  p->conv = BGMConverterCreate(decoded);
  if (!p->conv) return 0;
  p->formatChange = 0;
  p->scratchFill = 0;
  int frameBytes = AudioFrameBytes(decoded);
  // Computed in 64 bits so the product cannot overflow an int before the limit of 1 << 28 is
  // checked. A capacity of 4096 stereo S16 frames needs 4096 * 4 = 16384 bytes; an unknown code
  // gives 0 and is refused.
  long long need = (long long)ConverterInputCapacity(p->conv) * frameBytes;
  if (need <= 0 || need > (1 << 28)) return 0;
  // The scratch buffer only grows. If realloc fails, the old block stays in p->scratch with its
  // capacity unchanged.
  if (need > p->scratchCapacity) {
    unsigned char *b = (unsigned char *)realloc(p->scratch, (size_t)need);
    if (!b) return 0;
    p->scratch = b;
    p->scratchCapacity = (int)need;
  }
  p->inputBytes = (int)need;
  return 1;
}

int BGMPlayerOpenFile(BGMPlayer *p, const BGMSpec *req) {
  // A result of 1 does not prove that music is loaded: an unknown extension or a refused file also
  // gives 1 with an empty req. BGMDoLoadAndStart notices this by checking playing afterwards.
  if (BGMPlayerLoaded(p)) BGMPlayerUnload(p);
  const BGMSubsystem *sub = BGMFindSubsystem(req->path);
  if (!sub) {
    LogPrintf("playback system not found for %s!", req->path);
    return 1;
  }
  // The same subsystem keeps its instance from file to file; a change of subsystem destroys the
  // old instance before creating the new one.
  if (sub != p->sub || !p->inst) {
    if (p->sub && p->inst && p->sub->destroy) p->sub->destroy(p->inst);
    p->inst = NULL;
    p->sub = sub;
    p->inst = sub->create ? sub->create() : NULL;
    if (!p->inst) {
      p->sub = NULL;
      LogPrintf("error opening subsystem instance for %s!\n", req->path);
      return 0;
    }
  }
  // The request's path is lower-cased for comparisons; the resolver finds the
  // file in whatever case it was written.
  MFstream *f = MFstreamOpen(req->path, "rb");
  if (!f) {
    LogPrintf("Couldn't open BGM file %s!\n", req->path);
    return 0;
  }
  BGMSpec copy = *req;
  if (copy.loopStart < -1) copy.loopStart = -1;
  if (copy.loopEnd < -1) copy.loopEnd = -1;
  // An end at or before the start becomes -1: start 500 with end 300 gives end -1. Start -1 with
  // end 0 is left as it is.
  if (copy.loopEnd != -1 && copy.loopEnd <= copy.loopStart) copy.loopEnd = -1;
  // The callbacks live in the player, not on the stack, because load receives their address.
  p->stream = BGMStreamCallbacks{f, StreamRead, StreamSeek, StreamTell, StreamEof};
  memset(&p->load, 0, sizeof p->load);
  // A subsystem without a load function takes the failure path with status 4.
  int status = sub->load ? sub->load(p->inst, &p->stream, &copy, &p->load) : 4;
  if (status != 0) {
    LogPrintf("Error loading file %s: %s\n", req->path, ErrorTextOf(p, status));
    MFstreamClose(f);
    return 1;
  }
  // Stored only after a successful load, since a non-empty req.path makes BGMPlayerLoaded true.
  p->req = copy;
  p->file = f;
  p->volume = copy.volume;
  if (!p->load.pcm) {
    if (sub->setMuted) sub->setMuted(p->inst, p->muted);
  } else if (!BGMPlayerSetupConverter(p, &p->load.format)) {
    LogPrintf("Couldn't convert the music of %s to the output format\n", req->path);
    // req and file are already set, so unloading closes the stream and clears both.
    BGMPlayerUnload(p);
    return 0;
  }
  return 1;
}

int BGMPlayerStart(BGMPlayer *p, int reasons) {
  if (!BGMPlayerLoaded(p) || p->playing) return 0;
  // Set before playing, so the first sound already has the right level.
  SetVolume(p, BGMEffectiveVolume(p->volume));
  int status;
  // PCM music starts normally even with pause reasons, because its pause is the ring's hookPaused
  // flag, not a subsystem state.
  if (reasons && !p->load.pcm && p->sub->startPaused) {
    status = p->sub->startPaused(p->inst);
  } else {
    status = p->sub->play ? p->sub->play(p->inst) : 4;
  }
  if (status != 0) {
    LogPrintf("%s\n", ErrorTextOf(p, status));
    return status;
  }
  p->playing = 1;
  p->pauseReasons = reasons;
  // Must follow playing = 1, as BGMApplyMute passes the mute on only while music plays.
  BGMApplyMute(p, BGMState()->muted.load());
  return 0;
}

// Keeps the file and the instance, so the same music can be started again; leftover converted and
// scratch data is dropped.
void BGMPlayerHalt(BGMPlayer *p) {
  if (p->sub && p->inst && p->sub->stop) p->sub->stop(p->inst);
  p->playing = 0;
  p->pauseReasons = 0;
  if (p->conv) ConverterReset(p->conv);
  p->scratchFill = 0;
  p->formatChange = 0;
}

void BGMPlayerUnload(BGMPlayer *p) {
  // The subsystem lets go of the music before the stream it was given is closed.
  if (p->sub && p->inst && p->sub->unload) p->sub->unload(p->inst);
  if (p->file) MFstreamClose(p->file);
  p->file = NULL;
  memset(&p->req, 0, sizeof p->req);
  p->volume = 0;
  p->playing = 0;
  p->pauseReasons = 0;
  if (p->conv) ConverterReset(p->conv);
  p->scratchFill = 0;
}

void BGMApplyMute(BGMPlayer *p, int muted) {
  // Remembered even when not passed on, so BGMPlayerOpenFile can hand it to the next music.
  p->muted = muted;
  if (p->playing && !p->load.pcm && p->sub && p->sub->setMuted) p->sub->setMuted(p->inst, muted);
}

void BGMHookMixer(void) {
  BGMThreadState *s = BGMState();
  BGMPlayer *p = s->player;
  if (!BGMPlayerLoaded(p)) return;
  // PCM music needs the mixer hook, installed once and kept across PCM files; other music has it
  // removed.
  if (p->load.pcm) {
    if (!s->hooked) {
      LogPrintf("hooking mixer callback...\n");
      if (s->hooks.hookMusic) s->hooks.hookMusic(BGMMixerCallback, NULL);
      s->hooked = 1;
    }
  } else if (s->hooked) {
    BGMUnhookMixer();
  }
}

void BGMUnhookMixer(void) {
  BGMThreadState *s = BGMState();
  LogPrintf("unhooking mixer callback...\n");
  if (s->hooks.hookMusic) s->hooks.hookMusic(NULL, NULL);
  s->hooked = 0;
}

// ---- command handlers --------------------------------------------------------

void BGMDoStop(void) {
  BGMThreadState *s = BGMState();
  if (s->player) BGMPlayerHalt(s->player);
  IdleRing();
}

int BGMDoUnload(void) {
  BGMThreadState *s = BGMState();
  if (BGMPlayerLoaded(s->player)) {
    BGMDoStop();
    BGMPlayerUnload(s->player);
  }
  return 0;
}

int BGMDoLoad(const BGMSpec *req) {
  BGMThreadState *s = BGMState();
  BGMDoStop();
  if (!req || !req->path[0]) {
    LogPrintf("loading empty BGM...\n");
    IdleRing();
    return 0;
  }
  LogPrintf("attempting load of %s...", req->path);
  // Nonzero is success here, while this handler itself returns 0 for success.
  if (BGMPlayerOpenFile(s->player, req)) {
    BGMHookMixer();
    BGMApplyMute(s->player, s->muted.load());
    LogPrintf("success!\n");
    return 0;
  }
  LogPrintf("error %d!\n", 1);
  return 1;
}

int BGMDoStart(void) {
  BGMThreadState *s = BGMState();
  BGMPlayer *p = s->player;
  if (!BGMPlayerLoaded(p) || p->playing) return 0;
  LogPrintf("starting BGM...\n");
  BGMApplyMute(p, s->muted.load());
  int r = BGMPlayerStart(p, s->globalReasons.load());
  BGMAudioLock();
  s->ring->fillIdle.store(0);
  // With pause reasons set, the thread may fill the ring but the hook stays silent until
  // BGMDoResume clears the last reason.
  if (!p->pauseReasons) s->ring->hookPaused.store(0);
  BGMAudioUnlock();
  BGMHookMixer();
  return r;
}

int BGMDoLoadAndStart(const BGMSpec *req) {
  BGMThreadState *s = BGMState();
  LogPrintf("attempting load and start...");
  switch (BGMCompareSpec(s->player, req)) {
    case 0:
      LogPrintf("nothing to do!\n");
      return 0;
    case 1: {
      int r = BGMDoUnload();
      LogPrintf("no BGM...");
      if (r) LogPrintf("error %d\n", r);
      return r;
    }
    default: {
      int r = BGMDoLoad(req);
      if (!r) r = BGMDoStart();
      // BGMDoStart also returns 0 when nothing was loaded, so playing is checked as well before
      // the ring is left running.
      if (r || !s->player->playing) {
        IdleRing();
        return r;
      }
      BGMAudioLock();
      s->ring->fillIdle.store(0);
      BGMAudioUnlock();
      BGMHookMixer();
      BGMApplyMute(s->player, s->muted.load());
      return 0;
    }
  }
}

int BGMDoPrebuffer(void) {
  BGMThreadState *s = BGMState();
  BGMPlayer *p = s->player;
  if (!BGMPlayerLoaded(p) || p->playing) return 0;
  LogPrintf("prebuffering BGM...\n");
  BGMApplyMute(p, s->muted.load());
  // Starting with the extra BGM_PAUSE_GAME reason lets decoding fill the ring ahead of time;
  // hookPaused is not touched here, and a resume with that bit starts the sound.
  int r = BGMPlayerStart(p, s->globalReasons.load() | BGM_PAUSE_GAME);
  if (!r) {
    BGMAudioLock();
    s->ring->fillIdle.store(0);
    BGMAudioUnlock();
  }
  BGMHookMixer();
  return r;
}

void BGMDoPause(int bits) {
  BGMThreadState *s = BGMState();
  BGMPlayer *p = s->player;
  if (!p || !p->playing) return;
  int old = p->pauseReasons;
  p->pauseReasons = old | bits | s->globalReasons.load();
  // Reasons are bits, and only the step from none to some pauses. Bit 1 then bit 2 gives 1, then
  // 3, and the second call touches neither ring nor subsystem.
  if (old || !p->pauseReasons) return;
  if (p->load.pcm) {
    SetHookPaused(1);
  } else if (p->sub->pause) {
    p->sub->pause(p->inst);
  }
}

void BGMDoResume(int bits) {
  BGMThreadState *s = BGMState();
  BGMPlayer *p = s->player;
  if (!p || !p->playing) return;
  int old = p->pauseReasons;
  p->pauseReasons = old & ~bits;
  // Resumes only when the last reason goes: from 3, clearing 1 leaves 2 and stays paused; clearing
  // 2 then resumes.
  if (!old || p->pauseReasons) return;
  if (p->load.pcm) {
    SetHookPaused(0);
  } else if (p->sub->resume) {
    p->sub->resume(p->inst);
  }
}

void BGMDoSetVolume(double volume) {
  BGMPlayer *p = BGMState()->player;
  if (!BGMPlayerLoaded(p)) return;
  // -1 re-applies the music's own volume, for instance after a master change. Another value is
  // applied but not stored in p->volume, so a later -1 returns to the request's volume.
  if (volume == -1) volume = p->volume;
  SetVolume(p, BGMEffectiveVolume(volume));
}
