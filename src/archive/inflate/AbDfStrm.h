// The input side of Inflate: a byte stream read ahead 16 KiB at a time and handed out
// as RFC 1951's bit sequence (least significant bit of each byte first). Huffman codes
// are looked at with PeekBits and consumed with DiscardBits, block headers come through
// ReadBit/ReadBits and stored blocks through ReadBuffer. Peeking past the end of the
// data reads zeros; only consuming them fails.
//
// Inside, bits are held in a 64-bit buffer, but everything the outside can see follows
// a 32-bit word reader exactly: the source is read (and progress reported) at the same
// moments with the same counts, and releasing the stream puts the source just after
// the last byte of which a bit was consumed. The word grid that decides those moments
// is kept as FWordLimit: bytes beyond it only enter the bit buffer after a refill or a
// ReadBuffer.
#pragma once
#include <cstdint>
#include <memory>

#include "AbDfBase.h"
#include "runtime/streams.h"

class TAbDfInBitStream;
class TAbDfOutputWindow;
class TAbDfFastDecodeTable;
void DecodeData(TAbDfInBitStream& bits, TAbDfOutputWindow& window, const TAbDfFastDecodeTable& literalTable,
                const TAbDfFastDecodeTable& distanceTable, bool deflate64);

class TAbDfInBitStream {
public:
  static constexpr int32_t kBufferSize = 16384;

  // The progress callback is kept only when present and sourceSize is above 0.
  TAbDfInBitStream(runtime::TStream* source, TAbPercentStepEvent onProgress, int32_t sourceSize);
  // Repositions the source unless Release did already; errors are swallowed here.
  ~TAbDfInBitStream();
  TAbDfInBitStream(const TAbDfInBitStream&) = delete;
  TAbDfInBitStream& operator=(const TAbDfInBitStream&) = delete;

  void SkipToByteBoundary();
  // count 1 to 32.
  uint32_t PeekBits(int32_t count);
  // count 1 to 32, at most what the last PeekBits made available.
  void DiscardBits(int32_t count);
  bool ReadBit();
  // count 1 to 16.
  int32_t ReadBits(int32_t count);
  // Only when byte-aligned.
  void ReadBuffer(void* destination, int32_t count);

  // Seeks the source back to just after the last consumed byte; errors of the seek
  // propagate. Done once.
  void Release();

private:
  friend void DecodeData(TAbDfInBitStream&, TAbDfOutputWindow&, const TAbDfFastDecodeTable&,
                         const TAbDfFastDecodeTable&, bool);
  friend struct TAbDfDecodeLoop;

  // Room kept in front of the data for the 8 stream bytes before the read position, so
  // that ReadBuffer can hand back what the bit buffer read ahead across a refill.
  static constexpr int32_t kLookBehind = 16;
  // Room behind the buffer for the zero bytes that complete the last word.
  static constexpr size_t kTail = 8;

  bool ibsFillBuffer();
  void loadAvailable();
  bool ensureBits(int32_t count);
  void consume(int32_t count) {
    FBitBuffer >>= count;
    FBitsLeft -= count;
  }

  uint64_t FBitBuffer = 0;
  int32_t FBitsLeft = 0;
  uint8_t* FBufEnd;
  // Only the look-behind and the room behind the buffer are cleared: one bit stream
  // is made per inflated item, and clearing 16 KiB for each of many small entries
  // showed. Bits are loaded only from below FWordLimit, which never passes the bytes
  // the source delivered (plus the zero bytes the refill appends itself), and
  // ReadBuffer steps back at most over the bytes loaded into the bit buffer.
  TAbDfScratch FStorage;
  uint8_t* FData;  // start of the 16 KiB read buffer inside FStorage
  uint8_t* FBufPos;
  uint8_t* FWordLimit;  // end of the last whole 32-bit word of the current grid
  int64_t FByteCount = 0;
  int32_t FPadCount = 0;
  TAbPercentStepEvent FOnProgress;
  int32_t FPeekCount = 0;
  runtime::TStream* FStream;
  int32_t FStreamSize = 0;
  bool FReleased = false;
};
