// The output side of Inflate: the history that copies refer back to, emitted to the
// destination in 32 KiB pieces with a running CRC-32 (or Adler-32) over exactly those
// pieces. Deflate keeps 64 KiB before sliding, Deflate64 96 KiB; a slide emits the
// oldest 32 KiB and moves the rest down. In test mode nothing is written, only counted.
// The window can also stop the inflation once the caller's output limit is reached.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>

#include "AbDfBase.h"
#include "runtime/streams.h"

class TAbDfInBitStream;
class TAbDfFastDecodeTable;

namespace dfdetail {

// Appends length bytes copied from distance bytes back, as a forward byte-by-byte copy
// would (a distance below the length repeats the bytes this copy produces). May write
// up to 15 bytes past the end of the copy, which the window's buffer has room for.
inline void copyMatch(uint8_t* dst, uint32_t distance, uint32_t length) {
  const uint8_t* src = dst - distance;
  uint8_t* const end = dst + length;
  if (distance >= 16) {
    do {
      std::memcpy(dst, src, 16);
      src += 16;
      dst += 16;
    } while (dst < end);
  } else if (distance >= 8) {
    // Each word is read from bytes already written; mostly a single word.
    do {
      std::memcpy(dst, src, 8);
      src += 8;
      dst += 8;
    } while (dst < end);
  } else if (distance == 1) {
    const uint64_t word = 0x0101010101010101ull * *src;
    do {
      std::memcpy(dst, &word, 8);
      dst += 8;
    } while (dst < end);
  } else {
    // A short period: word copies from distance bytes back would load bytes the
    // previous store has not yet written to memory, and a load that straddles a store
    // in flight stalls the copy on every word. Instead each piece comes from a whole
    // run of the pattern written before it: the bytes from dst - distance on repeat
    // with that period, so `step` bytes taken from `step` back never overlap what they
    // are copied to, and the run doubles with every piece.
    const uint32_t total = length;
    uint32_t done = 0;
    uint32_t step = distance;
    while (done < total) {
      const uint32_t piece = step < total - done ? step : total - done;
      std::memcpy(dst + done, dst + done - step, piece);
      done += piece;
      step *= 2;
    }
  }
}

}  // namespace dfdetail

class TAbDfOutputWindow {
public:
  // outputLimit 0 or less: none; above the write point it is lowered to the write point.
  TAbDfOutputWindow(runtime::TStream* destination, bool deflate64, bool useCrc32, int32_t outputLimit, bool testMode,
                    TAbLogger* log);
  // Emits what is still held; errors are swallowed here (Release reports them).
  ~TAbDfOutputWindow();
  TAbDfOutputWindow(const TAbDfOutputWindow&) = delete;
  TAbDfOutputWindow& operator=(const TAbDfOutputWindow&) = delete;

  void WriteLiteral(uint8_t value);
  // length 3 to 258 (Deflate64: 65,538), distance 1 to 32,768 (65,536). A distance
  // reaching before the first byte of output is corrupt data.
  void CopyMatch(int32_t length, int32_t distance);
  // A stored block's bytes; no output limit check.
  void WriteBlock(const void* data, int32_t count);
  int32_t TotalWritten();
  // Emits everything and returns the checksum (CRC-32 complemented, Adler-32 as is).
  uint32_t Finish();
  // Emits whatever is still held, reporting errors; what the destructor does too.
  void Release();

  int32_t WritePoint() const { return static_cast<int32_t>(FWritePoint - FStart); }
  int32_t OutputLimit() const { return FOutputLimit; }
  int32_t BytesHeld() const { return static_cast<int32_t>(FCurrent - FStart); }

private:
  friend void DecodeData(TAbDfInBitStream&, TAbDfOutputWindow&, const TAbDfFastDecodeTable&,
                         const TAbDfFastDecodeTable&, bool);
  friend struct TAbDfDecodeLoop;

  static constexpr int32_t kSlideAmount = 32768;
  // Room behind the buffer for copyMatch's overrun.
  static constexpr int32_t kCopySlack = 32;

  void emit(const uint8_t* data, int32_t count);
  void Slide();
  void FlushAll();
  // The checks that follow a literal or a copy: the output limit, then sliding until the
  // current position is below the write point again.
  void afterOutput();
  void checkDistance(int32_t distance) const;

  // Left uninitialised: one window is made per inflated item, and clearing 64 KiB for
  // each of many small entries dominated their extraction. No byte is read before it
  // is written: checkDistance keeps every copy source inside the output produced so
  // far (FStart to FCurrent, which a slide moves down whole), copyMatch reads only
  // below the byte it writes, and emit, Slide and FlushAll take bytes below FCurrent.
  // The bytes copyMatch writes past a copy's end are copies of written bytes too.
  TAbDfScratch FStorage;
  uint8_t* FStart;
  uint32_t FChecksum;
  uint8_t* FCurrent;
  TAbLogger* FLog;
  int32_t FOutputLimit;
  int32_t FSlideCount = kSlideAmount;
  runtime::TStream* FStream;
  int32_t FStreamCount = 0;
  bool FTestMode;
  bool FUseCrc32;
  uint8_t* FWritePoint;
  // The first position at which afterOutput has something to do.
  uint8_t* FCheckPoint;
};
