// TAbUnzipHelper against real archives (every shrunk, reduced and imploded entry of
// tests/data/legacy, checked by size and CRC-32 from the manifest and against the
// other encoder's output of the same content), against hand-made streams for the
// format's edge cases, and against corrupt input that must be refused cleanly.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "AbExcept.h"
#include "AbUnzPrc.h"
#include "AbUtils.h"
#include "legacy_test_util.h"
#include "test_support.h"

using legacytest::BitWriter;
using legacytest::ZipEntry;

namespace {

struct ManifestRow {
  std::string Archive;
  std::string Entry;
  int Method = 0;
  uint16_t Flags = 0;
  int32_t UncompressedSize = 0;
  uint32_t Crc = 0;
  std::string Sha256;
  std::string Password;
};

std::vector<ManifestRow> LoadLegacyManifest() {
  std::ifstream in(testsupport::NativeDataPath("legacy/MANIFEST.tsv"));
  std::vector<ManifestRow> rows;
  std::string line;
  std::getline(in, line);  // column names
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    std::string field;
    while (std::getline(fields, field, '\t')) f.push_back(field);
    if (f.size() < 9) continue;
    ManifestRow row;
    row.Archive = f[0];
    row.Entry = f[1];
    row.Method = std::stoi(f[2]);
    row.Flags = static_cast<uint16_t>(std::stoul(f[3], nullptr, 16));
    row.UncompressedSize = std::stoi(f[5]);
    row.Crc = static_cast<uint32_t>(std::stoul(f[6], nullptr, 16));
    row.Sha256 = f[7];
    row.Password = f[8] == "-" ? "" : f[8];
    if (row.Method >= 1 && row.Method <= 6) rows.push_back(row);  // stored entries are not ours
  }
  return rows;
}

std::string RowName(const testing::TestParamInfo<ManifestRow>& info) {
  std::string name = info.param.Archive + "_" + info.param.Entry;
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

struct Decoded {
  std::vector<uint8_t> Bytes;
  uint32_t Crc = 0;
  std::vector<std::string> Log;  // output writes, progress reports and the failure, in order
};

struct DecodeOptions {
  bool Reference = false;
  int AbortAtReport = 0;  // 1-based; 0 never aborts
};

Decoded DecodeEntry(const std::vector<uint8_t>& zip, const ZipEntry& entry, const std::string& password,
                    DecodeOptions options = {}) {
  Decoded result;
  runtime::TReadOnlyMemoryStream archive(zip.data(), static_cast<int32_t>(zip.size()));
  archive.SetPosition(entry.DataOffset);
  legacytest::RecordingStream out(result.Log);
  std::unique_ptr<TAbZDecoder> decoder;
  if (entry.Flags & 1) decoder = std::make_unique<TAbZDecoder>(password, true, entry.Crc, archive);
  TAbUnzipHelper helper(archive, decoder.get(), out);
  helper.SetCompressedSize(entry.CompressedSize);
  helper.SetUncompressedSize(entry.UncompressedSize);
  helper.SetCompressionMethod(static_cast<uint8_t>(entry.Method));
  helper.SetDictionarySize(entry.Flags & 2 ? 2 : 1);
  helper.SetShannonFanoTreeCount(entry.Flags & 4 ? 3 : 2);
  helper.SetReferenceDecoding(options.Reference);
  int reports = 0;
  helper.SetOnProgress([&](uint8_t percent, bool& abort) {
    result.Log.push_back("progress " + std::to_string(percent));
    abort = ++reports == options.AbortAtReport;
  });
  try {
    result.Crc = helper.DecodeAll();
  } catch (const runtime::Exception& e) {
    result.Log.push_back(std::string("failed ") + e.what());
  }
  result.Bytes = out.Bytes();
  return result;
}

uint32_t Crc32Of(const std::vector<uint8_t>& bytes) {
  return ~Crc32UpdateFast(0xFFFFFFFF, bytes.data(), bytes.size());
}

const std::vector<uint8_t>& ArchiveBytes(const std::string& name) {
  static std::map<std::string, std::vector<uint8_t>> cache;
  auto found = cache.find(name);
  if (found == cache.end())
    found = cache.emplace(name, testsupport::ReadNativeFile(testsupport::NativeDataPath("legacy/" + name))).first;
  return found->second;
}

ZipEntry FindEntry(const std::vector<uint8_t>& zip, const std::string& name) {
  for (const auto& e : legacytest::ReadZipEntries(zip))
    if (e.Name == name) return e;
  throw std::runtime_error("no entry " + name);
}

// ---- Real archives ---------------------------------------------------------------

class LegacyFixture : public testing::TestWithParam<ManifestRow> {};

TEST_P(LegacyFixture, DecodesByteExact) {
  const ManifestRow& row = GetParam();
  const auto& zip = ArchiveBytes(row.Archive);
  const ZipEntry entry = FindEntry(zip, row.Entry);
  ASSERT_EQ(entry.Method, row.Method);
  ASSERT_EQ(entry.Flags, row.Flags);

  const Decoded decoded = DecodeEntry(zip, entry, row.Password);
  for (const auto& line : decoded.Log) ASSERT_NE(line.rfind("failed", 0), 0u) << line;
  EXPECT_EQ(static_cast<int32_t>(decoded.Bytes.size()), row.UncompressedSize);
  EXPECT_EQ(decoded.Crc, row.Crc);
  EXPECT_EQ(Crc32Of(decoded.Bytes), row.Crc);

  // Every entry with the same content, whatever its encoder and method, decodes to
  // the same bytes.
  static std::map<std::string, std::vector<uint8_t>> bySha;
  auto [it, first] = bySha.emplace(row.Sha256, decoded.Bytes);
  if (!first) {
    EXPECT_TRUE(it->second == decoded.Bytes) << "differs from another entry with the same content";
  }
}

// The fast decoding (words from the input, table look-ups, copies served from
// memory) must look exactly like the reference (a byte and a bit at a time, copies
// read back through the window): the same writes reach the output stream,
// interleaved the same way with the same progress reports, and an abort leaves the
// same bytes behind.
TEST_P(LegacyFixture, FastDecodingMatchesTheReference) {
  const ManifestRow& row = GetParam();
  const auto& zip = ArchiveBytes(row.Archive);
  const ZipEntry entry = FindEntry(zip, row.Entry);
  for (int abortAt : {0, 2, 50}) {
    const Decoded fast = DecodeEntry(zip, entry, row.Password, {false, abortAt});
    const Decoded reference = DecodeEntry(zip, entry, row.Password, {true, abortAt});
    EXPECT_EQ(fast.Log, reference.Log) << "abort at report " << abortAt;
    EXPECT_TRUE(fast.Bytes == reference.Bytes) << "abort at report " << abortAt;
  }
}

// An entry cut short goes on with meaningless bits until the decoder notices the end,
// and what those bits make still reaches the output; the fast reader must hand out
// the same bits as the byte reader there, and notice the end at the same read. The
// cuts fall around the 4 KiB input blocks, where the fast reader hands over to the
// byte reader, and just before the real end.
TEST_P(LegacyFixture, CutShortEndsLikeTheReference) {
  const ManifestRow& row = GetParam();
  const auto& zip = ArchiveBytes(row.Archive);
  const ZipEntry full = FindEntry(zip, row.Entry);
  const int32_t header = full.Flags & 1 ? 12 : 0;
  for (int32_t cut : {1, 2, 3, 7, 100, 4095, 4096, 4097, 8191, 8193, -3, -2, -1}) {
    ZipEntry entry = full;
    const int32_t data = full.CompressedSize - header;
    const int32_t kept = cut > 0 ? cut : data + cut;
    if (kept <= 0 || kept >= data) continue;
    entry.CompressedSize = header + kept;
    const Decoded fast = DecodeEntry(zip, entry, row.Password, {false, 0});
    const Decoded reference = DecodeEntry(zip, entry, row.Password, {true, 0});
    EXPECT_EQ(fast.Log, reference.Log) << "cut to " << kept;
    EXPECT_TRUE(fast.Bytes == reference.Bytes) << "cut to " << kept;
    EXPECT_EQ(fast.Crc, reference.Crc) << "cut to " << kept;
  }
}

INSTANTIATE_TEST_SUITE_P(Legacy, LegacyFixture, testing::ValuesIn(LoadLegacyManifest()), RowName);

TEST(TAbUnzipHelper, ReportsEachPercentOnceUpTo100) {
  const auto& zip = ArchiveBytes("hw_implode_combos_text.zip");
  const Decoded decoded = DecodeEntry(zip, FindEntry(zip, "text_varied.i8k3t.txt"), "");
  std::vector<int> percents;
  for (const auto& line : decoded.Log)
    if (line.rfind("progress ", 0) == 0) percents.push_back(std::stoi(line.substr(9)));
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 100);
  for (size_t i = 1; i < percents.size(); ++i) EXPECT_LT(percents[i - 1], percents[i]);
}

TEST(TAbUnzipHelper, AbortFromProgressRaisesUserAbortAndKeepsWhatWasMade) {
  const auto& zip = ArchiveBytes("hw_shrink_text.zip");
  const Decoded decoded = DecodeEntry(zip, FindEntry(zip, "text_varied.txt"), "", {false, 1});
  ASSERT_FALSE(decoded.Log.empty());
  EXPECT_EQ(decoded.Log.back(), "failed Process aborted by user");
  // The first report comes with the first full output buffer.
  EXPECT_EQ(decoded.Bytes.size(), 32768u);
}

TEST(TAbUnzipHelper, WrongPasswordFailsBeforeAnyOutput) {
  const auto& zip = ArchiveBytes("hw_encrypted_basic.zip");
  const Decoded decoded = DecodeEntry(zip, FindEntry(zip, "log_repeats.txt"), "wrong");
  EXPECT_EQ(decoded.Log, std::vector<std::string>{"failed Cannot extract file - invalid password"});
}

// ---- Hand-made streams -------------------------------------------------------------

struct HandMade {
  const char* Name;
  int Method;
  int Dictionary;
  int Trees;
  std::vector<uint8_t> Input;
  int32_t UncompressedSize;
  std::vector<uint8_t> Expected;
};

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> Shrunk(std::initializer_list<std::pair<uint32_t, int>> codes) {
  BitWriter w;
  for (auto [code, width] : codes) w.Put(code, width);
  return w.Bytes();
}

// Reduce: empty follower sets everywhere, then the given raw 8-bit symbols.
std::vector<uint8_t> Reduced(std::initializer_list<uint8_t> symbols) {
  BitWriter w;
  for (int c = 0; c < 256; ++c) w.Put(0, 6);
  for (uint8_t s : symbols) w.Put(s, 8);
  return w.Bytes();
}

// Implode trees in which every value has the same length: value v gets the code
// (count - 1 - v) of that length, its most significant bit first.
void PutFlatTree(BitWriter& w, int count, int length) {
  const int bytes = count / 16;
  w.Put(static_cast<uint32_t>(bytes - 1), 8);
  for (int i = 0; i < bytes; ++i) w.Put(0xF0u | static_cast<uint32_t>(length - 1), 8);
}
struct ImplodeWriter {
  explicit ImplodeWriter(int trees) : Trees(trees) {
    if (trees == 3) PutFlatTree(W, 256, 8);
    PutFlatTree(W, 64, 6);
    PutFlatTree(W, 64, 6);
  }
  ImplodeWriter& Literal(uint8_t value) {
    W.Put(1, 1);
    if (Trees == 3) W.PutCode(255u - value, 8);
    else W.Put(value, 8);
    return *this;
  }
  // distance counts back from the byte before the next one (0 repeats the last byte)
  ImplodeWriter& Match(uint32_t distance, int lowBits, uint32_t lengthSymbol, int extra = -1) {
    W.Put(0, 1);
    W.Put(distance & ((1u << lowBits) - 1), lowBits);
    W.PutCode(63u - (distance >> lowBits), 6);
    W.PutCode(63u - lengthSymbol, 6);
    if (extra >= 0) W.Put(static_cast<uint32_t>(extra), 8);
    return *this;
  }
  int Trees;
  BitWriter W;
};

std::vector<HandMade> HandMadeCases() {
  std::vector<HandMade> cases;
  cases.push_back({"ShrinkOneCodeThenEnd", 1, 0, 0, Shrunk({{'Q', 9}}), 1, Bytes("Q")});
  // 257 is the next free code when it arrives: the previous string plus its first byte.
  cases.push_back({"ShrinkCodeNotYetDefined", 1, 0, 0, Shrunk({{'A', 9}, {257, 9}}), 3, Bytes("AAA")});
  cases.push_back({"ShrinkCodeWidthGrows", 1, 0, 0,
                   Shrunk({{'A', 9}, {'B', 9}, {256, 9}, {1, 9}, {257, 10}, {'C', 10}}), 5, Bytes("ABABC")});
  // After "A" "B" "AB" "C" the table holds 257 = AB, 258 = BA, 259 = ABC. The partial
  // clear frees the leaves 258 and 259 and keeps 257, the prefix of 259; the next
  // string defined ("C" + "A") lands in 258, the lowest free code, and 259 = ABD.
  cases.push_back({"ShrinkPartialClearKeepsPrefixes", 1, 0, 0,
                   Shrunk({{'A', 9}, {'B', 9}, {257, 9}, {'C', 9}, {256, 9}, {2, 9}, {257, 9}, {'D', 9},
                           {259, 9}, {258, 9}}),
                   13, Bytes("ABABCABDABDCA")});
  cases.push_back({"ReduceEscapedEscapeIsOneByte", 2, 0, 0, Reduced({'x', 0x90, 0, 'y'}), 3,
                   {'x', 0x90, 'y'}});
  // Factor 1: V = 0x85 gives length 5 and the top bit for the distance's high part.
  cases.push_back({"ReduceFactor1UsesTopBitOfV", 2, 0, 0, [] {
                     BitWriter w;
                     for (int c = 0; c < 256; ++c) w.Put(0, 6);
                     for (int i = 0; i < 300; ++i) w.Put(static_cast<uint32_t>('a' + i % 26), 8);
                     for (uint32_t s : {0x90u, 0x85u, 0x0Fu}) w.Put(s, 8);  // distance 256 + 15 + 1
                     return w.Bytes();
                   }(),
                   308, [] {
                     std::vector<uint8_t> v;
                     for (int i = 0; i < 300; ++i) v.push_back(static_cast<uint8_t>('a' + i % 26));
                     for (int i = 0; i < 8; ++i) v.push_back(v[v.size() - 272]);
                     return v;
                   }()});
  // Length 0x7F takes one more length byte: 127 + 2 + 3 bytes copied.
  cases.push_back({"ReduceFactor1LongLength", 2, 0, 0, Reduced({'z', 0x90, 0x7F, 2, 0}), 133,
                   std::vector<uint8_t>(133, 'z')});
  cases.push_back({"ReduceCopyBeforeStartGivesZeros", 5, 0, 0, Reduced({'k', 0x90, 0x01, 9}), 5,
                   {'k', 0, 0, 0, 0}});
  cases.push_back({"ReduceEmptyEntry", 3, 0, 0, Reduced({}), 0, {}});
  cases.push_back({"ImplodeTwoTreesRawLiteralsShortestMatchTwo", 6, 1, 2,
                   ImplodeWriter(2).Literal('p').Literal('q').Match(1, 6, 0).W.Bytes(), 4, Bytes("pqpq")});
  cases.push_back({"ImplodeThreeTreesShortestMatchThree", 6, 2, 3,
                   ImplodeWriter(3).Literal('p').Literal('q').Match(1, 7, 0).W.Bytes(), 5, Bytes("pqpqp")});
  cases.push_back({"ImplodeLength63TakesEightMoreBits", 6, 1, 2,
                   ImplodeWriter(2).Literal('r').Match(0, 6, 63, 10).W.Bytes(), 76, std::vector<uint8_t>(76, 'r')});
  cases.push_back({"ImplodeDistanceBeforeStartGivesZeros", 6, 1, 2,
                   ImplodeWriter(2).Literal('s').Match(200, 6, 1).W.Bytes(), 4, {'s', 0, 0, 0}});
  // The same in the middle of a long entry, where whole symbols are decoded from
  // words of the input and copies that need no flush are made at once: 321 's', the
  // copy from before the start, then runs repeating its last zero byte.
  cases.push_back({"ImplodeDistanceBeforeStartMidStream", 6, 1, 2, [] {
                     ImplodeWriter w(2);
                     w.Literal('s').Match(0, 6, 63, 255).Match(2000, 6, 1);
                     for (int i = 0; i < 312; ++i) w.Match(0, 6, 63, 255);
                     return w.W.Bytes();
                   }(),
                   321 + 3 + 312 * 320, [] {
                     std::vector<uint8_t> v(321, 's');
                     v.insert(v.end(), 3 + 312 * 320, 0);
                     return v;
                   }()});
  // The size is checked only between symbols: a match may run past it.
  cases.push_back({"ImplodeLastMatchRunsPastSize", 6, 1, 2,
                   ImplodeWriter(2).Literal('t').Match(0, 6, 4).W.Bytes(), 3, std::vector<uint8_t>(7, 't')});
  cases.push_back({"ImplodeEmptyEntry", 6, 2, 3, ImplodeWriter(3).W.Bytes(), 0, {}});
  return cases;
}

class LegacyHandMade : public testing::TestWithParam<HandMade> {};

TEST_P(LegacyHandMade, Decodes) {
  const HandMade& c = GetParam();
  for (bool reference : {false, true}) {
    runtime::TReadOnlyMemoryStream in(c.Input.data(), static_cast<int32_t>(c.Input.size()));
    runtime::TMemoryStream out;
    TAbUnzipHelper helper(in, nullptr, out);
    helper.SetCompressedSize(static_cast<int32_t>(c.Input.size()));
    helper.SetUncompressedSize(c.UncompressedSize);
    helper.SetCompressionMethod(static_cast<uint8_t>(c.Method));
    helper.SetDictionarySize(static_cast<uint8_t>(c.Dictionary));
    helper.SetShannonFanoTreeCount(static_cast<uint8_t>(c.Trees));
    helper.SetReferenceDecoding(reference);
    const uint32_t crc = helper.DecodeAll();
    EXPECT_EQ(out.Bytes(), c.Expected) << (reference ? "reference" : "fast");
    EXPECT_EQ(crc, Crc32Of(c.Expected)) << (reference ? "reference" : "fast");
  }
}

INSTANTIATE_TEST_SUITE_P(Legacy, LegacyHandMade, testing::ValuesIn(HandMadeCases()),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.Name); });

// ---- Corrupt input -----------------------------------------------------------------

enum class Expect { Corrupt, ReadError, InvalidMethod };

struct CorruptCase {
  const char* Name;
  int Method;
  int Trees;
  std::vector<uint8_t> Input;
  int32_t CompressedSize;  // -1: the input's size
  Expect Outcome;
  const char* Message;
};

std::vector<CorruptCase> CorruptCases() {
  std::vector<CorruptCase> cases;
  cases.push_back({"ShrinkCodeWiderThan13Bits", 1, 0,
                   Shrunk({{'A', 9}, {256, 9}, {1, 9}, {256, 10}, {1, 10}, {256, 11}, {1, 11}, {256, 12}, {1, 12},
                           {256, 13}, {1, 13}, {'B', 14}}),
                   -1, Expect::Corrupt, "Shrunk data is corrupt: code size above 13 bits"});
  // 258 arrives undefined; the next string is then given 258 itself as its prefix,
  // and decoding 258 walks that loop until the stack is full.
  cases.push_back({"ShrinkParentChainLongerThanStack", 1, 0, Shrunk({{'A', 9}, {258, 9}, {'A', 9}, {258, 9}}), -1,
                   Expect::Corrupt, "Shrunk data is corrupt: string longer than the decoder's stack"});
  // 258 gets the undefined 300 as its prefix; the partial clear then turns 300's free
  // marker into a parent far outside the table.
  cases.push_back({"ShrinkPrefixOutsideTheTable", 1, 0,
                   Shrunk({{'A', 9}, {300, 9}, {'A', 9}, {256, 9}, {2, 9}, {300, 9}}), -1, Expect::Corrupt,
                   "Shrunk data is corrupt: code refers to an undefined string"});
  cases.push_back({"ReduceMoreThan32Followers", 3, 0, Shrunk({{33, 6}, {0, 8}}), -1, Expect::Corrupt,
                   "Reduced data is corrupt: follower set of more than 32 bytes"});
  cases.push_back({"ImplodeTreeWithTooManyValues", 6, 2, [] {
                     BitWriter w;
                     w.Put(4, 8);  // five bytes of 16 values each for a 64-entry tree
                     for (int i = 0; i < 5; ++i) w.Put(0xF5, 8);
                     return w.Bytes();
                   }(),
                   -1, Expect::Corrupt, "Imploded data is corrupt: code lengths for more values than the tree holds"});
  cases.push_back({"CompressedSizeBeyondTheData", 1, 0, Shrunk({{'A', 9}, {'B', 9}}), 100, Expect::ReadError,
                   "Error reading archive"});
  cases.push_back({"UnknownMethod", 7, 0, {1, 2, 3}, -1, Expect::InvalidMethod,
                   "Cannot extract file - unsupported compression method"});
  return cases;
}

class LegacyCorrupt : public testing::TestWithParam<CorruptCase> {};

TEST_P(LegacyCorrupt, IsRefused) {
  const CorruptCase& c = GetParam();
  runtime::TReadOnlyMemoryStream in(c.Input.data(), static_cast<int32_t>(c.Input.size()));
  runtime::TMemoryStream out;
  TAbUnzipHelper helper(in, nullptr, out);
  helper.SetCompressedSize(c.CompressedSize < 0 ? static_cast<int32_t>(c.Input.size()) : c.CompressedSize);
  helper.SetUncompressedSize(1 << 20);
  helper.SetCompressionMethod(static_cast<uint8_t>(c.Method));
  helper.SetShannonFanoTreeCount(static_cast<uint8_t>(c.Trees));
  try {
    helper.DecodeAll();
    FAIL() << "accepted";
  } catch (const EAbException& e) {
    EXPECT_EQ(e.Message(), c.Message);
    switch (c.Outcome) {
      case Expect::Corrupt: EXPECT_EQ(e.ErrorCode, 0); break;
      case Expect::ReadError: EXPECT_NE(dynamic_cast<const EAbReadError*>(&e), nullptr); break;
      case Expect::InvalidMethod: EXPECT_NE(dynamic_cast<const EAbZipInvalidMethod*>(&e), nullptr); break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Legacy, LegacyCorrupt, testing::ValuesIn(CorruptCases()),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.Name); });

TEST(TAbUnzipHelper, SpannedEntryContinuesOnTheNextDisk) {
  const std::vector<uint8_t> data = Shrunk({{'A', 9}, {'B', 9}, {257, 9}, {'C', 9}});
  const std::vector<uint8_t> first(data.begin(), data.begin() + 2);
  const std::vector<uint8_t> second(data.begin() + 2, data.end());
  runtime::TReadOnlyMemoryStream disk0(first.data(), 2);
  runtime::TReadOnlyMemoryStream disk1(second.data(), static_cast<int32_t>(second.size()));
  runtime::TMemoryStream out;
  TAbUnzipHelper helper(disk0, nullptr, out);
  helper.SetCompressedSize(static_cast<int32_t>(data.size()));
  helper.SetUncompressedSize(5);
  helper.SetCompressionMethod(1);
  helper.SetSpanned(true);
  helper.SetCurrentDisk(3);
  std::vector<int32_t> asked;
  helper.SetOnRequestVolume([&](int32_t disk, runtime::TStream*& stream, bool&) {
    asked.push_back(disk);
    stream = &disk1;
  });
  helper.DecodeAll();
  EXPECT_EQ(out.Bytes(), Bytes("ABABC"));
  EXPECT_EQ(asked, std::vector<int32_t>{4});
  EXPECT_EQ(&helper.ArchiveStream(), &disk1);
}

TEST(TAbUnzipHelper, SpannedEntryWithoutDiskSourceOrWithRefusedDiskFails) {
  const std::vector<uint8_t> data = Shrunk({{'A', 9}, {'B', 9}, {'C', 9}});
  for (bool refuse : {false, true}) {
    runtime::TReadOnlyMemoryStream disk0(data.data(), 2);
    runtime::TMemoryStream out;
    TAbUnzipHelper helper(disk0, nullptr, out);
    helper.SetCompressedSize(static_cast<int32_t>(data.size()));
    helper.SetUncompressedSize(3);
    helper.SetCompressionMethod(1);
    helper.SetSpanned(true);
    if (refuse) {
      helper.SetOnRequestVolume([](int32_t, runtime::TStream*&, bool& abort) { abort = true; });
      EXPECT_THROW(helper.DecodeAll(), EAbUserAbort);
    } else {
      EXPECT_THROW(helper.DecodeAll(), EAbZipBadSpanStream);
    }
    EXPECT_EQ(out.Bytes(), Bytes("A"));  // what was made before the failure is kept
  }
}

TEST(TAbUnzipHelper, OutputWriteFailureIsTheStreamWriteError) {
  const auto& zip = ArchiveBytes("hw_shrink_text.zip");
  const ZipEntry entry = FindEntry(zip, "text_varied.txt");
  runtime::TReadOnlyMemoryStream archive(zip.data(), static_cast<int32_t>(zip.size()));
  archive.SetPosition(entry.DataOffset);
  legacytest::LimitedStream out(1000);
  TAbUnzipHelper helper(archive, nullptr, out);
  helper.SetCompressedSize(entry.CompressedSize);
  helper.SetUncompressedSize(entry.UncompressedSize);
  helper.SetCompressionMethod(1);
  EXPECT_THROW(helper.DecodeAll(), runtime::EWriteError);
}

}  // namespace
