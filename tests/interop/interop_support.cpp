// The interop tests' manifest reader and component runs.
#include "interop_support.h"

#include <fstream>
#include <sstream>

#include "AbUnzper.h"
#include "runtime/file_system.h"
#include "test_support.h"

namespace interop {

namespace {

// Splits on tabs with std::getline, which keeps empty fields between adjacent tabs but yields no
// trailing empty field and nothing for an empty line: "a\t\tb" gives {"a","","b"}, "a\tb\t" gives
// {"a","b"}, "" gives {}.
std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) fields.push_back(field);
  return fields;
}

// The first line is the header, and columns are found by name, so their order in the file does not
// matter. Each row is appended to out under its archive name, so a second call merges into the
// same map. If the file cannot be read, the loop below never runs and nothing is added.
void readManifest(const std::string& relative, std::map<std::string, std::vector<ManifestEntry>>& out) {
  std::ifstream in(testsupport::NativeDataPath(relative));
  std::string line;
  std::getline(in, line);
  const std::vector<std::string> header = splitTabs(line);
  // An absent name maps to header.size(), an index that the length check below requires every row
  // to exceed.
  auto column = [&header](const std::string& name) {
    for (size_t i = 0; i < header.size(); ++i)
      if (header[i] == name) return i;
    return header.size();
  };
  const size_t archive = column("archive"), entry = column("entry"), sha = column("sha256"),
               password = column("password");
  while (std::getline(in, line)) {
    const std::vector<std::string> f = splitTabs(line);
    // Rows too short to hold every needed column are skipped rather than indexed out of range, and
    // so are blank lines. With the four columns at 0..3, a row needs at least 4 fields.
    if (f.size() <= std::max({archive, entry, sha, password})) continue;
    // operator[] creates an archive's list the first time it is seen, and rows keep their file
    // order within it.
    out[f[archive]].push_back({f[archive], f[entry], f[sha], f[password]});
  }
}

}  // namespace

// Good rows are read before legacy rows, so an archive listed in both manifests gets the good rows
// first in one merged list.
std::map<std::string, std::vector<ManifestEntry>> GoodManifest() {
  std::map<std::string, std::vector<ManifestEntry>> manifest;
  readManifest("interop/good/MANIFEST.tsv", manifest);
  readManifest("interop/legacy/MANIFEST.tsv", manifest);
  return manifest;
}

// Probes the folders in the fixed order good, bad, legacy, and the first hit wins. The path is
// built with backslashes through DataPath, unlike the native path that readManifest uses.
std::string FolderOf(const std::string& archive) {
  for (const char* folder : {"good", "bad", "legacy"})
    if (runtime::fs::FileExists(testsupport::DataPath(std::string("interop\\") + folder + "\\" + archive)))
      return folder;
  return "missing";
}

RunResult RunArchive(const std::string& archivePath, const std::string& password,
                     const std::string& baseDirectory, bool test) {
  RunResult result;
  TAbUnZipper unzipper;
  // Creating directories and restoring stored paths places each entry under baseDirectory at its
  // stored relative path.
  unzipper.SetExtractOptions(eoCreateDirs | eoRestorePath);
  unzipper.SetBaseDirectory(baseDirectory);
  unzipper.SetPassword(password);
  // Item failures are keyed by stored name, and a later failure for the same name replaces an
  // earlier one. A null item is recorded under "?".
  unzipper.OnProcessItemFailure = [&result](void*, TAbArchiveItem* item, TAbProcessType, TAbErrorClass errorClass,
                                            int32_t errorCode) {
    result.Failures[item ? item->StoredName() : "?"] = {errorClass, errorCode};
  };
  // A host that answers every password request with the password it was given, so a
  // wrong one fails each encrypted entry on its own (an empty answer would be an abort).
  unzipper.OnNeedPassword = [password](void*, std::string& newPassword) { newPassword = password; };
  // Only the open step is guarded here. When it throws, the run ends with Opened false, ItemCount
  // 0 and the exception's message.
  try {
    unzipper.OpenArchiveFile(archivePath);
    result.Opened = unzipper.Archive() != nullptr;
  } catch (const std::exception& e) {
    result.OpenError = e.what();
    return result;
  }
  result.ItemCount = unzipper.Count();
  // In extract mode, failures reach Failures only through OnProcessItemFailure.
  if (!test) {
    unzipper.ExtractMatching("*.*");
    return result;
  }
  // In test mode each item is tested under its own try, so one broken entry does not stop the
  // rest. Exceptions are mapped to a class and code by ClassifyException.
  TAbZipArchive* zip = unzipper.ZipArchive();
  for (int32_t i = 0; i < zip->ItemCount(); ++i) {
    try {
      zip->TestEntry(i);
    } catch (...) {
      const TAbErrorInfo info = ClassifyException(std::current_exception());
      result.Failures[zip->Item(i)->StoredName()] = {info.ErrorClass, info.ErrorCode};
    }
  }
  return result;
}

}  // namespace interop
