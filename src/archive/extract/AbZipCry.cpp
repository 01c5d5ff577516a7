// Key schedule and byte decryption of the traditional PKWARE cipher (ZIP application
// note, "Traditional PKWARE Decryption"), with the legacy decoders' header loop:
// every attempt starts again from the first header byte with freshly derived keys.
#include "AbZipCry.h"

#include "AbExcept.h"
#include "AbUtils.h"

namespace {

// The key start values and the multiplier of the key update (application note).
constexpr uint32_t kKey0Start = 0x12345678;
constexpr uint32_t kKey1Start = 0x23456789;
constexpr uint32_t kKey2Start = 0x34567890;
constexpr uint32_t kKey1Multiplier = 134775813;

}  // namespace

TAbZDecoder::TAbZDecoder(std::string password, bool oneByteCheck, uint32_t checkValue,
                         runtime::TStream& source)
    : FCheckValue(checkValue), FOneByteCheck(oneByteCheck), FPassword(std::move(password)), FSource(source) {}

void TAbZDecoder::InitKeys(const std::string& password) {
  FKeys = {kKey0Start, kKey1Start, kKey2Start};
  for (char c : password) UpdateKeys(static_cast<uint8_t>(c));
}

void TAbZDecoder::UpdateKeys(uint8_t plain) {
  FKeys[0] = Crc32UpdateByte(plain, FKeys[0]);
  FKeys[1] = (FKeys[1] + (FKeys[0] & 0xFF)) * kKey1Multiplier + 1;
  FKeys[2] = Crc32UpdateByte(static_cast<uint8_t>(FKeys[1] >> 24), FKeys[2]);
}

uint8_t TAbZDecoder::DecryptByte(uint8_t cipher) {
  const uint32_t t = (FKeys[2] & 0xFFFF) | 2;
  const auto plain = static_cast<uint8_t>(cipher ^ (((t * (t ^ 1)) >> 8) & 0xFF));
  UpdateKeys(plain);
  return plain;
}

bool TAbZDecoder::ReadAndVerifyHeader() {
  const int32_t dataStart = FSource.Position();
  bool ok = false;
  for (int attempt = 0; !ok && attempt < FAttempts; ++attempt) {
    InitKeys(FPassword);
    FSource.Seek(dataStart, runtime::soBeginning);
    // A short read leaves stale bytes behind; the check below then fails like any
    // wrong password would.
    FSource.Read(FHeader.data(), kHeaderSize);
    for (auto& b : FHeader) b = DecryptByte(b);
    ok = FHeader[11] == static_cast<uint8_t>(FCheckValue >> 24) &&
         (FOneByteCheck || FHeader[10] == static_cast<uint8_t>(FCheckValue >> 16));
    if (!ok) RequestPassword(FPassword);
  }
  if (!ok) throw EAbZipInvalidPassword();
  return true;
}

void TAbZDecoder::DecodeBuffer(void* buffer, int32_t count) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  for (int32_t i = 0; i < count; ++i) bytes[i] = DecryptByte(bytes[i]);
}

void TAbZDecoder::RequestPassword(std::string& password) {
  if (!FOnNeedPassword) throw EAbZipInvalidPassword();
  FOnNeedPassword(*this, password);
}
