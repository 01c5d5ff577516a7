// The bit stream over the compressed data. The 32-bit word reader it imitates takes
// words at 4-byte steps from the start of each refill (or from the end of the last
// ReadBuffer); FWordLimit marks the end of the last whole such word, so "the reader
// would need a word that is not fully held" becomes "the bits wanted lie beyond
// FWordLimit", the one moment a refill happens.
#include "AbDfStrm.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

uint64_t lowBits(int32_t count) { return count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1; }

[[noreturn]] void throwNoMoreData(const char* where) {
  throw EAbInternalInflateError(std::string("no more compressed data in stream [TAbDfInBitStream.") + where + "]");
}

}  // namespace

TAbDfInBitStream::TAbDfInBitStream(runtime::TStream* source, TAbPercentStepEvent onProgress, int32_t sourceSize)
    : FStorage(static_cast<size_t>(kLookBehind + kBufferSize) + kTail), FStream(source) {
  runtime::Assert(source != nullptr, "TAbDfInBitStream.Create: Cannot create a bit stream wrapping a nil stream");
  // Look-behind in front, and room behind for the zero bytes that complete the last word.
  FData = FStorage.Get() + kLookBehind;
  std::memset(FStorage.Get(), 0, kLookBehind);
  std::memset(FData + kBufferSize, 0, kTail);
  FBufPos = FBufEnd = FWordLimit = FData;
  if (onProgress && sourceSize > 0) {
    FOnProgress = std::move(onProgress);
    FStreamSize = sourceSize;
  }
}

TAbDfInBitStream::~TAbDfInBitStream() {
  try {
    Release();
  } catch (const runtime::Exception&) {
  }
}

void TAbDfInBitStream::Release() {
  if (FReleased) return;
  FReleased = true;
  const int64_t unconsumed = (FBufEnd - FBufPos) + FBitsLeft / 8;
  const int64_t current = FStream->Seek(0, runtime::soCurrent);
  // Truncated data may have been decoded into the zero bytes appended at its end; the
  // source is never moved beyond what it delivered.
  const int64_t position = std::min(current, current + FPadCount - unconsumed);
  FStream->Seek(static_cast<int32_t>(position), runtime::soBeginning);
}

bool TAbDfInBitStream::ibsFillBuffer() {
  const int32_t held = static_cast<int32_t>(FBufEnd - FBufPos);
  runtime::Assert(held < 4, "TAbDfInBitStream.ibsFillBuffer: the buffer should be almost empty");
  // The held bytes go to the front, the 8 before them into the look-behind.
  std::memmove(FData - 8, FBufPos - 8, static_cast<size_t>(8 + held));
  FBufPos = FData;
  FBufEnd = FData + held;

  // A source may deliver fewer bytes than asked before its end; reading on until a
  // whole word is held keeps every word inside the bytes actually delivered.
  int32_t readNow = 0;
  int32_t lastRead = 0;
  do {
    lastRead = FStream->Read(FBufEnd, kBufferSize - static_cast<int32_t>(FBufEnd - FData));
    if (lastRead <= 0) {
      lastRead = 0;
      break;
    }
    lastRead = std::min(lastRead, kBufferSize - static_cast<int32_t>(FBufEnd - FData));
    FBufEnd += lastRead;
    readNow += lastRead;
  } while (FBufEnd - FData < 4);

  int32_t total = static_cast<int32_t>(FBufEnd - FData);
  if (total == 0) {
    FWordLimit = FData;
    return false;
  }
  if (lastRead == 0 && total % 4 != 0) {
    FPadCount = 4 - total % 4;
    std::memset(FBufEnd, 0, static_cast<size_t>(FPadCount));
    FBufEnd += FPadCount;
    total += FPadCount;
  }
  FWordLimit = FData + (total & ~3);

  if (FOnProgress) {
    FByteCount += readNow;
    const double percent = std::nearbyint(static_cast<double>(FByteCount) * 100.0 / FStreamSize);
    const double top = std::numeric_limits<int32_t>::max();
    FOnProgress(static_cast<int32_t>(std::min(percent, top)));
  }
  return true;
}

void TAbDfInBitStream::loadAvailable() {
  while (FBitsLeft <= 56 && FBufPos < FWordLimit) {
    FBitBuffer |= static_cast<uint64_t>(*FBufPos++) << FBitsLeft;
    FBitsLeft += 8;
  }
}

// Makes count bits available if the data holds them; refills exactly when the word
// reader would. False at the end of the data, with zeros above what is left.
bool TAbDfInBitStream::ensureBits(int32_t count) {
  if (FBitsLeft >= count) return true;
  loadAvailable();
  if (FBitsLeft >= count) return true;
  if (!ibsFillBuffer()) return false;
  loadAvailable();
  return FBitsLeft >= count;
}

void TAbDfInBitStream::SkipToByteBoundary() { consume(FBitsLeft % 8); }

uint32_t TAbDfInBitStream::PeekBits(int32_t count) {
  runtime::Assert(count >= 1 && count <= 32,
                  "TAbDfInBitStream.PeekBits: count of bits must be between 1 and 32 inclusive");
  ensureBits(count);
  FPeekCount = count;
  return static_cast<uint32_t>(FBitBuffer & lowBits(count));
}

void TAbDfInBitStream::DiscardBits(int32_t count) {
  if (count < 1 || count > 32)
    throw EAbInternalInflateError("count of bits must be between 1 and 32 inclusive [TAbDfInBitStream.DiscardBits]");
  runtime::Assert(count <= FPeekCount, "TAbDfInBitStream.DiscardBits: discarding more bits than peeked");
  FPeekCount = 0;
  if (count > FBitsLeft) {
    loadAvailable();
    if (count > FBitsLeft) throwNoMoreData("DiscardBits");
  }
  consume(count);
}

bool TAbDfInBitStream::ReadBit() {
  if (!ensureBits(1)) throwNoMoreData("ReadBit");
  const bool bit = (FBitBuffer & 1) != 0;
  consume(1);
  return bit;
}

int32_t TAbDfInBitStream::ReadBits(int32_t count) {
  if (count < 1 || count > 16)
    throw EAbInternalInflateError("count of bits must be between 1 and 16 inclusive [TAbDfInBitStream.ReadBits]");
  if (!ensureBits(count)) throwNoMoreData("ReadBits");
  const int32_t value = static_cast<int32_t>(FBitBuffer & lowBits(count));
  consume(count);
  return value;
}

void TAbDfInBitStream::ReadBuffer(void* destination, int32_t count) {
  runtime::Assert(FBitsLeft % 8 == 0,
                  "TAbDfInBitStream.ReadBuffer. cannot read a buffer unless the stream is byte-aligned");
  // The whole bytes in the bit buffer are the ones just before the read position.
  FBufPos -= FBitsLeft / 8;
  FBitBuffer = 0;
  FBitsLeft = 0;
  auto* out = static_cast<uint8_t*>(destination);
  while (count > 0) {
    if (FBufPos == FBufEnd && !ibsFillBuffer()) throwNoMoreData("ReadBuffer");
    const int32_t piece = std::min(count, static_cast<int32_t>(FBufEnd - FBufPos));
    std::memcpy(out, FBufPos, static_cast<size_t>(piece));
    out += piece;
    FBufPos += piece;
    count -= piece;
  }
  // Words are taken from here on.
  FWordLimit = FBufPos + ((FBufEnd - FBufPos) & ~3);
}
