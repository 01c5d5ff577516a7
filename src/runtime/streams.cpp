// Portable parts of the stream layer: the read-all and copy helpers and the two
// memory streams. Sizes stay within signed 32 bits; a memory stream refuses to grow
// beyond that rather than wrap.
#include "streams.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace runtime {

// Generic size for streams that do not override it: seeks to the end to learn the size, then seeks
// back to the saved position, so the caller's position is unchanged.
int32_t TStream::Size() {
  const int32_t here = Seek(0, soCurrent);
  const int32_t end = Seek(0, soEnd);
  Seek(here, soBeginning);
  return end;
}

void TStream::SetSize(int32_t) { throw EStreamError("Stream cannot change its size"); }

// Loops because Read may return fewer bytes than asked. A zero or negative result raises
// EReadError with the buffer only partly filled; that result can come from the end of the data or
// from a failed file read.
void TStream::ReadBuffer(void* buffer, int32_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    const int32_t got = Read(out, count);
    if (got <= 0) throw EReadError();
    out += got;
    count -= got;
  }
}

void TStream::WriteBuffer(const void* buffer, int32_t count) {
  if (count > 0 && Write(buffer, count) != count) throw EWriteError();
}

int32_t TStream::CopyFrom(TStream& source, int32_t count) {
  // Count 0 rewinds the source and takes its whole size, so an empty source copies nothing and
  // returns 0.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  constexpr int32_t kChunk = 64 * 1024;
  // The buffer is only as large as the first chunk. Copying 100 bytes allocates 100; copying 1 MB
  // allocates 64 KB and loops 16 times.
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min(count, kChunk)));
  const int32_t total = count;
  while (count > 0) {
    const int32_t n = std::min(count, kChunk);
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    count -= n;
  }
  return total;
}

int32_t TMemoryStream::Read(void* buffer, int32_t count) {
  if (count <= 0 || FPosition >= Size()) return 0;
  const int32_t n = std::min(count, Size() - FPosition);
  std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
  if (count <= 0) return 0;
  // Refuses a write that would carry the position past INT32_MAX. Returning 0 makes WriteBuffer
  // raise EWriteError.
  if (count > INT32_MAX - FPosition) return 0;
  const size_t end = static_cast<size_t>(FPosition) + static_cast<size_t>(count);
  // Writing past the end grows the vector, and a gap left by seeking beyond the end is filled with
  // zero bytes.
  if (end > FData.size()) FData.resize(end);
  std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
  FPosition += count;
  return count;
}

namespace {
// Adds in 64 bits so that position plus offset cannot overflow, then clamps the result to
// 0..INT32_MAX. A target past the end is kept: Read there returns 0, and Write grows a memory
// stream. Example: position 10 with offset -25 from soCurrent gives 0.
int32_t seekWithin(int32_t position, int32_t size, int32_t offset, TSeekOrigin origin) {
  int64_t target = offset;
  if (origin == soCurrent) target += position;
  else if (origin == soEnd) target += size;
  if (target < 0) target = 0;
  if (target > INT32_MAX) target = INT32_MAX;
  return static_cast<int32_t>(target);
}
}  // namespace

int32_t TMemoryStream::Seek(int32_t offset, TSeekOrigin origin) {
  FPosition = seekWithin(FPosition, Size(), offset, origin);
  return FPosition;
}

void TMemoryStream::SetSize(int32_t newSize) {
  // A negative size becomes 0, and a position beyond the new end is pulled back to it.
  FData.resize(static_cast<size_t>(std::max(newSize, 0)));
  FPosition = std::min(FPosition, Size());
}

int32_t TReadOnlyMemoryStream::Read(void* buffer, int32_t count) {
  if (count <= 0 || FPosition >= FSize) return 0;
  const int32_t n = std::min(count, FSize - FPosition);
  std::memcpy(buffer, FData + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int32_t TReadOnlyMemoryStream::Write(const void*, int32_t) { return 0; }

int32_t TReadOnlyMemoryStream::Seek(int32_t offset, TSeekOrigin origin) {
  FPosition = seekWithin(FPosition, FSize, offset, origin);
  return FPosition;
}

namespace detail {
struct RegisteredResource {
  const void* data;
  int32_t size;
};
// A function-local static, built on first use, so RegisterResource also works when called from
// another unit's static initialisers.
std::map<std::string, RegisteredResource>& resourceTable() {
  static std::map<std::string, RegisteredResource> table;
  return table;
}
// The platform back end's lookup of a resource that was not registered.
bool findPlatformResource(const std::string& name, const void*& data, int32_t& size);
}  // namespace detail

void RegisterResource(const std::string& name, const void* data, int32_t size) {
  // A later registration of the same name replaces the earlier one. Only the pointer is kept, so
  // the bytes must outlive every stream opened over them.
  detail::resourceTable()[name] = {data, size};
}

namespace {
// Registered names are looked up before the platform; if neither finds the name, EResNotFound is
// raised.
detail::RegisteredResource locateResource(const std::string& name) {
  auto& table = detail::resourceTable();
  if (auto it = table.find(name); it != table.end()) return it->second;
  detail::RegisteredResource found{nullptr, 0};
  if (detail::findPlatformResource(name, found.data, found.size)) return found;
  throw EResNotFound("Resource " + name + " not found");
}
}  // namespace

TResourceStream::TResourceStream(const std::string& name)
    : TResourceStream(locateResource(name), 0) {}

TResourceStream::TResourceStream(const detail::RegisteredResource& found, int)
    : TReadOnlyMemoryStream(found.data, found.size) {}

}  // namespace runtime
