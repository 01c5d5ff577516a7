// The Win32 back end of the file-system services: each call goes to the ANSI entry
// point of the same meaning, on the Windows path as given (NativePath and WindowsPath
// are the identity here, SetDriveRoot does nothing). A failed call keeps the system's
// error number for LastError, since a later API call may overwrite GetLastError.
#include <windows.h>

// <windows.h> maps these names to their ANSI functions; our own functions keep them.
#undef DeleteFile
#undef SetCurrentDirectory
#undef SetVolumeLabel
#undef OemToAnsi
#undef AnsiToOem

#include <climits>

#include "file_system.h"

namespace runtime {

namespace {
// Error number of the last failed call on this thread; a successful call leaves it unchanged.
thread_local int tLastError = 0;

// Returns false so that failing calls can end in "? true : fail()" and record the error in the
// same expression.
bool fail() {
  tLastError = static_cast<int>(GetLastError());
  return false;
}

// Set by NoteSecondThread and never cleared.
bool gMultiThread = false;

TLocalDateTime fromSystemTime(const SYSTEMTIME& st) {
  return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

// A buffer-filling call run twice when the first buffer was too small.
template <typename Fill>
std::string fetchString(Fill fill) {
  // The first try uses MAX_PATH + 1 characters. When the buffer is too small, these calls return
  // the size they need, terminator included, and on success they return the copied length without
  // it, so n >= size means a retry. Example: for a 300-character path the first call returns 301,
  // the buffer becomes 302, and the second call returns 300.
  std::string buffer(MAX_PATH + 1, '\0');
  DWORD n = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
  if (n >= buffer.size()) {
    buffer.assign(n + 1, '\0');
    n = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
  }
  // Zero means the call failed, and a value that is still too large means the string grew between
  // the two calls; both give an empty string.
  if (n == 0 || n >= buffer.size()) return {};
  buffer.resize(n);
  return buffer;
}
}  // namespace

bool IsMultiThread() { return gMultiThread; }
void NoteSecondThread() { gMultiThread = true; }

namespace fs {

int LastError() { return tLastError; }

uint32_t GetAttributes(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  // The invalid value is returned as it is, and callers compare the result with
  // kInvalidAttributes.
  if (attributes == INVALID_FILE_ATTRIBUTES) fail();
  return attributes;
}

bool SetAttributes(const std::string& path, uint32_t attributes) {
  return SetFileAttributesA(path.c_str(), attributes) ? true : fail();
}

bool FileExists(const std::string& path) {
  const uint32_t a = GetAttributes(path);
  return a != kInvalidAttributes && (a & faDirectory) == 0;
}

bool DirectoryExists(const std::string& path) {
  const uint32_t a = GetAttributes(path);
  return a != kInvalidAttributes && (a & faDirectory) != 0;
}

bool CreateDir(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) ? true : fail(); }

bool ForceDirectories(const std::string& path) {
  // Trailing backslashes are dropped first, so "C:\a\" is handled as "C:\a".
  std::string p = path;
  while (!p.empty() && p.back() == '\\') p.pop_back();
  if (p.empty() || DirectoryExists(p)) return true;
  const size_t cut = p.find_last_of('\\');
  // Stop at a drive root ("C:") or at a UNC server name ("\\server").
  const bool parentIsRoot = cut == std::string::npos || cut == 0 || p[cut - 1] == ':' || p[cut - 1] == '\\';
  if (!parentIsRoot && !ForceDirectories(p.substr(0, cut))) return false;
  // A directory that appears between the existence check and CreateDir, for instance one made by
  // another process, still counts as success.
  return CreateDir(p) || DirectoryExists(p);
}

bool DeleteFile(const std::string& path) { return DeleteFileA(path.c_str()) ? true : fail(); }

bool RemoveDir(const std::string& path) { return RemoveDirectoryA(path.c_str()) ? true : fail(); }

bool RenameFile(const std::string& from, const std::string& to) {
  return MoveFileA(from.c_str(), to.c_str()) ? true : fail();
}

int64_t FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
    fail();
    return -1;
  }
  // Joins the two 32-bit halves into one 64-bit size, while -1 above marks failure.
  return static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

std::vector<TSearchRec> FindFiles(const std::string& mask, uint32_t attributes) {
  std::vector<TSearchRec> found;
  WIN32_FIND_DATAA data{};
  const HANDLE search = FindFirstFileA(mask.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) {
    fail();
    return found;
  }
  do {
    // Directory entries are skipped unless the mask includes faDirectory; no other attribute bit
    // of the mask filters anything.
    if ((data.dwFileAttributes & faDirectory) && !(attributes & faDirectory)) continue;
    TSearchRec rec;
    rec.Name = data.cFileName;
    rec.ShortName = data.cAlternateFileName;
    rec.Attr = data.dwFileAttributes;
    rec.Size = static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    found.push_back(std::move(rec));
  } while (FindNextFileA(search, &data));
  // Any FindNextFileA failure ends the loop without calling fail(), including the normal end of
  // the list.
  FindClose(search);
  return found;
}

bool SetLastWriteTime(intptr_t handle, const TLocalDateTime& t) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(t.Year);
  st.wMonth = static_cast<WORD>(t.Month);
  st.wDay = static_cast<WORD>(t.Day);
  st.wHour = static_cast<WORD>(t.Hour);
  st.wMinute = static_cast<WORD>(t.Minute);
  st.wSecond = static_cast<WORD>(t.Second);
  FILETIME local{}, universal{};
  // The fields are read as local time and converted to UTC, which SetFileTime expects. Only the
  // last-write time changes, because null is passed for the creation and access times.
  if (!SystemTimeToFileTime(&st, &local) || !LocalFileTimeToFileTime(&local, &universal)) return fail();
  return SetFileTime(reinterpret_cast<HANDLE>(handle), nullptr, nullptr, &universal) ? true : fail();
}

bool GetLastWriteTime(const std::string& path, TLocalDateTime& localTime) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  FILETIME local{};
  SYSTEMTIME st{};
  // The reverse path: the stored UTC last-write time becomes local time and then calendar fields.
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
      !FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &st))
    return fail();
  localTime = fromSystemTime(st);
  return true;
}

TLocalDateTime Now() {
  SYSTEMTIME st{};
  GetLocalTime(&st);
  return fromSystemTime(st);
}

std::string CurrentDirectory() {
  std::string dir = fetchString([](char* buffer, DWORD size) { return GetCurrentDirectoryA(size, buffer); });
  // Drops a trailing backslash except on a bare root, so "C:\" stays while "C:\games\" becomes
  // "C:\games".
  if (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
  return dir;
}

bool SetCurrentDirectory(const std::string& path) { return SetCurrentDirectoryA(path.c_str()) ? true : fail(); }

std::string ExpandFileName(const std::string& path) {
  // An empty path expands to the current directory without calling GetFullPathNameA.
  if (path.empty()) return CurrentDirectory();
  return fetchString(
      [&](char* buffer, DWORD size) { return GetFullPathNameA(path.c_str(), size, buffer, nullptr); });
}

TDriveType DriveType(const std::string& root) {
  // The query needs the root's backslash; "C:" alone would ask about the current directory.
  std::string r = root;
  if (!r.empty() && r.back() == ':') r += '\\';
  switch (GetDriveTypeA(r.c_str())) {
    case DRIVE_NO_ROOT_DIR: return TDriveType::dtNoRootDir;
    case DRIVE_REMOVABLE: return TDriveType::dtRemovable;
    case DRIVE_FIXED: return TDriveType::dtFixed;
    case DRIVE_REMOTE: return TDriveType::dtRemote;
    case DRIVE_CDROM: return TDriveType::dtCDRom;
    case DRIVE_RAMDISK: return TDriveType::dtRamDisk;
    default: return TDriveType::dtUnknown;
  }
}

bool DiskFreeSpace(const std::string& root, uint32_t& sectorsPerCluster, uint32_t& bytesPerSector,
                   uint32_t& freeClusters, uint32_t& totalClusters) {
  DWORD spc = 0, bps = 0, freeCount = 0, total = 0;
  if (!GetDiskFreeSpaceA(root.c_str(), &spc, &bps, &freeCount, &total)) return fail();
  sectorsPerCluster = spc;
  bytesPerSector = bps;
  freeClusters = freeCount;
  totalClusters = total;
  return true;
}

bool DiskFreeSpaceEx(const std::string& path, int64_t& freeToCaller) {
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExA(path.c_str(), &available, nullptr, nullptr)) return fail();
  // The unsigned count of free bytes is clamped to INT64_MAX to fit the signed result.
  freeToCaller = available.QuadPart > static_cast<ULONGLONG>(INT64_MAX) ? INT64_MAX
                                                                       : static_cast<int64_t>(available.QuadPart);
  return true;
}

int SetVolumeLabel(const std::string& root, const std::string& label) {
  // Returns 0 on success or the system error number, not a bool like the functions around it.
  if (SetVolumeLabelA(root.c_str(), label.c_str())) return 0;
  fail();
  return tLastError;
}

bool ShortPathName(const std::string& path, std::string& shortPath) {
  std::string result = fetchString(
      [&](char* buffer, DWORD size) { return GetShortPathNameA(path.c_str(), buffer, size); });
  if (result.empty()) return fail();
  shortPath = std::move(result);
  return true;
}

std::string TempDirectory() {
  std::string dir = fetchString([](char* buffer, DWORD size) { return GetTempPathA(size, buffer); });
  // Guarantees a trailing backslash, and on failure the result is a lone backslash.
  if (dir.empty() || dir.back() != '\\') dir += '\\';
  return dir;
}

bool TempFileName(const std::string& dir, const std::string& prefix, unsigned unique, std::string& name) {
  char buffer[MAX_PATH + 1] = {};
  // A zero return means failure; the buffer holds MAX_PATH characters plus the terminator.
  if (GetTempFileNameA(dir.c_str(), prefix.c_str(), unique, buffer) == 0) return fail();
  name = buffer;
  return true;
}

std::string OemToAnsi(const std::string& text) {
  // Both conversions map one byte to one byte, so the output has the input's length.
  std::string out(text.size(), '\0');
  if (!text.empty()) OemToCharBuffA(text.data(), out.data(), static_cast<DWORD>(text.size()));
  return out;
}

std::string AnsiToOem(const std::string& text) {
  std::string out(text.size(), '\0');
  if (!text.empty()) CharToOemBuffA(text.data(), out.data(), static_cast<DWORD>(text.size()));
  return out;
}

std::string AnsiUpperCase(const std::string& text) {
  std::string out = text;
  // Converts the copy in place, and an empty string skips the call.
  if (!out.empty()) CharUpperBuffA(out.data(), static_cast<DWORD>(out.size()));
  return out;
}

// Windows paths are already native here, and there are no drive roots to map.
std::string NativePath(const std::string& windowsPath) { return windowsPath; }
std::string WindowsPath(const std::string& nativePath) { return nativePath; }
void SetDriveRoot(char, const std::string&) {}

}  // namespace fs
}  // namespace runtime
