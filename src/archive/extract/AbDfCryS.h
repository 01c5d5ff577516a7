// Reading PKWARE traditional encryption: the cipher state that verifies an entry's
// 12-byte encryption header and then decrypts in place, and a read-only stream over
// the archive stream that does both as it is read. Stored entries and Inflate read
// encrypted data through the stream; the legacy decoders keep a cipher of their own.
//
// A verified header proves little: with one checked byte about one wrong password in
// 256 passes, and the entry's CRC-32 catches the rest.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/streams.h"

// The three keys of the traditional cipher and the byte-wise key schedule.
struct TAbZipKeys {
  uint32_t Key0 = 0x12345678;
  uint32_t Key1 = 0x23456789;
  uint32_t Key2 = 0x34567890;

  // Starts from the standard values and feeds each byte of the password.
  void InitKeys(const std::string& password);
  void UpdateKeys(uint8_t plain);
  // The key-stream byte for the next cipher byte.
  uint8_t StreamByte() const {
    const uint32_t t = (Key2 & 0xFFFF) | 2;
    return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
  }
  // Decrypts one byte and advances the keys with the plaintext.
  uint8_t DecryptByte(uint8_t cipher) {
    const uint8_t plain = cipher ^ StreamByte();
    UpdateKeys(plain);
    return plain;
  }
  void DecryptBuffer(uint8_t* buffer, int32_t count);
};

class TAbZipDecryptEngine {
public:
  TAbZipDecryptEngine() = default;

  // Decrypts a copy of the 12 header bytes with the passphrase's keys; true when the
  // last one equals the top byte of checkValue. Afterwards the keys stand at the
  // first data byte.
  bool VerifyHeader(const uint8_t header[12], const std::string& passphrase, uint32_t checkValue);
  // Decrypts count bytes in place; only after a successful VerifyHeader.
  void Decode(void* buffer, int32_t count);
  bool Ready() const { return FReady; }

private:
  bool FReady = false;
  TAbZipKeys FKeys;
};

// Not owning its source. Seeks pass straight through to the source and leave the keys
// alone: Inflate uses that to hand back the bytes it read ahead.
class TAbDfDecryptStream : public runtime::TStream {
public:
  TAbDfDecryptStream(runtime::TStream* source, const std::string& passphrase, uint32_t checkValue);

  // Reads the 12 header bytes and verifies them. On failure the source goes back 12
  // bytes, so a new stream with another password reads the same header again.
  bool CheckHeader();

  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int32_t Seek(int32_t offset, runtime::TSeekOrigin origin) override;

private:
  uint32_t FCheckValue;
  TAbZipDecryptEngine FEngine;
  std::string FPassphrase;
  bool FReady = false;
  runtime::TStream* FSource;
};
