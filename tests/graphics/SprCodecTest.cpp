#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "graphics/SprCodec.h"
#include "support/SprEncode.h"

namespace {

std::vector<uint8_t> Block(uint32_t size, std::vector<uint8_t> packets) {
  std::vector<uint8_t> b(4 + packets.size());
  for (int i = 0; i < 4; i++) b[i] = (uint8_t)(size >> (8 * i));
  for (size_t i = 0; i < packets.size(); i++) b[4 + i] = packets[i];
  return b;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> v;
  for (const auto &p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

std::vector<uint8_t> Fill(size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); }

struct CodecCase {
  const char *name;
  int kind;
  std::vector<uint8_t> packets;
  std::vector<uint8_t> expected;
};

}  // namespace

TEST(SprCodec, KnownBlocksDecodeToTheirPixels) {
  const std::vector<CodecCase> cases = {
      // 0x40 is a run of nothing that still eats its value; 0x80..0xFF are pixels.
      {"rle8 runs and literals",
       2,
       {0x40, 0x77, 0x80, 0xFF, 0x43, 0x05, 0x12, 0x3F},
       {0x80, 0xFF, 5, 5, 5, 0x12, 0x3F}},
      {"rle5 colour 0 run without groups", 3, {0x02, 0x00}, Fill(3, 0)},
      {"rle5 256 pixels of colour 5", 3, {0xFF, 0x80, 0x05}, Fill(256, 5)},
      {"rle5 groups after a run",
       3,
       {0x00, 0x82, 0x07, (2 << 5) | 3, 31, 0x01, 0x01, 7 << 5 | 9},
       Concat({{7, 3, 3, 3, 31, 0, 0}, Fill(8, 9)})},
      {"lz5 run with a length byte", 4, {0x00, 0x03, 0x00}, Fill(8, 3)},
      {"lz5 long copy from 1024 back",
       4,
       {0x80, 0x21, 0x22, 0x23, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xE0, 0xC0, 0xFF, 0x00},
       Concat({{1, 2, 3}, Fill(1021, 0), {1, 2, 3}})},
      // The fourth short copy takes its distance from the top bits of all four
      // control bytes; runs and long copies between them do not break the group.
      {"lz5 four short copies",
       4,
       {0xF4, 0x21, 0x42, 0x01, 0x02, 0x04, 0x10, 0x42, 0x00, 0x00, 0x1F, 0x00, 0x81, 0x22, 0xC1, 0x00, 0x25},
       Concat({{1, 2, 2, 1, 2}, Fill(24, 4), {4, 4, 4, 1, 2, 2, 1, 2, 4, 4, 5}})},
  };
  for (const CodecCase &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> block = Block((uint32_t)c.expected.size(), c.packets);
    std::vector<uint8_t> out(c.expected.size() + 1, 0xEE);
    EXPECT_EQ(SprDecode(c.kind, block.data(), (int)block.size(), out.data()), (int)c.expected.size());
    EXPECT_EQ(SprDecodeMeasure(c.kind, block.data(), (int)block.size()), (int)c.expected.size());
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end() - 1), c.expected);
    EXPECT_EQ(out.back(), 0xEE);
  }
}

TEST(SprCodec, DecoderTableFollowsTheKinds) {
  EXPECT_EQ(SprDecoders[0], nullptr);
  EXPECT_EQ(SprDecoders[1], nullptr);
  EXPECT_EQ(SprDecoders[2], &Rle8Decode);
  EXPECT_EQ(SprDecoders[3], &Rle5Decode);
  EXPECT_EQ(SprDecoders[4], &Lz5Decode);
  uint8_t block[8] = {1, 0, 0, 0, 1}, out[1];
  EXPECT_EQ(SprDecode(1, block, 8, out), -1);
  EXPECT_EQ(SprDecode(5, block, 8, out), -1);
  EXPECT_EQ(SprDecode(2, block, 3, out), -1);  // no room for the size
}

TEST(SprCodec, RandomImagesRoundTripThroughEveryCodec) {
  std::mt19937 rng(1234);
  struct Shape {
    int w, h;
  };
  const Shape shapes[] = {{1, 1}, {7, 3}, {64, 64}, {200, 30}, {33, 97}};
  for (int kind = 2; kind <= 4; kind++) {
    const int colours = kind == 2 ? 256 : 32;
    for (const Shape &s : shapes) {
      for (int style = 0; style < 3; style++) {
        SCOPED_TRACE(testing::Message() << "kind " << kind << " " << s.w << "x" << s.h << " style " << style);
        std::vector<uint8_t> px((size_t)s.w * s.h);
        // Noise, long runs, and repeated rows (the copies' case).
        for (size_t i = 0; i < px.size(); i++) {
          if (style == 0)
            px[i] = (uint8_t)(rng() % colours);
          else if (style == 1)
            px[i] = (uint8_t)((i / (1 + rng() % 300 == 0 ? 1 : 37)) % colours);
          else
            px[i] = i >= (size_t)s.w && rng() % 8 ? px[i - s.w] : (uint8_t)(rng() % colours);
        }
        int len = 0;
        uint8_t *block = SprEncoders[kind](px.data(), s.w, s.h, &len);
        ASSERT_NE(block, nullptr);
        std::vector<uint8_t> out(px.size());
        EXPECT_EQ(SprDecode(kind, block, len, out.data()), (int)px.size());
        EXPECT_EQ(out, px);
        free(block);
      }
    }
  }
  uint8_t wide[2] = {3, 40};
  int len;
  EXPECT_EQ(Rle5Encode(wide, 2, 1, &len), nullptr);
  EXPECT_EQ(Lz5Encode(wide, 2, 1, &len), nullptr);
}

// Garbage packets: the decoders stop at the declared size and never copy from
// before the output (the sanitizer build checks the heap buffers).
TEST(SprCodec, MalformedBlocksStayInsideTheOutput) {
  std::mt19937 rng(99);
  for (int round = 0; round < 3000; round++) {
    const int kind = 2 + round % 3;
    const uint32_t size = rng() % 300;
    std::vector<uint8_t> packets(rng() % 200);
    for (uint8_t &b : packets) b = (uint8_t)rng();
    std::vector<uint8_t> block = Block(size, packets);
    uint8_t *out = (uint8_t *)malloc(size ? size : 1);
    const int got = SprDecode(kind, block.data(), (int)block.size(), out);
    EXPECT_EQ(got, SprDecodeMeasure(kind, block.data(), (int)block.size()));
    free(out);
  }
  // A copy reaching before the first pixel fails.
  std::vector<uint8_t> early = Block(4, {0x02, 0x21, 0x01, 0x05});
  uint8_t out[4];
  EXPECT_EQ(Lz5Decode(early.data(), (int)early.size(), out), -1);
  // A block that describes fewer pixels than it declares says so.
  std::vector<uint8_t> shortRun = Block(10, {0x45, 0x01});
  uint8_t ten[10];
  EXPECT_EQ(Rle8Decode(shortRun.data(), (int)shortRun.size(), ten), 5);
}

// Long random packet streams, heavy in bytes that look like run markers (as
// values and as literals they cannot be), decode as their packets say.
TEST(SprCodec, Rle8StreamsDecodePacketByPacket) {
  std::mt19937 rng(4321);
  for (int round = 0; round < 40; round++) {
    SCOPED_TRACE(round);
    std::vector<uint8_t> packets, want;
    const int count = 500 + (int)(rng() % 4000);
    for (int i = 0; i < count; i++) {
      if (rng() % (round % 4 + 2) == 0) {
        uint8_t literal;
        do literal = (uint8_t)rng();
        while ((literal & 0xC0) == 0x40);
        packets.push_back(literal);
        want.push_back(literal);
      } else {
        const int n = rng() % 5 == 0 ? (int)(rng() % 64) : (int)(rng() % 4);
        const uint8_t value = rng() % 2 ? (uint8_t)(0x40 | rng() % 64) : (uint8_t)rng();
        packets.insert(packets.end(), {(uint8_t)(0x40 | n), value});
        want.insert(want.end(), (size_t)n, value);
      }
    }
    std::vector<uint8_t> block = Block((uint32_t)want.size(), packets);
    std::vector<uint8_t> out(want.size() + 1, 0xEE);
    ASSERT_EQ(Rle8Decode(block.data(), (int)block.size(), out.data()), (int)want.size());
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end() - 1), want);
    EXPECT_EQ(out.back(), 0xEE);
  }
}
