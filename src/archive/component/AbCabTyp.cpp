// Cabinet header check (the CFHEADER of the Microsoft cabinet format): signature
// "MSCF", the cabinet's total size and its file count.
#include "AbCabTyp.h"

#include <cstdint>

#include "runtime/streams.h"

namespace {

constexpr int32_t kHeaderSize = 36;
constexpr uint8_t kSignature[4] = {'M', 'S', 'C', 'F'};

uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

TAbCabinetReader::TAbCabinetReader(const std::string& fileName) {
  runtime::TFileStream file(fileName, runtime::fmOpenRead | runtime::fmShareDenyNone);
  uint8_t header[kHeaderSize] = {};
  if (file.Read(header, kHeaderSize) != kHeaderSize) throw EAbInvalidCabFile();
  for (int i = 0; i < 4; ++i)
    if (header[i] != kSignature[i]) throw EAbInvalidCabFile();
  FCabinetSize = static_cast<int32_t>(le32(header + 8));
  FFileCount = header[28] | (header[29] << 8);
}
