// Traditional PKWARE decryption (the ZIP application note's key schedule, unchanged)
// and the decrypting stream that Inflate and the stored-entry path read through.
#include "AbDfCryS.h"

#include "AbUtils.h"

void TAbZipKeys::InitKeys(const std::string& password) {
  // Reset on every call, so a password always yields the same keys, whatever the object was used
  // for before.
  Key0 = 0x12345678;
  Key1 = 0x23456789;
  Key2 = 0x34567890;
  // The cast feeds characters with the high bit set as 128 to 255 instead of sign-extending them.
  for (const char c : password) UpdateKeys(static_cast<uint8_t>(c));
}

void TAbZipKeys::UpdateKeys(uint8_t plain) {
  Key0 = Crc32UpdateByte(plain, Key0);
  // Unsigned arithmetic, so the product wraps modulo 2^32.
  Key1 = (Key1 + (Key0 & 0xFF)) * 134775813u + 1;
  Key2 = Crc32UpdateByte(static_cast<uint8_t>(Key1 >> 24), Key2);
}

void TAbZipKeys::DecryptBuffer(uint8_t* buffer, int32_t count) {
  // Each byte's plaintext advances the keys, so bytes must be decrypted in stream order; a count
  // of zero or less does nothing.
  for (int32_t i = 0; i < count; ++i) buffer[i] = DecryptByte(buffer[i]);
}

bool TAbZipDecryptEngine::VerifyHeader(const uint8_t header[12], const std::string& passphrase,
                                       uint32_t checkValue) {
  runtime::Assert(!passphrase.empty(), "TAbZipDecryptEngine.VerifyHeader: need a passphrase");
  FKeys.InitKeys(passphrase);
  uint8_t plain[12];
  // All 12 bytes are decrypted although only the last is checked, because the keys must step over
  // the whole header to stand at the first data byte.
  for (int i = 0; i < 12; ++i) plain[i] = FKeys.DecryptByte(header[i]);
  // Only the top byte is compared: for a checkValue of 0xA1B2C3D4 the last header byte must
  // decrypt to 0xA1.
  FReady = plain[11] == static_cast<uint8_t>(checkValue >> 24);
  return FReady;
}

void TAbZipDecryptEngine::Decode(void* buffer, int32_t count) {
  runtime::Assert(FReady, "TAbZipDecryptEngine.Decode: must successfully call VerifyHeader first");
  FKeys.DecryptBuffer(static_cast<uint8_t*>(buffer), count);
}

TAbDfDecryptStream::TAbDfDecryptStream(runtime::TStream* source, const std::string& passphrase,
                                       uint32_t checkValue)
    : FCheckValue(checkValue), FPassphrase(passphrase), FSource(source) {}

bool TAbDfDecryptStream::CheckHeader() {
  uint8_t header[12];
  FSource->ReadBuffer(header, sizeof header);
  FReady = FEngine.VerifyHeader(header, FPassphrase, FCheckValue);
  // The keys have already moved over the header, so a retry needs a new stream, which starts from
  // the passphrase again.
  if (!FReady) FSource->Seek(-12, runtime::soCurrent);
  return FReady;
}

int32_t TAbDfDecryptStream::Read(void* buffer, int32_t count) {
  runtime::Assert(FReady, "TAbDfDecryptStream.Read: the stream header has not been verified");
  const int32_t got = FSource->Read(buffer, count);
  // Only the bytes actually delivered are decrypted, so a short read keeps the keys in step with
  // the source.
  if (got > 0) FEngine.Decode(buffer, got);
  return got;
}

int32_t TAbDfDecryptStream::Write(const void*, int32_t) {
  runtime::Assert(false, "TAbDfDecryptStream.Write: the stream is read-only");
  return 0;
}

int32_t TAbDfDecryptStream::Seek(int32_t offset, runtime::TSeekOrigin origin) {
  // The source moves but the keys do not.
  return FSource->Seek(offset, origin);
}
