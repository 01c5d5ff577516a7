// Opens arbitrary bytes as a ZIP archive and tests every item with the extraction
// driver, as `unzipper -t` does: local header comparison, stored copy, Inflate and
// Deflate64, the legacy decoders and the traditional decryption with a password that
// may or may not be right. Every failure an item can have is an exception the item
// loop reports; only a broken call order (an assertion failure), a crash, a sanitizer
// report, a hang or runaway memory is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "AbUnzPrc.h"
#include "AbZipTyp.h"
#include "runtime/streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x7FFFFFFF) return 0;
  runtime::TReadOnlyMemoryStream stream(data, static_cast<int32_t>(size));
  TAbZipArchive archive(&stream, "Z:\\fuzz\\fuzz.zip");
  try {
    archive.LoadDirectory();
  } catch (const runtime::EAssertionFailed&) {
    throw;
  } catch (const std::exception&) {
    return 0;
  }
  // The first password request is answered with a second candidate, later ones with
  // nothing (the user's abort), so both retry paths run.
  archive.SetPassword("fuzz");
  int requests = 0;
  archive.OnNeedPassword = [&requests](void*, std::string& newPassword) {
    newPassword = requests++ == 0 ? "zuff" : "";
  };
  archive.TestHandler = [](TAbZipArchive& sender, TAbZipItem& item) { CheckZipItem(sender, item); };
  for (int32_t i = 0; i < archive.ItemCount(); ++i) {
    try {
      archive.TestEntry(i);
    } catch (const runtime::EAssertionFailed&) {
      throw;
    } catch (const std::exception&) {
    }
  }
  return 0;
}
