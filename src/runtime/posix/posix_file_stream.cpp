// TFileStream on POSIX file descriptors. Share modes have no POSIX equivalent and are
// not enforced; the access bits and fmCreate behave as on Windows.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_system.h"
#include "streams.h"

namespace runtime {

namespace {
// fmCreate is tested as a whole value first: it creates a missing file with mode 0666 less the
// umask and truncates an existing one to zero bytes, raising EFCreateError on failure.
intptr_t openFile(const std::string& fileName, uint16_t mode) {
  const std::string native = fs::NativePath(fileName);
  if (mode == fmCreate) {
    const int fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
      throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
    return fd;
  }
  // Otherwise only the low two bits pick the access; any value there other than fmOpenWrite or
  // fmOpenReadWrite opens the file read-only.
  int flags = O_RDONLY;
  if ((mode & 3) == fmOpenWrite) flags = O_WRONLY;
  if ((mode & 3) == fmOpenReadWrite) flags = O_RDWR;
  const int fd = ::open(native.c_str(), flags | O_CLOEXEC);
  struct stat st {};
  // Opening a directory read-only succeeds on POSIX, so fstat catches it and the open fails with
  // EISDIR's text.
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  }
  if (fd < 0) throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
  return fd;
}
}  // namespace

TFileStream::TFileStream(const std::string& fileName, uint16_t mode)
    : FFileName(fileName), FHandle(openFile(fileName, mode)) {}

TFileStream::~TFileStream() { ::close(static_cast<int>(FHandle)); }

// Retries only when interrupted; any other error returns 0, which callers cannot tell apart from
// end of file.
int32_t TFileStream::Read(void* buffer, int32_t count) {
  if (count <= 0) return 0;
  ssize_t n;
  do n = ::read(static_cast<int>(FHandle), buffer, static_cast<size_t>(count));
  while (n < 0 && errno == EINTR);
  return n < 0 ? 0 : static_cast<int32_t>(n);
}

// Loops over partial writes and stops at the first error or zero-byte write, returning the bytes
// written so far.
int32_t TFileStream::Write(const void* buffer, int32_t count) {
  if (count <= 0) return 0;
  const auto* p = static_cast<const uint8_t*>(buffer);
  int32_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(static_cast<int>(FHandle), p + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<int32_t>(n);
  }
  return done;
}

// Returns -1 on failure; a position beyond INT32_MAX is reported as INT32_MAX.
int32_t TFileStream::Seek(int32_t offset, TSeekOrigin origin) {
  const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  const off_t at = ::lseek(static_cast<int>(FHandle), offset, whence);
  if (at < 0) return -1;
  return at > INT32_MAX ? INT32_MAX : static_cast<int32_t>(at);
}

void TFileStream::SetSize(int32_t newSize) {
  if (::ftruncate(static_cast<int>(FHandle), newSize) != 0)
    throw EStreamError("Cannot set the size of \"" + FFileName + "\". " + std::strerror(errno));
  // ftruncate leaves the offset alone, so a position past the new end is pulled back to it.
  if (Position() > newSize) Seek(newSize, soBeginning);
}

namespace detail {
// Returns false for every name, so no resource is ever found here.
bool findPlatformResource(const std::string&, const void*&, int32_t&) { return false; }
}  // namespace detail

}  // namespace runtime
