// A write-mostly stream that keeps the most recent output in memory so that a decoder
// can seek back and read what it wrote a moment ago, while everything it writes still
// reaches the real output stream. The memory is five chunks of 8 KiB: chunk 4 takes
// new bytes, chunks 0 to 3 hold the 32 KiB before it. The real stream lags behind:
// a chunk is passed on only when it slides out of the window, and the rest when the
// window is flushed or destroyed.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "AbDfBase.h"
#include "runtime/streams.h"

class TabSlidingWindowStream : public runtime::TStream {
public:
  static constexpr int32_t kChunkSize = 8192;
  static constexpr int32_t kChunkCount = 5;
  // Bytes before the chunk being written that can always be read back.
  static constexpr int32_t kWindowSize = kChunkSize * (kChunkCount - 1);

  explicit TabSlidingWindowStream(runtime::TStream& underlying);
  // Passes held bytes on when dirty. A failure here cannot be reported; owners that
  // care call FlushChunks first.
  ~TabSlidingWindowStream() override;

  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int32_t Seek(int32_t offset, runtime::TSeekOrigin origin) override;
  int32_t Size() override { return FSize; }

  void bsWriteChunk(int32_t index);
  void FlushChunks();

private:
  void SlideWindow();
  int32_t CurrentPosition() const { return FWindowStart + FPosInWindow; }

  // One block for all chunks, kept between entries (a window is made per entry); the
  // chunks rotate as pointers into it.
  TAbDfScratch FStorage;
  std::array<uint8_t*, kChunkCount> FChunks;
  int32_t FWindowStart = -kWindowSize;
  int32_t FBytesInLastChunk = 0;
  int32_t FCurrentChunk = kChunkCount - 1;
  int32_t FPosInChunk = 0;
  int32_t FPosInWindow = kWindowSize;
  int32_t FSize = 0;
  bool FDirty = false;
  runtime::TStream& FStream;
};
