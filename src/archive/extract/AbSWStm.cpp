// The sliding window stream: writes only at its end, reads and seeks anywhere inside
// the last 32 KiB plus the chunk being filled. Failures are plain exceptions of the
// run-time base class with fixed texts; callers only ever see them on misuse or when
// the real output stream fails.
#include "AbSWStm.h"

#include <algorithm>
#include <cstring>

namespace {

// Raises the fixed text as a plain run-time exception.
[[noreturn]] void raiseWindowError(const char* text) { throw runtime::Exception(text); }

}  // namespace

TabSlidingWindowStream::TabSlidingWindowStream(runtime::TStream& underlying)
    : FStorage(static_cast<size_t>(kChunkSize) * kChunkCount), FStream(underlying) {
  // Cleared: the window starts 32 KiB before the first byte, and reading back there
  // gives zeros.
  std::memset(FStorage.Get(), 0, static_cast<size_t>(kChunkSize) * kChunkCount);
  // Each chunk is a pointer into the one block; index 4 is the chunk being written.
  for (int32_t i = 0; i < kChunkCount; ++i) FChunks[static_cast<size_t>(i)] = FStorage.Get() + kChunkSize * i;
  // Window position 0 maps to position 0 of the real stream.
  FStream.SetPosition(0);
}

TabSlidingWindowStream::~TabSlidingWindowStream() {
  // A clean window holds nothing that has not reached the real stream.
  if (!FDirty) return;
  try {
    FlushChunks();
  } catch (const runtime::Exception&) {
    // Nowhere to report it from a destructor; DecodeAll flushes explicitly first.
  }
}

void TabSlidingWindowStream::SlideWindow() {
  // Chunk 0 is passed on before it is dropped, and rotation turns its memory into the new last
  // chunk. The first four slides write nothing: their chunk 0 starts at -32768, -24576, -16384 and
  // -8192.
  bsWriteChunk(0);
  std::rotate(FChunks.begin(), FChunks.begin() + 1, FChunks.end());
  FWindowStart += kChunkSize;
  FPosInChunk = 0;
  FPosInWindow = kWindowSize;
  FCurrentChunk = kChunkCount - 1;
  FBytesInLastChunk = 0;
}

int32_t TabSlidingWindowStream::Write(const void* buffer, int32_t count) {
  // Writes go only at the end; after seeking back, the caller must seek to the end first.
  if (CurrentPosition() != FSize) raiseWindowError("TabSlidingWindowStream.Write: Not at end of stream");
  // Writes over 32 KiB are cut short, and the returned count says how much was taken.
  count = std::min(count, kWindowSize);
  if (count <= 0) return 0;
  const auto* in = static_cast<const uint8_t*>(buffer);
  int32_t left = count;
  int32_t pos = FPosInChunk;
  for (;;) {
    const int32_t piece = std::min(left, kChunkSize - pos);
    std::memcpy(FChunks[kChunkCount - 1] + pos, in, static_cast<size_t>(piece));
    in += piece;
    left -= piece;
    pos += piece;
    // The loop stops before sliding a chunk that this write filled exactly; the slide at the end
    // handles that case.
    if (left == 0) break;
    SlideWindow();
    pos = 0;
  }
  FDirty = true;
  FPosInChunk = pos;
  FPosInWindow = kWindowSize + pos;
  FCurrentChunk = kChunkCount - 1;
  FBytesInLastChunk = pos;
  FSize += count;
  // A chunk filled exactly slides at once, so between calls the last chunk always has room and
  // FBytesInLastChunk stays below 8192. For example, 192 bytes written at offset 8000 reach 8192
  // and slide.
  if (pos == kChunkSize) SlideWindow();
  return count;
}

int32_t TabSlidingWindowStream::Read(void* buffer, int32_t count) {
  // Capped at the bytes left before the end, so a read never passes the last chunk's filled part.
  count = std::min({count, kWindowSize, FSize - CurrentPosition()});
  if (count <= 0) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  int32_t left = count;
  while (left > 0) {
    const int32_t piece = std::min(left, kChunkSize - FPosInChunk);
    std::memcpy(out, FChunks[static_cast<size_t>(FCurrentChunk)] + FPosInChunk,
                static_cast<size_t>(piece));
    out += piece;
    left -= piece;
    FPosInChunk += piece;
    // The index never moves past the last chunk.
    if (FPosInChunk == kChunkSize && FCurrentChunk < kChunkCount - 1) {
      ++FCurrentChunk;
      FPosInChunk = 0;
    }
  }
  FPosInWindow += count;
  return count;
}

int32_t TabSlidingWindowStream::Seek(int32_t offset, runtime::TSeekOrigin origin) {
  int64_t target = offset;
  // 0 counts from the start, 1 from the current position and 2 from the end.
  switch (static_cast<int>(origin)) {
    case 0: break;
    case 1: target += CurrentPosition(); break;
    case 2: target += FSize; break;
    default: raiseWindowError("TabSlidingWindowStream.Seek: invalid origin");
  }
  // After 50000 bytes six slides have happened, so the window starts at 16384 and only 16384 to
  // 50000 are valid.
  if (target < FWindowStart || target > FSize)
    raiseWindowError("TabSlidingWindowStream.Seek: invalid new position");
  FPosInWindow = static_cast<int32_t>(target - FWindowStart);
  FCurrentChunk = FPosInWindow / kChunkSize;
  FPosInChunk = FPosInWindow % kChunkSize;
  return static_cast<int32_t>(target);
}

void TabSlidingWindowStream::bsWriteChunk(int32_t index) {
  const int32_t start = FWindowStart + kChunkSize * index;
  // Negative positions belong to the zero-filled space before the first byte, which is never
  // written out.
  if (start < 0) return;
  // The real stream's position is not tracked, so every chunk write seeks first.
  if (FStream.Seek(start, runtime::soBeginning) < 0)
    raiseWindowError("TabSlidingWindowStream.bsWriteChunk: seek failed");
  // The last chunk holds only its filled bytes; the others are always full.
  const int32_t count = index == kChunkCount - 1 ? FBytesInLastChunk : kChunkSize;
  if (FStream.Write(FChunks[static_cast<size_t>(index)], count) < count)
    raiseWindowError("TabSlidingWindowStream.bsWriteChunk: write failed");
}

void TabSlidingWindowStream::FlushChunks() {
  if (!FDirty) return;
  // Chunks 0 to 3 have not reached the real stream yet, so each goes out exactly once here.
  // Clearing FDirty keeps a second flush or the destructor from writing them again.
  for (int32_t i = 0; i < kChunkCount; ++i) bsWriteChunk(i);
  FDirty = false;
}
