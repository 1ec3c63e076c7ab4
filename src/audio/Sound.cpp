/*
 * Opens the SDL_mixer device and plays sound effects through a fixed table of sound channels, each
 * of which borrows a mixer channel while its sound runs. Sounds pass from an owner id to a sound
 * channel, then to a mixer channel, where volume and panning are applied. The convenience players
 * at the end add the effects volume and the position on screen. All of it shares one device
 * record, so SoundInit has to succeed first; until then the channel functions do nothing or return
 * -1.
 */
#include "audio/Sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>

#include "audio/AudioConvert.h"
#include "audio/SoundFile.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/StrUtil.h"
#include "platform/Resample.h"

const char *const SoundResampleMethodNames[SND_RESAMPLE_COUNT] = {"SDL", "libresample"};
static_assert(sizeof SoundResampleMethodNames / sizeof SoundResampleMethodNames[0] == SND_RESAMPLE_COUNT);

namespace {

const SoundSettings kDefaultSettings = {1, 1, 160, 0, 320, 4};

// The device is process-wide; only the main thread drives it.
struct SoundDevice {
  // Becomes 1 only once the channel table exists, while open is already 1 as soon as the mixer is.
  // In between, CloseDevice can still undo a failed start.
  int soundOn;
  int open;
  // The format the mixer reports after opening, which may differ from the requested one.
  AudioFormat format;
  int bufferFrames;
  int mixerChannels;
  int muted;
  // Percent from 0 to 100. Like the mute flag and the settings, it survives closing the device.
  double effectsVolume;
  int method;
  int quality;
  // Exists only while the libresample method is in use.
  ConverterFactory *factory;
  SoundChannel *channels;
  SoundSettings settings;
};

SoundDevice g_dev = {0,       0,       {0, 0, 0},       0, 0, 0, 100.0, SND_RESAMPLE_SDL, 0,
                     nullptr, nullptr, kDefaultSettings};

// Joins the device check and the range check; callers treat nullptr as nothing to do.
SoundChannel *Chan(int channel) {
  if (g_dev.soundOn != 1 || !g_dev.channels || channel < 0 || channel >= SND_CHANNEL_COUNT) return nullptr;
  return &g_dev.channels[channel];
}

// The test for -1 matters: Mix_Playing(-1) counts the sounding channels of the whole mixer, so an
// entry without a channel would look busy.
int MixerPlaying(int mixerChannel) { return mixerChannel >= 0 && Mix_Playing(mixerChannel) != 0; }

// Muting only replaces the level sent to the mixer. The stored volume stays, so unmuting can bring
// it back.
int AppliedVolume(const SoundChannel *c) { return g_dev.muted ? 0 : c->mixerVolume; }

double Clamp100(double v) { return v < 0 ? 0 : v > 100 ? 100 : v; }

// Volume of the convenience players: the effects volume times the sound's own.
double EffectiveVolume(double volume) { return Clamp100(g_dev.effectsVolume / 100.0 * volume); }

int PlayAllowed(SoundSet *set, int group) { return g_dev.settings.soundOn && set && group != -1; }

// Also backs out a start that failed halfway, so the mixer and the factory are released only if
// they were set up. Channels are halted before the mixer closes.
void CloseDevice() {
  if (g_dev.open) {
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
  }
  if (g_dev.factory) {
    ConverterFactoryFree(g_dev.factory);
    resample_deinit();
  }
  free(g_dev.channels);
  g_dev.factory = nullptr;
  g_dev.channels = nullptr;
  g_dev.open = 0;
  g_dev.soundOn = 0;
  g_dev.format = AudioFormat{0, 0, 0};
  g_dev.bufferFrames = 0;
  g_dev.mixerChannels = 0;
  g_dev.method = SND_RESAMPLE_SDL;
}

}  // namespace

void SoundConfigure(const SoundSettings *settings) {
  g_dev.settings = settings ? *settings : kDefaultSettings;
}

const SoundSettings *SoundSettingsGet(void) { return &g_dev.settings; }

int SoundInit(int bitDepth, int channels, int bufferExponent, const SoundInitParams *params) {
  const SoundInitParams none = {8, 44100, SND_RESAMPLE_LIBRESAMPLE, 0};
  if (!params) params = &none;
  if (!g_dev.open) g_dev.format.rate = params->rate;  // an open device keeps its format
  if (bitDepth != 8 && bitDepth != 16) return 0;
  if (bufferExponent < 8) bufferExponent = 8;
  if (bufferExponent > 15) bufferExponent = 15;
  if (channels < 1) channels = 1;
  if (channels > 2) channels = 2;
  // The exponent was clamped to 8 to 15, so the buffer has 256 to 32768 frames.
  const int frames = 1 << bufferExponent;
  // A second start on an open device returns 0 and leaves the running device as it is.
  if (g_dev.open) return 0;
  // the device always mixes in signed 16-bit; the bit depth is only checked
  if (Mix_OpenAudio(params->rate, AUDIO_S16SYS, channels, frames) != 0) {
    LibErrorCodeSet(LIBERR_SOUND);
    fprintf(stderr, "Couldn't open audio: %s\n", SDL_GetError());
    return 0;
  }
  g_dev.open = 1;
  int rate = 0, grantedChannels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&rate, &format, &grantedChannels);
  g_dev.format.rate = rate;
  g_dev.format.channels = grantedChannels;
  if (format == AUDIO_U8)
    g_dev.format.format = AUDIO_CODE_U8;
  else if (format == AUDIO_S16SYS)
    g_dev.format.format = AUDIO_CODE_S16;
  else {
    // The converters know only the formats mapped above, so another one closes the device again.
    CloseDevice();
    return 0;
  }
  g_dev.bufferFrames = frames;
  // A negative count would only query SDL_mixer, so it is turned into 0, which allocates no
  // channels.
  g_dev.mixerChannels = Mix_AllocateChannels(params->mixerChannels > 0 ? params->mixerChannels : 0);
  g_dev.channels = (SoundChannel *)MemCalloc(SND_CHANNEL_COUNT, sizeof(SoundChannel));
  if (!g_dev.channels) {
    LibErrorCodeSet(LIBERR_SOUND);
    CloseDevice();
    return 0;
  }
  // The zeroed table would point every entry at mixer channel 0; -1 means none.
  for (int i = 0; i < SND_CHANNEL_COUNT; ++i) g_dev.channels[i].mixerChannel = -1;
  g_dev.soundOn = 1;
  g_dev.method = params->resampleMethod;
  g_dev.quality = params->resampleQuality;
  if (g_dev.method == SND_RESAMPLE_LIBRESAMPLE) {
    resample_init(g_dev.quality == 0, g_dev.quality == 1);
    g_dev.factory = ConverterFactoryNew(&g_dev.format, g_dev.bufferFrames, &g_dev.quality);
    if (!g_dev.factory) {
      // CloseDevice calls resample_deinit only when a factory exists, so this path has to do it
      // itself.
      resample_deinit();
      LibErrorCodeSet(LIBERR_SOUND);
      CloseDevice();
      return 0;
    }
  }
  return 1;
}

void SoundShutdown(void) { CloseDevice(); }

int SoundIsOn(void) { return g_dev.soundOn == 1; }

int SoundDeviceFormat(AudioFormat *out, int *bufferFrames) {
  if (!g_dev.open) return 0;
  if (out) *out = g_dev.format;
  if (bufferFrames) *bufferFrames = g_dev.bufferFrames;
  return 1;
}

int SoundResampleMethodGet(void) { return g_dev.method; }
ConverterFactory *SoundConverterFactory(void) { return g_dev.factory; }
int SoundMixerChannelCount(void) { return g_dev.mixerChannels; }

void SndSetVolume(double percent) { g_dev.effectsVolume = Clamp100(percent); }
double SndGetVolume(void) { return g_dev.effectsVolume; }

void SndSetMuted(int muted) {
  // Reduced to 0 or 1 so that the comparison with the stored flag holds for every nonzero
  // argument.
  muted = muted ? 1 : 0;
  if (muted == g_dev.muted) return;
  g_dev.muted = muted;
  if (!g_dev.open) return;
  // Muting silences all mixer channels at once; unmuting sets the playing ones back to their
  // stored volumes.
  if (muted)
    Mix_Volume(-1, 0);
  else
    SndChanRefreshVolumes();
}

int SndIsMuted(void) { return g_dev.muted; }

const SoundChannel *SndChanGet(int channel) { return Chan(channel); }

int MixChanFindFree(void) {
  if (g_dev.soundOn != 1) return -1;
  for (int m = 0; m < g_dev.mixerChannels; ++m)
    if (!Mix_Playing(m)) return m;
  return -1;
}

// Entries whose sound has ended lose their owner, mixer channel and chunk, so finished sounds are
// no longer found by owner id.
void SndChanReclaim(void) {
  if (g_dev.soundOn != 1) return;
  for (int i = 0; i < SND_CHANNEL_COUNT; ++i) {
    SoundChannel *c = &g_dev.channels[i];
    if (c->mixerChannel >= 0 && !Mix_Playing(c->mixerChannel)) {
      c->ownerId = SND_OWNER_NONE;
      c->mixerChannel = -1;
      c->chunk = nullptr;
    }
  }
}

// An entry counts as free if it has no mixer channel or its sound has ended. Nothing is reserved,
// so the caller has to assign it before searching again.
int SndChanFindFree(void) {
  if (g_dev.soundOn != 1) return -1;
  for (int i = 0; i < SND_CHANNEL_COUNT; ++i)
    if (!MixerPlaying(g_dev.channels[i].mixerChannel)) return i;
  return -1;
}

// Prepares a sound without starting it and returns the mixer channel, not the sound channel.
// Volume, pan and loop are reset, so the caller's own values must be set afterwards.
int SndChanAssign(int channel, SoundSet *set, int group, int number) {
  SoundChannel *c = Chan(channel);
  if (!c) return -1;
  // Done first, so an entry whose sound has ended looks for a new mixer channel below instead of
  // keeping its old one.
  SndChanReclaim();
  Mix_Chunk *chunk = SoundSetFind(set, group, number);
  if (!chunk) return -1;
  c->chunk = chunk;
  if (c->mixerChannel < 0) {
    // a sound that ended since the reclaim: the channel that held it lets go
    int m = MixChanFindFree();
    if (m < 0) return -1;
    for (int i = 0; i < SND_CHANNEL_COUNT; ++i)
      if (i != channel && g_dev.channels[i].mixerChannel == m) g_dev.channels[i].mixerChannel = -1;
    c->mixerChannel = m;
  } else {
    // The entry still plays: its old sound is cut off and the mixer channel is reused.
    Mix_HaltChannel(c->mixerChannel);
  }
  SndChanSetVolume(channel, 50);
  SndChanSetPan(channel, 0);
  c->loop = 0;
  return c->mixerChannel;
}

int SndChanPlay(int channel, SoundSet *set, int group, int number, double volume) {
  const int m = SndChanAssign(channel, set, group, number);
  if (m < 0) return -1;
  SoundChannel *c = Chan(channel);
  // the stored volume is the one played, so a refresh after a mute restores it
  SndChanSetVolume(channel, volume);
  // In SDL_mixer a loop count of -1 repeats without end and 0 plays once; the last -1 sets no time
  // limit.
  Mix_PlayChannelTimed(m, c->chunk, c->loop ? -1 : 0, -1);
  return m;
}

// Starts the chunk already stored in the entry, with its current volume and loop flag. SndPlayAt
// uses it as the last step after SndChanAssign.
void SndChanReplay(int channel) {
  SoundChannel *c = Chan(channel);
  if (!c || c->mixerChannel < 0 || !c->chunk) return;
  Mix_Volume(c->mixerChannel, AppliedVolume(c));
  Mix_PlayChannelTimed(c->mixerChannel, c->chunk, c->loop ? -1 : 0, -1);
}

void SndChanSetVolume(int channel, double volume) {
  SoundChannel *c = Chan(channel);
  if (!c) return;
  c->volume = Clamp100(volume);
  // Maps 0 to 100 onto the mixer's 0 to 128, rounding down: 50 gives 64 and 55 gives 70.
  c->mixerVolume = (int)(c->volume * 1.28);
  if (c->mixerChannel >= 0) Mix_Volume(c->mixerChannel, AppliedVolume(c));
}

void SndChanRefreshVolumes(void) {
  if (g_dev.soundOn != 1) return;
  for (int i = 0; i < SND_CHANNEL_COUNT; ++i) {
    const SoundChannel *c = &g_dev.channels[i];
    if (MixerPlaying(c->mixerChannel)) Mix_Volume(c->mixerChannel, AppliedVolume(c));
  }
}

// A pan of 0 gives 128 left and 127 right. At 127 the sum is 254, which is raised to 255 so that
// the left side falls fully silent; -127 gives 255 and 0.
void SndChanSetPan(int channel, int pan) {
  SoundChannel *c = Chan(channel);
  if (!c) return;
  const int direction = g_dev.settings.reverseStereo ? -1 : 1;
  int p = pan * direction + 127;
  if (p >= 254) p = 255;
  if (p < 0) p = 0;
  if (c->mixerChannel >= 0) Mix_SetPanning(c->mixerChannel, (Uint8)(255 - p), (Uint8)p);
}

// The flag is read when a sound starts, so it has to be set before SndChanReplay to take effect.
void SndChanSetLoop(int channel, int flag) {
  SoundChannel *c = Chan(channel);
  if (c && c->mixerChannel >= 0) c->loop = flag;
}

int SndChanFindId(int owner) {
  // Many entries can carry SND_OWNER_NONE at once, so it never counts as a match.
  if (g_dev.soundOn != 1 || owner == SND_OWNER_NONE) return -1;
  for (int i = 0; i < SND_CHANNEL_COUNT; ++i)
    if (g_dev.channels[i].ownerId == owner) return i;
  return -1;
}

// An owner gets its own channel back, so its new sound replaces the old one. Otherwise the first
// free entry is used, or -1 if there is none.
int SndChanForId(int owner) {
  const int ch = SndChanFindId(owner);
  return ch >= 0 ? ch : SndChanFindFree();
}

int SndPlayOnId(int owner, SoundSet *set, int group, int number, double volume) {
  const int ch = SndChanForId(owner);
  if (ch < 0 || SndChanPlay(ch, set, group, number, volume) < 0) return -1;
  // Written after the play, because the reclaim inside SndChanAssign may have just cleared this
  // entry's owner.
  g_dev.channels[ch].ownerId = owner;
  return ch;
}

int SndAssignOnId(int owner, SoundSet *set, int group, int number) {
  const int ch = SndChanForId(owner);
  if (ch < 0 || SndChanAssign(ch, set, group, number) < 0) return -1;
  g_dev.channels[ch].ownerId = owner;
  return ch;
}

// SND_OWNER_NONE stops every sound; the entries themselves are cleaned up by the next reclaim.
void SndStopId(int owner) {
  if (g_dev.soundOn != 1) return;
  if (owner == SND_OWNER_NONE) {
    Mix_HaltChannel(-1);
    return;
  }
  const int ch = SndChanFindId(owner);
  if (ch < 0) return;
  SoundChannel *c = &g_dev.channels[ch];
  c->ownerId = 0;
  if (c->mixerChannel >= 0) Mix_HaltChannel(c->mixerChannel);
}

// Returns -1 when sound is off, which callers must not take for a plain true.
int SndIdIsPlaying(int owner) {
  if (g_dev.soundOn != 1) return -1;
  const int ch = SndChanFindId(owner);
  return ch >= 0 && MixerPlaying(g_dev.channels[ch].mixerChannel) ? 1 : 0;
}

int SndPlayerChannel(int channel, int playerSlot) {
  if (channel == -1) return -1;
  // Gives each player slot its own id as long as the slot is below the slot count: with 4 slots,
  // channel 2 and slot 1 give the base plus 9.
  return SND_PLAYER_OWNER_BASE + channel * g_dev.settings.playerSlotCount + playerSlot;
}

int SndPlayVolume(int owner, SoundSet *set, int group, int number, double volume) {
  if (!PlayAllowed(set, group)) return -1;
  return SndPlayOnId(owner, set, group, number, EffectiveVolume(volume));
}

int SndPlayAt(float x, SoundSet *set, int group, int number, double volume) {
  if (!PlayAllowed(set, group)) return -1;
  // Without an owner the sound takes a free channel, so it does not cut off another one. Volume,
  // pan and loop are then set before SndChanReplay starts it.
  const int ch = SndAssignOnId(SND_OWNER_NONE, set, group, number);
  if (ch < 0) return -1;
  SndChanSetVolume(ch, TruncToIntSat(g_dev.effectsVolume / 100.0 * volume));
  SndChanSetPan(ch, g_dev.settings.stereoEffects ? SndPanFromX(TruncToIntSat(x)) : 0);
  SndChanSetLoop(ch, 0);
  SndChanReplay(ch);
  return ch;
}

// Scales x to a 320-wide screen, removes a dead zone of 40 on each side and ramps the rest. With a
// game width of 640 and a panning width of 320, x 200 becomes 100, then 60, and 60 * 128 / 300
// gives a pan of 25.
int SndPanFromX(int x) {
  const int width = g_dev.settings.gameWidth;
  if (width <= 0) return 0;
  // Multiplied as long long, since a large x times 320 would overflow an int.
  long long a = (long long)x * 320 / width;
  if (a < -40)
    a += 40;
  else if (a > 40)
    a -= 40;
  else
    a = 0;
  const int w = g_dev.settings.panningWidth - 20;
  // no ramp left: anything outside the dead zone pans fully
  if (w <= 0) return a > 0 ? 127 : a < 0 ? -127 : 0;
  long long pan = a * 128 / w;
  if (pan < -127) pan = -127;
  if (pan > 127) pan = 127;
  return (int)pan;
}
