// Settings, exceptions, logger and checksum updates of the inflate engine. The CRC-32
// update hands its work to the archive utilities' multi-byte kernel, which gives the
// same register as the byte-at-a-time table step, only faster.
#include "AbDfBase.h"

#include <algorithm>
#include <cstring>

#include "AbConst.h"
#include "AbUtils.h"

namespace {

// A compression parameter below 4 is raised to 4; -1 keeps its meaning of "none".
int32_t clampParameter(int32_t value) { return (value < 4 && value != -1) ? 4 : value; }

}  // namespace

void TAbDeflateHelper::CopyFrom(const TAbDeflateHelper& other) {
  FGoodEnoughLength = other.FGoodEnoughLength;
  FMaxChainSteps = other.FMaxChainSteps;
  FHeaderCheckValue = other.FHeaderCheckValue;
  FLogFileName = other.FLogFileName;
  FLazyMatchLimit = other.FLazyMatchLimit;
  FOnPercentStep = other.FOnPercentStep;
  FOptions = other.FOptions;
  FOutputLimit = other.FOutputLimit;
  FPassphrase = other.FPassphrase;
  FSourceSize = other.FSourceSize;
  FCompressWindowSize = other.FCompressWindowSize;
  FPresetCode = other.FPresetCode;
}

void TAbDeflateHelper::SetGoodEnoughLength(int32_t value) {
  if (value == FGoodEnoughLength) return;
  FGoodEnoughLength = clampParameter(value);
  FPresetCode = kAbCustomPresetCode;
}

void TAbDeflateHelper::SetMaxChainSteps(int32_t value) {
  if (value == FMaxChainSteps) return;
  FMaxChainSteps = clampParameter(value);
  FPresetCode = kAbCustomPresetCode;
}

void TAbDeflateHelper::SetLazyMatchLimit(int32_t value) {
  if (value == FLazyMatchLimit) return;
  FLazyMatchLimit = clampParameter(value);
  FPresetCode = kAbCustomPresetCode;
}

void TAbDeflateHelper::SetOptions(uint32_t value) {
  if (value == FOptions) return;
  FOptions = value;
  FPresetCode = kAbCustomPresetCode;
}

// ---- Exceptions ------------------------------------------------------------------

EAbInflateError::EAbInflateError(const std::string& cause)
    : runtime::Exception("Archive inflate error, possibly a corrupted compressed stream. (Internal cause: " +
                         cause + ")") {}

EAbInflatePasswordError::EAbInflatePasswordError()
    : runtime::Exception("Inflate: stream is encrypted but passphrase is wrong") {}

EAbAbortProgress::EAbAbortProgress() : runtime::Exception(MessageForCode(AbUserAbort)) {}

EAbDeflateError::EAbDeflateError(const std::string& cause)
    : runtime::Exception("Archive deflate error. (Internal cause: " + cause + ")") {}

// ---- Logger ----------------------------------------------------------------------

TAbLogger::TAbLogger(const std::string& fileName) {
  runtime::Assert(!fileName.empty(), "TAbLogger.Create: a filename must be provided for the logger");
  FStream = std::make_unique<runtime::TFileStream>(fileName, runtime::fmCreate);
  FBuffer.resize(kBufferSize);
}

TAbLogger::~TAbLogger() {
  // A log that cannot be completed is not worth failing a release over.
  try {
    if (FCurPos > 0) FStream->Write(FBuffer.data(), FCurPos);
  } catch (const runtime::Exception&) {
  }
}

// Writes the buffer out; on an incomplete write the unwritten tail moves to the front.
bool TAbLogger::flushBuffer() {
  const int32_t written = FStream->Write(FBuffer.data(), FCurPos);
  if (written == FCurPos) {
    FCurPos = 0;
    return true;
  }
  if (written > 0) {
    std::memmove(FBuffer.data(), FBuffer.data() + written, static_cast<size_t>(FCurPos - written));
    FCurPos -= written;
  }
  return false;
}

int32_t TAbLogger::Write(const void* buffer, int32_t count) {
  const auto* data = static_cast<const uint8_t*>(buffer);
  if (count <= 0) return 0;
  if (FCurPos == kBufferSize && !flushBuffer()) return 0;
  int32_t taken = std::min(count, kBufferSize - FCurPos);
  std::memcpy(FBuffer.data() + FCurPos, data, static_cast<size_t>(taken));
  FCurPos += taken;
  while (taken < count) {
    if (!flushBuffer()) return taken;
    const int32_t piece = std::min(count - taken, kBufferSize);
    std::memcpy(FBuffer.data(), data + taken, static_cast<size_t>(piece));
    FCurPos = piece;
    taken += piece;
  }
  return taken;
}

void TAbLogger::LogLine(const std::string& text) {
  if (!text.empty()) Write(text.data(), static_cast<int32_t>(text.size()));
  if (FLineDelimiter == 0) {
    Write("\r\n", 2);
  } else if (FLineDelimiter == 1) {
    Write("\n", 1);
  }
}

int32_t TAbLogger::Read(void*, int32_t) {
  runtime::Assert(false, "TAbLogger.Read: loggers are write-only, no reading allowed");
  return 0;
}

int32_t TAbLogger::Seek(int32_t offset, runtime::TSeekOrigin origin) {
  if (offset == 0 && (origin == runtime::soCurrent || origin == runtime::soEnd)) {
    return FStream->Seek(0, runtime::soCurrent) + FCurPos;
  }
  runtime::Assert(false, "TAbLogger.Seek: loggers are write-only, no seeking allowed");
  return 0;
}

// ---- Checksums -------------------------------------------------------------------

uint32_t Crc32Update(uint32_t crc, const void* data, int32_t count) {
  if (count <= 0) return crc;
  return Crc32UpdateFast(crc, data, static_cast<size_t>(count));
}

uint32_t Adler32Update(uint32_t adler, const void* data, int32_t count) {
  // 4,096 bytes per chunk keep s2 below 2^32 before the modulo.
  constexpr uint32_t kBase = 65521;
  constexpr int32_t kChunk = 4096;
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t s1 = adler & 0xFFFF;
  uint32_t s2 = adler >> 16;
  while (count > 0) {
    int32_t n = std::min(count, kChunk);
    count -= n;
    while (n >= 4) {
      s1 += p[0];
      s2 += s1;
      s1 += p[1];
      s2 += s1;
      s1 += p[2];
      s2 += s1;
      s1 += p[3];
      s2 += s1;
      p += 4;
      n -= 4;
    }
    while (n-- > 0) {
      s1 += *p++;
      s2 += s1;
    }
    s1 %= kBase;
    s2 %= kBase;
  }
  return s1 + (s2 << 16);
}

// ---- Scratch memory --------------------------------------------------------------

namespace {

// The blocks kept: Inflate's input buffer and output window of either kind; the legacy
// decoders' output ring, window chunks and three code tables; the driver's file output
// buffer. A block asked for while every kept one of its size is in use is simply
// allocated.
struct TScratchCache {
  static constexpr int kSlots = 10;
  size_t Size[kSlots] = {};
  uint8_t* Block[kSlots] = {};
  ~TScratchCache() {
    for (uint8_t* block : Block) delete[] block;
  }
};

TScratchCache& scratchCache() {
  thread_local TScratchCache cache;
  return cache;
}

}  // namespace

TAbDfScratch::TAbDfScratch(size_t size) : FBlock(nullptr), FSize(size) {
  TScratchCache& cache = scratchCache();
  for (int i = 0; i < TScratchCache::kSlots; ++i) {
    if (cache.Block[i] != nullptr && cache.Size[i] == size) {
      FBlock = cache.Block[i];
      cache.Block[i] = nullptr;
      return;
    }
  }
  FBlock = new uint8_t[size];
}

TAbDfScratch::~TAbDfScratch() {
  TScratchCache& cache = scratchCache();
  for (int i = 0; i < TScratchCache::kSlots; ++i) {
    if (cache.Block[i] == nullptr) {
      cache.Block[i] = FBlock;
      cache.Size[i] = FSize;
      return;
    }
  }
  delete[] FBlock;
}
