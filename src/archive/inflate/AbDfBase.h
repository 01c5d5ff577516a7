// The small vocabulary every inflation shares with its callers: the settings object
// TAbDeflateHelper that travels with one call (options in, sizes out), the progress
// callback type, the exception classes of the inflate and deflate engines, the
// write-only logger, and the two checksum updates the output window runs.
//
// The engine's exceptions derive straight from runtime::Exception, not from the
// archive's EAbException tree: they carry no error code, and the archive's
// classification reports them as "other".
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/exceptions.h"
#include "runtime/streams.h"

// Receives a progress percentage; the archive raises EAbAbortProgress from it to stop.
using TAbPercentStepEvent = std::function<void(int32_t percent)>;

// Option bits of TAbDeflateHelper::Options().
constexpr uint32_t dfoStored = 0x01;
constexpr uint32_t dfoStatic = 0x02;
constexpr uint32_t dfoDynamic = 0x04;
constexpr uint32_t dfoLazy = 0x08;
constexpr uint32_t dfoDeflate64 = 0x10;
constexpr uint32_t dfoAdler32 = 0x20;
constexpr uint32_t dfoTestOnly = 0x40000000;

// The preset letter a helper starts with, and the one it takes once a compression
// parameter is set by hand.
constexpr char kAbDefaultPresetCode = 'n';
constexpr char kAbCustomPresetCode = '?';

class TAbDeflateHelper {
public:
  TAbDeflateHelper() = default;

  // Copies every setting; the two results InputSize and OutputSize stay as they are.
  void CopyFrom(const TAbDeflateHelper& other);

  int32_t GoodEnoughLength() const { return FGoodEnoughLength; }
  void SetGoodEnoughLength(int32_t value);
  int32_t MaxChainSteps() const { return FMaxChainSteps; }
  void SetMaxChainSteps(int32_t value);
  int32_t HeaderCheckValue() const { return FHeaderCheckValue; }
  void SetHeaderCheckValue(int32_t value) { FHeaderCheckValue = value; }
  const std::string& LogFileName() const { return FLogFileName; }
  void SetLogFileName(const std::string& value) { FLogFileName = value; }
  int32_t LazyMatchLimit() const { return FLazyMatchLimit; }
  void SetLazyMatchLimit(int32_t value);
  const TAbPercentStepEvent& OnPercentStep() const { return FOnPercentStep; }
  void SetOnPercentStep(TAbPercentStepEvent value) { FOnPercentStep = std::move(value); }
  uint32_t Options() const { return FOptions; }
  void SetOptions(uint32_t value);
  int32_t OutputLimit() const { return FOutputLimit; }
  void SetOutputLimit(int32_t value) { FOutputLimit = value; }
  const std::string& Passphrase() const { return FPassphrase; }
  void SetPassphrase(const std::string& value) { FPassphrase = value; }
  int32_t InputSize() const { return FInputSize; }
  void SetInputSize(int32_t value) { FInputSize = value; }
  int32_t OutputSize() const { return FOutputSize; }
  void SetOutputSize(int32_t value) { FOutputSize = value; }
  int32_t SourceSize() const { return FSourceSize; }
  void SetSourceSize(int32_t value) { FSourceSize = value; }
  int32_t CompressWindowSize() const { return FCompressWindowSize; }
  void SetCompressWindowSize(int32_t value) { FCompressWindowSize = value; }
  char PresetCode() const { return FPresetCode; }
  void SetPresetCode(char value) { FPresetCode = value; }

private:
  int32_t FGoodEnoughLength = 8;
  int32_t FMaxChainSteps = 32;
  int32_t FHeaderCheckValue = -1;
  std::string FLogFileName;
  int32_t FLazyMatchLimit = 16;
  TAbPercentStepEvent FOnPercentStep;
  uint32_t FOptions = dfoStored | dfoStatic | dfoDynamic | dfoLazy;
  int32_t FOutputLimit = 0;
  std::string FPassphrase;
  int32_t FInputSize = 0;
  int32_t FOutputSize = 0;
  int32_t FSourceSize = 0;
  int32_t FCompressWindowSize = 32768;
  char FPresetCode = kAbDefaultPresetCode;
};

// ---- Exceptions ------------------------------------------------------------------

// A data error found inside the engine; Inflate turns it into EAbInflateError.
class EAbInternalInflateError : public runtime::Exception {
public:
  using runtime::Exception::Exception;
};

// The only data error that leaves Inflate: the internal cause wrapped in a fixed text.
class EAbInflateError : public runtime::Exception {
public:
  explicit EAbInflateError(const std::string& cause);
};

class EAbInflatePasswordError : public runtime::Exception {
public:
  EAbInflatePasswordError();
};

// Stops an inflation early without an error; the archive raises it from a progress
// callback when the user aborts (the default text is the table's "aborted" message).
class EAbAbortProgress : public runtime::Exception {
public:
  EAbAbortProgress();
  explicit EAbAbortProgress(const std::string& message) : runtime::Exception(message) {}
};

// The output window reached the caller's output limit.
class EAbPartSizedInflate : public runtime::Exception {
public:
  EAbPartSizedInflate() : runtime::Exception(std::string()) {}
};

class EAbInternalDeflateError : public runtime::Exception {
public:
  using runtime::Exception::Exception;
};

class EAbDeflateError : public runtime::Exception {
public:
  explicit EAbDeflateError(const std::string& cause);
};

// ---- Logger ----------------------------------------------------------------------

// A write-only text stream over a log file, buffered 4 KiB at a time.
class TAbLogger : public runtime::TStream {
public:
  explicit TAbLogger(const std::string& fileName);
  ~TAbLogger() override;

  void LogLine(const std::string& text);

  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int32_t Seek(int32_t offset, runtime::TSeekOrigin origin) override;

  // 0 writes CR LF after each line, 1 LF, anything else nothing.
  uint8_t LineDelimiter() const { return FLineDelimiter; }
  void SetLineDelimiter(uint8_t value) { FLineDelimiter = value; }

private:
  static constexpr int32_t kBufferSize = 4096;
  bool flushBuffer();

  std::vector<uint8_t> FBuffer;
  int32_t FCurPos = 0;
  uint8_t FLineDelimiter = 0;
  std::unique_ptr<runtime::TFileStream> FStream;
};

// ---- Checksums -------------------------------------------------------------------

// CRC-32 register update over count bytes (no pre- or post-conditioning).
uint32_t Crc32Update(uint32_t crc, const void* data, int32_t count);
// Adler-32 (RFC 1950) update; s1 in the low half, s2 in the high half.
uint32_t Adler32Update(uint32_t adler, const void* data, int32_t count);

// ---- Scratch memory --------------------------------------------------------------

// The memory of a large buffer one entry's decoding uses (Inflate's output window and
// input buffer, the legacy decoders' ring, window and code tables). Decoding many small
// entries in a row would otherwise give some 80 to 500 KiB back to the heap and take it
// again, as fresh pages, for each; instead the last blocks of each size are kept for
// the next entry on the same thread. The bytes are not cleared: each user either
// reads no byte it did not write or clears what it needs.
class TAbDfScratch {
public:
  explicit TAbDfScratch(size_t size);
  ~TAbDfScratch();
  TAbDfScratch(const TAbDfScratch&) = delete;
  TAbDfScratch& operator=(const TAbDfScratch&) = delete;

  uint8_t* Get() const { return FBlock; }

private:
  uint8_t* FBlock;
  size_t FSize;
};
