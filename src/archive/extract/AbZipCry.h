// The traditional PKWARE cipher as the legacy decoders use it: the unzip helper reads
// a block of compressed bytes and decrypts it in place with DecodeBuffer. Unlike the
// decrypting stream used for stored and inflated entries, this decoder runs its own
// header check loop and asks for another password itself after each failed check.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "runtime/streams.h"

class TAbZDecoder;

// (Sender, var NewPassword): the shape of the archive's TAbNeedPasswordEvent with the
// decoder as Sender. Whatever the handler leaves in NewPassword, empty included, is the
// next password tried.
using TAbZDecoderNeedPassword = std::function<void(TAbZDecoder& Sender, std::string& NewPassword)>;

class TAbZDecoder {
public:
  static constexpr int32_t kHeaderSize = 12;

  // oneByteCheck: only the last header byte is compared with the check value's top
  // byte; otherwise the byte before it must also equal bits 16 to 23.
  TAbZDecoder(std::string password, bool oneByteCheck, uint32_t checkValue, runtime::TStream& source);
  virtual ~TAbZDecoder() = default;
  TAbZDecoder(const TAbZDecoder&) = delete;
  TAbZDecoder& operator=(const TAbZDecoder&) = delete;

  // True with the source right after the header and the keys ready for the data;
  // EAbZipInvalidPassword when every attempt failed.
  bool ReadAndVerifyHeader();
  // Decrypts in place with the current keys.
  void DecodeBuffer(void* buffer, int32_t count);

  void SetOnNeedPassword(TAbZDecoderNeedPassword handler) { FOnNeedPassword = std::move(handler); }
  const std::string& Password() const { return FPassword; }
  void SetPassword(std::string password) { FPassword = std::move(password); }
  uint8_t Attempts() const { return FAttempts; }
  void SetAttempts(uint8_t attempts) { FAttempts = attempts; }

protected:
  // Without a handler: EAbZipInvalidPassword.
  virtual void RequestPassword(std::string& password);

private:
  void InitKeys(const std::string& password);
  void UpdateKeys(uint8_t plain);
  uint8_t DecryptByte(uint8_t cipher);

  std::array<uint32_t, 3> FKeys{};
  std::array<uint8_t, kHeaderSize> FHeader{};
  uint32_t FCheckValue;
  bool FOneByteCheck;
  TAbZDecoderNeedPassword FOnNeedPassword;
  std::string FPassword;
  uint8_t FAttempts = 3;
  runtime::TStream& FSource;
};
