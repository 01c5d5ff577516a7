// The POSIX back end of the file-system services. This file is the only place that
// turns a Windows path into a native one: Z:\ is the native root, other drive letters
// map to roots set with SetDriveRoot (unset letters name nothing that exists), UNC
// paths name nothing. Drives are fixed; short names are the names; read-only is the
// absence of write permission.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "file_system.h"

namespace runtime {

namespace {
// Per-thread error number that LastError returns; fail copies errno here, so a failure on one
// thread does not overwrite another thread's.
thread_local int tLastError = 0;

bool fail() {
  tLastError = errno;
  return false;
}

// Maps an upper-case drive letter to a native root without a trailing slash; SetDriveRoot fills it
// and both path mappings read it.
std::map<char, std::string>& driveRoots() {
  static std::map<char, std::string> roots;
  return roots;
}

// Only ASCII letters change; every other byte, including those above 127, passes through.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// A lone "/" is kept so the filesystem root survives: "/srv/c//" becomes "/srv/c".
std::string trimTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Windows rules: '*' any run, '?' one character, case-insensitive, "*.*" and "*" match all.
bool wildcardMatches(const char* name, const char* mask) {
  // A finished mask matches only a finished name.
  if (*mask == 0) return *name == 0;
  // '*' tries every suffix of the name, the empty one included, so "*" matches both "" and "a.b".
  if (*mask == '*') {
    for (const char* n = name;; ++n) {
      if (wildcardMatches(n, mask + 1)) return true;
      if (*n == 0) return false;
    }
  }
  // Once the name is used up, a leftover '.' in the mask matches nothing: for "readme" against
  // "*.*", '*' takes the whole name and the '.' is skipped.
  if (*name == 0) return *mask == '.' && wildcardMatches(name, mask + 1);
  // '?' consumes exactly one character; others compare case-insensitively, so "A?C" matches "abc".
  if (*mask == '?' || upper(*mask) == upper(*name)) return wildcardMatches(name + 1, mask + 1);
  return false;
}

// stat follows symbolic links, so a link reports its target's type and mode; a failure leaves
// errno in LastError.
bool nativeStat(const std::string& path, struct stat& st) {
  if (::stat(fs::NativePath(path).c_str(), &st) != 0) return fail();
  return true;
}

// Every non-directory gets faArchive; faReadOnly is set only when none of the three write bits is
// set, whoever owns the file.
uint32_t attributesOf(const struct stat& st) {
  uint32_t attr = S_ISDIR(st.st_mode) ? faDirectory : faArchive;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attr |= faReadOnly;
  return attr;
}
}  // namespace

namespace {
// Only ever goes from false to true.
bool gMultiThread = false;
}
bool IsMultiThread() { return gMultiThread; }
void NoteSecondThread() { gMultiThread = true; }

namespace fs {

int LastError() { return tLastError; }

// Letters are stored in upper case, so SetDriveRoot('c', "/srv/c/") and a path "C:\x" meet at
// "/srv/c"; a later call replaces the root.
void SetDriveRoot(char letter, const std::string& nativeRoot) {
  driveRoots()[upper(letter)] = trimTrailingSlash(nativeRoot);
}

// With D set to "/srv/d", "D:\data\a.txt" becomes "/srv/d/data/a.txt" and "Z:\etc" becomes "/etc";
// a path without a drive only has its separators turned, so it stays relative to the working
// directory.
std::string NativePath(const std::string& windowsPath) {
  std::string p = windowsPath;
  for (char& c : p)
    if (c == '\\') c = '/';
  // UNC paths go under "/nonexistent-unc": "\\srv\share\f" becomes "/nonexistent-unc/srv/share/f".
  if (p.size() >= 2 && p[0] == '/' && p[1] == '/') return "/nonexistent-unc" + p.substr(1);
  if (p.size() >= 2 && p[1] == ':') {
    const char drive = upper(p[0]);
    std::string rest = p.substr(2);
    // A drive-relative form is treated as rooted: "C:x" maps like "C:\x", and "C:" maps to the
    // drive's root.
    if (rest.empty() || rest[0] != '/') rest.insert(rest.begin(), '/');  // (a char: GCC 12 -O3 misreads the string form)
    auto it = driveRoots().find(drive);
    // A letter without a root: Z maps to the native root, any other to "/nonexistent-drive-" plus
    // the letter.
    std::string root = it != driveRoots().end() ? it->second
                       : drive == 'Z'           ? std::string()
                                                : std::string("/nonexistent-drive-") + drive;
    // A root of "/" is cleared, because rest already starts with '/' and would otherwise give
    // "//".
    if (root == "/") root.clear();
    return root + rest;
  }
  return p;
}

// Picks the longest drive root that prefixes the path on a whole component, else Z. With C set to
// "/srv/c", "/srv/c/x" becomes "C:\x", "/srv/cx" becomes "Z:\srv\cx" and "/srv/c" becomes "C:\";
// relative paths only have their separators turned.
std::string WindowsPath(const std::string& nativePath) {
  std::string p = nativePath;
  if (!p.empty() && p[0] == '/') {
    char best = 'Z';
    size_t bestLength = 0;
    for (const auto& [letter, root] : driveRoots()) {
      if (root.size() > bestLength && p.compare(0, root.size(), root) == 0 &&
          (p.size() == root.size() || p[root.size()] == '/')) {
        best = letter;
        bestLength = root.size();
      }
    }
    p = std::string(1, best) + ":" + (p.size() == bestLength ? "/" : p.substr(bestLength));
  }
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

uint32_t GetAttributes(const std::string& path) {
  struct stat st {};
  return nativeStat(path, st) ? attributesOf(st) : kInvalidAttributes;
}

// Only the write bits change: faReadOnly clears all three, anything else restores the owner's
// write bit; other attribute bits are ignored.
bool SetAttributes(const std::string& path, uint32_t attributes) {
  struct stat st {};
  if (!nativeStat(path, st)) return false;
  // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
  mode_t mode = st.st_mode & 07777;
  if (attributes & faReadOnly) mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
  else mode |= S_IWUSR;
  if (::chmod(NativePath(path).c_str(), mode) != 0) return fail();
  return true;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return nativeStat(path, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return nativeStat(path, st) && S_ISDIR(st.st_mode);
}

bool CreateDir(const std::string& path) {
  if (::mkdir(NativePath(path).c_str(), 0777) != 0) return fail();
  return true;
}

// Parents are created first by recursing on the part before the last backslash: "C:\a\b\" trims to
// "C:\a\b", recurses to "C:\a", whose parent "C:\" must already exist, then creates a and then b.
bool ForceDirectories(const std::string& path) {
  std::string p = path;
  while (!p.empty() && p.back() == '\\') p.pop_back();
  // An empty path, or one that already exists as a directory, counts as success.
  if (p.empty() || DirectoryExists(p)) return true;
  const size_t cut = p.find_last_of('\\');
  if (cut != std::string::npos && cut > 0 && p[cut - 1] != ':' && !ForceDirectories(p.substr(0, cut)))
    return false;
  if (cut != std::string::npos && cut > 0 && p[cut - 1] == ':' && !DirectoryExists(p.substr(0, cut + 1)))
    return false;
  // A directory that appears between the check and mkdir, for instance made by another process,
  // still counts as success.
  return CreateDir(p) || DirectoryExists(p);
}

// Directories are refused with EISDIR in LastError rather than passed to unlink.
bool DeleteFile(const std::string& path) {
  if (DirectoryExists(path)) {
    errno = EISDIR;
    return fail();
  }
  if (::unlink(NativePath(path).c_str()) != 0) return fail();
  return true;
}

bool RemoveDir(const std::string& path) {
  if (::rmdir(NativePath(path).c_str()) != 0) return fail();
  return true;
}

bool RenameFile(const std::string& from, const std::string& to) {
  if (::rename(NativePath(from).c_str(), NativePath(to).c_str()) != 0) return fail();
  return true;
}

int64_t FileSize(const std::string& path) {
  struct stat st {};
  return nativeStat(path, st) ? static_cast<int64_t>(st.st_size) : -1;
}

// The mask is split after its last backslash or colon: "C:\dir\*.txt" searches "C:\dir\" for
// "*.txt", and "C:*.txt" searches the root of C for "*.txt".
std::vector<TSearchRec> FindFiles(const std::string& mask, uint32_t attributes) {
  std::vector<TSearchRec> found;
  const size_t cut = mask.find_last_of("\\:");
  const std::string dir = cut == std::string::npos ? std::string() : mask.substr(0, cut + 1);
  const std::string pattern = cut == std::string::npos ? mask : mask.substr(cut + 1);
  // A mask without a directory searches the working directory.
  const std::string nativeDir = dir.empty() ? std::string(".") : NativePath(dir);
  DIR* d = ::opendir(nativeDir.c_str());
  if (!d) {
    fail();
    return found;
  }
  // readdir also yields "." and ".."; they match "*" and are directories, so they appear only when
  // faDirectory is asked.
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (!wildcardMatches(name.c_str(), pattern.c_str())) continue;
    struct stat st {};
    // Entries whose stat fails, such as dangling links, are skipped without touching LastError.
    if (::stat((nativeDir + "/" + name).c_str(), &st) != 0) continue;
    TSearchRec rec;
    rec.Name = name;
    rec.Attr = attributesOf(st);
    rec.Size = st.st_size;
    // Only the directory bit of attributes filters; hidden, system and read-only bits never
    // exclude a file.
    if ((rec.Attr & faDirectory) && !(attributes & faDirectory)) continue;
    found.push_back(rec);
  }
  ::closedir(d);
  return found;
}

bool SetLastWriteTime(intptr_t handle, const TLocalDateTime& t) {
  std::tm tm{};
  tm.tm_year = t.Year - 1900;
  tm.tm_mon = t.Month - 1;
  tm.tm_mday = t.Day;
  tm.tm_hour = t.Hour;
  tm.tm_min = t.Minute;
  tm.tm_sec = t.Second;
  // -1 lets mktime decide whether daylight saving applies on that date.
  tm.tm_isdst = -1;
  const time_t when = std::mktime(&tm);
  // mktime normalises day 40 or month 13; Windows rejects such a date, and so do we
  // (a corrupt DOS stamp then leaves the file's time alone on both).
  const bool validTime = t.Hour >= 0 && t.Hour < 24 && t.Minute >= 0 && t.Minute < 60 && t.Second >= 0 &&
                         t.Second < 60;
  // mktime rewrites the fields it normalises, so comparing them back catches dates such as 31
  // April, which becomes 1 May.
  const bool validDate = tm.tm_year == t.Year - 1900 && tm.tm_mon == t.Month - 1 && tm.tm_mday == t.Day;
  if (when == static_cast<time_t>(-1) || !validTime || !validDate) {
    errno = EINVAL;
    return fail();
  }
  // The access time is left unchanged; the write time is set in whole seconds.
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = when;
  times[1].tv_nsec = 0;
  if (::futimens(static_cast<int>(handle), times) != 0) return fail();
  return true;
}

namespace {
// Converts through the local time zone; localtime_r writes into the caller's tm, not shared
// storage.
TLocalDateTime fromTimeT(time_t when) {
  std::tm tm{};
  localtime_r(&when, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}
}  // namespace

bool GetLastWriteTime(const std::string& path, TLocalDateTime& localTime) {
  struct stat st {};
  if (!nativeStat(path, st)) return false;
  localTime = fromTimeT(st.st_mtime);
  return true;
}

TLocalDateTime Now() { return fromTimeT(std::time(nullptr)); }

// Falls back to "Z:\" when getcwd fails; a trailing backslash is dropped except on a bare drive
// root such as "C:\".
std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  if (!::getcwd(buffer, sizeof buffer)) return "Z:\\";
  std::string w = WindowsPath(buffer);
  if (w.size() > 3 && w.back() == '\\') w.pop_back();
  return w;
}

bool SetCurrentDirectory(const std::string& path) {
  if (::chdir(NativePath(path).c_str()) != 0) return fail();
  return true;
}

// Splits off a prefix (\\server\share or a drive letter), makes the rest absolute, then resolves
// "." and ".." with a stack of parts.
std::string ExpandFileName(const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '/') c = '\\';
  std::string prefix;
  if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
    size_t server = p.find('\\', 2);
    size_t share = server == std::string::npos ? std::string::npos : p.find('\\', server + 1);
    prefix = p.substr(0, share);
    p = share == std::string::npos ? std::string() : p.substr(share);
  } else if (p.size() >= 2 && p[1] == ':') {
    prefix = std::string(1, upper(p[0])) + ":";
    p = p.substr(2);
    // A drive-relative "D:x" is joined to the working directory only when that is on D; from
    // "C:\work" it becomes "D:\x".
    if (p.empty() || p[0] != '\\') {
      const std::string cwd = CurrentDirectory();
      p = (upper(cwd[0]) == prefix[0] ? cwd.substr(2) : std::string()) + "\\" + p;
    }
  } else {
    // A path with neither prefix takes the working directory's drive: "x\..\y" from "C:\work"
    // becomes "C:\work\y".
    const std::string cwd = CurrentDirectory();
    prefix = cwd.substr(0, 2);
    if (p.empty() || p[0] != '\\') p = cwd.substr(2) + "\\" + p;
  }
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find('\\', start);
    if (end == std::string::npos) end = p.size();
    const std::string part = p.substr(start, end - start);
    // ".." at the top is dropped instead of climbing past the prefix, so "C:\..\a" gives "C:\a".
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out = prefix;
  for (const auto& part : parts) out += "\\" + part;
  // A trailing separator on the input is kept, and an empty result becomes the root, so "C:\"
  // stays "C:\".
  if (parts.empty() || (!path.empty() && (path.back() == '\\' || path.back() == '/'))) out += "\\";
  return out;
}

// Any existing directory counts as a fixed drive; anything else has no root directory.
TDriveType DriveType(const std::string& root) {
  return DirectoryExists(root) ? TDriveType::dtFixed : TDriveType::dtNoRootDir;
}

bool DiskFreeSpace(const std::string& root, uint32_t& sectorsPerCluster, uint32_t& bytesPerSector,
                   uint32_t& freeClusters, uint32_t& totalClusters) {
  struct statvfs sv {};
  if (::statvfs(NativePath(root).c_str(), &sv) != 0) return fail();
  // One sector per cluster of f_frsize bytes; the counts are clamped, so 2^33 free blocks report
  // 4294967295.
  sectorsPerCluster = 1;
  bytesPerSector = static_cast<uint32_t>(sv.f_frsize);
  freeClusters = sv.f_bavail > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(sv.f_bavail);
  totalClusters = sv.f_blocks > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(sv.f_blocks);
  return true;
}

bool DiskFreeSpaceEx(const std::string& path, int64_t& freeToCaller) {
  struct statvfs sv {};
  if (::statvfs(NativePath(path).c_str(), &sv) != 0) return fail();
  // f_bavail leaves out blocks reserved for the superuser, giving the space free to an
  // unprivileged caller.
  freeToCaller = static_cast<int64_t>(sv.f_bavail) * static_cast<int64_t>(sv.f_frsize);
  return true;
}

// Labels cannot be set here; ENOTSUP is both the result and LastError.
int SetVolumeLabel(const std::string&, const std::string&) {
  tLastError = ENOTSUP;
  return ENOTSUP;
}

// The existing path is returned unchanged as its own short form.
bool ShortPathName(const std::string& path, std::string& shortPath) {
  struct stat st {};
  if (!nativeStat(path, st)) return false;
  shortPath = path;
  return true;
}

// TMPDIR when set and non-empty, else /tmp, in Windows form with a trailing backslash: "/tmp"
// becomes "Z:\tmp\".
std::string TempDirectory() {
  const char* env = std::getenv("TMPDIR");
  std::string dir = WindowsPath(env && *env ? env : "/tmp");
  if (dir.back() != '\\') dir += '\\';
  return dir;
}

// Uses at most three prefix characters and upper-case hex of at most four digits: prefix "zip"
// with unique 0x1A2B3 gives "zipA2B3.tmp".
bool TempFileName(const std::string& dir, const std::string& prefix, unsigned unique, std::string& name) {
  std::string base = dir;
  if (!base.empty() && base.back() != '\\') base += '\\';
  static const char kHex[] = "0123456789ABCDEF";
  auto hex = [](unsigned v) {
    std::string s;
    do {
      s.insert(s.begin(), kHex[v & 15]);
      v >>= 4;
    } while (v);
    return s;
  };
  if (unique != 0) {
    name = base + prefix.substr(0, 3) + hex(unique & 0xFFFF) + ".tmp";
    return true;
  }
  // The start mixes time and process id; O_EXCL makes creation fail when the name exists, so a
  // taken name just moves on to the next number.
  unsigned seed = static_cast<unsigned>(std::time(nullptr)) ^ static_cast<unsigned>(::getpid());
  for (int attempt = 0; attempt < 65535; ++attempt) {
    // The low 16 bits with the low bit forced on, so n is odd and never 0: seed 0x12340 at attempt
    // 2 gives 0x2343.
    const unsigned n = ((seed + static_cast<unsigned>(attempt)) & 0xFFFF) | 1;
    const std::string candidate = base + prefix.substr(0, 3) + hex(n) + ".tmp";
    const int fd = ::open(NativePath(candidate).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      name = candidate;
      return true;
    }
    // Any error other than an existing name ends the search at once.
    if (errno != EEXIST) return fail();
  }
  // After 65535 attempts errno still holds EEXIST from the last one.
  return fail();
}

// Names are kept as the same bytes in both directions.
std::string OemToAnsi(const std::string& text) { return text; }
std::string AnsiToOem(const std::string& text) { return text; }

// Upper-cases ASCII letters only; accented letters pass unchanged.
std::string AnsiUpperCase(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = upper(c);
  return out;
}

}  // namespace fs
}  // namespace runtime
