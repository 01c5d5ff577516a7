// Fuzzes the implode decoder (method 6). Input: 1 byte (bit 0: 8 KiB window, bit 1:
// three trees, as bits 1 and 2 of the entry's flags), 3 bytes uncompressed size, then
// the imploded bytes. Seeds: small imploded entries of the legacy test archives.
#include "legacy_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const auto dictionary = static_cast<uint8_t>(data[0] & 1 ? 2 : 1);
  const auto trees = static_cast<uint8_t>(data[0] & 2 ? 3 : 2);
  legacyfuzz::DecodeBothWays(data + 4, size - 4, 6, dictionary, trees, legacyfuzz::SizeFrom(data + 1));
  return 0;
}
