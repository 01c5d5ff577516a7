// CRC-32 register updates: published check values, and the fast kernel agreeing with
// the per-byte step at every length and alignment around its 16-byte blocks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "AbUtils.h"

namespace {
uint32_t crcOfBytes(const std::string& text) {
  uint32_t reg = 0xFFFFFFFFu;
  for (unsigned char c : text) reg = Crc32UpdateByte(c, reg);
  return ~reg;
}

std::vector<uint8_t> randomBytes(size_t count, unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> bytes(count);
  for (auto& b : bytes) b = static_cast<uint8_t>(gen());
  return bytes;
}
}  // namespace

struct CrcCase {
  const char* Input;
  uint32_t Crc;
};

class Crc32CheckValue : public ::testing::TestWithParam<CrcCase> {};

TEST_P(Crc32CheckValue, EveryUpdateGivesThePublishedValue) {
  const std::string input = GetParam().Input;
  EXPECT_EQ(crcOfBytes(input), GetParam().Crc);
  uint32_t reg = 0xFFFFFFFFu;
  Crc32UpdateBuffer(reg, input.data(), static_cast<uint16_t>(input.size()));
  EXPECT_EQ(~reg, GetParam().Crc);
  EXPECT_EQ(~Crc32UpdateFast(0xFFFFFFFFu, input.data(), input.size()), GetParam().Crc);
}

INSTANTIATE_TEST_SUITE_P(AbUtils, Crc32CheckValue,
                         ::testing::Values(CrcCase{"", 0x00000000u}, CrcCase{"abc", 0x352441C2u},
                                           CrcCase{"123456789", 0xCBF43926u},
                                           CrcCase{"The quick brown fox jumps over the lazy dog", 0x414FA339u}));

TEST(Crc32, TableIsThePublishedOne) {
  EXPECT_EQ(abdetail::kCrc32Table[0], 0u);
  EXPECT_EQ(abdetail::kCrc32Table[1], 0x77073096u);
  EXPECT_EQ(abdetail::kCrc32Table[128], 0xEDB88320u);
  EXPECT_EQ(abdetail::kCrc32Table[255], 0x2D02EF8Du);
}

TEST(Crc32, UpdatesNeitherStartNorComplement) {
  uint32_t reg = 0x12345678u;
  Crc32UpdateBuffer(reg, "x", 0);
  EXPECT_EQ(reg, 0x12345678u);
  EXPECT_EQ(Crc32UpdateFast(0x12345678u, nullptr, 0), 0x12345678u);
  // Splitting a buffer anywhere gives the same register as one update.
  const auto bytes = randomBytes(1000, 1);
  uint32_t whole = 0;
  Crc32UpdateBuffer(whole, bytes.data(), 1000);
  EXPECT_EQ(Crc32UpdateFast(Crc32UpdateFast(0, bytes.data(), 333), bytes.data() + 333, 667), whole);
}

// Lengths cross every block boundary of both fast paths (16, 64 and the 128-byte
// threshold of the carry-less path), from every alignment.
TEST(Crc32, FastKernelsMatchPerByteAtEveryLengthAndAlignment) {
  const auto bytes = randomBytes(420, 7);
  for (size_t offset = 0; offset < 16; ++offset) {
    for (size_t length = 0; offset + length <= bytes.size() && length <= 400; ++length) {
      uint32_t expected = 0x5A5A1234u;
      for (size_t i = 0; i < length; ++i) expected = Crc32UpdateByte(bytes[offset + i], expected);
      ASSERT_EQ(Crc32UpdateFast(0x5A5A1234u, bytes.data() + offset, length), expected)
          << "offset " << offset << " length " << length;
      ASSERT_EQ(abdetail::Crc32UpdatePortable(0x5A5A1234u, bytes.data() + offset, length), expected)
          << "offset " << offset << " length " << length;
    }
  }
}

TEST(Crc32, FastKernelOnALargeBuffer) {
  const auto bytes = randomBytes((1u << 20) + 7, 3);
  uint32_t expected = 0xFFFFFFFFu;
  for (size_t start = 0; start < bytes.size(); start += 32768) {
    const size_t n = std::min<size_t>(32768, bytes.size() - start);
    Crc32UpdateBuffer(expected, bytes.data() + start, static_cast<uint16_t>(n));
  }
  EXPECT_EQ(Crc32UpdateFast(0xFFFFFFFFu, bytes.data(), bytes.size()), expected);
  // The portable path joins four 2 KiB stripes per round: an odd size leaves every tail.
  EXPECT_EQ(abdetail::Crc32UpdatePortable(0xFFFFFFFFu, bytes.data(), bytes.size()), expected);
}
