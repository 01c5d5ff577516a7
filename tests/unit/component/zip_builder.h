// Small ZIP archives built in code for the component and driver tests: stored or
// deflated entries (the deflate data is made of stored deflate blocks, so no encoder
// is needed), optionally encrypted with the traditional cipher, with the knobs the
// tests turn: flag bit 3 and where the encryption check byte comes from, version
// needed, a wrong CRC, a local name that differs from the central one.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "AbDfCryS.h"
#include "AbUtils.h"

namespace ziptest {

// Natural means Time when the entry uses a data descriptor and Crc otherwise (see BuildZip); Time
// takes the high byte of Entry::Time, Crc the top byte of the CRC after CrcXor.
enum class CheckSource { Natural, Crc, Time };

struct Entry {
  std::string Name{};
  std::vector<uint8_t> Data{};
  uint8_t Method = 0;       // 0 stored, 8 deflated
  std::string Password{};   // encrypted when not empty
  bool DataDescriptor = false;  // flag bit 3
  CheckSource Check = CheckSource::Natural;
  // Written as version needed in both headers; the central record's version made by is always 20.
  uint16_t Version = 20;
  uint16_t Time = PackDosTime(10, 20, 30);
  uint16_t Date = PackDosDate(2024, 3, 15);
  // XORed into the CRC of every header and descriptor and into the Crc check byte, so any nonzero
  // value makes a wrong CRC.
  uint32_t CrcXor = 0;
  std::string LocalName{};  // the local header's name, when it is to differ
};

// Starts from the all-ones preset and complements the result, the usual CRC-32 convention.
inline uint32_t crcOf(const std::vector<uint8_t>& data) {
  return ~Crc32UpdateFast(0xFFFFFFFF, data.data(), data.size());
}

// A linear congruential step per byte, keeping bits 16 to 23 of the state, so the same size and
// seed always give the same bytes.
inline std::vector<uint8_t> Pattern(size_t size, uint32_t seed = 1) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    data[i] = static_cast<uint8_t>(seed >> 16);
  }
  return data;
}

class Writer {
public:
  void u8(uint8_t v) { Bytes.push_back(v); }
  void u16(uint16_t v) {
    u8(static_cast<uint8_t>(v));
    u8(static_cast<uint8_t>(v >> 8));
  }
  // The low half goes first, so 0x04034B50 is written as 50 4B 03 04.
  void u32(uint32_t v) {
    u16(static_cast<uint16_t>(v));
    u16(static_cast<uint16_t>(v >> 16));
  }
  void bytes(const std::vector<uint8_t>& v) { Bytes.insert(Bytes.end(), v.begin(), v.end()); }
  void text(const std::string& s) { Bytes.insert(Bytes.end(), s.begin(), s.end()); }
  std::vector<uint8_t> Bytes;
};

// Deflate data of stored blocks (RFC 1951, 3.2.4): header bits, LEN, NLEN, bytes.
inline std::vector<uint8_t> StoredDeflate(const std::vector<uint8_t>& data) {
  Writer w;
  size_t at = 0;
  // A do-while, so empty data still gets one final block: 01 00 00 FF FF.
  do {
    // LEN is 16 bits: 70000 bytes become a 65535-byte block, then a final 4465-byte block.
    const size_t n = std::min<size_t>(65535, data.size() - at);
    const bool last = at + n == data.size();
    // Only BFINAL is set; BTYPE 00 and the remaining padding bits are zero, so LEN starts on the
    // next byte.
    w.u8(last ? 1 : 0);
    w.u16(static_cast<uint16_t>(n));
    w.u16(static_cast<uint16_t>(~n));
    w.bytes(std::vector<uint8_t>(data.begin() + static_cast<std::ptrdiff_t>(at),
                                 data.begin() + static_cast<std::ptrdiff_t>(at + n)));
    at += n;
  } while (at < data.size());
  return w.Bytes;
}

// The output is 12 bytes longer than plain; header and data run through one key stream, each byte
// XORed with the stream byte before the keys absorb the plain byte.
inline std::vector<uint8_t> Encrypt(const std::vector<uint8_t>& plain, const std::string& password, uint8_t check) {
  TAbZipKeys keys;
  keys.InitKeys(password);
  std::vector<uint8_t> header(12);
  for (int i = 0; i < 11; ++i) header[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 37 + 11);
  header[11] = check;
  std::vector<uint8_t> out;
  for (const std::vector<uint8_t>* part : {static_cast<const std::vector<uint8_t>*>(&header), &plain})
    for (uint8_t p : *part) {
      out.push_back(p ^ keys.StreamByte());
      keys.UpdateKeys(p);
    }
  return out;
}

// Local headers and data go straight into file while central records gather apart; they are
// appended after the last entry, followed by the end record.
inline std::vector<uint8_t> BuildZip(const std::vector<Entry>& entries) {
  Writer file;
  Writer central;
  for (const Entry& e : entries) {
    const uint32_t crc = crcOf(e.Data) ^ e.CrcXor;
    // Any method other than 8 keeps the data as it is.
    std::vector<uint8_t> payload = e.Method == 8 ? StoredDeflate(e.Data) : e.Data;
    uint16_t flags = e.DataDescriptor ? 0x0008 : 0;
    if (!e.Password.empty()) {
      CheckSource source = e.Check;
      if (source == CheckSource::Natural) source = e.DataDescriptor ? CheckSource::Time : CheckSource::Crc;
      const uint8_t check = source == CheckSource::Time ? static_cast<uint8_t>(e.Time >> 8)
                                                        : static_cast<uint8_t>(crc >> 24);
      // From here the payload size, used as the compressed size, includes the 12-byte encryption
      // header.
      payload = Encrypt(payload, e.Password, check);
      flags |= 0x0001;
    }
    // Taken before the signature is written, so the central record points at the local header.
    const uint32_t offset = static_cast<uint32_t>(file.Bytes.size());
    const std::string localName = e.LocalName.empty() ? e.Name : e.LocalName;
    file.u32(0x04034B50);
    file.u16(e.Version);
    file.u16(flags);
    file.u16(e.Method);
    file.u16(e.Time);
    file.u16(e.Date);
    // With flag bit 3, CRC and sizes are zero here and follow the data in a descriptor.
    file.u32(e.DataDescriptor ? 0 : crc);
    file.u32(e.DataDescriptor ? 0 : static_cast<uint32_t>(payload.size()));
    file.u32(e.DataDescriptor ? 0 : static_cast<uint32_t>(e.Data.size()));
    file.u16(static_cast<uint16_t>(localName.size()));
    file.u16(0);
    file.text(localName);
    file.bytes(payload);
    if (e.DataDescriptor) {
      file.u32(0x08074B50);
      file.u32(crc);
      file.u32(static_cast<uint32_t>(payload.size()));
      file.u32(static_cast<uint32_t>(e.Data.size()));
    }
    central.u32(0x02014B50);
    central.u16(20);
    central.u16(e.Version);
    central.u16(flags);
    central.u16(e.Method);
    central.u16(e.Time);
    central.u16(e.Date);
    central.u32(crc);
    central.u32(static_cast<uint32_t>(payload.size()));
    central.u32(static_cast<uint32_t>(e.Data.size()));
    central.u16(static_cast<uint16_t>(e.Name.size()));
    central.u16(0);
    central.u16(0);
    central.u16(0);
    central.u16(0);
    // External attributes 0x20; extra field, comment, disk start and internal attributes are all
    // zero.
    central.u32(0x20);
    central.u32(offset);
    central.text(e.Name);
  }
  // The central directory begins right after the last entry's data.
  const uint32_t directoryOffset = static_cast<uint32_t>(file.Bytes.size());
  file.bytes(central.Bytes);
  file.u32(0x06054B50);
  file.u16(0);
  file.u16(0);
  file.u16(static_cast<uint16_t>(entries.size()));
  file.u16(static_cast<uint16_t>(entries.size()));
  file.u32(static_cast<uint32_t>(central.Bytes.size()));
  file.u32(directoryOffset);
  file.u16(0);
  return file.Bytes;
}

}  // namespace ziptest
