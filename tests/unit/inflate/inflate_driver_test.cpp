// Inflate as its callers see it: results, sizes, options, early ends, and every data
// error turning into EAbInflateError with its cause, never into a stray read or write.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AbDfDec.h"
#include "AbDfCryS.h"
#include "inflate_test_util.h"
#include "test_support.h"

using namespace inflatetest;

namespace {

// Every cause is wrapped in this text; RaisesInflateErrorWithCause checks that a message starts
// with it and ends with ')'.
const std::string kInflatePrefix = "Archive inflate error, possibly a corrupted compressed stream. (Internal cause: ";

// Canonical codes for a list of lengths (RFC 1951, 3.2.2).
std::vector<uint32_t> canonicalCodes(const std::vector<int>& lengths) {
  // Lengths must lie in 0 to 15, or counts is indexed out of range.
  int counts[16] = {};
  for (int l : lengths) ++counts[l];
  // Symbols of length 0 take no code space, so they must not push the first codes along.
  counts[0] = 0;
  uint32_t next[16] = {};
  uint32_t code = 0;
  for (int b = 1; b < 16; ++b) {
    // With lengths a, b, 256 and 257 all 2: next[1] = 0 and next[2] = 0, so a gets 0, b gets 1,
    // 256 gets 2 and 257 gets 3.
    code = (code + counts[b - 1]) << 1;
    next[b] = code;
  }
  std::vector<uint32_t> codes(lengths.size());
  for (size_t s = 0; s < lengths.size(); ++s)
    if (lengths[s]) codes[s] = next[lengths[s]]++;
  return codes;
}

// A dynamic header whose code-length code gives every one of the 19 symbols 5 bits
// (so symbol s has code s); each length is then sent as its own symbol.
void dynamicHeader(BitWriter& w, bool final, const std::vector<int>& lit, const std::vector<int>& dist) {
  // Block type 2. The lengths are sent one symbol each, never with the repeat symbols 16 to 18, so
  // every entry of lit and dist must be 0 to 15.
  w.Header(final, 2);
  w.Bits(static_cast<uint32_t>(lit.size() - 257), 5);
  w.Bits(static_cast<uint32_t>(dist.size() - 1), 5);
  // HCLEN 15 means 19 code-length lengths follow, so all 19 symbols get one.
  w.Bits(15, 4);
  for (int i = 0; i < 19; ++i) w.Bits(5, 3);
  for (int l : lit) w.Code(l, 5);
  for (int l : dist) w.Code(l, 5);
}

// The start of a dynamic header with every code-length symbol 5 bits long, leaving the
// caller to send the length symbols.
void dynamicPrefix(BitWriter& w, int hlit, int hdist) {
  w.Header(true, 2);
  w.Bits(hlit - 257, 5);
  w.Bits(hdist - 1, 5);
  w.Bits(15, 4);
  for (int i = 0; i < 19; ++i) w.Bits(5, 3);
}

std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

struct CorruptCase {
  const char* name;
  std::function<std::vector<uint8_t>()> build;
  uint32_t options;
  const char* cause;
};

std::vector<uint8_t> staticWith(const std::function<void(BitWriter&)>& body) {
  BitWriter w;
  // A final block with the fixed codes (type 1); body writes everything after the three header
  // bits.
  w.Header(true, 1);
  body(w);
  return w.Bytes();
}

// Literal 'a' and symbol 257 with a distance tree of one 1-bit code (symbol 0): the
// distance bit 1 hits the pattern no code covers.
std::vector<uint8_t> unassignedDistance() {
  std::vector<int> lit(258, 0);
  lit['a'] = 2;
  lit['b'] = 2;
  lit[256] = 2;
  lit[257] = 2;
  BitWriter w;
  // Only distance symbol 0 has a code, the single bit 0, so the bit 1 sent below matches none.
  dynamicHeader(w, true, lit, {1});
  const auto codes = canonicalCodes(lit);
  w.Code(codes['a'], 2);
  w.Code(codes[257], 2);
  // Deflate and Deflate64 report this same pattern differently, as the last two cases below
  // expect.
  w.Code(1, 1);
  w.Code(codes[256], 2);
  return w.Bytes();
}

const CorruptCase kCorruptCases[] = {
    {"BlockType3", [] { return std::vector<uint8_t>{0x07}; }, 15, "starting new block, but invalid block type [Inflate]"},
    {"StoredNlenEqualsLen", [] { return std::vector<uint8_t>{0x01, 0x05, 0x00, 0x05, 0x00}; }, 15,
     "invalid stored block (length and NOT length do not match) [InflateStoredBlock]"},
    {"Hlit287",
     [] {
       BitWriter w;
       w.Header(true, 2);
       // HLIT 30 gives 257 + 30 = 287 literal codes. The zero bits after the header only give the
       // decoder more input.
       w.Bits(30, 5);
       w.Bits(0, 5);
       w.Bits(0, 4);
       w.Bits(0, 16);
       return w.Bytes();
     },
     15, "count of literal codes in dynamic block is greater than 286 [InflateDynamicBlock]"},
    {"Hdist31InDeflate",
     [] {
       BitWriter w;
       w.Header(true, 2);
       w.Bits(0, 5);
       // HDIST 30 gives 30 + 1 = 31 distance codes.
       w.Bits(30, 5);
       w.Bits(0, 4);
       w.Bits(0, 16);
       return w.Bytes();
     },
     15, "count of distance codes in dynamic block is greater than 30 [InflateDynamicBlock]"},
    {"StaticSymbol286", [] { return staticWith([](BitWriter& w) { w.FixedLiteral(286); w.Bits(0, 16); }); }, 15,
     "decoded an invalid length symbol: greater than 285 [DecodeData]"},
    {"StaticDistance30InDeflate",
     [] {
       return staticWith([](BitWriter& w) {
         w.FixedLiteral('a');
         w.FixedLiteral(257);
         // Distance symbols 30 and 31 have fixed codes but no meaning in plain Deflate.
         w.FixedDistance(30);
         w.Bits(0, 24);
       });
     },
     15, "decoded an invalid distance symbol: greater than 29 [DecodeData]"},
    // Four bytes (so no zero bytes are appended): three literals, then 5 bits of a code.
    {"TruncatedStatic",
     [] {
       return staticWith([](BitWriter& w) {
         for (int i = 0; i < 3; ++i) w.FixedLiteral('a');
         // Five 1 bits begin a fixed code that the stream ends before completing.
         w.Bits(0x1F, 5);
       });
     },
     15,
     "no more compressed data in stream [TAbDfInBitStream.DiscardBits]"},
    {"TruncatedStored", [] { return std::vector<uint8_t>{0x01, 0x05, 0x00, 0xFA, 0xFF, 'a', 'b'}; }, 15,
     "no more compressed data in stream [TAbDfInBitStream.ReadBuffer]"},
    {"EmptySource", [] { return std::vector<uint8_t>{}; }, 15,
     "no more compressed data in stream [TAbDfInBitStream.ReadBit]"},
    {"NotFinalThenNothing", [] { return std::vector<uint8_t>{0x00, 0x00, 0x00, 0xFF, 0xFF}; }, 15,
     "no more compressed data in stream [TAbDfInBitStream.ReadBit]"},
    {"DistanceBeforeFirstByte",
     [] {
       return staticWith([](BitWriter& w) {
         w.FixedLiteral('a');
         w.FixedLiteral(257);
         w.FixedDistance(1);  // distance 2 after one byte
         w.FixedLiteral(256);
       });
     },
     15, "copy distance reaches before the start of the output"},
    {"OverSubscribedCodeLengthCode",
     [] {
       BitWriter w;
       w.Header(true, 2);
       w.Bits(0, 5);
       w.Bits(0, 5);
       w.Bits(15, 4);
       // Nineteen 1-bit codes where only two can exist: the code-length code is over-subscribed.
       for (int i = 0; i < 19; ++i) w.Bits(1, 3);
       w.Bits(0, 32);
       return w.Bytes();
     },
     15, "over-subscribed set of code lengths"},
    {"OverSubscribedLiteralCode",
     [] {
       BitWriter w;
       // 257 literal lengths of 1 bit each over-subscribe the literal code.
       std::vector<int> lit(257, 1);
       dynamicHeader(w, true, lit, {1});
       w.Bits(0, 32);
       return w.Bytes();
     },
     15, "over-subscribed set of code lengths"},
    {"RepeatWithoutPrevious",
     [] {
       BitWriter w;
       dynamicPrefix(w, 257, 1);
       // Symbol 16 repeats the previous length, and here it is the very first length; the two
       // extra bits of 0 ask for 3 copies.
       w.Code(16, 5);
       w.Bits(0, 2);
       w.Bits(0, 32);
       return w.Bytes();
     },
     15, "{ReadLitDistCodeLengths}"},
    {"RepeatPastTheArray",
     [] {
       BitWriter w;
       dynamicPrefix(w, 286, 30);
       for (int i = 0; i < 3; ++i) {
         // Symbol 18 with extra bits 127 gives 11 + 127 = 138 zeros; three of them make 414, more
         // than the 286 + 30 = 316 lengths the header declares.
         w.Code(18, 5);
         w.Bits(127, 7);
       }
       w.Bits(0, 32);
       return w.Bytes();
     },
     15, "{ReadLitDistCodeLengths}"},
    {"UnassignedCodeLengthPattern",
     [] {
       BitWriter w;
       w.Header(true, 2);
       w.Bits(0, 5);
       w.Bits(0, 5);
       w.Bits(0, 4);
       // Symbols 16, 17, 18, 0 get lengths 0, 0, 0, 1: the pattern 1 has no code.
       w.Bits(0, 3);
       w.Bits(0, 3);
       w.Bits(0, 3);
       w.Bits(1, 3);
       // One bits, so the first code-length symbol read is the uncovered pattern 1.
       w.Bits(0xFF, 8);
       return w.Bytes();
     },
     15, "decoded a symbol not between 0 and 18 {ReadLitDistCodeLengths}"},
    {"UnassignedDistanceDeflate", unassignedDistance, 15,
     "decoded an invalid distance symbol: greater than 29 [DecodeData]"},
    {"UnassignedDistanceDeflate64", unassignedDistance, 15 | dfoDeflate64,
     "decoded a distance bit pattern that no code covers [DecodeData]"},
};

class InflateCorrupt : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(InflateCorrupt, RaisesInflateErrorWithCause) {
  const CorruptCase& c = GetParam();
  try {
    InflateBytes(c.build(), c.options);
    FAIL() << "no exception";
  } catch (const EAbInflateError& e) {
    // rfind from position 0 finds the prefix only at the start, so 0 means the message begins with
    // it.
    EXPECT_EQ(e.Message().rfind(kInflatePrefix, 0), 0u) << e.Message();
    EXPECT_NE(e.Message().find(c.cause), std::string::npos) << e.Message();
    EXPECT_EQ(e.Message().back(), ')');
  }
}

INSTANTIATE_TEST_SUITE_P(Inflate, InflateCorrupt, ::testing::ValuesIn(kCorruptCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Inflate, EmptyFinalStoredBlock) {
  // Final stored block with LEN 0 and NLEN 0xFFFF; all five bytes count as input.
  const auto r = InflateBytes({0x01, 0x00, 0x00, 0xFF, 0xFF});
  EXPECT_EQ(r.Checksum, 0u);
  EXPECT_EQ(r.OutputSize, 0);
  EXPECT_EQ(r.InputSize, 5);
}

TEST(Inflate, EmptyStaticBlockConsumesTwoBytes) {
  // Three header bits plus the 7-bit end code make 10 bits, so two bytes are used and the trailing
  // bytes are left unread.
  const auto r = InflateBytes({0x03, 0x00, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE});
  EXPECT_EQ(r.Checksum, 0u);
  EXPECT_EQ(r.InputSize, 2);
}

TEST(Inflate, Symbol285IsLength258InDeflateAnd16ExtraBitsInDeflate64) {
  auto build = [] {
    BitWriter w;
    w.Header(true, 1);
    w.FixedLiteral('x');
    w.FixedLiteral(285);
    // In Deflate64 the 1000 gives length 3 + 1000; with distance 1 that makes 1003 copies of 'x'
    // after the first.
    w.Bits(1000, 16);  // read only in Deflate64; in Deflate the next code starts here
    w.FixedDistance(0);
    w.FixedLiteral(256);
    return w.Bytes();
  };
  const auto d64 = InflateBytes(build(), 15 | dfoDeflate64);
  EXPECT_EQ(d64.Output, std::vector<uint8_t>(1 + 3 + 1000, 'x'));

  BitWriter w;
  w.Header(true, 1);
  w.FixedLiteral('x');
  w.FixedLiteral(285);
  // Here symbol 285 means length 258 with no extra bits.
  w.FixedDistance(0);
  w.FixedLiteral(256);
  const auto deflate = InflateBytes(w.Bytes());
  EXPECT_EQ(deflate.Output, std::vector<uint8_t>(1 + 258, 'x'));
}

TEST(Inflate, Deflate64DistanceSymbol30ReachesBeyond32K) {
  std::vector<uint8_t> stored(40000);
  for (size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<uint8_t>(i * 7 + i / 251);
  BitWriter w;
  w.Header(false, 0);
  w.AlignToByte();
  // LEN 40000 is 0x9C40 little-endian, followed by its complement NLEN 0x63BF.
  for (uint8_t b : {uint8_t(0x40), uint8_t(0x9C), uint8_t(0xBF), uint8_t(0x63)}) w.Byte(b);  // LEN 40000
  for (uint8_t b : stored) w.Byte(b);
  w.Header(true, 1);
  w.FixedLiteral(257);  // length 3
  w.FixedDistance(30);
  // Distance symbol 30 has base 32769 and 14 extra bits, so 5 gives 32774, and the copy starts at
  // 40000 - 32774.
  w.Bits(5, 14);  // distance 32769 + 5
  w.FixedLiteral(256);
  const auto r = InflateBytes(w.Bytes(), 15 | dfoDeflate64);
  ASSERT_EQ(r.Output.size(), 40003u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(r.Output[40000 + k], stored[40000 - 32774 + k]);
}

TEST(Inflate, DynamicBlockRoundTrip) {
  std::vector<int> lit(258, 0);
  lit['a'] = 2;
  lit['b'] = 2;
  lit[256] = 2;
  lit[257] = 2;
  BitWriter w;
  // Two 1-bit distance codes: symbol 0 is bit 0 and symbol 1 is bit 1.
  dynamicHeader(w, true, lit, {1, 1});
  const auto codes = canonicalCodes(lit);
  w.Code(codes['a'], 2);
  w.Code(codes['b'], 2);
  // After "ab", length 3 at distance 2 copies a, b, then the a just written, giving "ababa".
  w.Code(codes[257], 2);
  w.Code(1, 1);  // distance symbol 1: distance 2
  w.Code(codes[256], 2);
  EXPECT_EQ(InflateBytes(w.Bytes()).Output, bytesOf("ababa"));
}

TEST(Inflate, AbsentStreamsFailAssertions) {
  runtime::TMemoryStream s;
  // A null input or output stream is refused with an assertion failure rather than an inflate
  // error.
  EXPECT_THROW(Inflate(nullptr, &s, nullptr), runtime::EAssertionFailed);
  EXPECT_THROW(Inflate(&s, nullptr, nullptr), runtime::EAssertionFailed);
}

}  // namespace
