// The output window. Deflate64 copies reach 65,538 bytes, longer than the room past
// the write point, and one slide after such a copy can leave the position above the
// write point; so the buffer has room for the longest copy from just below the write
// point, and the window slides until it is below the write point again. The bytes
// emitted and the checksum are those of the plain design; only a second 32 KiB write
// may follow the first in that case.
#include "AbDfOutW.h"

#include <algorithm>

namespace {

constexpr int32_t kDeflateWritePoint = 65536;
constexpr int32_t kDeflateMaxCopy = 258;
constexpr int32_t kDeflate64WritePoint = 98304;
constexpr int32_t kDeflate64MaxCopy = 65538;

}  // namespace

TAbDfOutputWindow::TAbDfOutputWindow(runtime::TStream* destination, bool deflate64, bool useCrc32,
                                     int32_t outputLimit, bool testMode, TAbLogger* log)
    : FStorage(static_cast<size_t>((deflate64 ? kDeflate64WritePoint + kDeflate64MaxCopy
                                              : kDeflateWritePoint + kDeflateMaxCopy) +
                                   kCopySlack)),
      FChecksum(useCrc32 ? 0xFFFFFFFF : 1),
      FLog(log),
      FStream(destination),
      FTestMode(testMode),
      FUseCrc32(useCrc32) {
  const int32_t writePoint = deflate64 ? kDeflate64WritePoint : kDeflateWritePoint;
  FStart = FStorage.Get();
  FCurrent = FStart;
  FWritePoint = FStart + writePoint;
  FOutputLimit = outputLimit <= 0 ? 0 : std::min(outputLimit, writePoint);
  FCheckPoint = FOutputLimit > 0 ? FStart + FOutputLimit : FWritePoint;
}

TAbDfOutputWindow::~TAbDfOutputWindow() {
  try {
    Release();
  } catch (const runtime::Exception&) {
  }
}

void TAbDfOutputWindow::Release() {
  if (FCurrent != FStart) FlushAll();
}

void TAbDfOutputWindow::emit(const uint8_t* data, int32_t count) {
  FChecksum = FUseCrc32 ? Crc32Update(FChecksum, data, count) : Adler32Update(FChecksum, data, count);
  if (FTestMode) {
    FStreamCount += count;
  } else {
    FStream->WriteBuffer(data, count);
  }
}

void TAbDfOutputWindow::Slide() {
  emit(FStart, kSlideAmount);
  const size_t rest = static_cast<size_t>(FCurrent - FStart - kSlideAmount);
  std::memmove(FStart, FStart + kSlideAmount, rest);
  FCurrent -= kSlideAmount;
}

void TAbDfOutputWindow::FlushAll() {
  const int32_t count = static_cast<int32_t>(FCurrent - FStart);
  // Emptied first, so a failing write is not repeated on release.
  FCurrent = FStart;
  emit(FStart, count);
}

void TAbDfOutputWindow::afterOutput() {
  if (FOutputLimit > 0 && FCurrent - FStart >= FOutputLimit) throw EAbPartSizedInflate();
  while (FCurrent >= FWritePoint) Slide();
}

void TAbDfOutputWindow::checkDistance(int32_t distance) const {
  if (distance < 1 || distance > FCurrent - FStart)
    throw EAbInternalInflateError("copy distance reaches before the start of the output [TAbDfOutputWindow.CopyMatch]");
}

void TAbDfOutputWindow::WriteLiteral(uint8_t value) {
  *FCurrent++ = value;
  if (FCurrent >= FCheckPoint) afterOutput();
}

void TAbDfOutputWindow::CopyMatch(int32_t length, int32_t distance) {
  checkDistance(distance);
  if (length <= 0) return;
  dfdetail::copyMatch(FCurrent, static_cast<uint32_t>(distance), static_cast<uint32_t>(length));
  FCurrent += length;
  if (FCurrent >= FCheckPoint) afterOutput();
}

void TAbDfOutputWindow::WriteBlock(const void* data, int32_t count) {
  const auto* in = static_cast<const uint8_t*>(data);
  while (FCurrent >= FWritePoint) Slide();
  int32_t piece = std::min(count, static_cast<int32_t>(FWritePoint - FCurrent));
  std::memcpy(FCurrent, in, static_cast<size_t>(std::max(piece, 0)));
  FCurrent += piece;
  in += piece;
  count -= piece;
  while (count > 0) {
    Slide();
    piece = std::min(count, static_cast<int32_t>(FWritePoint - FCurrent));
    std::memcpy(FCurrent, in, static_cast<size_t>(piece));
    FCurrent += piece;
    in += piece;
    count -= piece;
  }
}

int32_t TAbDfOutputWindow::TotalWritten() {
  const int32_t held = static_cast<int32_t>(FCurrent - FStart);
  return FTestMode ? FStreamCount + held : FStream->Position() + held;
}

uint32_t TAbDfOutputWindow::Finish() {
  FlushAll();
  return FUseCrc32 ? ~FChecksum : FChecksum;
}
