// Inflate's settings and results: progress and abort, the output limit, test mode,
// no settings at all, the log file, and where the streams are left on each outcome.
// The data is a 7-Zip Deflate64 entry (209,000 bytes) so it needs no zlib.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AbDfDec.h"
#include "AbUtils.h"
#include "inflate_test_util.h"
#include "test_support.h"

using namespace inflatetest;

namespace {

struct Fixture {
  std::vector<uint8_t> compressed;
  ZipEntry entry;
};

const Fixture& farRepeat() {
  static const Fixture f = [] {
    Fixture x;
    const auto zip = testsupport::ReadNativeFile(testsupport::NativeDataPath("inflate/d64-far-repeat.zip"));
    x.entry = ReadZipEntries(zip).at(0);
    x.compressed = EntryData(zip, x.entry);
    return x;
  }();
  return f;
}

TEST(InflateOptions, ProgressUsesTheSourceSizeAndAbortEndsQuietly) {
  runtime::TMemoryStream source(farRepeat().compressed);
  runtime::TMemoryStream destination;
  TAbDeflateHelper helper;
  helper.SetOptions(15 | dfoDeflate64);
  helper.SetSourceSize(-1);
  std::vector<int32_t> percents;
  helper.SetOnPercentStep([&](int32_t p) { percents.push_back(p); });
  EXPECT_EQ(Inflate(&source, &destination, &helper), farRepeat().entry.Crc);
  // 16,384 of 20,341 bytes, then the rest, then a last refill that reads nothing but
  // completes the final word with zero bytes.
  EXPECT_EQ(percents, std::vector<int32_t>({81, 100, 100}));

  runtime::TMemoryStream again(farRepeat().compressed);
  runtime::TMemoryStream partial;
  helper.SetOnPercentStep([](int32_t) { throw EAbAbortProgress(); });
  EXPECT_EQ(Inflate(&again, &partial, &helper), 0u);
  EXPECT_EQ(helper.OutputSize(), static_cast<int32_t>(partial.Bytes().size()));
  EXPECT_EQ(EAbAbortProgress().Message(), "Process aborted by user");
}

TEST(InflateOptions, OutputLimitEndsWithResultZeroAndTheFirstBytes) {
  runtime::TMemoryStream source(farRepeat().compressed);
  runtime::TMemoryStream destination;
  TAbDeflateHelper helper;
  helper.SetOptions(15 | dfoDeflate64);
  helper.SetOutputLimit(512);
  EXPECT_EQ(Inflate(&source, &destination, &helper), 0u);
  const auto& out = destination.Bytes();
  EXPECT_GE(out.size(), 512u);
  EXPECT_LT(out.size(), 512u + 65538u);
  EXPECT_EQ(helper.OutputSize(), static_cast<int32_t>(out.size()));
  EXPECT_GT(helper.InputSize(), 0);
  EXPECT_EQ(source.Position(), helper.InputSize());
}

TEST(InflateOptions, TestModeWritesNothingAndReportsTheSize) {
  runtime::TMemoryStream source(farRepeat().compressed);
  runtime::TMemoryStream destination;
  TAbDeflateHelper helper;
  helper.SetOptions(15 | dfoDeflate64 | dfoTestOnly);
  EXPECT_EQ(Inflate(&source, &destination, &helper), farRepeat().entry.Crc);
  EXPECT_TRUE(destination.Bytes().empty());
  EXPECT_EQ(helper.OutputSize(), static_cast<int32_t>(farRepeat().entry.UncompressedSize));
  EXPECT_EQ(helper.InputSize(), static_cast<int32_t>(farRepeat().entry.CompressedSize));
}

TEST(InflateOptions, OutputLeavesIn32KiBPieces) {
  runtime::TMemoryStream source(farRepeat().compressed);
  RecordingStream destination;
  TAbDeflateHelper helper;
  helper.SetOptions(15 | dfoDeflate64);
  Inflate(&source, &destination, &helper);
  ASSERT_GE(destination.WriteSizes.size(), 2u);
  for (size_t i = 0; i + 1 < destination.WriteSizes.size(); ++i) EXPECT_EQ(destination.WriteSizes[i], 32768);
}

TEST(InflateOptions, NoSettingsMeansDeflateAndCrc32) {
  runtime::TMemoryStream source({0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c'});
  runtime::TMemoryStream destination;
  EXPECT_EQ(Inflate(&source, &destination, nullptr), 0x352441C2u);
  EXPECT_EQ(std::string(destination.Bytes().begin(), destination.Bytes().end()), "abc");
  EXPECT_EQ(source.Position(), 8);
}

TEST(InflateOptions, LogFileForCorruptData) {
  testsupport::TempDir dir;
  runtime::TMemoryStream source({0x07});
  runtime::TMemoryStream destination;
  TAbDeflateHelper helper;
  helper.SetLogFileName(dir.Join("inflate.log"));
  EXPECT_THROW(Inflate(&source, &destination, &helper), EAbInflateError);
  const auto bytes = testsupport::ReadNativeFile(dir.NativeJoin("inflate.log"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "INFLATING STREAM...\r\nNeed to recompile the app with UseLogging turned on\r\n"
            "Internal exception raised: starting new block, but invalid block type [Inflate]\r\n");
}

// Corrupt data: what was produced reaches the destination, the caller's results stay.
TEST(InflateOptions, CorruptDataKeepsTheOutputSoFar) {
  BitWriter w;
  w.Header(false, 0);
  for (uint8_t b : {uint8_t(3), uint8_t(0), uint8_t(0xFC), uint8_t(0xFF), uint8_t('x'), uint8_t('y'), uint8_t('z')}) w.Byte(b);
  w.Header(true, 3);
  runtime::TMemoryStream source(w.Bytes());
  runtime::TMemoryStream destination;
  TAbDeflateHelper helper;
  helper.SetInputSize(-5);
  EXPECT_THROW(Inflate(&source, &destination, &helper), EAbInflateError);
  EXPECT_EQ(std::string(destination.Bytes().begin(), destination.Bytes().end()), "xyz");
  EXPECT_EQ(helper.InputSize(), -5);
  EXPECT_EQ(source.Position(), 9);  // the bad block header's byte counts as consumed
}

// A truncated stream whose end-of-block code falls into the zero bytes appended to
// complete its last word: the source is not moved past its end.
TEST(InflateOptions, ConsumingTheAppendedZerosDoesNotPassTheEnd) {
  runtime::TMemoryStream source({0x4B});
  runtime::TMemoryStream destination;
  TAbDeflateHelper helper;
  Inflate(&source, &destination, &helper);
  EXPECT_EQ(helper.InputSize(), 1);
  EXPECT_EQ(source.Position(), 1);
}

}  // namespace
