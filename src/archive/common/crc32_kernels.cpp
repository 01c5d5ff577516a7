// The CRC-32 tables and register updates. The per-byte step is the classic table
// lookup; the fast path is slicing-by-16: sixteen tables, entry k of table t being the
// register effect of byte k followed by t zero bytes, so one step folds 16 input bytes
// with 16 independent lookups the CPU can overlap. Tables are built at compile time.
#include <bit>
#include <cstring>

#include "AbUtils.h"

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;  // reflected 0x04C11DB7 (ISO-HDLC)
constexpr int kSlices = 16;

using SliceTables = std::array<std::array<uint32_t, 256>, kSlices>;

constexpr SliceTables makeTables() {
  SliceTables t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t reg = i;
    for (int bit = 0; bit < 8; ++bit) reg = (reg & 1) ? (reg >> 1) ^ kPolynomial : reg >> 1;
    t[0][i] = reg;
  }
  for (int s = 1; s < kSlices; ++s)
    for (uint32_t i = 0; i < 256; ++i) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
  return t;
}

alignas(64) constexpr SliceTables kTables = makeTables();

static_assert(kTables[0][1] == 0x77073096u && kTables[0][255] == 0x2D02EF8Du, "not the published table");

inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

namespace abdetail {
alignas(64) const std::array<uint32_t, 256> kCrc32Table = kTables[0];
}

void Crc32UpdateBuffer(uint32_t& reg, const void* buffer, uint16_t count) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  uint32_t r = reg;
  for (uint16_t i = 0; i < count; ++i) r = Crc32UpdateByte(p[i], r);
  reg = r;
}

uint32_t Crc32UpdateFast(uint32_t reg, const void* data, size_t count) {
  const auto* p = static_cast<const uint8_t*>(data);
  const auto& t = kTables;
  if constexpr (std::endian::native == std::endian::little) {
    while (count >= 16) {
      const uint32_t a = load32(p) ^ reg;
      const uint32_t b = load32(p + 4);
      const uint32_t c = load32(p + 8);
      const uint32_t d = load32(p + 12);
      reg = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
            t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
            t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
            t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
      p += 16;
      count -= 16;
    }
  }
  while (count-- > 0) reg = t[0][(reg ^ *p++) & 0xFF] ^ (reg >> 8);
  return reg;
}
