// Writes sound containers ("TarvonelSnd") and small WAV files, including odd
// ones, for tests and the sample game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SndSound {
  int group = 0, number = 0;
  std::vector<uint8_t> wav;  // a complete WAV file
};

struct SndLayout {
  int64_t countOverride = -1;        // >= 0: written as the number of sounds
  int64_t firstOffsetOverride = -1;  // >= 0: written as the first subheader's offset
  int64_t lengthOverride = -1;       // >= 0: written as every sound's data length
  int64_t nextOffsetOverride = -1;   // >= 0: written as every sound's next offset
  uint8_t signatureByte11 = 0;       // the byte after "TarvonelSnd"
};

// The container: a 512-byte header, then each subheader followed by its WAV.
std::vector<uint8_t> SndWrite(const std::vector<SndSound> &sounds, const SndLayout &layout = SndLayout());

struct WavSpec {
  int channels = 1;
  unsigned rate = 22050;
  int bits = 16;
  int formatTag = 1;
  int fmtSize = 16;  // 16, 18 (an extra-size word of 0) or more (extra bytes follow)
  bool dataBeforeFmt = false;
  int junkFirst = -1;             // >= 0: a "junk" chunk of that many bytes (padded when odd) comes first
  int64_t dataSizeOverride = -1;  // >= 0: written as the data chunk's size (data unchanged)
  std::vector<uint8_t> data;      // sample bytes
};

std::vector<uint8_t> WavWrite(const WavSpec &spec);
// Sample bytes of frames frames: a square wave of the given amplitude (as a
// fraction of full scale) in every channel.
std::vector<uint8_t> WavSquare(const WavSpec &spec, int frames, double amplitude = 0.5, int period = 64);
