// Stateless helpers shared by the archive model, the extraction engine and the format
// readers: CRC-32 register updates, Windows path handling (stored names may use
// slashes; everything here works on backslashes), wildcard masks, packed DOS date and
// time, output-file attributes, the progress percentage, the archive's lock, and the
// drive helpers used for spanned media. Paths are Windows paths on every platform; the
// runtime's file-system layer maps them. String positions in the names below follow
// the archive's convention: 1-based.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "AbConst.h"
#include "AbExcept.h"
#include "runtime/file_system.h"

namespace runtime {
class TFileStream;
}

// The kind of work an item failure or confirmation refers to.
enum TAbProcessType : int { ptAdd, ptDelete, ptExtract, ptFreshen, ptMove, ptReplace, ptFoundUnhandled };

// ---- CRC-32 (reflected polynomial 0xEDB88320, as in ZIP) -------------------------
// The caller starts the register at 0xFFFFFFFF and complements it at the end; the
// updates below do neither.

namespace abdetail {
extern const std::array<uint32_t, 256> kCrc32Table;
// The fast update without processor-specific instructions (tests compare both paths).
uint32_t Crc32UpdatePortable(uint32_t reg, const void* data, size_t count);
}

// One table step.
inline uint32_t Crc32UpdateByte(uint8_t value, uint32_t reg) {
  return abdetail::kCrc32Table[(reg ^ value) & 0xFF] ^ (reg >> 8);
}
// Crc32UpdateByte over each of count bytes in order.
void Crc32UpdateBuffer(uint32_t& reg, const void* buffer, uint16_t count);
// The same register update for big buffers, several bytes per step; the result is
// identical to count calls of Crc32UpdateByte.
uint32_t Crc32UpdateFast(uint32_t reg, const void* data, size_t count);

// ---- Names and paths -------------------------------------------------------------

void ToBackslashes(std::string& text);
void ToForwardSlashes(std::string& text);

// The length of the prefix that ends just before the n-th backslash; the string's
// length when it has fewer than n backslashes.
int NthBackslashPos(const std::string& text, int n);

struct TAbPathParts {
  std::string Drive;      // "C:" or "\\server\share"; empty for a relative path
  std::string Directory;  // relative to the drive, with its trailing backslash
  std::string Name;
};
TAbPathParts SplitPath(const std::string& path);

// 0 a bare name, 1 a relative path, 2 an absolute path (UNC or drive spec).
int ClassifyPathKind(const std::string& path);

// False for a path with wildcards, without asking the file system.
bool IsExistingDirectory(const std::string& path);
// Creates every missing level of an absolute path, outermost first; a failure raises
// runtime::EInOutError with the operating system's error number.
void MakeDirectoryPath(const std::string& path);

// Case-sensitive match of name from position namePos against mask from maskPos.
bool WildcardMatch(const std::string& name, int namePos, const std::string& mask, int maskPos);
// Case-insensitive (a to z) match of a name with optional directory against a mask
// with optional directory; the name's directory is ignored when the mask has none.
bool MatchesFileMask(const std::string& name, const std::string& mask);

// 0 to 100; totals above 16,384,000 are scaled down first so the product fits.
int32_t PercentOf(int32_t done, int32_t total);

std::string EnsureTrailingDelimiter(const std::string& path);
// Appends each backslash-separated component, after dropping one trailing backslash.
void SplitDirectories(const std::string& directoryPath, std::vector<std::string>& list);
// The path without its drive or UNC part.
void RemoveDriveSpec(std::string& path);
// Drops "..\" from the front as long as the path begins with it.
void StripLeadingParentRefs(std::string& path);
// ARCHIVE.ZIP with span number 1 becomes ARCHIVE.Z01.
void SpanNumberExtension(std::string& fileName, int spanNumber);

// ---- Files -------------------------------------------------------------------------

// Sets the file's attributes; the platform's result is ignored.
void WriteFileAttributes(const std::string& fileName, uint32_t attributes);
// All bits set when the file does not exist.
uint32_t ReadFileAttributes(const std::string& fileName);
// Size of the first file found for the name, or -1.
int64_t FileSizeOf(const std::string& fileName);
// Sets the open file's last-write time from a local DOS date and time.
void ApplyDosDateTime(runtime::TFileStream& file, uint32_t dosDateTime);
void ApplyDosDateTime(intptr_t fileHandle, uint32_t dosDateTime);

// The short (8.3) form of an existing file's full path. A missing directory raises
// EAbException("Path not found"), a missing file EAbFileNotFound.
std::string ShortPathOf(const std::string& fullFileName);
// Adds to the list the mask's directory plus each matching name; recurse repeats for
// every subdirectory with the same file-name mask.
void CollectMatchingFiles(const std::string& maskPath, uint32_t attributes, std::vector<std::string>& list,
                          bool recurse);
// "VMS" temporary file in directory (or the system's temporary directory when that
// does not exist). With create, a new empty file is made; otherwise only a name.
std::string MakeTempFileName(const std::string& directory, bool create);

// ---- Drives ------------------------------------------------------------------------

// The drive letter of the expanded path, 'A' when it has none.
char DriveLetterOf(const std::string& path);
bool IsRemovableDrive(const std::string& path);
// Free bytes on the path's drive, -1 when unknown, at most 2147483647.
int64_t FreeSpaceOnDrive(const std::string& path);
// 0 or the platform's error number.
int WriteVolumeLabel(const std::string& label, char driveLetter);

// ---- Packed DOS date and time --------------------------------------------------------
// Time: hours in bits 15-11, minutes 10-5, seconds/2 4-0. Date: years since 1980 in
// bits 15-9, month 8-5, day 4-0. Combined: date high, time low; local time.

constexpr uint16_t PackDosTime(int hour, int minute, int second) {
  return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}
constexpr uint16_t PackDosDate(int year, int month, int day) {
  return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
constexpr uint32_t MakeDosDateTime(uint16_t dosDate, uint16_t dosTime) {
  return (static_cast<uint32_t>(dosDate) << 16) | dosTime;
}
uint32_t PackDosDateTime(const runtime::TLocalDateTime& local);
runtime::TLocalDateTime UnpackDosDateTime(uint32_t dosDateTime);

// ---- The archive's lock -------------------------------------------------------------

// Inert while the process has one thread; re-entrant for the thread that holds it.
class TAbPadLock {
public:
  TAbPadLock() = default;
  TAbPadLock(const TAbPadLock&) = delete;
  TAbPadLock& operator=(const TAbPadLock&) = delete;
  void Enter();
  void Leave();
  int32_t LockCount() const { return FCount; }

private:
  std::recursive_mutex FCriticalSection;
  int32_t FCount = 0;
};
