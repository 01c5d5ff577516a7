// Shared by the interop tests: the committed fixture manifests, and one extraction or
// test run of an archive through the unzipper component with every item failure
// recorded by entry name.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "AbExcept.h"

namespace interop {

struct ManifestEntry {
  std::string Archive;
  std::string Entry;
  std::string Sha256;  // "-" for a folder entry
  std::string Password;  // "-" for none
};

// good/MANIFEST.tsv and legacy/MANIFEST.tsv under tests/data/interop, by archive.
std::map<std::string, std::vector<ManifestEntry>> GoodManifest();
// The folder under tests/data/interop holding the archive ("good", "bad" or "legacy").
std::string FolderOf(const std::string& archive);

struct Failure {
  TAbErrorClass ErrorClass;
  int32_t ErrorCode;
};

struct RunResult {
  bool Opened = false;
  std::string OpenError;                      // the message when the archive did not open
  std::map<std::string, Failure> Failures;    // entry name -> failure
  int32_t ItemCount = 0;
};

// Opens the archive with the component and extracts every item under baseDirectory
// (a Windows path) with stored paths restored, or, with test set, tests every item.
RunResult RunArchive(const std::string& archivePath, const std::string& password,
                     const std::string& baseDirectory, bool test);

}  // namespace interop
