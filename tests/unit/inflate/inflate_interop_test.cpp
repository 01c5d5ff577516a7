// Inflate against the real world: every zlib level and strategy on varied inputs
// (when zlib is at hand), and Deflate64 and encrypted entries made by 7-Zip and
// Info-ZIP, committed under tests/data/inflate.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "AbDfCryS.h"
#include "AbDfDec.h"
#include "AbUtils.h"
#include "inflate_test_util.h"
#include "test_support.h"

#ifdef TM_HAVE_ZLIB
#include <zlib.h>
#endif

using namespace inflatetest;

namespace {

// Reads a committed file from the inflate test data directory as a whole; callers parse its zip
// entries themselves.
std::vector<uint8_t> fixture(const std::string& name) {
  return testsupport::ReadNativeFile(testsupport::NativeDataPath("inflate/" + name));
}

#ifdef TM_HAVE_ZLIB

// Standard CRC-32 form: the register starts at all ones and the result is inverted, so empty input
// gives 0, the same value the output window reports for empty output.
uint32_t crcOf(const std::vector<uint8_t>& data) {
  return ~Crc32UpdateFast(0xFFFFFFFF, data.data(), data.size());
}

// Each corpus pairs the name used in generated test names with a generator; every generator is
// deterministic, so a failing case reproduces with the same input.
struct Corpus {
  const char* name;
  std::vector<uint8_t> (*make)();
};

// Appends a random word from the list plus a space until the size reaches 300,000 bytes; the last
// word may carry it a few bytes past, and the test compares against whatever was produced.
std::vector<uint8_t> makeText() {
  std::mt19937 rng(7);
  const char* words[] = {"archive", "inflate", "window", "the", "of", "Tallymar", "price", "list", "\r\n", " "};
  std::vector<uint8_t> out;
  while (out.size() < 300000) {
    const std::string w = words[rng() % 10];
    out.insert(out.end(), w.begin(), w.end());
    out.push_back(' ');
  }
  return out;
}
// In each 64-byte row the first 16 bytes repeat the row number (wrapping every 256 rows) and the
// other 48 are random values below 24, giving both repeats and a small alphabet.
std::vector<uint8_t> makeBinary() {
  std::mt19937 rng(11);
  std::vector<uint8_t> out(200000);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = (i % 64 < 16) ? static_cast<uint8_t>(i / 64) : static_cast<uint8_t>(rng() % 24);
  return out;
}
std::vector<uint8_t> makeRandom() {
  std::mt19937 rng(13);
  std::vector<uint8_t> out(100000);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}
// Run k is byte k repeated k * 997 % 9000 + 1 times, so lengths fall between 1 and 9,000; for
// example run 1 is 998 bytes and run 10 is 971.
std::vector<uint8_t> makeRuns() {
  std::vector<uint8_t> out;
  for (int run = 0; run < 40; ++run) out.insert(out.end(), static_cast<size_t>(run * 997 % 9000 + 1), static_cast<uint8_t>(run));
  return out;
}
std::vector<uint8_t> makeEmpty() { return {}; }
std::vector<uint8_t> makeOneByte() { return {'Z'}; }

// Cases refer to a corpus by index, so allZlibCases' bound of 6 must match this array's length.
const Corpus kCorpora[] = {{"Text", makeText},     {"Binary", makeBinary}, {"Random", makeRandom},
                           {"Runs", makeRuns},     {"Empty", makeEmpty},   {"OneByte", makeOneByte}};

// Negative window bits give raw Deflate with no zlib header or trailer; the output buffer is sized
// from deflateBound so one Z_FINISH call must finish, which the Z_STREAM_END expectation checks.
std::vector<uint8_t> zlibDeflate(const std::vector<uint8_t>& input, int level, int strategy) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
  std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(input.size())) + 16);
  z.next_in = const_cast<Bytef*>(input.data());
  z.avail_in = static_cast<uInt>(input.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

struct ZlibCase {
  int corpus;
  int level;
  int strategy;
};

class InflateVersusZlib : public ::testing::TestWithParam<ZlibCase> {};

TEST_P(InflateVersusZlib, SameBytesAndCrc) {
  const ZlibCase c = GetParam();
  const std::vector<uint8_t> input = kCorpora[c.corpus].make();
  std::vector<uint8_t> compressed = zlibDeflate(input, c.level, c.strategy);
  const size_t compressedSize = compressed.size();
  // InputSize must still equal compressedSize, proving decoding stops at the final block's end and
  // the trailing bytes are not counted as consumed.
  compressed.insert(compressed.end(), {0xDE, 0xAD, 0xBE, 0xEF, 0x01});  // what follows is not read
  const auto r = InflateBytes(compressed);
  EXPECT_EQ(r.Output, input);
  EXPECT_EQ(r.Checksum, crcOf(input));
  EXPECT_EQ(r.OutputSize, static_cast<int32_t>(input.size()));
  EXPECT_EQ(r.InputSize, static_cast<int32_t>(compressedSize));

  // The same through a source that delivers 7 bytes per read.
  ShortReadStream source(compressed, 7);
  // With 7-byte reads the decoder refills often; the source position ending at compressedSize
  // shows read-ahead past the stream's end is handed back.
  runtime::TMemoryStream destination;
  EXPECT_EQ(Inflate(&source, &destination, nullptr), crcOf(input));
  EXPECT_EQ(destination.Bytes(), input);
  EXPECT_EQ(source.Position(), static_cast<int32_t>(compressedSize));
}

// Six corpora times levels 0 to 9 times five strategies gives 300 cases; level 0 produces stored
// blocks only.
std::vector<ZlibCase> allZlibCases() {
  std::vector<ZlibCase> cases;
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  for (int corpus = 0; corpus < 6; ++corpus)
    for (int level = 0; level <= 9; ++level)
      for (int strategy : strategies) cases.push_back({corpus, level, strategy});
  return cases;
}

// Names look like Text_L6_S0, with the strategy printed as its integer value.
INSTANTIATE_TEST_SUITE_P(Inflate, InflateVersusZlib, ::testing::ValuesIn(allZlibCases()), [](const auto& p) {
  return std::string(kCorpora[p.param.corpus].name) + "_L" + std::to_string(p.param.level) + "_S" +
         std::to_string(p.param.strategy);
});

// dfoAdler32 switches the result from CRC-32 to Adler-32, compared with zlib's adler32 started
// from 1.
TEST(Inflate, Adler32OptionMatchesZlib) {
  const std::vector<uint8_t> input = makeText();
  const auto r = InflateBytes(zlibDeflate(input, 6, Z_DEFAULT_STRATEGY), 15 | dfoAdler32);
  EXPECT_EQ(r.Checksum, adler32(1, input.data(), static_cast<uInt>(input.size())));
}

#endif  // TM_HAVE_ZLIB

// Each Deflate64 entry of the 7-Zip fixtures inflates to its CRC-32 and size.
TEST(Inflate, Deflate64EntriesMadeBy7Zip) {
  // Zip method 9 is Deflate64, so decoding needs dfoDeflate64 in the options; the checksum, output
  // size and consumed input must match the entry's recorded values.
  for (const char* name : {"d64-far-repeat.zip", "d64-text.zip"}) {
    const auto zip = fixture(name);
    for (const ZipEntry& e : ReadZipEntries(zip)) {
      ASSERT_EQ(e.Method, 9) << name;
      const auto r = InflateBytes(EntryData(zip, e), 15 | dfoDeflate64);
      EXPECT_EQ(r.Checksum, e.Crc) << name;
      EXPECT_EQ(r.Output.size(), e.UncompressedSize) << name;
      EXPECT_EQ(r.InputSize, static_cast<int32_t>(e.CompressedSize)) << name;
    }
  }
}

// far-repeat.bin repeats 34,000 bytes at a distance beyond 32 KiB: plain Deflate
// rejects the distance codes only Deflate64 has.
TEST(Inflate, Deflate64DataIsRejectedAsDeflate) {
  const auto zip = fixture("d64-far-repeat.zip");
  const ZipEntry e = ReadZipEntries(zip).at(0);
  // Options default to 15 without dfoDeflate64 here, so the distance codes beyond plain Deflate's
  // range end the run with EAbInflateError.
  EXPECT_THROW(InflateBytes(EntryData(zip, e)), EAbInflateError);
}

TEST(Inflate, EncryptedEntryMadeByInfoZip) {
  const auto zip = fixture("crypto-text.zip");
  const ZipEntry e = ReadZipEntries(zip).at(0);
  ASSERT_EQ(e.Method, 8);
  runtime::TMemoryStream source(EntryData(zip, e));
  runtime::TMemoryStream destination;
  TAbDeflateHelper helper;
  // The first attempt uses a wrong passphrase against the entry's header check value.
  helper.SetPassphrase("Wrong-Crypto");
  helper.SetHeaderCheckValue(static_cast<int32_t>(e.CheckValue()));
  // A wrong password leaves the source at the header for another try.
  EXPECT_THROW(Inflate(&source, &destination, &helper), EAbInflatePasswordError);
  // A failed password check leaves both streams untouched, which is what lets the same source and
  // destination be used for the retry below.
  EXPECT_EQ(source.Position(), 0);
  EXPECT_TRUE(destination.Bytes().empty());

  helper.SetPassphrase("Zip-Crypto");
  // The retry with the right passphrase returns the entry's CRC-32 and writes the full
  // uncompressed size.
  EXPECT_EQ(Inflate(&source, &destination, &helper), e.Crc);
  EXPECT_EQ(destination.Bytes().size(), e.UncompressedSize);
  EXPECT_EQ(helper.InputSize(), static_cast<int32_t>(e.CompressedSize));  // the 12 header bytes included
}

}  // namespace
