// Loads arbitrary bytes as a ZIP archive: the end-record search, the central
// directory walk, the item accessors and the output-name rules. Odd-sized inputs go
// through a real file and the span stream, the rest through a memory stream. Any
// EAbException is a clean rejection; anything else escaping, or a sanitizer report,
// is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "AbZipTyp.h"
#include "runtime/file_system.h"

namespace {

const std::filesystem::path& scratch() {
  static const std::filesystem::path dir = [] {
    auto p = std::filesystem::temp_directory_path() / ("zip_load_fuzz." + std::to_string(getpid()));
    std::filesystem::create_directories(p);
    return p;
  }();
  return dir;
}

void exercise(TAbZipArchive& archive, const std::string& base) {
  try {
    archive.LoadDirectory();
  } catch (const EAbException&) {
    return;
  }
  archive.SetBaseDirectory(base);
  archive.SetExtractOptions(eoRestorePath);  // never create folders while fuzzing
  archive.ExtractHandler = [&](TAbZipArchive& sender, TAbZipItem& item, const std::string& newName) {
    (void)item.ExtraData();
    (void)item.ImplodeDictionary();
    std::string name = newName;
    if (ResolveExtractTarget(sender.BaseDirectory(), name, sender.ExtractOptions(), nullptr)) {
      // The output name must stay inside the base directory.
      if (name.compare(0, base.size() + 1, base + "\\") != 0 || name.find("\\..\\") != std::string::npos)
        __builtin_trap();
    }
  };
  archive.ExtractMatching("*.*");
  for (int32_t i = 0; i < archive.ItemCount(); ++i)
    (void)archive.ItemList().IndexOfName(archive.Item(i)->StoredName());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string base = runtime::fs::WindowsPath(scratch().string());
  if (size % 2 == 0) {
    runtime::TReadOnlyMemoryStream stream(data, static_cast<int32_t>(size));
    TAbZipArchive archive(&stream, base + "\\memory.zip");
    exercise(archive, base);
  } else {
    const auto file = scratch() / "input.zip";
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    TAbZipArchive archive(runtime::fs::WindowsPath(file.string()), runtime::fmOpenRead);
    exercise(archive, base);
  }
  return 0;
}
