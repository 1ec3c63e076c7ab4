// The effects device and its channels under SDL's dummy audio driver; the
// panning is checked on what SDL's disk driver writes.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/Sound.h"
#include "audio/SoundFile.h"
#include "support/TempWorkDir.h"

namespace {

// Exercises the effects layer against an open SDL_mixer device. The SoundTest fixture opens four
// mixer channels, builds a set of two long sounds and undoes the settings, mute and device
// afterwards, so its tests start alike. They play or bind sounds by owner id, then compare the
// effects channel's record with what SDL_mixer reports for the mixer channel behind it. The pan
// test at the end works without the fixture: it opens its own device on the disk driver and
// measures the written samples with sox.
const SoundSettings kSettings = {1, 1, 160, 0, 320, 12};

// A set of two long sounds (1,0) and (1,1): ten seconds of a steady level.
SoundSet *LongSounds() {
  SoundSet *set = SoundSetNew(2);
  for (int n = 0; n < 2; ++n) {
    // A frame is two 16-bit samples, so four bytes, and ten seconds come to 1764000 bytes. The
    // fill loop counts samples, hence bytes / 2.
    const Uint32 bytes = 44100 * 4 * 10;
    Sint16 *pcm = (Sint16 *)malloc(bytes);
    for (Uint32 i = 0; i < bytes / 2; ++i) pcm[i] = 12000;
    // Mix_QuickLoad_RAW needs an open device and wraps the buffer without copying it, so call this
    // after SoundInit and keep the samples allocated while the chunk is in use.
    Mix_Chunk *chunk = Mix_QuickLoad_RAW((Uint8 *)pcm, bytes);
    EXPECT_NE(chunk, nullptr);
    EXPECT_EQ(SoundSetAdd(set, 1, n, chunk), 1);
  }
  return set;
}

class SoundTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
    SoundConfigure(&kSettings);
    SndSetVolume(100);
    const SoundInitParams p = {4, 44100, SND_RESAMPLE_LIBRESAMPLE, 0};
    ASSERT_EQ(SoundInit(16, 2, 10, &p), 1);
    set = LongSounds();
  }
  void TearDown() override {
    SoundSetFree(set);
    SoundShutdown();
    SndSetMuted(0);
    SoundConfigure(nullptr);
    SDL_Quit();
  }
  // Asks SDL_mixer itself and not the effects channels, so a channel record that disagrees with
  // the mixer shows up.
  int Playing() {
    int n = 0;
    for (int m = 0; m < SoundMixerChannelCount(); ++m) n += Mix_Playing(m) != 0;
    return n;
  }
  SoundSet *set = nullptr;
};

TEST_F(SoundTest, DeviceFormatAndRefusals) {
  AudioFormat f;
  int frames = 0;
  ASSERT_EQ(SoundDeviceFormat(&f, &frames), 1);
  EXPECT_EQ(f.rate, 44100);
  EXPECT_EQ(f.format, AUDIO_CODE_S16);
  EXPECT_EQ(f.channels, 2);
  // The fixture's exponent 10 gives 1 << 10 = 1024 frames.
  EXPECT_EQ(frames, 1024);
  EXPECT_EQ(SoundMixerChannelCount(), 4);
  EXPECT_NE(SoundConverterFactory(), nullptr);
  const SoundInitParams p = {4, 44100, SND_RESAMPLE_SDL, 0};
  EXPECT_EQ(SoundInit(16, 2, 10, &p), 0);  // already open
  SoundShutdown();
  EXPECT_EQ(SoundDeviceFormat(&f, &frames), 0);
  // Refused for its 24 bits; SoundIsOn then shows that the failed open left the device closed.
  EXPECT_EQ(SoundInit(24, 2, 10, &p), 0);
  EXPECT_EQ(SoundIsOn(), 0);
  // every channel operation is a no-op while closed
  EXPECT_EQ(SndChanFindFree(), -1);
  EXPECT_EQ(SndPlayOnId(-1, set, 1, 0, 100), -1);
  // While closed the answer is -1, which differs from the 0 of an open device whose owner is
  // silent.
  EXPECT_EQ(SndIdIsPlaying(5), -1);
  SndStopId(-1);
  SndChanSetVolume(0, 10);
  // the exponent and the channels are clamped
  ASSERT_EQ(SoundInit(8, 5, 30, &p), 1);
  ASSERT_EQ(SoundDeviceFormat(&f, &frames), 1);
  // Exponent 30 is held at 15, and 1 << 15 is 32768 frames.
  EXPECT_EQ(frames, 32768);
  EXPECT_EQ(f.channels, 2);
  EXPECT_EQ(SoundConverterFactory(), nullptr);
}

TEST_F(SoundTest, PanFromX) {
  // x counts from the middle of the screen, negative to the left. At width 320 a zone around 0
  // stays centred (41 still gives 0), -100 gives -54 and 180 reaches the limit of 127. Width 640
  // stretches the scale, so 100 gives only 9. A zero width must give 0, and the huge x must clamp
  // although x * 127 would not fit an int.
  const struct {
    int width, panningWidth, x, pan;
  } cases[] = {
      {320, 160, 40, 0},           {320, 160, 41, 0},  {320, 160, 180, 127},
      {320, 160, -100, -54},       {320, 160, 0, 0},   {320, 160, -40, 0},
      {640, 160, 360, 127},        {640, 160, 100, 9}, {320, 20, 50, 127},
      {320, 10, -50, -127},        {320, 20, 30, 0},   {0, 160, 100, 0},
      {320, 160, 2000000000, 127},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.panningWidth) + " x " +
                 std::to_string(c.x));
    SoundSettings s = kSettings;
    s.gameWidth = c.width;
    s.panningWidth = c.panningWidth;
    SoundConfigure(&s);
    EXPECT_EQ(SndPanFromX(c.x), c.pan);
  }
}

TEST_F(SoundTest, OwnersKeepTheirChannel) {
  const int owner = SndPlayerChannel(2, 3);
  EXPECT_EQ(owner, 1000 + 2 * 12 + 3);
  EXPECT_EQ(SndPlayerChannel(-1, 3), -1);
  const int a = SndPlayOnId(owner, set, 1, 0, 100);
  ASSERT_GE(a, 0);
  EXPECT_EQ(SndIdIsPlaying(owner), 1);
  EXPECT_EQ(SndPlayOnId(owner, set, 1, 1, 100), a);  // interrupts itself
  EXPECT_EQ(Playing(), 1);
  EXPECT_EQ(SndChanGet(a)->ownerId, owner);
  // unowned sounds take the first free channel and stay unowned
  const int b = SndPlayOnId(-1, set, 1, 0, 100);
  const int c = SndPlayOnId(-1, set, 1, 0, 100);
  // Depends on which channel the owner got: with a = 0, b is 1 and c is 2; with a = 1, b is 0 and
  // c skips to 2; with a = 2, they are 0 and 1.
  EXPECT_EQ(b, a == 0 ? 1 : 0);
  EXPECT_EQ(c, b + 1 + (b + 1 == a));
  EXPECT_EQ(SndChanGet(b)->ownerId, -1);
  EXPECT_EQ(SndIdIsPlaying(-1), 0);
  EXPECT_EQ(Playing(), 3);
  SndStopId(owner);
  EXPECT_EQ(SndIdIsPlaying(owner), 0);
  // A stopped channel's owner becomes 0, unlike the -1 of an unowned or reclaimed one.
  EXPECT_EQ(SndChanGet(a)->ownerId, 0);
  // As an id to stop, -1 means every sound, though SndIdIsPlaying(-1) gave 0 above while two
  // unowned sounds played.
  SndStopId(-1);
  EXPECT_EQ(Playing(), 0);
  // missing sounds and groups play nothing
  EXPECT_EQ(SndPlayOnId(7, set, 9, 9, 100), -1);
  EXPECT_EQ(SndPlayVolume(-1, set, -1, 0, 100), -1);
  EXPECT_EQ(SndPlayVolume(-1, nullptr, 1, 0, 100), -1);
}

TEST_F(SoundTest, NoFreeMixerChannel) {
  for (int i = 0; i < 4; ++i) EXPECT_GE(SndPlayOnId(-1, set, 1, 0, 100), 0);
  EXPECT_EQ(MixChanFindFree(), -1);
  EXPECT_EQ(SndPlayOnId(-1, set, 1, 0, 100), -1);
  SndStopId(-1);
  EXPECT_EQ(MixChanFindFree(), 0);
}

TEST_F(SoundTest, LoopingAndReclaim) {
  // (2, 0): a twentieth of a second
  const Uint32 bytes = 2205 * 4;
  Mix_Chunk *shortChunk = Mix_QuickLoad_RAW((Uint8 *)calloc(1, bytes), bytes);
  ASSERT_EQ(SoundSetAdd(set, 2, 0, shortChunk), 1);
  // a bound channel counts as free until it starts, so each starts at once
  const int looped = SndAssignOnId(1002, set, 2, 0);
  ASSERT_GE(looped, 0);
  SndChanSetLoop(looped, 1);
  SndChanReplay(looped);
  const int once = SndAssignOnId(1003, set, 2, 0);
  ASSERT_GE(once, 0);
  ASSERT_NE(looped, once);
  SndChanReplay(once);
  // The wait ends after five seconds at the latest, so a sound that fails to finish fails the next
  // check and does not hang the run.
  const Uint32 start = SDL_GetTicks();
  while (SndIdIsPlaying(1003) == 1 && SDL_GetTicks() - start < 5000) SDL_Delay(10);
  EXPECT_EQ(SndIdIsPlaying(1003), 0);
  EXPECT_EQ(SndIdIsPlaying(1002), 1);
  SndChanReclaim();  // the finished channel is free again, the looping one keeps its owner
  EXPECT_EQ(SndChanGet(once)->ownerId, -1);
  EXPECT_EQ(SndChanGet(once)->mixerChannel, -1);
  EXPECT_EQ(SndChanGet(looped)->ownerId, 1002);
  EXPECT_EQ(SndChanFindFree(), once);
}

TEST_F(SoundTest, VolumesSurviveAMute) {
  const int ch = SndPlayOnId(1001, set, 1, 0, 100);
  ASSERT_GE(ch, 0);
  const int m = SndChanGet(ch)->mixerChannel;
  EXPECT_EQ(Mix_Volume(m, -1), 128);
  EXPECT_EQ(SndChanGet(ch)->volume, 100);
  SndSetMuted(1);
  EXPECT_EQ(Mix_Volume(m, -1), 0);
  SndSetMuted(0);
  EXPECT_EQ(Mix_Volume(m, -1), 128);  // the volume played, not the 50 of the binding
  SndSetMuted(1);
  SndChanSetVolume(ch, 30);  // changed while muted: stored, still silent
  EXPECT_EQ(Mix_Volume(m, -1), 0);
  SndSetMuted(0);
  // Volume 30 of 100 maps to 30 * 128 / 100 = 38.4, cut to 38.
  EXPECT_EQ(Mix_Volume(m, -1), 38);
  SndChanSetVolume(ch, 250);
  EXPECT_EQ(SndChanGet(ch)->volume, 100);
  EXPECT_EQ(Mix_Volume(m, -1), 128);
  // the convenience players multiply the effects volume in
  SndSetVolume(50);
  const int v = SndPlayVolume(-1, set, 1, 1, 80);
  ASSERT_GE(v, 0);
  // 80 * 50 / 100 = 40; the 75 below gives 37.5, cut to 37.
  EXPECT_EQ(SndChanGet(v)->volume, 40);
  const int at = SndPlayAt(0, set, 1, 1, 75);
  ASSERT_GE(at, 0);
  EXPECT_EQ(SndChanGet(at)->volume, 37);  // truncated
  EXPECT_EQ(SndChanGet(at)->ownerId, -1);
  SoundSettings off = kSettings;
  off.soundOn = 0;
  SoundConfigure(&off);
  EXPECT_EQ(SndPlayAt(0, set, 1, 1, 75), -1);
}

// Plays (1,0) on the disk driver at pan and returns sox's RMS of the left and
// right channels of what was written.
void CaptureRms(const char *dir, int pan, int reverse, double *left, double *right) {
  const std::string raw = std::string(dir) + "/out.raw";
  // SDL picks its driver and the disk file while the audio is being set up, so these variables
  // must be set before SDL_Init.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  // A delay of 1 ms per buffer runs the disk driver faster than real time: 300 ms yield at most
  // about 300 * 1024 frames, or 7 seconds, which the ten-second sound outlasts.
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
  SoundSettings s = kSettings;
  s.reverseStereo = reverse;
  SoundConfigure(&s);
  const SoundInitParams p = {4, 44100, SND_RESAMPLE_SDL, 0};
  ASSERT_EQ(SoundInit(16, 2, 10, &p), 1);
  SoundSet *set = LongSounds();
  // Binding does not start the sound, so volume and pan are in place before the first sample. A
  // few unpanned samples would break the exact 0.0 expected of the silent side.
  const int ch = SndAssignOnId(-1, set, 1, 0);
  ASSERT_GE(ch, 0);
  SndChanSetVolume(ch, 100);
  SndChanSetPan(ch, pan);
  SndChanReplay(ch);
  SDL_Delay(300);
  // Closing the device first stops the mixer before the chunks go away and finishes the file
  // before sox reads it.
  SoundShutdown();
  SoundSetFree(set);
  SDL_Quit();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  for (int side = 1; side <= 2; ++side) {
    const std::string cmd = "sox -t raw -r 44100 -e signed-integer -b 16 -c 2 -L " + raw + " -n remix " +
                            std::to_string(side) + " stat 2>&1 | grep 'RMS     amplitude'";
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[256] = "";
    ASSERT_NE(fgets(line, sizeof line, p), nullptr);
    pclose(p);
    const char *colon = strchr(line, ':');
    ASSERT_NE(colon, nullptr);
    *(side == 1 ? left : right) = atof(colon + 1);
  }
}

TEST(SoundPan, HardPanSilencesTheOtherSide) {
  TempWorkDir dir("tovak_pan");
  ASSERT_FALSE(dir.Path().empty());
  const char *saved = getenv("SDL_AUDIODRIVER");
  // Copied at once, because the setenv calls in CaptureRms may invalidate the pointer from getenv.
  const std::string old = saved ? saved : "";
  const struct {
    int pan, reverse;
    bool leftSilent;
  } cases[] = {{-127, 0, false}, {127, 0, true}, {127, 1, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.pan) + (c.reverse ? " reversed" : ""));
    // A fatal assertion in CaptureRms leaves only that function; the -1 then stays and fails the
    // checks below.
    double left = -1, right = -1;
    CaptureRms(dir.Path().c_str(), c.pan, c.reverse, &left, &right);
    EXPECT_GT(c.leftSilent ? right : left, 0.1);
    EXPECT_EQ(c.leftSilent ? left : right, 0.0);
  }
  if (old.empty())
    unsetenv("SDL_AUDIODRIVER");
  else
    setenv("SDL_AUDIODRIVER", old.c_str(), 1);
  SoundConfigure(nullptr);
}

}  // namespace
