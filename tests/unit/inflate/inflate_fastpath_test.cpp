// Inflate's fast decoding loop and its two-level tables against the plain design:
// a reference inflation in this file decodes with PeekBits/DiscardBits, the
// single-level TAbDfDecodeHuffmanTree and the window's WriteLiteral/CopyMatch, one
// symbol at a time, and both record every source read and seek, every destination
// write and every progress event in one log. The logs, outputs, checksums and
// outcomes must be identical, for streams whose block ends, refills, slides and
// output limits fall at many places relative to the fast loop's margins.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "AbDfDec.h"
#include "inflate_test_util.h"
#include "test_support.h"

#ifdef TM_HAVE_ZLIB
#include <zlib.h>
#endif

using namespace inflatetest;

namespace {

using EventLog = std::vector<std::string>;

class LoggingSource : public runtime::TMemoryStream {
public:
  LoggingSource(std::vector<uint8_t> data, int32_t chunk, EventLog& log)
      : runtime::TMemoryStream(std::move(data)), FChunk(chunk), FLog(log) {}
  int32_t Read(void* buffer, int32_t count) override {
    const int32_t got = runtime::TMemoryStream::Read(buffer, count < FChunk ? count : FChunk);
    FLog.push_back("read " + std::to_string(count) + " -> " + std::to_string(got));
    return got;
  }
  int32_t Seek(int32_t offset, runtime::TSeekOrigin origin) override {
    const int32_t at = runtime::TMemoryStream::Seek(offset, origin);
    if (!(offset == 0 && origin == runtime::soCurrent)) FLog.push_back("seek " + std::to_string(at));
    return at;
  }

private:
  int32_t FChunk;
  EventLog& FLog;
};

class LoggingDestination : public runtime::TMemoryStream {
public:
  explicit LoggingDestination(EventLog& log) : FLog(log) {}
  int32_t Write(const void* buffer, int32_t count) override {
    FLog.push_back("write " + std::to_string(count));
    return runtime::TMemoryStream::Write(buffer, count);
  }

private:
  EventLog& FLog;
};

struct Outcome {
  EventLog Log;
  std::vector<uint8_t> Output;
  uint32_t Result = 0;
  std::string Error;
  int32_t SourcePosition = 0;
};

// The peek/discard loop of the design over the single-level tables.
void referenceDecodeData(TAbDfInBitStream& bits, TAbDfOutputWindow& window, const TAbDfDecodeHuffmanTree& literals,
                         const TAbDfDecodeHuffmanTree& distances, bool deflate64) {
  static constexpr int32_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                              31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3};
  static constexpr int32_t kDistanceBase[32] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                                                49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                                                2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
  const int32_t litPeek = literals.LookupBitLength() + (deflate64 ? 16 : 5);
  const int32_t distPeek = distances.LookupBitLength() + 14;
  for (;;) {
    const uint32_t peeked = bits.PeekBits(litPeek);
    const uint32_t entry = literals.Decode(peeked & ((1u << literals.LookupBitLength()) - 1));
    const uint32_t symbol = EntrySymbol(entry);
    const int32_t codeLength = EntryCodeLength(entry);
    if (symbol < 256) {
      window.WriteLiteral(static_cast<uint8_t>(symbol));
      bits.DiscardBits(codeLength);
      continue;
    }
    if (symbol == 256) {
      bits.DiscardBits(codeLength);
      return;
    }
    if (symbol > 285) throw EAbInternalInflateError("decoded an invalid length symbol: greater than 285 [DecodeData]");
    int32_t length = 258;
    int32_t used = codeLength;
    if (deflate64 || symbol != 285) {
      const int32_t extra = EntryExtraBits(entry);
      length = kLengthBase[symbol - 257] + static_cast<int32_t>((peeked >> codeLength) & ((1u << extra) - 1));
      used += extra;
    }
    bits.DiscardBits(used);
    const uint32_t distPeeked = bits.PeekBits(distPeek);
    const uint32_t distEntry = distances.Decode(distPeeked & ((1u << distances.LookupBitLength()) - 1));
    const uint32_t distSymbol = EntrySymbol(distEntry);
    if (!deflate64 && distSymbol > 29)
      throw EAbInternalInflateError("decoded an invalid distance symbol: greater than 29 [DecodeData]");
    if (distSymbol > 31)
      throw EAbInternalInflateError("decoded a distance bit pattern that no code covers [DecodeData]");
    const int32_t distCode = EntryCodeLength(distEntry);
    const int32_t distExtra = EntryExtraBits(distEntry);
    const int32_t distance =
        kDistanceBase[distSymbol] + static_cast<int32_t>((distPeeked >> distCode) & ((1u << distExtra) - 1));
    bits.DiscardBits(distCode + distExtra);
    window.CopyMatch(length, distance);
  }
}

void referenceDynamicBlock(TAbDfInBitStream& bits, TAbDfOutputWindow& window, bool deflate64) {
  static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  const int32_t literalCount = bits.ReadBits(5) + 257;
  const int32_t distanceCount = bits.ReadBits(5) + 1;
  const int32_t codeLengthCount = bits.ReadBits(4) + 4;
  if (literalCount > 286)
    throw EAbInternalInflateError("count of literal codes in dynamic block is greater than 286 [InflateDynamicBlock]");
  if (!deflate64 && distanceCount > 30)
    throw EAbInternalInflateError("count of distance codes in dynamic block is greater than 30 [InflateDynamicBlock]");
  int32_t lengths[kAbDfCodeLengthCount] = {};
  for (int32_t i = 0; i < codeLengthCount; ++i) lengths[kOrder[i]] = bits.ReadBits(3);
  TAbDfDecodeHuffmanTree codeLengthTree(19, 7, tuDecode);
  codeLengthTree.Build(lengths, 0, 19, kAbDfLengthExtraBits, kAbDfNoExtraBits);
  ReadLitDistCodeLengths(bits, codeLengthTree, lengths, literalCount + distanceCount);
  TAbDfDecodeHuffmanTree literals(286, 15, tuDecode);
  literals.Build(lengths, 0, literalCount, kAbDfLengthExtraBits, 257);
  TAbDfDecodeHuffmanTree distances(deflate64 ? 32 : 30, 15, tuDecode);
  distances.Build(lengths, literalCount, distanceCount, kAbDfDistanceExtraBits, 0);
  referenceDecodeData(bits, window, literals, distances, deflate64);
}

struct Settings {
  bool Deflate64 = false;
  int32_t Chunk = 1 << 30;
  int32_t OutputLimit = 0;
  bool TestOnly = false;
};

Outcome runReference(const std::vector<uint8_t>& compressed, const Settings& run) {
  Outcome o;
  LoggingSource source(compressed, run.Chunk, o.Log);
  LoggingDestination destination(o.Log);
  const TAbPercentStepEvent progress = [&o](int32_t percent) {
    o.Log.push_back("progress " + std::to_string(percent));
  };
  {
    auto bits = std::make_unique<TAbDfInBitStream>(&source, progress, static_cast<int32_t>(compressed.size()));
    auto window =
        std::make_unique<TAbDfOutputWindow>(&destination, run.Deflate64, true, run.OutputLimit, run.TestOnly, nullptr);
    try {
      bool final;
      do {
        final = bits->ReadBit();
        switch (bits->ReadBits(2)) {
          case 0:
            InflateStoredBlock(*bits, *window, nullptr);
            break;
          case 1:
            referenceDecodeData(*bits, *window, StaticLiteralTree(), StaticDistanceTree(), run.Deflate64);
            break;
          case 2:
            referenceDynamicBlock(*bits, *window, run.Deflate64);
            break;
          default:
            throw EAbInternalInflateError("starting new block, but invalid block type [Inflate]");
        }
      } while (!final);
      o.Result = window->Finish();
    } catch (const EAbPartSizedInflate&) {
      o.Result = 0;
    } catch (const EAbInternalInflateError& e) {
      o.Error = EAbInflateError(e.Message()).Message();
    }
    window->Release();
    window.reset();
    bits->Release();
  }
  o.Output = destination.Bytes();
  o.SourcePosition = source.Position();
  return o;
}

Outcome runInflate(const std::vector<uint8_t>& compressed, const Settings& run) {
  Outcome o;
  LoggingSource source(compressed, run.Chunk, o.Log);
  LoggingDestination destination(o.Log);
  TAbDeflateHelper helper;
  helper.SetOptions(15 | (run.Deflate64 ? dfoDeflate64 : 0) | (run.TestOnly ? dfoTestOnly : 0));
  helper.SetOutputLimit(run.OutputLimit);
  helper.SetSourceSize(static_cast<int32_t>(compressed.size()));
  helper.SetOnPercentStep([&o](int32_t percent) { o.Log.push_back("progress " + std::to_string(percent)); });
  try {
    o.Result = Inflate(&source, &destination, &helper);
  } catch (const EAbInflateError& e) {
    o.Error = e.Message();
  }
  o.Output = destination.Bytes();
  o.SourcePosition = source.Position();
  return o;
}

void expectSameOutcome(const std::vector<uint8_t>& compressed, const Settings& run) {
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

TEST(InflateFastPath, Deflate64FixturesLikeThePlainLoop) {
  for (const char* name : {"d64-far-repeat.zip", "d64-text.zip"}) {
    const auto compressed = fixtureEntry(name);
    for (const Settings& run : {Settings{true}, Settings{true, 7}, Settings{true, 1 << 30, 65537},
                                Settings{true, 1 << 30, 98304 - 3}, Settings{true, 5, 0, true}}) {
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
                      Settings{true});
  }
}

#ifdef TM_HAVE_ZLIB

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
    for (const Settings& run : {Settings{}, Settings{false, 7}, Settings{false, 37}, Settings{false, 64},
                                Settings{false, 101}, Settings{false, 4093}, Settings{false, 1 << 30, 0, true}}) {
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
  expectSameOutcome(compressed, Settings{});
}

TEST(InflateFastPath, OutputLimitsAroundTheFastLoopMargin) {
  const auto compressed = zlibRaw(mixedData(150000, 3), 6, Z_DEFAULT_STRATEGY, 0);
  for (int32_t limit : {1, 2, 7, 8, 9, 10, 258, 259, 4095, 32768, 65535 - 258, 65533, 65535, 65536, 70000}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    expectSameOutcome(compressed, Settings{false, 1 << 30, limit});
    expectSameOutcome(compressed, Settings{false, 1 << 30, limit, true});
  }
}

TEST(InflateFastPath, TruncatedAndDamagedStreamsLikeThePlainLoop) {
  const auto compressed = zlibRaw(mixedData(120000, 21), 6, Z_DEFAULT_STRATEGY, 4001);
  std::mt19937 rng(77);
  for (size_t end = 16384 - 36; end <= 16384 + 36; ++end) {
    SCOPED_TRACE("truncated at " + std::to_string(end));
    expectSameOutcome(std::vector<uint8_t>(compressed.begin(), compressed.begin() + static_cast<ptrdiff_t>(end)),
                      Settings{});
  }
  for (int k = 0; k < 60; ++k) {
    auto damaged = compressed;
    const size_t at = rng() % damaged.size();
    damaged[at] ^= static_cast<uint8_t>(1 + rng() % 255);
    SCOPED_TRACE("byte " + std::to_string(at) + " damaged");
    expectSameOutcome(damaged, Settings{false, k % 2 ? 7 : 1 << 30});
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
    expectSameOutcome(compressed, Settings{c.deflate64});
    expectSameOutcome(compressed, Settings{c.deflate64, 3});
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
