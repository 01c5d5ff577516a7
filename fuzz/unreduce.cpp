// Fuzzes the reduce decoder (methods 2 to 5). Input: 1 byte whose low two bits choose
// the factor 1 to 4, 3 bytes uncompressed size, then the reduced bytes. Seeds: small
// reduced entries of the legacy test archives.
#include "legacy_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const auto method = static_cast<uint8_t>(2 + (data[0] & 3));
  legacyfuzz::DecodeBothWays(data + 4, size - 4, method, 0, 0, legacyfuzz::SizeFrom(data + 1));
  return 0;
}
