/*
 * Turns 8-bit indexed pixels into packet streams, treating the image as one row of width x height
 * bytes, so packets may cross row ends. The encoders fill a vector that starts with the pixel
 * count and return a malloc'd copy for the caller to free. RLE8 and RLE5 choose packets greedily
 * from the front, while LZ5 first works out costs from the end backwards.
 */
#include "support/SprEncode.h"

#include <cstdlib>
#include <cstring>
#include <vector>

const SprEncodeFn SprEncoders[5] = {nullptr, nullptr, Rle8Encode, Rle5Encode, Lz5Encode};

namespace {

std::vector<uint8_t> StartBlock(int64_t n) {
  std::vector<uint8_t> out(4);
  for (int i = 0; i < 4; i++) out[i] = (uint8_t)(n >> (8 * i));
  return out;
}

uint8_t *Finish(const std::vector<uint8_t> &v, int *length) {
  uint8_t *b = (uint8_t *)malloc(v.size());
  if (!b) return nullptr;
  memcpy(b, v.data(), v.size());
  if (length) *length = (int)v.size();
  return b;
}

bool AllBelow32(const uint8_t *p, int64_t n) {
  for (int64_t i = 0; i < n; i++)
    if (p[i] >= 32) return false;
  return true;
}

int RunAt(const uint8_t *p, int64_t n, int64_t i, int limit) {
  int k = 1;
  while (i + k < n && k < limit && p[i + k] == p[i]) k++;
  return k;
}

}  // namespace

uint8_t *Rle8Encode(const uint8_t *p, int width, int height, int *length) {
  if (!p || width < 0 || height < 0) return nullptr;
  const int64_t n = (int64_t)width * height;
  std::vector<uint8_t> out = StartBlock(n);
  for (int64_t i = 0; i < n;) {
    int k = RunAt(p, n, i, 63);
    // Top bits 01 mark a run, so a lone pixel such as 0x45 needs a run of one, 0x41 0x45. The
    // count has six bits, hence the limit of 63.
    if (k >= 2 || (p[i] & 0xC0) == 0x40) {
      out.push_back((uint8_t)(0x40 | k));
      out.push_back(p[i]);
    } else {
      out.push_back(p[i]);
    }
    i += k;
  }
  return Finish(out, length);
}

uint8_t *Rle5Encode(const uint8_t *p, int width, int height, int *length) {
  if (!p || width < 0 || height < 0) return nullptr;
  const int64_t n = (int64_t)width * height;
  if (!AllBelow32(p, n)) return nullptr;
  std::vector<uint8_t> out = StartBlock(n);
  for (int64_t i = 0; i < n;) {
    const uint8_t colour = p[i];
    const int run = RunAt(p, n, i, 256);
    i += run;
    std::vector<uint8_t> groups;
    while (i < n && groups.size() < 127) {
      const int ahead = RunAt(p, n, i, 17);
      // A packet led by colour 0 leaves out the colour byte and costs 2 bytes, as much as the
      // groups for 9 pixels; other colours cost 3 and wait for 17.
      if ((p[i] == 0 && ahead > 8) || ahead > 16) break;  // worth a packet of its own
      const int g = ahead < 8 ? ahead : 8;
      groups.push_back((uint8_t)(((g - 1) << 5) | p[i]));
      i += g;
    }
    out.push_back((uint8_t)(run - 1));
    out.push_back((uint8_t)((colour ? 0x80 : 0) | groups.size()));
    if (colour) out.push_back(colour);
    out.insert(out.end(), groups.begin(), groups.end());
  }
  return Finish(out, length);
}

namespace {

enum { LzRun, LzShort, LzLong };

struct LzStep {
  uint8_t type;
  uint16_t len;
  uint16_t dist;
};

// The source may overlap the bytes being matched: in 1 2 1 2 1 2, a match at position 2 with
// distance 2 runs for 4.
int MatchLength(const uint8_t *p, int64_t n, int64_t i, int64_t d, int limit) {
  int k = 0;
  while (i + k < n && k < limit && p[i + k] == p[i + k - d]) k++;
  return k;
}

}  // namespace

// Picks the cheapest packets by a backward pass over the image, then writes
// them, putting each fourth short copy's distance into the three before it.
uint8_t *Lz5Encode(const uint8_t *p, int width, int height, int *length) {
  if (!p || width < 0 || height < 0) return nullptr;
  const int64_t n = (int64_t)width * height;
  if (!AllBelow32(p, n)) return nullptr;

  std::vector<int32_t> head(1024, -1), prev((size_t)n, -1);
  for (int64_t i = 0; i + 1 < n; i++) {
    int key = p[i] << 5 | p[i + 1];
    prev[(size_t)i] = head[key];
    head[key] = (int32_t)i;
  }
  // prev[] now links each position to the previous one with the same two values.
  std::vector<uint32_t> cost((size_t)n + 1, 0);
  std::vector<LzStep> step((size_t)n);
  // cost[i] is the number of bits from i to the end, with cost[n] 0, so going backwards finds the
  // later costs ready. A packet's flag bit is included: 9 stands for one byte, 17 for two and 25
  // for three.
  for (int64_t i = n - 1; i >= 0; i--) {
    uint32_t best = UINT32_MAX;
    LzStep pick{LzRun, 1, 0};
    const int run = RunAt(p, n, i, 263);
    for (int k = 1; k <= run; k++) {
      uint32_t c = (k < 8 ? 9 : 17) + cost[(size_t)(i + k)];
      if (c < best) best = c, pick = LzStep{LzRun, (uint16_t)k, 0};
    }
    int bestShort = 0, shortDist = 0, bestLong = 0, longDist = 0;
    int tries = 0;
    // The chain runs from near to far, so the search can stop at 1024, the farthest distance a
    // long copy's ten bits hold. The 48 tries limit the time spent on repetitive images.
    for (int64_t c = (i + 1 < n) ? prev[(size_t)i] : -1; c >= 0 && i - c <= 1024 && tries < 48;
         c = prev[(size_t)c], tries++) {
      const int64_t d = i - c;
      const int m = MatchLength(p, n, i, d, 258);
      if (d <= 256 && m > bestShort) bestShort = m < 64 ? m : 64, shortDist = (int)d;
      if (m > bestLong) bestLong = m, longDist = (int)d;
    }
    for (int k = 2; k <= bestShort; k++) {
      // Four short copies share 4 control and 3 distance bytes, 56 bits or 14 apiece, plus a flag
      // bit.
      uint32_t c = 15 + cost[(size_t)(i + k)];
      if (c < best) best = c, pick = LzStep{LzShort, (uint16_t)k, (uint16_t)shortDist};
    }
    for (int k = 3; k <= bestLong; k++) {
      uint32_t c = 25 + cost[(size_t)(i + k)];
      if (c < best) best = c, pick = LzStep{LzLong, (uint16_t)k, (uint16_t)longDist};
    }
    cost[(size_t)i] = best;
    step[(size_t)i] = pick;
  }

  std::vector<LzStep> packets;
  for (int64_t i = 0; i < n; i += step[(size_t)i].len) packets.push_back(step[(size_t)i]);
  std::vector<uint8_t> top(packets.size(), 0);  // bits 6-7 of each short copy's control byte
  std::vector<size_t> group;
  for (size_t k = 0; k < packets.size(); k++) {
    if (packets[k].type != LzShort) continue;
    group.push_back(k);
    if (group.size() == 4) {
      const int d = packets[k].dist - 1;
      // A fourth distance of 100 is stored as 99, binary 01 10 00 11, and gives 1, 2, 0 and 3. An
      // unfinished last group keeps 0, as its copies write their own distance bytes.
      for (int g = 0; g < 4; g++) top[group[g]] = (uint8_t)((d >> (6 - 2 * g)) & 3);
      group.clear();
    }
  }

  std::vector<uint8_t> out = StartBlock(n);
  size_t flagAt = 0;
  int64_t pos = 0;
  int shortCount = 0;
  for (size_t k = 0; k < packets.size(); k++) {
    if (k % 8 == 0) {
      flagAt = out.size();
      out.push_back(0);
    }
    const LzStep &s = packets[k];
    if (s.type == LzRun) {
      const uint8_t colour = p[pos];
      if (s.len < 8) {
        // A run of 5 in colour 3 is 5 << 5 | 3 = 0xA3. Longer runs leave the top three bits 0,
        // which marks the two-byte form.
        out.push_back((uint8_t)(s.len << 5 | colour));
      } else {
        out.push_back(colour);
        out.push_back((uint8_t)(s.len - 8));
      }
    } else if (s.type == LzShort) {
      out[flagAt] |= (uint8_t)(1 << (k % 8));
      out.push_back((uint8_t)(top[k] << 6 | (s.len - 1)));
      if (++shortCount == 4)
        shortCount = 0;
      else
        out.push_back((uint8_t)(s.dist - 1));
    } else {
      out[flagAt] |= (uint8_t)(1 << (k % 8));
      // The low six bits stay 0 to tell this from a short copy, whose length minus 1 is at least
      // 1. Distance 600 is stored as 599: 0x80, then 0x57.
      out.push_back((uint8_t)(((s.dist - 1) >> 8) << 6));
      out.push_back((uint8_t)((s.dist - 1) & 0xFF));
      out.push_back((uint8_t)(s.len - 3));
    }
    pos += s.len;
  }
  return Finish(out, length);
}
