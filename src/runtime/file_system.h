// File-system services the engine and the installer call, on Windows paths only.
// The Win32 back end passes them to the ANSI API. The POSIX back end maps a Windows
// path to a native one in exactly one place (NativePath): Z:\ is / (as under Wine),
// other drive letters map to roots that tests set with SetDriveRoot; UNC paths have no
// native form there. Functions that can fail return false or an error number and
// leave the reason in LastError(); none of them throws.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace runtime {

// File attribute bits, as Windows reports them.
constexpr uint32_t faReadOnly = 0x01;
constexpr uint32_t faHidden = 0x02;
constexpr uint32_t faSysFile = 0x04;
constexpr uint32_t faVolumeID = 0x08;
constexpr uint32_t faDirectory = 0x10;
constexpr uint32_t faArchive = 0x20;
constexpr uint32_t faNormal = 0x80;
constexpr uint32_t faAnyFile = 0x3F;
constexpr uint32_t kInvalidAttributes = 0xFFFFFFFFu;

enum class TDriveType { dtUnknown, dtNoRootDir, dtRemovable, dtFixed, dtRemote, dtCDRom, dtRamDisk };

struct TSearchRec {
  std::string Name;       // long name, no directory
  std::string ShortName;  // 8.3 name; empty when the file has none (POSIX: always empty)
  uint32_t Attr = 0;
  int64_t Size = 0;
};

// Broken-down local time, as a DOS date stores it.
struct TLocalDateTime {
  int Year = 1980, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
};

namespace fs {

// The operating system's error number of the last failed call of this thread.
int LastError();

uint32_t GetAttributes(const std::string& path);  // kInvalidAttributes when missing
bool SetAttributes(const std::string& path, uint32_t attributes);
bool FileExists(const std::string& path);          // exists and is not a directory
bool DirectoryExists(const std::string& path);
bool CreateDir(const std::string& path);           // one level; false (LastError) on failure
bool ForceDirectories(const std::string& path);    // every missing level
bool DeleteFile(const std::string& path);
bool RemoveDir(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);
int64_t FileSize(const std::string& path);         // -1 when missing

// Names matching a mask ("dir\*.txt"; '*' and '?' with Windows rules: "*.*" matches
// every name) whose attributes fit: a directory is listed only when faDirectory is asked.
std::vector<TSearchRec> FindFiles(const std::string& mask, uint32_t attributes);

// Sets the last-write time of an open file (a TFileStream handle) from local time.
bool SetLastWriteTime(intptr_t handle, const TLocalDateTime& localTime);
// Last-write time of a file as local time; false when missing.
bool GetLastWriteTime(const std::string& path, TLocalDateTime& localTime);
TLocalDateTime Now();

std::string CurrentDirectory();                    // Windows form, no trailing backslash
bool SetCurrentDirectory(const std::string& path);
std::string ExpandFileName(const std::string& path);  // absolute, "." and ".." resolved

TDriveType DriveType(const std::string& root);     // "C:\"
// Free space of the drive holding root (classic query); false on failure.
bool DiskFreeSpace(const std::string& root, uint32_t& sectorsPerCluster, uint32_t& bytesPerSector,
                   uint32_t& freeClusters, uint32_t& totalClusters);
// Bytes available to the caller on the volume holding path; false on failure.
bool DiskFreeSpaceEx(const std::string& path, int64_t& freeToCaller);
// 0 or the operating system's error number.
int SetVolumeLabel(const std::string& root, const std::string& label);
// The 8.3 form of an existing path's last component's parents and name; false when
// the path does not exist. On POSIX the short name is the name.
bool ShortPathName(const std::string& path, std::string& shortPath);

std::string TempDirectory();                       // with a trailing backslash
// A unique name "<dir>\<prefix><hex>.tmp": with unique 0 the platform creates a new
// empty file; otherwise the name is formed from unique and nothing is created.
bool TempFileName(const std::string& dir, const std::string& prefix, unsigned unique, std::string& name);

// Stored ZIP names are OEM bytes; the file functions take ANSI. Identity on POSIX.
std::string OemToAnsi(const std::string& text);
std::string AnsiToOem(const std::string& text);
// The locale's upper case (ASCII only on POSIX).
std::string AnsiUpperCase(const std::string& text);

// POSIX path mapping (also compiled on Win32, where it is the identity).
std::string NativePath(const std::string& windowsPath);
std::string WindowsPath(const std::string& nativePath);
void SetDriveRoot(char letter, const std::string& nativeRoot);

}  // namespace fs

// Whether a second thread was ever started in this process; whoever starts one
// calls NoteSecondThread first. Locks stay inert until then.
bool IsMultiThread();
void NoteSecondThread();

}  // namespace runtime
