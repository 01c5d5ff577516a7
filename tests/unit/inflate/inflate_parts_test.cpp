// The pieces under Inflate, each through its own interface: the bit stream's reads,
// refills, padding, progress and repositioning; the Huffman tables; the output
// window's slides, copies, limit and checksums; the settings object and the logger;
// the decrypting stream.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "AbDfBase.h"
#include "AbDfCryS.h"
#include "AbDfHufD.h"
#include "AbDfOutW.h"
#include "AbDfStrm.h"
#include "AbUtils.h"
#include "inflate_test_util.h"
#include "test_support.h"

using namespace inflatetest;

namespace {

// Deterministic bytes (i * 31 + 7) modulo 256, for example 7, 38, 69; since 31 is odd the values
// repeat only every 256 bytes.
std::vector<uint8_t> sequence(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 31 + 7);
  return v;
}

// Returns the message of a runtime::Exception thrown by action, or "(no exception)" when it
// returns normally; exceptions of other types pass through to the test.
template <class F>
std::string causeOf(F&& action) {
  try {
    action();
  } catch (const runtime::Exception& e) {
    return e.Message();
  }
  return "(no exception)";
}

// ---- Bit stream --------------------------------------------------------------------

TEST(TAbDfInBitStream, FiveByteSourcePadsTheLastWordAndRepositions) {
  runtime::TMemoryStream source({0x11, 0x22, 0x33, 0x44, 0x55});
  {
    // The scope ends the bit stream, whose destructor moves the source back to just after the
    // bytes consumed, so the appended zero bytes do not move it past 5.
    TAbDfInBitStream bits(&source, nullptr, 0);
    // Bits come out least significant first, so bytes 0x11 then 0x22 read as 0x2211.
    EXPECT_EQ(bits.ReadBits(16), 0x2211);
    EXPECT_EQ(bits.ReadBits(16), 0x4433);
    EXPECT_EQ(bits.ReadBits(8), 0x55);
    EXPECT_EQ(bits.PeekBits(24), 0u);  // the three appended zero bytes
  }
  EXPECT_EQ(source.Position(), 5);
}

// After 29 of the 32 bits only three real one bits remain, so a 20-bit peek shows 0x7 with zero
// padding above, while discarding 4 bits would consume padding and fails.
TEST(TAbDfInBitStream, PeekPastTheEndReadsZerosButDiscardFails) {
  runtime::TMemoryStream source({0xFF, 0xFF, 0xFF, 0xFF});
  TAbDfInBitStream bits(&source, nullptr, 0);
  EXPECT_EQ(bits.ReadBits(16), 0xFFFF);
  EXPECT_EQ(bits.ReadBits(13), 0x1FFF);
  EXPECT_EQ(bits.PeekBits(20), 0x7u);
  EXPECT_EQ(causeOf([&] { bits.DiscardBits(4); }), "no more compressed data in stream [TAbDfInBitStream.DiscardBits]");
}

// An empty source has no bits at all, so even the first single-bit read fails with a data error.
TEST(TAbDfInBitStream, EmptySourceFailsTheFirstReadBit) {
  runtime::TMemoryStream source;
  TAbDfInBitStream bits(&source, nullptr, 0);
  EXPECT_EQ(causeOf([&] { bits.ReadBit(); }), "no more compressed data in stream [TAbDfInBitStream.ReadBit]");
}

// Counts outside 1 to 16 for ReadBits and 1 to 32 for DiscardBits are data errors with these exact
// messages, whereas a peek over 32 bits and a 5-bit discard after a 4-bit peek are assertion
// failures.
TEST(TAbDfInBitStream, CountsOutOfRangeAreDataErrors) {
  runtime::TMemoryStream source(sequence(64));
  TAbDfInBitStream bits(&source, nullptr, 0);
  const std::string readBits = "count of bits must be between 1 and 16 inclusive [TAbDfInBitStream.ReadBits]";
  const std::string discard = "count of bits must be between 1 and 32 inclusive [TAbDfInBitStream.DiscardBits]";
  EXPECT_EQ(causeOf([&] { bits.ReadBits(0); }), readBits);
  EXPECT_EQ(causeOf([&] { bits.ReadBits(17); }), readBits);
  EXPECT_EQ(causeOf([&] { bits.DiscardBits(0); }), discard);
  EXPECT_EQ(causeOf([&] { bits.DiscardBits(33); }), discard);
  EXPECT_THROW(bits.PeekBits(33), runtime::EAssertionFailed);
  bits.PeekBits(4);
  EXPECT_THROW(bits.DiscardBits(5), runtime::EAssertionFailed);
}

// A full 32-bit peek and discard consume exactly four bytes and leave the next read at the fifth
// byte.
TEST(TAbDfInBitStream, PeekAndDiscard32Bits) {
  runtime::TMemoryStream source({0x78, 0x56, 0x34, 0x12, 0xAA});
  TAbDfInBitStream bits(&source, nullptr, 0);
  EXPECT_EQ(bits.PeekBits(32), 0x12345678u);
  bits.DiscardBits(32);
  EXPECT_EQ(bits.ReadBits(8), 0xAA);
}

// Skipping to a byte boundary drops the 5 bits left in 0xFF, so the buffer read gets bytes 1 to 4
// whole; after one more bit the stream is off a boundary and ReadBuffer asserts.
TEST(TAbDfInBitStream, ReadBufferAfterHeaderBitsDeliversWholeBytes) {
  runtime::TMemoryStream source({0xFF, 0x01, 0x02, 0x03, 0x04, 0x05});
  TAbDfInBitStream bits(&source, nullptr, 0);
  bits.ReadBits(3);
  bits.SkipToByteBoundary();
  uint8_t four[4];
  bits.ReadBuffer(four, 4);
  EXPECT_EQ(std::vector<uint8_t>(four, four + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(bits.ReadBits(8), 5);
  bits.ReadBits(1);
  EXPECT_THROW(bits.ReadBuffer(four, 1), runtime::EAssertionFailed);
}

// The first read pulls 16,384 bytes; 10 bits span two bytes, and the destructor counts the partly
// used byte as consumed, leaving position 2.
TEST(TAbDfInBitStream, ReleaseHandsBackWhatWasReadAhead) {
  runtime::TMemoryStream source(sequence(20000));
  {
    TAbDfInBitStream bits(&source, nullptr, 0);
    bits.ReadBits(10);
    EXPECT_EQ(source.Position(), 16384);
  }
  EXPECT_EQ(source.Position(), 2);
}

// The first read asks for the whole buffer; the next one only when fewer than 4 bytes
// are left, asking for the room after the bytes still held.
TEST(TAbDfInBitStream, ReadsTheSourceIn16KiBChunks) {
  // Records each size requested from the source before delegating to the memory stream's Read.
  struct Recording : runtime::TMemoryStream {
    using runtime::TMemoryStream::TMemoryStream;
    int32_t Read(void* b, int32_t n) override {
      asked.push_back(n);
      return runtime::TMemoryStream::Read(b, n);
    }
    std::vector<int32_t> asked;
  } source(sequence(40000));
  TAbDfInBitStream bits(&source, nullptr, 0);
  // These byte reads stay within the first chunk; once the 16-bit read uses the last two bytes,
  // the next 8-bit read finds none held and requests the whole buffer again.
  for (int i = 0; i < 16382; ++i) bits.ReadBits(8);
  EXPECT_EQ(source.asked, std::vector<int32_t>({16384}));
  bits.ReadBits(16);
  bits.ReadBits(8);
  EXPECT_EQ(source.asked, std::vector<int32_t>({16384, 16384}));
}

// Progress is bytes read times 100 divided by the given size without clamping: 16,384 * 100 / 1000
// gives 1638.
TEST(TAbDfInBitStream, ProgressAfterEachRefillMayExceed100) {
  runtime::TMemoryStream source(sequence(20000));
  std::vector<int32_t> reported;
  TAbDfInBitStream bits(&source, [&](int32_t p) { reported.push_back(p); }, 1000);
  bits.ReadBits(8);
  EXPECT_EQ(reported, std::vector<int32_t>({1638}));
}

// A size of 0 disables progress even with a callback set; a null source is an assertion failure at
// construction.
TEST(TAbDfInBitStream, NoProgressWithoutCallbackOrSize) {
  runtime::TMemoryStream source(sequence(100));
  int calls = 0;
  TAbDfInBitStream bits(&source, [&](int32_t) { ++calls; }, 0);
  bits.ReadBits(8);
  EXPECT_EQ(calls, 0);
  EXPECT_THROW(TAbDfInBitStream(nullptr, nullptr, 0), runtime::EAssertionFailed);
}

// With one byte per read both bytes still arrive for the 16-bit read, and what follows is only
// zero padding, never stale buffer contents.
TEST(TAbDfInBitStream, ShortReadsNeverExposeBytesNotDelivered) {
  ShortReadStream source({0xAB, 0xCD}, 1);
  TAbDfInBitStream bits(&source, nullptr, 0);
  EXPECT_EQ(bits.ReadBits(16), 0xCDAB);
  EXPECT_EQ(bits.PeekBits(16), 0u);
}

// ---- Huffman tree ------------------------------------------------------------------

TEST(TAbDfDecodeHuffmanTree, FixedLiteralTreeEntries) {
  // Entries pack extra bits in bits 24 and up, code length in bits 16 to 23 and the symbol below;
  // indices that differ only above a code's length give the same entry, as 0, 128, 256 and 384 do
  // for the 7-bit end-of-block code and 163 and 419 for an 8-bit code.
  const auto& tree = StaticLiteralTree();
  ASSERT_EQ(tree.LookupBitLength(), 9);
  EXPECT_EQ(tree.Decode(12), 0x00080000u);
  EXPECT_EQ(tree.Decode(268), 0x00080000u);
  for (uint32_t index : {0u, 128u, 256u, 384u}) EXPECT_EQ(tree.Decode(index), 0x00070100u);
  for (uint32_t index : {163u, 419u}) EXPECT_EQ(tree.Decode(index), (16u << 24) | (8u << 16) | 285u);
  EXPECT_EQ(EntryExtraBits(tree.Encode(286)), 99);
  EXPECT_EQ(EntryExtraBits(tree.Encode(287)), 99);
  EXPECT_THROW(tree.Decode(512), runtime::EAssertionFailed);
}

// Index 16 decodes to distance symbol 1 with a 5-bit code and no extra bits; index 15 to symbol 30
// with 14 extra bits.
TEST(TAbDfDecodeHuffmanTree, FixedDistanceTreeEntries) {
  const auto& tree = StaticDistanceTree();
  EXPECT_EQ(tree.Decode(16), (5u << 16) | 1u);
  EXPECT_EQ(tree.Decode(15), (14u << 24) | (5u << 16) | 30u);
}

// A single one-bit code still uses a two-entry table, with the unused pattern left unassigned; an
// all-zero length set gives a lookup length of 0 and no assigned entry.
TEST(TAbDfDecodeHuffmanTree, SingleCodeAndEmptyCode) {
  TAbDfDecodeHuffmanTree single(30, 15, tuDecode);
  const int32_t lengths[2] = {0, 1};
  single.Build(lengths, 0, 2, kAbDfDistanceExtraBits, 0);
  EXPECT_EQ(single.DecodeTableSize(), 2u);
  EXPECT_EQ(single.Decode(0), (1u << 16) | 1u);
  EXPECT_EQ(single.Decode(1), kAbDfUnassignedEntry);

  TAbDfDecodeHuffmanTree empty(30, 15, tuDecode);
  const int32_t zeros[4] = {};
  empty.Build(zeros, 0, 4, kAbDfDistanceExtraBits, 0);
  EXPECT_EQ(empty.LookupBitLength(), 0);
  EXPECT_EQ(empty.Decode(0), kAbDfUnassignedEntry);
}

// The tree accepts lengths up to its maximum of 7 and rejects an 8 with this message; a tree of
// one symbol asserts at construction.
TEST(TAbDfDecodeHuffmanTree, CodeLengthLimits) {
  TAbDfDecodeHuffmanTree tree(19, 7, tuDecode);
  int32_t lengths[19] = {};
  lengths[0] = 7;
  lengths[1] = 7;
  tree.Build(lengths, 0, 19, kAbDfLengthExtraBits, kAbDfNoExtraBits);
  EXPECT_EQ(tree.LookupBitLength(), 7);
  lengths[2] = 8;
  TAbDfDecodeHuffmanTree tooLong(19, 7, tuDecode);
  EXPECT_EQ(causeOf([&] { tooLong.Build(lengths, 0, 19, kAbDfLengthExtraBits, kAbDfNoExtraBits); }),
            "TAbDfDecodeHuffmanTree.Build: a code length is greater than 7");
  EXPECT_THROW(TAbDfDecodeHuffmanTree(1, 15, tuDecode), runtime::EAssertionFailed);
}

// ---- Output window -----------------------------------------------------------------

TEST(TAbDfOutputWindow, SlidesAt64KiBAndEmitsIn32KiBPieces) {
  // Constructed for Deflate, CRC-32, no output limit and real writes; 65,536 literals emit only
  // one 32 KiB piece, and the second leaves when Finish and destruction flush the rest.
  RecordingStream destination;
  const auto data = sequence(65536);
  uint32_t crc;
  {
    TAbDfOutputWindow window(&destination, false, true, 0, false, nullptr);
    for (uint8_t b : data) window.WriteLiteral(b);
    EXPECT_EQ(destination.WriteSizes, std::vector<int32_t>({32768}));
    crc = window.Finish();
  }
  EXPECT_EQ(destination.WriteSizes, std::vector<int32_t>({32768, 32768}));
  EXPECT_EQ(destination.Bytes(), data);
  EXPECT_EQ(crc, ~Crc32UpdateFast(0xFFFFFFFF, data.data(), data.size()));
}

// A distance shorter than the length copies bytes the copy itself just wrote, so "abc" with length
// 10 and distance 3 repeats the pattern to "abcabcabcabca".
TEST(TAbDfOutputWindow, OverlappingCopiesRepeatTheirOwnOutput) {
  struct Case {
    std::string prefix;
    int32_t length, distance;
    std::string expected;
  };
  const Case cases[] = {
      {"x", 258, 1, std::string(259, 'x')},
      {"abc", 10, 3, "abcabcabcabca"},
      {"abcdefghij", 5, 10, "abcdefghijabcde"},
      {"abcdefg", 30, 7, "abcdefgabcdefgabcdefgabcdefgabcdefgab"},
      {"0123456789abcdefghij", 40, 20, "0123456789abcdefghij0123456789abcdefghij0123456789abcdefghij"},
  };
  for (const Case& c : cases) {
    runtime::TMemoryStream destination;
    {
      TAbDfOutputWindow window(&destination, false, true, 0, false, nullptr);
      for (char ch : c.prefix) window.WriteLiteral(static_cast<uint8_t>(ch));
      window.CopyMatch(c.length, c.distance);
    }
    EXPECT_EQ(std::string(destination.Bytes().begin(), destination.Bytes().end()), c.expected);
  }
}

// Every copy path (long distances, one byte, short periods) against the byte-by-byte
// copy that defines the result, for lengths around the word sizes the paths use.
TEST(TAbDfOutputWindow, CopiesMatchAByteByByteCopyForEveryShortDistance) {
  // The 48-byte prefix covers every distance up to 40, and the expected string is built one byte
  // at a time from distance bytes back.
  std::string prefix;
  for (int i = 0; i < 48; ++i) prefix += static_cast<char>('A' + (i * 7) % 26);
  for (int32_t distance = 1; distance <= 40; ++distance) {
    for (int32_t length : {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 33, 100, 258}) {
      std::string expected = prefix;
      for (int32_t k = 0; k < length; ++k) expected += expected[expected.size() - static_cast<size_t>(distance)];
      runtime::TMemoryStream destination;
      {
        TAbDfOutputWindow window(&destination, false, true, 0, false, nullptr);
        for (char ch : prefix) window.WriteLiteral(static_cast<uint8_t>(ch));
        window.CopyMatch(length, distance);
        window.WriteLiteral('!');  // what follows a copy lands right after it
      }
      EXPECT_EQ(std::string(destination.Bytes().begin(), destination.Bytes().end()), expected + "!")
          << "distance " << distance << " length " << length;
    }
  }
}

// Both windows share one destination, but only the writing one adds bytes; the counting one must
// still total 70,000 + 258 and give the same checksum.
TEST(TAbDfOutputWindow, TestModeCountsWithTheSameChecksum) {
  runtime::TMemoryStream destination;
  TAbDfOutputWindow counting(&destination, false, true, 0, true, nullptr);
  TAbDfOutputWindow writing(&destination, false, true, 0, false, nullptr);
  for (TAbDfOutputWindow* w : {&counting, &writing}) {
    for (uint8_t b : sequence(70000)) w->WriteLiteral(b);
    w->CopyMatch(258, 1000);
  }
  const uint32_t counted = counting.Finish();
  EXPECT_EQ(counting.TotalWritten(), 70258);
  EXPECT_EQ(counted, writing.Finish());
  EXPECT_EQ(destination.Bytes().size(), 70258u);
}

// 500 literals and a 20-byte copy cross the 512 limit; the exception comes after the whole copy is
// written, so 520 bytes reach the destination. Limits above the cap are reduced to 65,536 for
// Deflate and 98,304 for Deflate64.
TEST(TAbDfOutputWindow, OutputLimitStopsAndKeepsWhatWasProduced) {
  runtime::TMemoryStream destination;
  {
    TAbDfOutputWindow window(&destination, false, true, 512, false, nullptr);
    for (int i = 0; i < 500; ++i) window.WriteLiteral('a');
    EXPECT_THROW(window.CopyMatch(20, 1), EAbPartSizedInflate);
  }
  EXPECT_EQ(destination.Bytes().size(), 520u);

  TAbDfOutputWindow deflate(&destination, false, true, 100000, false, nullptr);
  TAbDfOutputWindow deflate64(&destination, true, true, 100000, false, nullptr);
  EXPECT_EQ(deflate.OutputLimit(), 65536);
  EXPECT_EQ(deflate64.OutputLimit(), 98304);
}

// With nothing written, Adler-32 finishes at its start value 1 and CRC-32 at 0.
TEST(TAbDfOutputWindow, EmptyChecksums) {
  runtime::TMemoryStream destination;
  TAbDfOutputWindow adler(&destination, false, false, 0, false, nullptr);
  TAbDfOutputWindow crc(&destination, false, true, 0, false, nullptr);
  EXPECT_EQ(adler.Finish(), 1u);
  EXPECT_EQ(crc.Finish(), 0u);
}

// Repeated longest Deflate64 copies just below the write point stay inside the buffer
// and emit the same bytes as a plain byte-by-byte copy.
TEST(TAbDfOutputWindow, LongDeflate64CopiesNearTheEndOfTheBuffer) {
  // 98,303 literals put the write point one byte short of 98,304, then six copies of 65,538 bytes
  // at distance 65,536 each run well past it, checked against the byte-by-byte result.
  runtime::TMemoryStream destination;
  std::vector<uint8_t> expected;
  {
    TAbDfOutputWindow window(&destination, true, true, 0, false, nullptr);
    for (int i = 0; i < 98303; ++i) {
      const uint8_t b = static_cast<uint8_t>(i % 251);
      window.WriteLiteral(b);
      expected.push_back(b);
    }
    for (int k = 0; k < 6; ++k) {
      window.CopyMatch(65538, 65536);
      for (int i = 0; i < 65538; ++i) expected.push_back(expected[expected.size() - 65536]);
    }
  }
  EXPECT_EQ(destination.Bytes(), expected);
}

// ---- Settings, logger, checksums -----------------------------------------------------

TEST(TAbDeflateHelper, DefaultsAndSettingRules) {
  // Chain steps of 32 keep preset 'n'; 2 is raised to 4 and changes the preset to '?'; -1 is
  // stored unchanged.
  TAbDeflateHelper h;
  EXPECT_EQ(h.Options(), 15u);
  EXPECT_EQ(h.HeaderCheckValue(), -1);
  EXPECT_EQ(h.SourceSize(), 0);
  EXPECT_EQ(h.OutputLimit(), 0);
  EXPECT_TRUE(h.Passphrase().empty());
  EXPECT_TRUE(h.LogFileName().empty());
  EXPECT_EQ(h.PresetCode(), 'n');
  h.SetMaxChainSteps(32);
  EXPECT_EQ(h.PresetCode(), 'n');
  h.SetMaxChainSteps(2);
  EXPECT_EQ(h.MaxChainSteps(), 4);
  EXPECT_EQ(h.PresetCode(), '?');
  h.SetMaxChainSteps(-1);
  EXPECT_EQ(h.MaxChainSteps(), -1);

  TAbDeflateHelper source;
  source.SetPassphrase("pw");
  source.SetOptions(15 | dfoDeflate64);
  source.SetOnPercentStep([](int32_t) {});
  source.SetInputSize(11);
  TAbDeflateHelper target;
  target.SetOutputSize(22);
  // CopyFrom takes passphrase, options and callback, but the target's InputSize reads 0 rather
  // than 11 while its own OutputSize of 22 stays.
  target.CopyFrom(source);
  EXPECT_EQ(target.Passphrase(), "pw");
  EXPECT_EQ(target.Options(), 15u | dfoDeflate64);
  EXPECT_TRUE(static_cast<bool>(target.OnPercentStep()));
  EXPECT_EQ(target.InputSize(), 0);
  EXPECT_EQ(target.OutputSize(), 22);
}

// Each LogLine appends CR LF, so "one" and an empty line make 7 bytes, the position Seek reports;
// seeking elsewhere or reading asserts, as does an empty file name.
TEST(TAbLogger, WritesLinesWithCrLf) {
  testsupport::TempDir dir;
  {
    TAbLogger log(dir.Join("a.log"));
    log.LogLine("one");
    log.LogLine("");
    EXPECT_EQ(log.Seek(0, runtime::soCurrent), 7);
    EXPECT_THROW(log.Seek(1, runtime::soBeginning), runtime::EAssertionFailed);
    char c;
    EXPECT_THROW(log.Read(&c, 1), runtime::EAssertionFailed);
  }
  const auto bytes = testsupport::ReadNativeFile(dir.NativeJoin("a.log"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "one\r\n\r\n");
  EXPECT_THROW(TAbLogger(""), runtime::EAssertionFailed);
}

// Known check values for both sums; the Adler-32 of 100,000 bytes fed in 777-byte pieces must
// equal one call over all of it.
TEST(Checksums, KnownValues) {
  const std::string text = "123456789";
  EXPECT_EQ(~Crc32Update(0xFFFFFFFF, text.data(), 9), 0xCBF43926u);
  const std::string wiki = "Wikipedia";
  EXPECT_EQ(Adler32Update(1, wiki.data(), 9), 0x11E60398u);
  const std::vector<uint8_t> big(100000, 0xFF);  // several 4,096-byte chunks
  uint32_t piecewise = 1;
  for (size_t at = 0; at < big.size(); at += 777)
    piecewise = Adler32Update(piecewise, big.data() + at, static_cast<int32_t>(std::min<size_t>(777, big.size() - at)));
  EXPECT_EQ(Adler32Update(1, big.data(), 100000), piecewise);
}

// ---- Decrypting stream -------------------------------------------------------------

std::vector<uint8_t> encrypted(const std::string& password, uint8_t check, const std::vector<uint8_t>& plain) {
  // Builds an encrypted entry: 11 header bytes and the check byte, then the plain data, each byte
  // XORed with the key stream before the keys are updated with its plain value.
  TAbZipKeys keys;
  keys.InitKeys(password);
  std::vector<uint8_t> header = sequence(11);
  header.push_back(check);
  header.insert(header.end(), plain.begin(), plain.end());
  for (uint8_t& b : header) {
    const uint8_t p = b;
    b ^= keys.StreamByte();
    keys.UpdateKeys(p);
  }
  return header;
}

TEST(TAbDfDecryptStream, VerifiesTheHeaderAndDecrypts) {
  const auto plain = sequence(100);
  runtime::TMemoryStream source(encrypted("secret", 0xC3, plain));
  // Only the top byte 0xC3 of the check value is compared with the last header byte, so 0xC3123456
  // also passes; a failed check leaves the source at 0 so another try can start over.
  TAbDfDecryptStream wrong(&source, "guess", 0xC3000000);
  EXPECT_FALSE(wrong.CheckHeader());
  EXPECT_EQ(source.Position(), 0);
  TAbDfDecryptStream again(&source, "guess", 0xC3000000);
  EXPECT_FALSE(again.CheckHeader());
  EXPECT_EQ(source.Position(), 0);

  TAbDfDecryptStream right(&source, "secret", 0xC3123456);
  char none;
  // Reading before a successful CheckHeader asserts, a zero-length read returns 0, and writing is
  // never allowed.
  EXPECT_THROW(right.Read(&none, 1), runtime::EAssertionFailed);
  ASSERT_TRUE(right.CheckHeader());
  EXPECT_EQ(right.Read(&none, 0), 0);
  std::vector<uint8_t> out(100);
  EXPECT_EQ(right.Read(out.data(), 100), 100);
  EXPECT_EQ(out, plain);
  EXPECT_THROW(right.Write(out.data(), 1), runtime::EAssertionFailed);
}

TEST(TAbZipDecryptEngine, EmptyPasswordKeysAndPreconditions) {
  // An empty password leaves the three keys at their initial values shown here; the engine calls
  // below, made with these arguments, are assertion failures.
  TAbZipKeys keys;
  keys.InitKeys("");
  EXPECT_EQ(keys.Key0, 0x12345678u);
  EXPECT_EQ(keys.Key1, 0x23456789u);
  EXPECT_EQ(keys.Key2, 0x34567890u);
  TAbZipDecryptEngine engine;
  uint8_t header[12] = {};
  EXPECT_THROW(engine.VerifyHeader(header, "", 0), runtime::EAssertionFailed);
  EXPECT_THROW(engine.Decode(header, 1), runtime::EAssertionFailed);
}

}  // namespace
