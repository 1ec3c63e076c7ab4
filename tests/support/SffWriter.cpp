/*
 * Builds sprite containers in memory, little-endian, behind a 512-byte header. Version 1 is a
 * chain: a subheader gives the offset of the next one, and its image follows it directly. Version
 * 2 has palette nodes, sprite nodes, then a literal and a translated data block; filling the nodes
 * also fills the blocks, so the header fields that depend on block sizes are set last.
 */
#include "support/SffWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/SprEncode.h"

// Overwrites bytes that must already exist, since o is not grown. Bits above the low 16 are
// dropped, so an axis of -5 becomes 0xFFFB, its two's complement form.
static void Put16(std::vector<uint8_t> &o, size_t at, uint32_t v) {
  o[at] = (uint8_t)v;
  o[at + 1] = (uint8_t)(v >> 8);
}
static void Put32(std::vector<uint8_t> &o, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) o[at + i] = (uint8_t)(v >> (8 * i));
}

static std::vector<uint8_t> Header(uint32_t version) {
  std::vector<uint8_t> h(512, 0);
  memcpy(h.data(), "TarvonelSpr", 12);
  Put32(h, 12, version);
  return h;
}

std::vector<uint8_t> SffWriteV1(const std::vector<SffV1Subfile> &subs, int imageCount) {
  std::vector<uint8_t> out = Header(0x01000100u);
  Put32(out, 20, imageCount < 0 ? (uint32_t)subs.size() : (uint32_t)imageCount);
  Put32(out, 24, 512);
  for (size_t i = 0; i < subs.size(); i++) {
    const SffV1Subfile &s = subs[i];
    const bool linked = s.linked >= 0;
    const size_t at = out.size();
    out.resize(at + 32, 0);
    const size_t dataLen = linked ? 0 : s.pcx.size();
    // The offset is absolute: a first subfile with a 100-byte image sits at 512 and gives 512 + 32
    // + 100 = 644. The last one gets the file's end, not 0.
    Put32(out, at, (uint32_t)(at + 32 + dataLen));
    Put32(out, at + 4, (uint32_t)dataLen);
    Put16(out, at + 8, (uint32_t)s.axisX);
    Put16(out, at + 10, (uint32_t)s.axisY);
    Put16(out, at + 12, (uint32_t)s.group);
    Put16(out, at + 14, (uint32_t)s.number);
    Put16(out, at + 16, linked ? (uint32_t)s.linked : 0);
    out[at + 18] = (uint8_t)s.samePalette;
    if (!linked) out.insert(out.end(), s.pcx.begin(), s.pcx.end());
  }
  return out;
}

// Ready-made data wins over pixels, so a test can store bytes of its own choosing. An unknown
// format, or pixels the encoder rejects, gives an empty block instead of an error.
static std::vector<uint8_t> SpriteData(const SffV2Sprite &s) {
  if (!s.data.empty()) return s.data;
  if (s.format == 0) return s.pixels;
  if (s.format < 2 || s.format > 4) return {};
  int len = 0;
  uint8_t *b = SprEncoders[s.format](s.pixels.data(), s.width, s.height, &len);
  if (!b) return {};
  std::vector<uint8_t> v(b, b + len);
  free(b);
  return v;
}

std::vector<uint8_t> SffWriteV2(const std::vector<SffV2Palette> &pals, const std::vector<SffV2Sprite> &sprs,
                                const SffV2Layout &layout) {
  std::vector<uint8_t> out = Header(layout.version);
  Put32(out, 24, layout.compatVersion);
  const size_t palTable = 512, sprTable = palTable + 16 * pals.size();
  const size_t literal = sprTable + 28 * sprs.size();
  std::vector<uint8_t> lit, trans;
  std::vector<uint8_t> palNodes(16 * pals.size(), 0), sprNodes(28 * sprs.size(), 0);
  for (size_t i = 0; i < pals.size(); i++) {
    const SffV2Palette &p = pals[i];
    const size_t at = 16 * i;
    const bool linked = p.linked >= 0;
    Put16(palNodes, at, (uint32_t)p.group);
    Put16(palNodes, at + 2, (uint32_t)p.number);
    // Unless colourCount is given, a linked node takes its count from the palette it names,
    // following one link; an index past the table falls back to its own colours.
    const SffV2Palette &counted = linked && (size_t)p.linked < pals.size() ? pals[(size_t)p.linked] : p;
    const int count = p.colourCount >= 0 ? p.colourCount : (int)(counted.colours.size() / 4);
    Put16(palNodes, at + 4, (uint32_t)count);
    Put16(palNodes, at + 6, linked ? (uint32_t)p.linked : 0);
    Put32(palNodes, at + 8, linked ? 0 : (uint32_t)lit.size());
    Put32(palNodes, at + 12, linked ? 0 : (uint32_t)p.colours.size());
    if (!linked) lit.insert(lit.end(), p.colours.begin(), p.colours.end());
  }
  for (size_t i = 0; i < sprs.size(); i++) {
    const SffV2Sprite &s = sprs[i];
    const size_t at = 28 * i;
    const bool linked = s.linked >= 0;
    std::vector<uint8_t> data = linked ? std::vector<uint8_t>() : SpriteData(s);
    std::vector<uint8_t> &block = s.translated ? trans : lit;
    Put16(sprNodes, at, (uint32_t)s.group);
    Put16(sprNodes, at + 2, (uint32_t)s.number);
    Put16(sprNodes, at + 4, (uint32_t)s.width);
    Put16(sprNodes, at + 6, (uint32_t)s.height);
    Put16(sprNodes, at + 8, (uint32_t)s.axisX);
    Put16(sprNodes, at + 10, (uint32_t)s.axisY);
    Put16(sprNodes, at + 12, linked ? (uint32_t)s.linked : 0);
    sprNodes[at + 14] = (uint8_t)s.format;
    sprNodes[at + 15] = (uint8_t)s.depth;
    // Offsets count from the start of the chosen block, so its size is read before the data is
    // appended. After one 1024-byte palette, the second of two 16-byte literal sprites gets 1040.
    Put32(sprNodes, at + 16, (uint32_t)block.size());
    Put32(sprNodes, at + 20, (uint32_t)data.size());
    Put16(sprNodes, at + 24, (uint32_t)s.palette);
    Put16(sprNodes, at + 26, s.translated ? 1 : 0);
    block.insert(block.end(), data.begin(), data.end());
  }
  Put32(out, 36, (uint32_t)sprTable);
  Put32(out, 40, (uint32_t)sprs.size());
  Put32(out, 44, (uint32_t)palTable);
  Put32(out, 48, (uint32_t)pals.size());
  Put32(out, 52, (uint32_t)literal);
  Put32(out, 56, (uint32_t)lit.size());
  Put32(out, 60, (uint32_t)(literal + lit.size()));
  out.insert(out.end(), palNodes.begin(), palNodes.end());
  out.insert(out.end(), sprNodes.begin(), sprNodes.end());
  out.insert(out.end(), lit.begin(), lit.end());
  out.insert(out.end(), trans.begin(), trans.end());
  return out;
}

bool TestWriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first so that the file is closed even after a short write, and its result counts
  // because buffered bytes may fail to be written until then.
  return fclose(f) == 0 && ok;
}
