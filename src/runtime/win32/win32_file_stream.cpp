// TFileStream over a Win32 file handle, and the program's own RCDATA resources for
// TResourceStream. Open modes follow the classic 16-bit file modes: access in the low
// bits, sharing in the next nibble (compatibility and exclusive both deny all
// sharing); fmCreate makes or truncates the file for reading and writing, exclusively.
#include <windows.h>

#include <climits>

#include "file_system.h"
#include "streams.h"

namespace runtime {

namespace {

// Turns a system error number into its text. FormatMessageA allocates the buffer, which LocalFree
// releases, and trailing line breaks and spaces are trimmed so the text can end an exception
// message; an unknown number gives "System error N".
std::string systemMessage(DWORD error) {
  char* text = nullptr;
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = n && text ? std::string(text, n) : "System error " + std::to_string(error);
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  return message;
}

DWORD accessOf(uint16_t mode) {
  // Access value 3 has no case and falls to read-only. Example: mode 0x22 (fmOpenReadWrite |
  // fmShareDenyWrite) gets read and write access here and FILE_SHARE_READ from shareOf.
  switch (mode & 3) {
    case fmOpenWrite: return GENERIC_WRITE;
    case fmOpenReadWrite: return GENERIC_READ | GENERIC_WRITE;
    default: return GENERIC_READ;
  }
}

DWORD shareOf(uint16_t mode) {
  // Sharing values 0x50 to 0xF0 have no case and, like compatibility and exclusive, share nothing.
  switch (mode & 0xF0) {
    case fmShareDenyWrite: return FILE_SHARE_READ;
    case fmShareDenyRead: return FILE_SHARE_WRITE;
    case fmShareDenyNone: return FILE_SHARE_READ | FILE_SHARE_WRITE;
    default: return 0;  // compatibility, exclusive
  }
}

intptr_t openFile(const std::string& fileName, uint16_t mode) {
  // fmCreate is tested as a whole value first, since its bits would otherwise decode as access 3
  // with sharing 0xF0. CREATE_ALWAYS truncates an existing file.
  if (mode == fmCreate) {
    const HANDLE h = CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
      throw EFCreateError("Cannot create file \"" + fileName + "\". " + systemMessage(GetLastError()));
    return reinterpret_cast<intptr_t>(h);
  }
  const HANDLE h = CreateFileA(fileName.c_str(), accessOf(mode), shareOf(mode), nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + systemMessage(GetLastError()));
  return reinterpret_cast<intptr_t>(h);
}

HANDLE handleOf(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

TFileStream::TFileStream(const std::string& fileName, uint16_t mode)
    : FFileName(fileName), FHandle(openFile(fileName, mode)) {}

// Runs only for a constructed stream. If openFile throws, the constructor fails and there is no
// handle to close.
TFileStream::~TFileStream() { CloseHandle(handleOf(FHandle)); }

int32_t TFileStream::Read(void* buffer, int32_t count) {
  if (count <= 0) return 0;
  DWORD done = 0;
  // A failed read reports 0 bytes, which ReadBuffer turns into EReadError.
  if (!ReadFile(handleOf(FHandle), buffer, static_cast<DWORD>(count), &done, nullptr)) return 0;
  return static_cast<int32_t>(done);
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
  if (count <= 0) return 0;
  DWORD done = 0;
  if (!WriteFile(handleOf(FHandle), buffer, static_cast<DWORD>(count), &done, nullptr)) return 0;
  return static_cast<int32_t>(done);
}

int32_t TFileStream::Seek(int32_t offset, TSeekOrigin origin) {
  const DWORD method = origin == soBeginning ? FILE_BEGIN : origin == soCurrent ? FILE_CURRENT : FILE_END;
  LARGE_INTEGER distance{}, at{};
  // The signed 32-bit offset widens into the 64-bit distance, so negative offsets move backwards
  // from soCurrent or soEnd. A failed seek returns -1, and positions past INT32_MAX are clamped.
  distance.QuadPart = offset;
  if (!SetFilePointerEx(handleOf(FHandle), distance, &at, method)) return -1;
  return at.QuadPart > INT32_MAX ? INT32_MAX : static_cast<int32_t>(at.QuadPart);
}

void TFileStream::SetSize(int32_t newSize) {
  const int32_t old = Position();
  // SetEndOfFile cuts or extends the file at the file pointer, so the pointer must land exactly on
  // newSize first. A failed or clamped seek raises EStreamError.
  if (Seek(newSize, soBeginning) != newSize || !SetEndOfFile(handleOf(FHandle)))
    throw EStreamError("Cannot set the size of \"" + FFileName + "\". " + systemMessage(GetLastError()));
  // The old position is restored only if it still lies inside the file; otherwise the stream stays
  // at the new end.
  if (old >= 0 && old < newSize) Seek(old, soBeginning);
}

namespace detail {
bool findPlatformResource(const std::string& name, const void*& data, int32_t& size) {
  // A null module name gives the running executable, so only its own resources are searched.
  const HMODULE self = GetModuleHandleA(nullptr);
  const HRSRC found = FindResourceA(self, name.c_str(), MAKEINTRESOURCEA(10));  // RT_RCDATA
  if (!found) return false;
  const HGLOBAL loaded = LoadResource(self, found);
  if (!loaded) return false;
  data = LockResource(loaded);
  size = static_cast<int32_t>(SizeofResource(self, found));
  return data != nullptr;
}
}  // namespace detail

}  // namespace runtime
