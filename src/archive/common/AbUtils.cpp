// Names, paths, masks, dates, attributes, drives and the archive lock. Everything
// works on Windows paths and reaches the file system only through runtime::fs, so the
// same code serves the Win32 build and the POSIX build the tests mostly run on.
#include "AbUtils.h"

#include <climits>

#include "runtime/streams.h"

namespace {

// Position (0-based) just after the last backslash or colon; 0 when there is none.
size_t nameStart(const std::string& path) {
  // For "C:\dir\a.txt" the last backslash is at 6, so this returns 7. For "C:a.txt" it returns 2.
  const size_t cut = path.find_last_of("\\:");
  return cut == std::string::npos ? 0 : cut + 1;
}

// Only a-z are raised; other bytes pass unchanged, unlike the AnsiUpperCase used by
// CollectMatchingFiles.
std::string upperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

bool hasWildcards(const std::string& path) { return path.find_first_of("*?") != std::string::npos; }

// True when a double backslash appears anywhere in the path, not only at its start.
bool isUnc(const std::string& path) { return path.find("\\\\") != std::string::npos; }

// Appends a level to a path. (Built with += rather than operator+, which GCC 12 at -O3
// reports with a false -Wrestrict.)
std::string& appendLevel(std::string& path, const std::string& level) {
  path += '\\';
  path += level;
  return path;
}

}  // namespace

void ToBackslashes(std::string& text) {
  for (char& c : text)
    if (c == '/') c = '\\';
}

void ToForwardSlashes(std::string& text) {
  for (char& c : text)
    if (c == '\\') c = '/';
}

// Counts backslashes from the left and returns the index of the n-th one. Fewer than n gives the
// text length, so substr(0, result) yields the whole string. Example: "\\srv\share\x" has
// backslashes at 0, 1, 5 and 11, so n=4 gives 11.
int NthBackslashPos(const std::string& text, int n) {
  if (n <= 0) return 0;
  int seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && ++seen == n) return static_cast<int>(i);
  }
  return static_cast<int>(text.size());
}

// Converts forward slashes first, then splits at the last backslash or colon, so Directory keeps
// its trailing backslash. For "C:\dir\a.txt", Name is "a.txt" and Directory is "C:\dir\", which
// becomes Drive "C:" and Directory "dir\". For "\\srv\share\dir\a.txt", the fourth backslash is at
// 11, so Drive is "\\srv\share" and Directory is "dir\".
TAbPathParts SplitPath(const std::string& path) {
  std::string p = path;
  ToBackslashes(p);
  TAbPathParts parts;
  const size_t start = nameStart(p);
  parts.Name = p.substr(start);
  parts.Directory = p.substr(0, start);
  std::string& dir = parts.Directory;
  if (isUnc(dir)) {
    const size_t shareEnd = static_cast<size_t>(NthBackslashPos(dir, 4));
    parts.Drive = dir.substr(0, shareEnd);
    dir.erase(0, shareEnd + 1);
  } else if (const size_t colon = dir.find(':'); colon != std::string::npos) {
    parts.Drive = dir.substr(0, colon + 1);
    dir.erase(0, colon + 1);
    if (!dir.empty() && dir[0] == '\\') dir.erase(0, 1);
  }
  return parts;
}

// Returns 2 for a drive or UNC path, 1 for a relative path with separators and 0 for a bare name.
int ClassifyPathKind(const std::string& path) {
  if (isUnc(path) || path.find(':') != std::string::npos) return 2;
  if (path.find_first_of("\\/") != std::string::npos) return 1;
  return 0;
}

// A path with wildcards is answered false without asking the file system.
bool IsExistingDirectory(const std::string& path) {
  if (hasWildcards(path)) return false;
  const uint32_t attributes = runtime::fs::GetAttributes(path);
  return attributes != runtime::kInvalidAttributes && (attributes & runtime::faDirectory) != 0;
}

// Creates one level at a time, from the shortest prefix up. For "C:\a\b" the prefixes are "C:\a"
// and then the whole path. Because a missing backslash count yields the full length, the loop ends
// once the prefix equals the path. Any failed creation throws with the operating system's error
// number.
void MakeDirectoryPath(const std::string& path) {
  if (IsExistingDirectory(path)) return;
  // The drive root, or a UNC server and share, is never created.
  int level = isUnc(path) ? 5 : 2;
  std::string prefix;
  do {
    prefix = path.substr(0, static_cast<size_t>(NthBackslashPos(path, level)));
    if (!IsExistingDirectory(prefix) && !runtime::fs::CreateDir(prefix)) {
      const int error = runtime::fs::LastError();
      throw runtime::EInOutError("I/O error " + std::to_string(error), error);
    }
    ++level;
  } while (prefix.size() < path.size());
}

// Positions are 1-based. A '*' tries every remaining suffix, including the empty one at
// nameLength+1, and a '?' needs exactly one character. Example: "AB.TXT" against "*.TXT" succeeds
// when the star is tried at k=3. The "*.*" shortcut accepts names without a dot. An empty name
// matches only an empty mask.
bool WildcardMatch(const std::string& name, int namePos, const std::string& mask, int maskPos) {
  if (name.empty()) return mask.empty();
  if (maskPos == 1 && (mask == "*.*" || mask == "*")) return true;
  const int nameLength = static_cast<int>(name.size());
  const int maskLength = static_cast<int>(mask.size());
  int i = namePos < 1 ? 1 : namePos;
  int j = maskPos < 1 ? 1 : maskPos;
  if (mask.empty()) return i == nameLength + 1;
  for (;;) {
    if (i > nameLength && j > maskLength) return true;
    if (j > maskLength) return false;
    const char m = mask[static_cast<size_t>(j - 1)];
    if (m == '*') {
      if (j == maskLength) return true;
      for (int k = i; k <= nameLength + 1; ++k)
        if (WildcardMatch(name, k, mask, j + 1)) return true;
      return false;
    }
    const bool nameLeft = i <= nameLength;
    if (!nameLeft || (m != '?' && m != name[static_cast<size_t>(i - 1)])) return false;
    ++i;
    ++j;
  }
}

// The comparison ignores ASCII case. The directory part is compared only when the mask has one, so
// "*.TXT" matches "docs\a.txt", while "DOCS\*.TXT" also requires the "DOCS\" prefix.
bool MatchesFileMask(const std::string& name, const std::string& mask) {
  const std::string upperName = upperAscii(name);
  const std::string upperMask = upperAscii(mask);
  const size_t maskCut = nameStart(upperMask);
  const size_t nameCut = nameStart(upperName);
  if (maskCut > 0 && !WildcardMatch(upperName.substr(0, nameCut), 1, upperMask.substr(0, maskCut), 1))
    return false;
  return WildcardMatch(upperName.substr(nameCut), 1, upperMask.substr(maskCut), 1);
}

// Above 16,384,000 (0xFA0000) both values are divided by 256 with rounding. Example: 50,000,000 of
// 100,000,000 becomes 195313 of 390625, giving 50. Results stay in 0..100, and a non-positive
// total gives 0.
int32_t PercentOf(int32_t done, int32_t total) {
  if (total > 0xFA0000) {
    // Scaled as unsigned numbers so the product below fits in 32 bits.
    done = static_cast<int32_t>((static_cast<uint32_t>(done) + 128) >> 8);
    total = static_cast<int32_t>((static_cast<uint32_t>(total) + 128) >> 8);
  }
  if (total <= 0) return 0;
  if (done >= total) return 100;
  if (done <= 0) return 0;
  return static_cast<int32_t>(static_cast<int64_t>(done) * 100 / total);
}

// A trailing colon counts as a delimiter, so "C:" stays "C:". An empty path stays empty.
std::string EnsureTrailingDelimiter(const std::string& path) {
  if (path.empty() || path.back() == '\\' || path.back() == ':') return path;
  return path + '\\';
}

// Appends to the list without clearing it. "a\b\" yields "a" and "b"; doubled backslashes yield
// empty entries.
void SplitDirectories(const std::string& directoryPath, std::vector<std::string>& list) {
  std::string dir = directoryPath;
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  if (dir.empty()) return;
  size_t start = 0;
  for (;;) {
    const size_t cut = dir.find('\\', start);
    if (cut == std::string::npos) {
      list.push_back(dir.substr(start));
      return;
    }
    list.push_back(dir.substr(start, cut - start));
    start = cut + 1;
  }
}

// Goes through SplitPath, so slashes also become backslashes and the backslash after a drive is
// dropped. "C:\dir\a.txt" becomes "dir\a.txt".
void RemoveDriveSpec(std::string& path) {
  const TAbPathParts parts = SplitPath(path);
  path = parts.Directory + parts.Name;
}

// Only leading "..\" runs are removed; inner ones stay.
void StripLeadingParentRefs(std::string& path) {
  while (path.compare(0, 3, "..\\") == 0) path.erase(0, 3);
}

// Keeps the first character of the extension plus two digits of the span number taken mod 100.
// "backup.zip" with 3 becomes "backup.z03". A dot inside a directory name is ignored because a
// later backslash is found first, so "d.x\backup" gets ".03" appended. A span number of -1 gives
// "99".
void SpanNumberExtension(std::string& fileName, int spanNumber) {
  const size_t dot = fileName.find_last_of(".\\:");
  std::string extension = ".";
  if (dot != std::string::npos && fileName[dot] == '.') {
    if (dot + 1 < fileName.size()) extension += fileName[dot + 1];
    fileName.erase(dot);
  }
  const int n = ((spanNumber % 100) + 100) % 100;
  extension += static_cast<char>('0' + n / 10);
  extension += static_cast<char>('0' + n % 10);
  fileName += extension;
}

void WriteFileAttributes(const std::string& fileName, uint32_t attributes) {
  runtime::fs::SetAttributes(fileName, attributes);
}

uint32_t ReadFileAttributes(const std::string& fileName) { return runtime::fs::GetAttributes(fileName); }

// Returns the size of the first entry FindFiles reports, or -1 when none is found.
int64_t FileSizeOf(const std::string& fileName) {
  const auto found = runtime::fs::FindFiles(fileName, runtime::faAnyFile);
  return found.empty() ? -1 : found.front().Size;
}

uint32_t PackDosDateTime(const runtime::TLocalDateTime& local) {
  return MakeDosDateTime(PackDosDate(local.Year, local.Month, local.Day),
                         PackDosTime(local.Hour, local.Minute, local.Second));
}

// The date sits in the high 16 bits (year from 1980 in bits 9-15, month in 5-8, day in 0-4). The
// time sits in the low bits (hour in 11-15, minute in 5-10, seconds halved in 0-4). Example: time
// 0x6C2F gives 13:33:30.
runtime::TLocalDateTime UnpackDosDateTime(uint32_t dosDateTime) {
  const uint32_t date = dosDateTime >> 16;
  const uint32_t time = dosDateTime & 0xFFFF;
  runtime::TLocalDateTime local;
  local.Year = static_cast<int>(date >> 9) + 1980;
  local.Month = static_cast<int>((date >> 5) & 0x0F);
  local.Day = static_cast<int>(date & 0x1F);
  local.Hour = static_cast<int>(time >> 11);
  local.Minute = static_cast<int>((time >> 5) & 0x3F);
  local.Second = static_cast<int>(time & 0x1F) * 2;
  return local;
}

void ApplyDosDateTime(intptr_t fileHandle, uint32_t dosDateTime) {
  runtime::fs::SetLastWriteTime(fileHandle, UnpackDosDateTime(dosDateTime));
}

void ApplyDosDateTime(runtime::TFileStream& file, uint32_t dosDateTime) {
  ApplyDosDateTime(file.Handle(), dosDateTime);
}

// Probes each directory level by its long name and collects the short name, falling back to the
// long name when there is none. A missing or non-directory level throws "Path not found"; an empty
// or missing file name throws EAbFileNotFound.
std::string ShortPathOf(const std::string& fullFileName) {
  const TAbPathParts parts = SplitPath(fullFileName);
  std::vector<std::string> levels;
  SplitDirectories(parts.Directory, levels);
  // Probing goes by the long names; the result collects the short ones.
  std::string longPath = parts.Drive;
  std::string shortPath = parts.Drive;
  auto shortNameOf = [](const runtime::TSearchRec& rec) { return rec.ShortName.empty() ? rec.Name : rec.ShortName; };
  for (const std::string& level : levels) {
    if (level.empty()) continue;
    appendLevel(longPath, level);
    const auto found = runtime::fs::FindFiles(longPath, runtime::faDirectory);
    if (found.empty() || !(found.front().Attr & runtime::faDirectory)) throw EAbException("Path not found");
    appendLevel(shortPath, shortNameOf(found.front()));
  }
  appendLevel(longPath, parts.Name);
  const auto found = runtime::fs::FindFiles(longPath, runtime::faAnyFile);
  if (parts.Name.empty() || found.empty()) throw EAbFileNotFound();
  return appendLevel(shortPath, shortNameOf(found.front()));
}

// FindFiles results are filtered again with WildcardMatch on uppercased names and prefixed with
// the mask's directory. When recursing, each subdirectory (skipping "." and "..") is searched with
// the same file mask, and its matches follow this directory's.
void CollectMatchingFiles(const std::string& maskPath, uint32_t attributes, std::vector<std::string>& list,
                          bool recurse) {
  const size_t cut = nameStart(maskPath);
  const std::string directory = maskPath.substr(0, cut);
  const std::string fileMask = maskPath.substr(cut);
  const std::string upperMask = runtime::fs::AnsiUpperCase(fileMask);
  for (const runtime::TSearchRec& rec : runtime::fs::FindFiles(maskPath, attributes)) {
    if (WildcardMatch(runtime::fs::AnsiUpperCase(rec.Name), 1, upperMask, 1)) list.push_back(directory + rec.Name);
  }
  if (!recurse) return;
  for (const runtime::TSearchRec& rec : runtime::fs::FindFiles(directory + "*.*", runtime::faDirectory)) {
    if ((rec.Attr & runtime::faDirectory) == 0 || rec.Name == "." || rec.Name == "..") continue;
    CollectMatchingFiles(directory + rec.Name + "\\" + fileMask, attributes, list, true);
  }
}

// Falls back to the system temporary directory when the given one does not exist. The create flag
// is passed as 0 when true and 1 otherwise, and failure yields an empty string.
std::string MakeTempFileName(const std::string& directory, bool create) {
  const std::string dir = IsExistingDirectory(directory) ? directory : runtime::fs::TempDirectory();
  std::string name;
  if (!runtime::fs::TempFileName(dir, "VMS", create ? 0u : 1u, name)) return {};
  return name;
}

// Takes the first character of the expanded path when it has a colon; otherwise returns 'A'.
char DriveLetterOf(const std::string& path) {
  const std::string full = runtime::fs::ExpandFileName(path);
  return full.find(':') != std::string::npos ? full[0] : 'A';
}

bool IsRemovableDrive(const std::string& path) {
  const std::string full = runtime::fs::ExpandFileName(path);
  const size_t colon = full.find(':');
  if (colon == std::string::npos) return false;
  return runtime::fs::DriveType(full.substr(0, colon + 1)) == runtime::TDriveType::dtRemovable;
}

// Only drive or UNC paths are measured; a UNC path uses its server-and-share root. Fixed drives
// multiply bytes per sector, sectors per cluster and free clusters. Other drive types stay -1.
// Results above INT32_MAX, such as 512*8*1,000,000, are reported as INT32_MAX.
int64_t FreeSpaceOnDrive(const std::string& path) {
  constexpr int64_t kLargest = INT32_MAX;
  int64_t result = -1;
  if (ClassifyPathKind(path) == 2) {
    if (isUnc(path)) {
      if (!runtime::fs::DiskFreeSpaceEx(SplitPath(path).Drive + "\\", result)) result = -1;
    } else {
      const std::string root = path.substr(0, path.find(':') + 1) + "\\";
      switch (runtime::fs::DriveType(root)) {
        case runtime::TDriveType::dtRemovable:
        case runtime::TDriveType::dtRemote:
          if (!runtime::fs::DiskFreeSpaceEx(root, result)) result = -1;
          break;
        case runtime::TDriveType::dtFixed: {
          uint32_t sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
          if (runtime::fs::DiskFreeSpace(root, sectorsPerCluster, bytesPerSector, freeClusters, totalClusters))
            result = static_cast<int64_t>(bytesPerSector) * sectorsPerCluster * freeClusters;
          break;
        }
        default:
          break;
      }
    }
  }
  return (result > kLargest || result < -1) ? kLargest : result;
}

// The label is cut to its first 11 characters and applied to the root "X:\" of the given drive
// letter.
int WriteVolumeLabel(const std::string& label, char driveLetter) {
  return runtime::fs::SetVolumeLabel(std::string(1, driveLetter) + ":\\", label.substr(0, 11));
}

// Does nothing in a single-threaded process. FCount records the locks taken, so Leave unlocks only
// after a matching Enter and ignores a call with a zero count.
void TAbPadLock::Enter() {
  if (!runtime::IsMultiThread()) return;
  FCriticalSection.lock();
  ++FCount;
}

void TAbPadLock::Leave() {
  if (FCount <= 0) return;
  --FCount;
  FCriticalSection.unlock();
}
