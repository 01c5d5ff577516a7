// A minimal ZIP writer for tests: stored entries laid out field by field, so a test
// can build exactly the archive (or the damage) it needs without the engine's own
// record classes writing its input.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace modeltest {

struct Entry {
  std::string Name;
  std::string Data;
  uint32_t Attributes = 0x20;  // DOS archive bit
  uint16_t Time = 0x6000;      // 12:00:00
  uint16_t Date = 0x5821;      // 2024-01-01
};

inline uint32_t crc32Of(const std::string& data) {
  uint32_t reg = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    reg ^= c;
    for (int k = 0; k < 8; ++k) reg = (reg >> 1) ^ (0xEDB88320u & (0u - (reg & 1u)));
  }
  return ~reg;
}

class Bytes {
public:
  std::vector<uint8_t> Data;
  void U16(uint32_t v) { for (int i = 0; i < 2; ++i) Data.push_back(static_cast<uint8_t>(v >> (8 * i))); }
  void U32(uint32_t v) { for (int i = 0; i < 4; ++i) Data.push_back(static_cast<uint8_t>(v >> (8 * i))); }
  void Text(const std::string& s) { Data.insert(Data.end(), s.begin(), s.end()); }
  uint32_t Size() const { return static_cast<uint32_t>(Data.size()); }
};

struct BuildOptions {
  std::string Prefix;   // bytes before the archive (a stub); offsets count from the file start
  std::string Comment;  // archive comment
  std::string Trailer;  // bytes after the end record
};

inline std::vector<uint8_t> BuildZip(const std::vector<Entry>& entries, const BuildOptions& options = {}) {
  Bytes out;
  out.Text(options.Prefix);
  std::vector<uint32_t> offsets;
  for (const Entry& e : entries) {
    offsets.push_back(out.Size());
    out.U32(0x04034B50);                  // local header signature
    out.U16(10);                          // version needed
    out.U16(0);                           // flags
    out.U16(0);                           // method: stored
    out.U16(e.Time);
    out.U16(e.Date);
    out.U32(crc32Of(e.Data));
    out.U32(static_cast<uint32_t>(e.Data.size()));  // compressed size
    out.U32(static_cast<uint32_t>(e.Data.size()));  // uncompressed size
    out.U16(static_cast<uint32_t>(e.Name.size()));
    out.U16(0);                           // extra length
    out.Text(e.Name);
    out.Text(e.Data);
  }
  const uint32_t directoryOffset = out.Size();
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    out.U32(0x02014B50);                  // central header signature
    out.U16(20);                          // made by: MS-DOS, 2.0
    out.U16(10);                          // version needed
    out.U16(0);
    out.U16(0);
    out.U16(e.Time);
    out.U16(e.Date);
    out.U32(crc32Of(e.Data));
    out.U32(static_cast<uint32_t>(e.Data.size()));
    out.U32(static_cast<uint32_t>(e.Data.size()));
    out.U16(static_cast<uint32_t>(e.Name.size()));
    out.U16(0);                           // extra length
    out.U16(0);                           // comment length
    out.U16(0);                           // disk number start
    out.U16(0);                           // internal attributes
    out.U32(e.Attributes);
    out.U32(offsets[i]);
    out.Text(e.Name);
  }
  const uint32_t directorySize = out.Size() - directoryOffset;
  out.U32(0x06054B50);                    // end record signature
  out.U16(0);                             // this disk
  out.U16(0);                             // directory's disk
  out.U16(static_cast<uint32_t>(entries.size() & 0xFFFF));
  out.U16(static_cast<uint32_t>(entries.size() & 0xFFFF));
  out.U32(directorySize);
  out.U32(directoryOffset);
  out.U16(static_cast<uint32_t>(options.Comment.size()));
  out.Text(options.Comment);
  out.Text(options.Trailer);
  return out.Data;
}

}  // namespace modeltest
