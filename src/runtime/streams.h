// The stream abstraction every archive stream derives from: Read returns a count and
// may return less than asked, ReadBuffer/WriteBuffer fail on a short count. Positions
// and sizes are signed 32-bit, as in the archive format this engine reads.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exceptions.h"

namespace runtime {

enum class TSeekOrigin : int { soBeginning = 0, soCurrent = 1, soEnd = 2 };
constexpr TSeekOrigin soBeginning = TSeekOrigin::soBeginning;
constexpr TSeekOrigin soCurrent = TSeekOrigin::soCurrent;
constexpr TSeekOrigin soEnd = TSeekOrigin::soEnd;

// 16-bit file open modes: access in the low nibble, sharing in the next.
constexpr uint16_t fmCreate = 0xFFFF;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

class TStream {
public:
  virtual ~TStream() = default;
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  virtual int32_t Read(void* buffer, int32_t count) = 0;
  virtual int32_t Write(const void* buffer, int32_t count) = 0;
  // Returns the new position.
  virtual int32_t Seek(int32_t offset, TSeekOrigin origin) = 0;
  virtual int32_t Size();
  virtual void SetSize(int32_t newSize);

  int32_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int32_t position) { Seek(position, soBeginning); }

  void ReadBuffer(void* buffer, int32_t count);         // EReadError on a short read
  void WriteBuffer(const void* buffer, int32_t count);  // EWriteError on a short write
  // Copies count bytes from source's current position; count 0 copies the whole
  // source from its beginning. Returns the number of bytes copied.
  int32_t CopyFrom(TStream& source, int32_t count);
};

// A growable block of memory.
class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> bytes) : FData(std::move(bytes)) {}
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int32_t Seek(int32_t offset, TSeekOrigin origin) override;
  int32_t Size() override { return static_cast<int32_t>(FData.size()); }
  void SetSize(int32_t newSize) override;
  const std::vector<uint8_t>& Bytes() const { return FData; }
  std::vector<uint8_t>& Bytes() { return FData; }
  void Clear() { FData.clear(); FPosition = 0; }
private:
  std::vector<uint8_t> FData;
  int32_t FPosition = 0;
};

// A read-only view of bytes owned elsewhere (resources, fuzz inputs).
class TReadOnlyMemoryStream : public TStream {
public:
  TReadOnlyMemoryStream(const void* data, int32_t size)
      : FData(static_cast<const uint8_t*>(data)), FSize(size) {}
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;  // always 0
  int32_t Seek(int32_t offset, TSeekOrigin origin) override;
  int32_t Size() override { return FSize; }
private:
  const uint8_t* FData;
  int32_t FSize;
  int32_t FPosition = 0;
};

// A file opened by its Windows path. fmCreate creates or truncates; otherwise the
// access and sharing bits of the mode apply (sharing is advisory only on POSIX).
// Failing to open raises EFOpenError, failing to create EFCreateError.
class TFileStream : public TStream {
public:
  TFileStream(const std::string& fileName, uint16_t mode);
  ~TFileStream() override;
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int32_t Seek(int32_t offset, TSeekOrigin origin) override;
  void SetSize(int32_t newSize) override;
  const std::string& FileName() const { return FFileName; }
  // The operating system's handle: a file descriptor on POSIX, a HANDLE on Win32.
  intptr_t Handle() const { return FHandle; }
private:
  std::string FFileName;
  intptr_t FHandle;
};

// Read-only stream over a named binary resource of the program itself: RCDATA of the
// own module on Win32, data registered with RegisterResource on POSIX. A missing
// resource raises EResNotFound.
class EResNotFound : public Exception {
public:
  using Exception::Exception;
};
namespace detail {
struct RegisteredResource;
}
class TResourceStream : public TReadOnlyMemoryStream {
public:
  explicit TResourceStream(const std::string& name);
private:
  TResourceStream(const detail::RegisteredResource& found, int);
};
// POSIX builds link their resources in and register them at start-up; also usable
// by tests on either platform (registered names are searched first).
void RegisterResource(const std::string& name, const void* data, int32_t size);

}  // namespace runtime
