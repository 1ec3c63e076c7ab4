/*
 * Builds sound containers and WAV files in memory, appending little-endian values and patching
 * fields whose place is fixed. SndWrite chains subheaders by absolute offset; WavWrite assembles
 * its fmt and data chunks apart so that they can go in either order. The size and offset overrides
 * change what a field says and leave the real bytes as they are.
 */
#include "support/SndWriter.h"

#include <cstring>

namespace {

void Put32(std::vector<uint8_t> &v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back((uint8_t)(x >> (8 * i)));
}
void Put16(std::vector<uint8_t> &v, unsigned x) {
  v.push_back((uint8_t)x);
  v.push_back((uint8_t)(x >> 8));
}
void Set32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = (uint8_t)(x >> (8 * i));
}
void PutId(std::vector<uint8_t> &v, const char *id) { v.insert(v.end(), id, id + 4); }

}  // namespace

std::vector<uint8_t> SndWrite(const std::vector<SndSound> &sounds, const SndLayout &layout) {
  std::vector<uint8_t> out(512, 0);
  memcpy(out.data(), "TarvonelSnd", 11);
  out[11] = layout.signatureByte11;
  out[12] = 1;  // a version word nobody reads
  Set32(out, 16, layout.countOverride >= 0 ? (uint32_t)layout.countOverride : (uint32_t)sounds.size());
  Set32(out, 20, layout.firstOffsetOverride >= 0 ? (uint32_t)layout.firstOffsetOverride : 512u);
  for (size_t i = 0; i < sounds.size(); ++i) {
    const SndSound &s = sounds[i];
    const size_t at = out.size();
    const uint32_t next = (uint32_t)(at + 16 + s.wav.size());
    // Without an override, a first sound of 100 bytes points on to 512 + 16 + 100 = 628, and the
    // last one holds 0, which ends the chain.
    Put32(out, layout.nextOffsetOverride >= 0 ? (uint32_t)layout.nextOffsetOverride
                                              : (i + 1 < sounds.size() ? next : 0));
    Put32(out, layout.lengthOverride >= 0 ? (uint32_t)layout.lengthOverride : (uint32_t)s.wav.size());
    Put32(out, (uint32_t)s.group);
    Put32(out, (uint32_t)s.number);
    out.insert(out.end(), s.wav.begin(), s.wav.end());
  }
  return out;
}

std::vector<uint8_t> WavWrite(const WavSpec &spec) {
  std::vector<uint8_t> fmt, data, out;
  PutId(fmt, "fmt ");
  Put32(fmt, (uint32_t)spec.fmtSize);
  Put16(fmt, (unsigned)spec.formatTag);
  Put16(fmt, (unsigned)spec.channels);
  Put32(fmt, spec.rate);
  const int block = spec.channels * spec.bits / 8;
  Put32(fmt, spec.rate * (uint32_t)block);
  Put16(fmt, (unsigned)block);
  Put16(fmt, (unsigned)spec.bits);
  // The word counts the extra bytes after it: a size of 20 writes 2 here and then two filler
  // bytes.
  if (spec.fmtSize >= 18) Put16(fmt, (unsigned)(spec.fmtSize - 18));
  for (int i = 18; i < spec.fmtSize; ++i) fmt.push_back(0xee);
  PutId(data, "data");
  Put32(data, spec.dataSizeOverride >= 0 ? (uint32_t)spec.dataSizeOverride : (uint32_t)spec.data.size());
  data.insert(data.end(), spec.data.begin(), spec.data.end());
  // RIFF chunks start on even offsets, so odd data gets a pad byte that the size field leaves out.
  if (spec.data.size() & 1) data.push_back(0);
  PutId(out, "RIFF");
  Put32(out, 0);
  PutId(out, "WAVE");
  if (spec.junkFirst >= 0) {
    PutId(out, "junk");
    Put32(out, (uint32_t)spec.junkFirst);
    out.insert(out.end(), (size_t)spec.junkFirst + (spec.junkFirst & 1), 0x77);
  }
  if (spec.dataBeforeFmt) {
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), fmt.begin(), fmt.end());
  } else {
    out.insert(out.end(), fmt.begin(), fmt.end());
    out.insert(out.end(), data.begin(), data.end());
  }
  // The size leaves out the 8 bytes of the RIFF id and this field, and is known once the chunks
  // are in.
  Set32(out, 4, (uint32_t)(out.size() - 8));
  return out;
}

// With a period of 64, 32 frames are high and 32 low. At amplitude 0.5, 8-bit samples are 191 and
// 65 around the middle 128, and 16-bit ones 16383 and -16383. period must not be 0.
std::vector<uint8_t> WavSquare(const WavSpec &spec, int frames, double amplitude, int period) {
  std::vector<uint8_t> v;
  for (int f = 0; f < frames; ++f) {
    const double s = (f % period) < period / 2 ? amplitude : -amplitude;
    for (int c = 0; c < spec.channels; ++c) {
      if (spec.bits == 8)
        v.push_back((uint8_t)(128 + (int)(s * 127)));
      else
        Put16(v, (unsigned)(uint16_t)(int16_t)(s * 32767));
    }
  }
  return v;
}
