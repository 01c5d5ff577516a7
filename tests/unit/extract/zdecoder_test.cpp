// TAbZDecoder: which header bytes are checked against which part of the check value,
// how passwords are asked for and how many attempts are made, and that the data
// after an accepted header decrypts.
#include <gtest/gtest.h>

#include "AbExcept.h"
#include "AbZipCry.h"
#include "legacy_test_util.h"

namespace {

constexpr uint32_t kCrc = 0x9A3B1234;
constexpr uint16_t kModTime = 0x5C21;
constexpr uint32_t kTimeCheck = uint32_t{kModTime} << 16;  // entries with bit 3 set

std::vector<uint8_t> EncryptEntry(const std::string& password, uint32_t checkValue, const std::string& text) {
  std::vector<uint8_t> plain = legacytest::MakeCryptHeader(checkValue);
  plain.insert(plain.end(), text.begin(), text.end());
  return legacytest::ZipCrypto(password).Encrypt(plain);
}

struct HeaderCase {
  const char* Name;
  uint32_t HeaderMadeFor;  // check value whose bytes the header carries
  uint32_t CheckValue;     // check value the decoder is given
  bool OneByteCheck;
  bool Accepted;
};

class ZDecoderHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(ZDecoderHeader, ChecksTheRightBytes) {
  const HeaderCase& c = GetParam();
  const auto data = EncryptEntry("secret", c.HeaderMadeFor, "payload");
  runtime::TReadOnlyMemoryStream source(data.data(), static_cast<int32_t>(data.size()));
  TAbZDecoder decoder("secret", c.OneByteCheck, c.CheckValue, source);
  if (!c.Accepted) {
    EXPECT_THROW(decoder.ReadAndVerifyHeader(), EAbZipInvalidPassword);
    return;
  }
  ASSERT_TRUE(decoder.ReadAndVerifyHeader());
  EXPECT_EQ(source.Position(), 12);
  std::vector<uint8_t> rest(7);
  source.ReadBuffer(rest.data(), 7);
  decoder.DecodeBuffer(rest.data(), 7);
  EXPECT_EQ(std::string(rest.begin(), rest.end()), "payload");
}

INSTANTIATE_TEST_SUITE_P(
    Legacy, ZDecoderHeader,
    testing::Values(
        HeaderCase{"TopByteOfCrcAccepted", kCrc, kCrc, true, true},
        // Only byte 11 counts in the one-byte mode: byte 10 may be anything.
        HeaderCase{"OtherBytesIgnoredInOneByteMode", kCrc ^ 0x00FF0000, kCrc, true, true},
        HeaderCase{"TopByteOfCrcWrong", kCrc ^ 0x01000000, kCrc, true, false},
        HeaderCase{"ModTimeHighByteForDataDescriptorEntries", kTimeCheck, kTimeCheck, true, true},
        // A header made for the time but checked against the CRC (or the reverse) fails.
        HeaderCase{"ModTimeHeaderCheckedAgainstCrc", kTimeCheck, kCrc, true, false},
        HeaderCase{"CrcHeaderCheckedAgainstModTime", kCrc, kTimeCheck, true, false},
        HeaderCase{"TwoByteModeAccepted", kCrc, kCrc, false, true},
        HeaderCase{"TwoByteModeSecondByteWrong", kCrc ^ 0x00010000, kCrc, false, false}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.Name); });

TEST(TAbZDecoder, AsksForAnotherPasswordAfterAFailedCheck) {
  const auto data = EncryptEntry("right", kCrc, "x");
  runtime::TReadOnlyMemoryStream source(data.data(), static_cast<int32_t>(data.size()));
  TAbZDecoder decoder("wrong", true, kCrc, source);
  int asked = 0;
  decoder.SetOnNeedPassword([&](TAbZDecoder& sender, std::string& password) {
    EXPECT_EQ(&sender, &decoder);
    EXPECT_EQ(password, "wrong");  // the handler sees the password that failed
    ++asked;
    password = "right";
  });
  EXPECT_TRUE(decoder.ReadAndVerifyHeader());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(decoder.Password(), "right");
  EXPECT_EQ(source.Position(), 12);
}

// Three attempts, three requests; the last answer is never tried. Every attempt reads
// the header again from the same place.
TEST(TAbZDecoder, GivesUpAfterItsAttempts) {
  auto data = EncryptEntry("right", kCrc, "x");
  data.insert(data.begin(), {0xEE, 0xEE});
  legacytest::CountingStream source(data.data(), static_cast<int32_t>(data.size()));
  source.SetPosition(2);
  TAbZDecoder decoder("wrong", true, kCrc, source);
  std::vector<std::string> answers = {"bad1", "bad2", "right"};
  size_t asked = 0;
  decoder.SetOnNeedPassword([&](TAbZDecoder&, std::string& password) { password = answers[asked++]; });
  EXPECT_THROW(decoder.ReadAndVerifyHeader(), EAbZipInvalidPassword);
  EXPECT_EQ(asked, 3u);
  EXPECT_EQ(source.Reads, 3);
  EXPECT_EQ(source.Position(), 14);
}

TEST(TAbZDecoder, EmptyAnswerIsTriedLikeAnyOther) {
  const auto data = EncryptEntry("", kCrc, "x");
  runtime::TReadOnlyMemoryStream source(data.data(), static_cast<int32_t>(data.size()));
  TAbZDecoder decoder("wrong", true, kCrc, source);
  decoder.SetOnNeedPassword([](TAbZDecoder&, std::string& password) { password.clear(); });
  EXPECT_TRUE(decoder.ReadAndVerifyHeader());
}

TEST(TAbZDecoder, WithoutHandlerTheFirstFailureIsInvalidPassword) {
  const auto data = EncryptEntry("right", kCrc, "x");
  runtime::TReadOnlyMemoryStream source(data.data(), static_cast<int32_t>(data.size()));
  TAbZDecoder decoder("wrong", true, kCrc, source);
  try {
    decoder.ReadAndVerifyHeader();
    FAIL();
  } catch (const EAbZipInvalidPassword& e) {
    EXPECT_EQ(e.ErrorCode, 4);
    EXPECT_EQ(e.Message(), "Cannot extract file - invalid password");
  }
}

TEST(TAbZDecoder, NoAttemptsFailsWithoutReading) {
  const auto data = EncryptEntry("right", kCrc, "x");
  legacytest::CountingStream source(data.data(), static_cast<int32_t>(data.size()));
  TAbZDecoder decoder("right", true, kCrc, source);
  decoder.SetAttempts(0);
  EXPECT_THROW(decoder.ReadAndVerifyHeader(), EAbZipInvalidPassword);
  EXPECT_EQ(source.Reads, 0);
}

// The keys run on across calls: decrypting in pieces gives what one call gives.
TEST(TAbZDecoder, DecodeBufferContinuesAcrossBlocks) {
  const std::string text(5000, 'q');
  const auto data = EncryptEntry("pw", kCrc, text);
  runtime::TReadOnlyMemoryStream source(data.data(), static_cast<int32_t>(data.size()));
  TAbZDecoder decoder("pw", true, kCrc, source);
  ASSERT_TRUE(decoder.ReadAndVerifyHeader());
  std::vector<uint8_t> rest(data.begin() + 12, data.end());
  decoder.DecodeBuffer(rest.data(), 4096);
  decoder.DecodeBuffer(rest.data() + 4096, static_cast<int32_t>(rest.size()) - 4096);
  EXPECT_EQ(std::string(rest.begin(), rest.end()), text);
}

}  // namespace
