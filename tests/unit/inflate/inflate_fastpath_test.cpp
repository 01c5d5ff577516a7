// Inflate's fast decoding loop and its two-level tables against the plain design
// (inflate_reference.h): the logs of source reads, destination writes and progress
// events, the outputs, checksums and outcomes must be identical, for streams whose
// block ends, refills, slides and output limits fall at many places relative to the
// fast loop's margins.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "AbDfDec.h"
#include "inflate_reference.h"
#include "inflate_test_util.h"
#include "test_support.h"

#ifdef TM_HAVE_ZLIB
#include <zlib.h>
#endif

using namespace inflatetest;

namespace {

void expectSameOutcome(const std::vector<uint8_t>& compressed, const RunSettings& run) {
  const Outcome expected = runReference(compressed, run);
  const Outcome actual = runInflate(compressed, run);
  EXPECT_EQ(actual.Error, expected.Error);
  EXPECT_EQ(actual.Result, expected.Result);
  EXPECT_EQ(actual.SourcePosition, expected.SourcePosition);
  EXPECT_TRUE(actual.Output == expected.Output)
      << "outputs differ: " << actual.Output.size() << " vs " << expected.Output.size() << " bytes";
  EXPECT_EQ(actual.Log, expected.Log);
}

std::vector<uint8_t> fixtureEntry(const std::string& name) {
  const auto zip = testsupport::ReadNativeFile(testsupport::NativeDataPath("inflate/" + name));
  return EntryData(zip, ReadZipEntries(zip).at(0));
}

TEST(InflateFastPath, Deflate64FixturesLikeThePlainLoop) {
  for (const char* name : {"d64-far-repeat.zip", "d64-text.zip"}) {
    const auto compressed = fixtureEntry(name);
    for (const RunSettings& run : {RunSettings{true}, RunSettings{true, 7}, RunSettings{true, 1 << 30, 65537},
                                   RunSettings{true, 1 << 30, 98304 - 3}, RunSettings{true, 5, 0, true}}) {
      SCOPED_TRACE(std::string(name) + " chunk " + std::to_string(run.Chunk) + " limit " +
                   std::to_string(run.OutputLimit));
      expectSameOutcome(compressed, run);
    }
  }
}

TEST(InflateFastPath, TruncatedDeflate64LikeThePlainLoop) {
  const auto compressed = fixtureEntry("d64-text.zip");
  // Ends at every distance from a 16 KiB refill and in the middle of the data.
  std::vector<size_t> ends;
  for (size_t end = 16384 - 40; end <= 16384 + 40 && end < compressed.size(); ++end) ends.push_back(end);
  ends.push_back(compressed.size() / 2);
  ends.push_back(compressed.size() - 1);
  for (size_t end : ends) {
    SCOPED_TRACE("truncated at " + std::to_string(end));
    expectSameOutcome(std::vector<uint8_t>(compressed.begin(), compressed.begin() + static_cast<ptrdiff_t>(end)),
                      RunSettings{true});
  }
}

#ifdef TM_HAVE_ZLIB

// Text with a skewed alphabet (long literal codes), a stretch of random bytes and
// runs, so that literal and distance codes reach 12 to 15 bits.
std::vector<uint8_t> mixedData(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out;
  while (out.size() < size) {
    const uint32_t kind = rng() % 16;
    if (kind < 10) {
      // Geometric over the alphabet: common letters short, rare bytes very long codes.
      uint32_t v = 0;
      while (rng() % 3 != 0 && v < 255) ++v;
      out.push_back(static_cast<uint8_t>('a' + v));
    } else if (kind < 13 && out.size() > 40000) {
      const size_t from = out.size() - 1 - rng() % 40000;
      const size_t length = 3 + rng() % 300;
      for (size_t k = 0; k < length; ++k) out.push_back(out[from + k]);
    } else if (kind < 15) {
      out.insert(out.end(), 1 + rng() % 20, static_cast<uint8_t>(rng()));
    } else {
      out.push_back(static_cast<uint8_t>(rng()));
    }
  }
  out.resize(size);
  return out;
}

// zlib's raw Deflate of data; flushEvery above 0 ends a block (sync flush, which
// adds an empty stored block) every flushEvery input bytes.
std::vector<uint8_t> zlibRaw(const std::vector<uint8_t>& data, int level, int strategy, size_t flushEvery) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -15, 9, strategy);
  std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(data.size())) + data.size() / 8 + 1024);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  size_t at = 0;
  do {
    const size_t piece = flushEvery > 0 ? std::min(flushEvery, data.size() - at) : data.size() - at;
    z.next_in = const_cast<Bytef*>(data.data() + at);
    z.avail_in = static_cast<uInt>(piece);
    at += piece;
    deflate(&z, at == data.size() ? Z_FINISH : Z_SYNC_FLUSH);
  } while (at < data.size());
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST(InflateFastPath, CompletedStreamsLikeThePlainLoop) {
  const auto data = mixedData(300000, 5);
  struct Case {
    int level, strategy;
    size_t flushEvery;
  };
  for (const Case& c : std::vector<Case>{{1, Z_DEFAULT_STRATEGY, 0},
                                         {9, Z_DEFAULT_STRATEGY, 0},
                                         {6, Z_FIXED, 0},
                                         {6, Z_HUFFMAN_ONLY, 0},
                                         {6, Z_RLE, 0},
                                         {6, Z_DEFAULT_STRATEGY, 997},
                                         {1, Z_FIXED, 61}}) {
    const auto compressed = zlibRaw(data, c.level, c.strategy, c.flushEvery);
    // Short reads make refills frequent, so the fast loop's input margin is reached
    // again and again, with window slides and block ends at every distance from it.
    for (const RunSettings& run :
         {RunSettings{}, RunSettings{false, 7}, RunSettings{false, 37}, RunSettings{false, 64}, RunSettings{false, 101},
          RunSettings{false, 4093}, RunSettings{false, 1 << 30, 0, true}}) {
      SCOPED_TRACE("level " + std::to_string(c.level) + " strategy " + std::to_string(c.strategy) + " flush " +
                   std::to_string(c.flushEvery) + " chunk " + std::to_string(run.Chunk));
      expectSameOutcome(compressed, run);
    }
  }
}

TEST(InflateFastPath, CodesLongerThanThePrimaryTables) {
  // Huffman-only coding of a geometric alphabet gives literal codes of the longest
  // lengths; the output must match zlib's, and the log the plain loop's.
  const auto data = mixedData(200000, 9);
  const auto compressed = zlibRaw(data, 9, Z_HUFFMAN_ONLY, 0);
  const auto result = InflateBytes(compressed);
  EXPECT_TRUE(result.Output == data);
  expectSameOutcome(compressed, RunSettings{});
}

TEST(InflateFastPath, OutputLimitsAroundTheFastLoopMargin) {
  const auto compressed = zlibRaw(mixedData(150000, 3), 6, Z_DEFAULT_STRATEGY, 0);
  for (int32_t limit : {1, 2, 7, 8, 9, 10, 258, 259, 4095, 32768, 65535 - 258, 65533, 65535, 65536, 70000}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    expectSameOutcome(compressed, RunSettings{false, 1 << 30, limit});
    expectSameOutcome(compressed, RunSettings{false, 1 << 30, limit, true});
  }
}

TEST(InflateFastPath, TruncatedAndDamagedStreamsLikeThePlainLoop) {
  const auto compressed = zlibRaw(mixedData(120000, 21), 6, Z_DEFAULT_STRATEGY, 4001);
  std::mt19937 rng(77);
  for (size_t end = 16384 - 36; end <= 16384 + 36; ++end) {
    SCOPED_TRACE("truncated at " + std::to_string(end));
    expectSameOutcome(std::vector<uint8_t>(compressed.begin(), compressed.begin() + static_cast<ptrdiff_t>(end)),
                      RunSettings{});
  }
  for (int k = 0; k < 60; ++k) {
    auto damaged = compressed;
    const size_t at = rng() % damaged.size();
    damaged[at] ^= static_cast<uint8_t>(1 + rng() % 255);
    SCOPED_TRACE("byte " + std::to_string(at) + " damaged");
    expectSameOutcome(damaged, RunSettings{false, k % 2 ? 7 : 1 << 30});
  }
}

#endif  // TM_HAVE_ZLIB

// A match at the very start of what the window holds, the longest Deflate match,
// and Deflate64's longest (3 + 65,535), all in static blocks, fast and careful.
TEST(InflateFastPath, LongestMatchesAndAMatchToTheFirstByte) {
  struct Case {
    bool deflate64;
    int32_t extra16;  // Deflate64: the 16 extra bits of symbol 285
    size_t expected;
  };
  for (const Case& c : {Case{false, 0, 1 + 258 * 300}, Case{true, 65535, 1 + 65538 * 3}, Case{true, 0, 1 + 3 * 3}}) {
    BitWriter w;
    w.Header(true, 1);
    w.FixedLiteral('x');
    for (int i = 0; i < (c.deflate64 ? 3 : 300); ++i) {
      w.FixedLiteral(285);
      if (c.deflate64) w.Bits(static_cast<uint32_t>(c.extra16), 16);
      w.FixedDistance(0);  // distance 1: back to the very first byte on the first match
    }
    w.FixedLiteral(256);
    const auto compressed = w.Bytes();
    SCOPED_TRACE(c.deflate64 ? "Deflate64" : "Deflate");
    const auto result = InflateBytes(compressed, 15 | (c.deflate64 ? dfoDeflate64 : 0));
    EXPECT_EQ(result.Output, std::vector<uint8_t>(c.expected, 'x'));
    expectSameOutcome(compressed, RunSettings{c.deflate64});
    expectSameOutcome(compressed, RunSettings{c.deflate64, 3});
  }
}

// The two-level table answers what the single-level one does for every bit pattern,
// for complete, incomplete, single-code and empty codes and the longest lengths.
TEST(TAbDfFastDecodeTable, AgreesWithTheSingleLevelTable) {
  struct Case {
    const char* name;
    std::vector<int32_t> lengths;
    bool literal;
  };
  std::vector<Case> cases;
  {
    std::vector<int32_t> l(286, 0);  // a complete code with lengths 1 to 15
    for (int i = 0; i < 15; ++i) l[static_cast<size_t>(i == 14 ? 256 : 'a' + i)] = i + 1;
    l[257 + 28] = 15;
    cases.push_back({"staircase to 15 bits", l, true});
  }
  {
    std::vector<int32_t> l(286, 0);  // 256 codes of 9 bits and 30 of 13: incomplete
    for (int i = 0; i < 256; ++i) l[static_cast<size_t>(i)] = 9;
    for (int i = 256; i < 286; ++i) l[static_cast<size_t>(i)] = 13;
    cases.push_back({"incomplete with long codes", l, true});
  }
  cases.push_back({"single distance code", {0, 0, 0, 1}, false});
  cases.push_back({"empty distance code", std::vector<int32_t>(30, 0), false});
  {
    std::vector<int32_t> l(32, 0);
    for (int i = 0; i < 14; ++i) l[static_cast<size_t>(i)] = i + 1;
    l[30] = 15;
    l[31] = 15;
    cases.push_back({"Deflate64 distances to 15 bits", l, false});
  }
  for (const Case& c : cases) {
    for (bool deflate64 : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (deflate64 ? " Deflate64" : " Deflate"));
      const int32_t count = static_cast<int32_t>(c.lengths.size());
      TAbDfDecodeHuffmanTree tree(c.literal ? 288 : 32, 15, tuDecode);
      tree.Build(c.lengths.data(), 0, count, c.literal ? kAbDfLengthExtraBits : kAbDfDistanceExtraBits,
                 c.literal ? 257 : 0);
      auto table = std::make_unique<TAbDfFastDecodeTable>();
      table->Build(
          c.lengths.data(), count,
          c.literal ? (deflate64 ? fkLiteralLength64 : fkLiteralLength) : (deflate64 ? fkDistance64 : fkDistance));
      ASSERT_EQ(table->LookupBitLength(), tree.LookupBitLength());
      for (uint32_t index = 0; index < tree.DecodeTableSize(); ++index) {
        const uint32_t plain = tree.Decode(index);
        // Bits above the longest code must not change the answer.
        const uint32_t fast = table->Lookup(index | (uint64_t{0x5A5A5} << tree.LookupBitLength()));
        const uint32_t symbol = EntrySymbol(plain);
        const bool valid = plain != kAbDfUnassignedEntry &&
                           (c.literal ? symbol <= 285 : (symbol <= 29 || (deflate64 && symbol <= 31)));
        ASSERT_EQ((fast & kAbDfFastSpecial) != 0 && (fast & kAbDfFastEndOfBlock) == 0, !valid) << index;
        if (!valid) continue;
        EXPECT_EQ(fast & 63, static_cast<uint32_t>(EntryCodeLength(plain))) << index;
        if (c.literal && symbol < 256) {
          EXPECT_EQ(fast & (kAbDfFastLiteral | kAbDfFastSpecial), kAbDfFastLiteral);
          EXPECT_EQ(fast >> 16, symbol);
        } else if (c.literal && symbol == 256) {
          EXPECT_NE(fast & kAbDfFastEndOfBlock, 0u);
        } else {
          const bool plain258 = c.literal && symbol == 285 && !deflate64;
          const uint32_t extra = plain258 ? 0 : static_cast<uint32_t>(EntryExtraBits(plain));
          EXPECT_EQ((fast >> 8) & 63, (fast & 63) + extra) << index;
          EXPECT_EQ(fast & (kAbDfFastLiteral | kAbDfFastSpecial), 0u) << index;
        }
      }
    }
  }
}

TEST(TAbDfFastDecodeTable, OverSubscribedLengthsAreCorruptData) {
  const std::vector<int32_t> lengths{1, 1, 1};
  auto table = std::make_unique<TAbDfFastDecodeTable>();
  EXPECT_THROW(table->Build(lengths.data(), 3, fkDistance), EAbInternalInflateError);
}

}  // namespace
