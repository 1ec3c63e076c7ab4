// The effects device over SDL_mixer and 256 logical sound channels on top of
// SDL_mixer's own channels. A logical channel may belong to an owner id, so a
// player's sound channel keeps interrupting its own last sound while unowned
// sounds take any free channel. Main thread only.
#pragma once

#include "audio/AudioFormat.h"

struct Mix_Chunk;
struct SoundSet;
struct ConverterFactory;

enum {
  SND_CHANNEL_COUNT = 256,  // logical channels
  SND_OWNER_NONE = -1,
  SND_PLAYER_OWNER_BASE = 1000
};

// Effects resample methods ([Sound] "SFXResampleMethod").
enum SoundResampleMethod { SND_RESAMPLE_SDL = 0, SND_RESAMPLE_LIBRESAMPLE = 1 };
enum { SND_RESAMPLE_COUNT = 2 };
extern const char *const SoundResampleMethodNames[SND_RESAMPLE_COUNT];

// The sound settings the front end hands down ([Sound] and the game area).
struct SoundSettings {
  int soundOn;          // "sound": 0 makes every play request do nothing
  int stereoEffects;    // "stereoeffects": 0 plays positioned sounds centred
  int panningWidth;     // "panningwidth"
  int reverseStereo;    // "reversestereo": mirrors every pan
  int gameWidth;        // the game area's width in pixels (integer)
  int playerSlotCount;  // all player slots, for the owner ids of players' channels
};
// Copies the settings (NULL restores the defaults: on, stereo, 160, not
// reversed, 320 wide, 4 slots).
void SoundConfigure(const SoundSettings *settings);
const SoundSettings *SoundSettingsGet(void);

// What SoundInit takes besides bit depth, channels and buffer exponent.
struct SoundInitParams {
  int mixerChannels;    // "wavchannels"
  int rate;             // "samplerate"
  int resampleMethod;   // SND_RESAMPLE_*
  int resampleQuality;  // 0 or 1, for libresample
};

// Opens the device -> 1, or 0: a bit depth other than 8 or 16, a device
// already open, SDL_mixer's refusal (library error code 2, "Couldn't open
// audio: %s\n" on standard error), a sample format other than unsigned 8-bit
// or signed 16-bit, or no memory.
int SoundInit(int bitDepth, int channels, int bufferExponent, const SoundInitParams *params);
// Closes the device, frees the channels and the converter factory; nothing
// when closed. Also the fatal exit's way of silencing the game.
void SoundShutdown(void);
// 1 while the device is open.
int SoundIsOn(void);
// The device format and its buffer frames -> 1, or 0 while closed.
int SoundDeviceFormat(AudioFormat *out, int *bufferFrames);
// The effects resample method (SND_RESAMPLE_SDL while closed).
int SoundResampleMethodGet(void);
// The effects converter factory (method libresample), NULL otherwise.
ConverterFactory *SoundConverterFactory(void);
// Mixer channels SDL_mixer granted (0 while closed).
int SoundMixerChannelCount(void);

// The effects volume (0..100; sound volume x master volume / 100) that the
// convenience players multiply in. 100 by default.
void SndSetVolume(double percent);
double SndGetVolume(void);
// Mutes or unmutes every channel, keeping their stored volumes (window
// focus, storyboards).
void SndSetMuted(int muted);
int SndIsMuted(void);

// One logical channel.
struct SoundChannel {
  int ownerId;       // -1 none; 0 new or stopped by SndStopId; else the last owner
  int mixerChannel;  // the SDL_mixer channel held, -1 none
  Mix_Chunk *chunk;  // the sound last bound
  double volume;     // 0..100
  int mixerVolume;   // volume x 1.28 truncated, 0..128
  int loop;          // plays its chunk endlessly
};
// Channel record, NULL out of range or while closed.
const SoundChannel *SndChanGet(int channel);

// First channel whose mixer channel is -1 or no longer playing, -1 when none.
int SndChanFindFree(void);
// Binds the sound to the channel without starting it (volume 50, centred, no
// loop) -> mixer channel, or -1 (no such sound, no free mixer channel).
int SndChanAssign(int channel, SoundSet *set, int group, int number);
// Binds and starts it once at volume percent -> mixer channel, or -1.
int SndChanPlay(int channel, SoundSet *set, int group, int number, double volume);
// Starts the bound chunk again with the stored volume and loop flag.
void SndChanReplay(int channel);
// Clamps to 0..100, stores, applies to the held mixer channel (0 when muted).
void SndChanSetVolume(int channel, double volume);
// Re-applies every playing channel's volume (0 when muted).
void SndChanRefreshVolumes(void);
// Pan -127 (left) .. 127 (right), mirrored when the stereo is reversed.
void SndChanSetPan(int channel, int pan);
// Stores the loop flag when the channel holds a mixer channel.
void SndChanSetLoop(int channel, int flag);
// Channels whose mixer channel stopped lose owner, mixer channel and chunk.
void SndChanReclaim(void);
// First SDL_mixer channel that is not playing, -1 when all play.
int MixChanFindFree(void);

// First channel of the owner, -1 when none (and for owner -1).
int SndChanFindId(int owner);
// The owner's channel, else a free one; -1 when none.
int SndChanForId(int owner);
// Plays on the owner's channel and records the owner -> channel, or -1.
int SndPlayOnId(int owner, SoundSet *set, int group, int number, double volume);
// Binds on the owner's channel and records the owner -> channel, or -1.
int SndAssignOnId(int owner, SoundSet *set, int group, int number);
// Owner -1 halts every mixer channel; else the owner's channel gets owner 0
// and is halted.
void SndStopId(int owner);
// 1 when the owner's channel plays, 0 otherwise (and for owner -1), -1 while
// the device is closed.
int SndIdIsPlaying(int owner);
// Owner id of a player's sound channel: 1000 + channel x slot count + player
// slot; channel -1 stays -1.
int SndPlayerChannel(int channel, int playerSlot);

// For the screens, life bars and announcements: plays at the effects volume
// times volume percent when sound is on, the set exists and group is not -1
// -> channel, or -1.
int SndPlayVolume(int owner, SoundSet *set, int group, int number, double volume);
// For hit sounds and players: a fresh channel, panned by the screen x (the
// distance from the screen centre in game pixels) -> channel, or -1.
int SndPlayAt(float x, SoundSet *set, int group, int number, double volume);
// Pan -127..127 of a sound x game pixels from the screen centre.
int SndPanFromX(int x);
