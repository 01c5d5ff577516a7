// Fuzzes the shrink decoder (method 1). Input: 3 bytes uncompressed size, then the
// shrunk bytes. Seeds: small shrunk entries of the legacy test archives.
#include "legacy_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  legacyfuzz::DecodeBothWays(data + 3, size - 3, 1, 0, 0, legacyfuzz::SizeFrom(data));
  return 0;
}
