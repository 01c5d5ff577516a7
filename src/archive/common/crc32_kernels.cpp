// The CRC-32 tables and register updates. The per-byte step is the classic table
// lookup. The fast update has two paths, both giving exactly the per-byte result:
// - portable: slicing tables (table t maps a byte to its effect on the register after
//   t further zero bytes), run over four adjacent stripes at once because a single
//   register chain waits on every lookup; the stripes' registers are joined by
//   multiplying with x^(8 * stripe) modulo the polynomial;
// - x86 with carry-less multiply (checked at run time): 64 bytes folded per step into
//   four 128-bit accumulators, reduced at the end by the table over 16 bytes.
// Every constant is computed here at compile time from the polynomial.
#include <bit>
#include <cstring>

#include "AbUtils.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define TM_CRC_CLMUL 1
#include <immintrin.h>
#endif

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

// Polynomials modulo P in register form: bit 31 is the coefficient of x^0, bit 0 of x^31.
constexpr uint32_t multiplyModP(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  for (int power = 0; power < 32; ++power) {
    if (a & (0x80000000u >> power)) product ^= b;
    b = (b & 1) ? (b >> 1) ^ kPolynomial : b >> 1;  // b * x
  }
  return product;
}

constexpr uint32_t powerOfX(uint64_t n) {
  uint32_t result = 0x80000000u;  // 1
  uint32_t square = 0x40000000u;  // x
  for (; n != 0; n >>= 1) {
    if (n & 1) result = multiplyModP(result, square);
    square = multiplyModP(square, square);
  }
  return result;
}

static_assert(powerOfX(32) == kPolynomial, "x^32 is the polynomial's low terms");

uint32_t updateBySixteen(uint32_t reg, const uint8_t*& p, size_t& count) {
  const auto& t = kTables;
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
  return reg;
}

uint32_t updateBytes(uint32_t reg, const uint8_t* p, size_t count) {
  while (count-- > 0) reg = kTables[0][(reg ^ *p++) & 0xFF] ^ (reg >> 8);
  return reg;
}

// Eight bytes (two little-endian words) folded into a register.
inline uint32_t foldEight(uint32_t reg, const uint8_t* p) {
  const auto& t = kTables;
  const uint32_t lo = load32(p) ^ reg;
  const uint32_t hi = load32(p + 4);
  return t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
         t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
}

constexpr int kStreams = 4;
constexpr size_t kStripe = 2048;
constexpr uint32_t kStripeShift = powerOfX(8 * kStripe);

uint32_t updateStripes(uint32_t reg, const uint8_t*& p, size_t& count) {
  while (count >= kStreams * kStripe) {
    uint32_t r[kStreams] = {reg};
    for (size_t at = 0; at < kStripe; at += 8)
      for (int s = 0; s < kStreams; ++s) r[s] = foldEight(r[s], p + s * kStripe + at);
    reg = r[0];
    for (int s = 1; s < kStreams; ++s) reg = multiplyModP(reg, kStripeShift) ^ r[s];
    p += kStreams * kStripe;
    count -= kStreams * kStripe;
  }
  return reg;
}

#ifdef TM_CRC_CLMUL
// A 128-bit block in memory order holds message bit i in register bit i, which is
// reflected: the low 64-bit half carries the higher powers. A carry-less product of
// two reflected 64-bit halves comes out multiplied by x once more, so moving a block
// d bits forward multiplies its high-power half by x^(d+64-1) and its low-power half
// by x^(d-1), each reduced modulo P; a 32-bit register-form constant sits in the upper
// half of its 64-bit operand.
constexpr uint64_t foldOperand(uint64_t power) { return static_cast<uint64_t>(powerOfX(power)) << 32; }

struct FoldConstants {
  uint64_t HighHalf;
  uint64_t LowHalf;
};
constexpr FoldConstants foldBy(uint64_t bits) { return {foldOperand(bits + 63), foldOperand(bits - 1)}; }

constexpr FoldConstants kFold512 = foldBy(512);
constexpr FoldConstants kFold384 = foldBy(384);
constexpr FoldConstants kFold256 = foldBy(256);
constexpr FoldConstants kFold128 = foldBy(128);

__attribute__((target("pclmul,sse2"))) inline __m128i foldBlock(__m128i block, const FoldConstants& k) {
  const __m128i constants =
      _mm_set_epi64x(static_cast<long long>(k.LowHalf), static_cast<long long>(k.HighHalf));
  return _mm_xor_si128(_mm_clmulepi64_si128(block, constants, 0x00), _mm_clmulepi64_si128(block, constants, 0x11));
}

__attribute__((target("pclmul,sse2"))) inline __m128i load(const uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

__attribute__((target("pclmul,sse2"))) uint32_t updateCarryless(uint32_t reg, const uint8_t*& p, size_t& count) {
  __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(reg)));
  __m128i x1 = load(p + 16);
  __m128i x2 = load(p + 32);
  __m128i x3 = load(p + 48);
  p += 64;
  count -= 64;
  while (count >= 64) {
    x0 = _mm_xor_si128(foldBlock(x0, kFold512), load(p));
    x1 = _mm_xor_si128(foldBlock(x1, kFold512), load(p + 16));
    x2 = _mm_xor_si128(foldBlock(x2, kFold512), load(p + 32));
    x3 = _mm_xor_si128(foldBlock(x3, kFold512), load(p + 48));
    p += 64;
    count -= 64;
  }
  __m128i x = _mm_xor_si128(_mm_xor_si128(foldBlock(x0, kFold384), foldBlock(x1, kFold256)),
                            _mm_xor_si128(foldBlock(x2, kFold128), x3));
  while (count >= 16) {
    x = _mm_xor_si128(foldBlock(x, kFold128), load(p));
    p += 16;
    count -= 16;
  }
  // The accumulator is now a 16-byte message that leaves the same remainder.
  alignas(16) uint8_t last[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(last), x);
  const uint8_t* q = last;
  size_t n = sizeof last;
  return updateBySixteen(0, q, n);
}

bool hasCarrylessMultiply() {
  static const bool present = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") != 0;
  }();
  return present;
}
#endif

}  // namespace

namespace abdetail {
alignas(64) const std::array<uint32_t, 256> kCrc32Table = kTables[0];

uint32_t Crc32UpdatePortable(uint32_t reg, const void* data, size_t count) {
  const auto* p = static_cast<const uint8_t*>(data);
  if constexpr (std::endian::native == std::endian::little) {
    reg = updateStripes(reg, p, count);
    reg = updateBySixteen(reg, p, count);
  }
  return updateBytes(reg, p, count);
}
}  // namespace abdetail

void Crc32UpdateBuffer(uint32_t& reg, const void* buffer, uint16_t count) {
  reg = updateBytes(reg, static_cast<const uint8_t*>(buffer), count);
}

uint32_t Crc32UpdateFast(uint32_t reg, const void* data, size_t count) {
#ifdef TM_CRC_CLMUL
  if (count >= 128 && hasCarrylessMultiply()) {
    const auto* p = static_cast<const uint8_t*>(data);
    reg = updateCarryless(reg, p, count);
    return abdetail::Crc32UpdatePortable(reg, p, count);
  }
#endif
  return abdetail::Crc32UpdatePortable(reg, data, count);
}
