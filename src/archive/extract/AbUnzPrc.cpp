// Decoders for shrunk (1), reduced (2 to 5) and imploded (6) entries. Bit layouts are
// those of the ZIP application note; the bit reader hands out bits least significant
// first and, once the compressed bytes are used up, keeps returning meaningless bits
// while the decoders notice the end at their next check. Those bits can still reach
// the output (implode finishes the symbol it was in), so they are part of the
// behaviour: inside an input block bits are taken a 64-bit word at a time (implode
// decodes a whole symbol from one word through per-tree look-up tables), while the
// last bits of a block, the loading of the next one and everything past the end of
// the input go through a reader that takes one byte at a time.
//
// Output bookkeeping follows a decoder that flushes its 32 KiB buffer to the writer
// at every flush point (buffer full, entry size reached, and before each byte copied
// from earlier output), reporting progress each time. Copies are served from an
// in-memory ring instead of reading every byte back through the window stream, and
// bytes are handed to the window only when a chunk would slide out of it (or at the
// end), so the output stream sees the same writes in the same order relative to the
// progress reports while copies cost a memory read. Where none of the flushes a
// stretch of output would make can do more than count bytes handed on, the stretch
// is produced without them.
//
// Corrupt data that the format's tables cannot hold (codes of 13 bits and more, string
// chains longer than the stack, follower sets of more than 32 bytes, code lengths for
// more values than a tree has) raises EAbException with a text saying what was wrong.
#include "AbUnzPrc.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <typeinfo>
#include <vector>

#include <cstring>

#include "AbDfBase.h"
#include "AbDfCryS.h"
#include "AbDfDec.h"
#include "AbExcept.h"
#include "AbSWStm.h"
#include "AbSpanSt.h"
#include "AbUtils.h"
#include "runtime/file_system.h"

namespace {

// The ring must hold the bytes not yet handed to the writer (below one output
// buffer plus one window chunk) and the longest copy distance (8 KiB + 1).
constexpr int64_t kRingSize = 65536;
constexpr int64_t kRingMask = kRingSize - 1;
constexpr int32_t kWindowChunk = TabSlidingWindowStream::kChunkSize;

// Shrink: codes are at most 13 bits wide, so the tables hold codes 0 to 8192.
constexpr int kShrinkTableSize = 8193;
constexpr int kShrinkMaxCodeSize = 13;
constexpr int kShrinkFirstFree = 257;
constexpr int kShrinkCodeLimit = 8192;
constexpr int kShrinkControl = 256;
constexpr int16_t kShrinkFreeCode = -1;
constexpr uint16_t kShrinkMark = 0x8000;

// Reduce: a follower set holds at most 32 bytes after its count.
constexpr int kMaxFollowers = 32;

constexpr uint8_t kReduceEscape = 0x90;

[[noreturn]] void raiseCorrupt(const char* text) { throw EAbException(text); }

int followerBits(int count) {
  int bits = 1;
  while ((1 << bits) < count) ++bits;
  return bits;
}

uint16_t reverseCodeBits(uint16_t code) {
  uint16_t reversed = 0;
  for (int i = 0; i < 16; ++i) reversed = static_cast<uint16_t>(reversed | (((code >> i) & 1u) << (15 - i)));
  return reversed;
}

}  // namespace

// A Shannon-Fano tree of 64 or 256 entries as the implode format describes it, plus a
// table indexed by the next MaxBitLength input bits (first bit lowest) that gives what
// reading one bit at a time would: the value of the first entry, in sorted order, of
// the shortest length whose code those bits start with, and how many bits that took;
// value 0 after MaxBitLength bits when nothing matches.
struct TAbUnzipHelper::TShannonFanoTree {
  struct TEntry {
    uint16_t Code = 0;
    uint8_t Value = 0;
    uint8_t BitLength = 0;
  };
  int32_t Count = 0;
  std::array<TEntry, 256> Entries{};
  int MaxBitLength = 0;
  // Value in the low byte, bits taken above it; 0 marks a slot not yet claimed. Room
  // for the longest codes (16 bits) from memory kept between entries: a table of that
  // size is past the point where the heap maps and unmaps memory for each entry, and
  // fresh pages for three trees per entry dominated archives of many imploded files.
  TAbDfScratch Storage{(size_t{1} << 16) * sizeof(uint16_t)};
  uint16_t* const Table = reinterpret_cast<uint16_t*>(Storage.Get());
  size_t TableSize = 0;
};

TAbUnzipHelper::TAbUnzipHelper(runtime::TStream& archiveStream, TAbZDecoder* decoder,
                               runtime::TStream& outStream)
    : FOutStream(outStream),
      FCompressedSize(archiveStream.Size()),
      FDecoder(decoder),
      // Only bytes already produced are ever read from the ring: no need to clear it.
      FRing(static_cast<size_t>(kRingSize)),
      FArchiveStream(&archiveStream) {}

TAbUnzipHelper::~TAbUnzipHelper() = default;

void TAbUnzipHelper::ReportProgress(uint8_t percent, bool& abort) {
  if (FOnProgress && percent != FCurrentProgress) {
    FCurrentProgress = percent;
    FOnProgress(percent, abort);
  }
}

// ---- Input -------------------------------------------------------------------------

void TAbUnzipHelper::FillInput() {
  if (FInLeft <= 0) {
    FInEof = true;
    FInPos = FInCount + 1;
    return;
  }
  if (FSpanned && FArchiveStream->Position() >= FArchiveStream->Size()) {
    // Only an archive that can hand over its next disk lets an entry continue there.
    if (!FOnRequestVolume) throw EAbZipBadSpanStream();
    ++FCurrentDisk;
    bool abort = false;
    FOnRequestVolume(FCurrentDisk, FArchiveStream, abort);
    if (abort) throw EAbUserAbort();
  }
  int32_t n = std::min(FInLeft, kInBufferSize);
  const int32_t available = FArchiveStream->Size() - FArchiveStream->Position();
  if (n >= available) n = std::max(available, 0);
  FInCount = n > 0 ? FArchiveStream->Read(FInBuffer, n) : 0;
  if (FInCount <= 0) {
    FInCount = 0;
    throw EAbReadError();
  }
  if (FDecoder) FDecoder->DecodeBuffer(FInBuffer, FInCount);
  FInLeft -= FInCount;
  FCurByte = FInBuffer[0];
  FInPos = 2;
}

void TAbUnzipHelper::LoadNextByte() {
  if (FInPos > FInCount) {
    FillInput();  // at the end of input this leaves the current byte as it was
  } else {
    FCurByte = FInBuffer[FInPos - 1];
    ++FInPos;
  }
  FBitsLeft = 8;
}

// The one-byte-at-a-time reader. Past the end of the input it goes on with what is
// left in the current byte (a byte whose bits were all taken repeats as it was when
// the next one was wanted), and the decoders' outputs may depend on those bits.
uint32_t TAbUnzipHelper::GetBitsByByte(int n) {
  if (FBitsLeft == 0) LoadNextByte();
  if (n < FBitsLeft) {
    const uint32_t result = FCurByte & ((1u << n) - 1);
    FCurByte = static_cast<uint8_t>(FCurByte >> n);
    FBitsLeft -= n;
    return result;
  }
  if (n == FBitsLeft) {
    const uint32_t result = FCurByte;
    FCurByte = 0;
    FBitsLeft = 0;
    return result;
  }
  const int kept = FBitsLeft;
  const uint32_t keptBits = FCurByte;
  LoadNextByte();
  return (GetBitsByByte(n - kept) << kept) | keptBits;
}

// Between reads the byte reader never holds a whole untouched byte: it has loaded
// every byte up to the one holding the next bit and keeps that byte's untaken bits,
// or none at a byte boundary. So the bits taken from the block say all of its state.
void TAbUnzipHelper::ToByteState() {
  if (FByteView) return;
  const int32_t loaded = (FBitPos + 7) >> 3;
  FInPos = loaded + 1;
  FBitsLeft = loaded * 8 - FBitPos;
  FCurByte = FBitsLeft == 0 ? 0 : static_cast<uint8_t>(FInBuffer[loaded - 1] >> (8 - FBitsLeft));
}

void TAbUnzipHelper::FromByteState() {
  if (FInEof || FReferenceDecoding) {
    FByteView = true;
    FBitPos = FInBits = 0;
    return;
  }
  FBitPos = (FInPos - 1) * 8 - FBitsLeft;
  FInBits = FInCount * 8;
}

// The next bits of the current block, first bit lowest; at least 57 of them are
// real when the block has that many left, the rest is whatever follows in memory.
static inline uint64_t peekBitsAt(const uint8_t* buffer, int32_t bitPos) {
  const uint8_t* p = buffer + (bitPos >> 3);
  uint64_t word;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, p, sizeof word);
  } else {
    word = 0;
    for (int i = 7; i >= 0; --i) word = (word << 8) | p[i];
  }
  return word >> (bitPos & 7);
}

inline uint64_t TAbUnzipHelper::PeekBits() const { return peekBitsAt(FInBuffer, FBitPos); }

// Reads that the block can serve take a word from it; the rest (the block's last
// bits, loading the next block, the end of the input) go the byte way, so blocks
// are read and the end of the input is noticed exactly when reading byte by byte
// would.
inline uint32_t TAbUnzipHelper::GetBits(int n) {
  if (FInBits - FBitPos >= n) {
    const auto result = static_cast<uint32_t>(PeekBits()) & ((1u << n) - 1);
    FBitPos += n;
    return result;
  }
  return GetBitsSlow(n);
}

uint32_t TAbUnzipHelper::GetBitsSlow(int n) {
  ToByteState();
  const uint32_t result = GetBitsByByte(n);
  FromByteState();
  return result;
}

// ---- Output ------------------------------------------------------------------------

inline void TAbUnzipHelper::PutByte(uint8_t value) {
  FRing.Get()[static_cast<size_t>(FProduced & kRingMask)] = value;
  ++FProduced;
  if (FProduced - FBytesSent == kOutBufferSize || FProduced == FUncompressedSize) FlushOutput();
}

// The bytes one by one through PutByte, with the flushes where those would come.
// Strings are short, so a plain loop beats a call to memcpy.
inline void TAbUnzipHelper::PutBytes(const uint8_t* bytes, int32_t count) {
  uint8_t* ring = FRing.Get();
  // Mostly the string ends before any flush point and fits before the ring's end:
  // then it is moved by words (the caller's bytes may be read a word past their end,
  // and the bytes written past the string lie ahead of everything produced).
  const auto to = static_cast<size_t>(FProduced & kRingMask);
  if (FProduced + count - FBytesSent < kOutBufferSize &&
      (FProduced >= FUncompressedSize || FProduced + count < FUncompressedSize) &&
      to + static_cast<size_t>(count) + 8 <= static_cast<size_t>(kRingSize)) {
    for (int32_t k = 0; k < count; k += 8) std::memcpy(ring + to + static_cast<size_t>(k), bytes + k, 8);
    FProduced += count;
    return;
  }
  while (count > 0) {
    int64_t piece = std::min<int64_t>(count, FBytesSent + kOutBufferSize - FProduced);
    if (FUncompressedSize > FProduced) piece = std::min<int64_t>(piece, FUncompressedSize - FProduced);
    for (int64_t k = 0; k < piece; ++k) ring[static_cast<size_t>((FProduced + k) & kRingMask)] = bytes[k];
    bytes += piece;
    FProduced += piece;
    count -= static_cast<int32_t>(piece);
    if (FProduced - FBytesSent == kOutBufferSize || FProduced == FUncompressedSize) FlushOutput();
  }
}

// Hands every produced byte not yet written to the writer, in pieces the window
// takes whole, and runs the CRC over them.
void TAbUnzipHelper::WritePending() {
  while (FWritten < FProduced) {
    const auto start = static_cast<int32_t>(FWritten & kRingMask);
    const auto piece = static_cast<int32_t>(
        std::min<int64_t>({FProduced - FWritten, kRingSize - start, TabSlidingWindowStream::kWindowSize}));
    const uint8_t* bytes = FRing.Get() + start;
    FOutWriter->WriteBuffer(bytes, piece);
    FCrc = Crc32UpdateFast(FCrc, bytes, static_cast<size_t>(piece));
    FWritten += piece;
  }
}

void TAbUnzipHelper::FlushOutput() {
  if (FProduced > FBytesSent) {
    // The window passes a chunk on to the output stream only when it fills; holding
    // bytes back from it changes nothing outside unless such a chunk boundary is
    // crossed, so that is when they must go.
    if (!FWindowed || FReferenceDecoding || FProduced / kWindowChunk != FBytesSent / kWindowChunk)
      WritePending();
    FBytesSent = FProduced;
  }
  if (FBytesSent >= FPercentLimit) UpdatePercent();
  if (FPercent != FCurrentProgress && FReportsMatter) SendProgress();
}

// The percentage only grows with the bytes handed on, so it is worked out again only
// once they reach the first count that gives another value.
void TAbUnzipHelper::UpdatePercent() {
  constexpr int64_t kLast = std::numeric_limits<int32_t>::max();
  const auto percentAt = [this](int64_t sent) { return PercentOf(static_cast<int32_t>(sent), FUncompressedSize); };
  const int32_t percent = percentAt(FBytesSent);
  FPercent = static_cast<uint8_t>(percent);
  if (FBytesSent < 0 || FBytesSent >= kLast || percentAt(kLast) == percent) {
    FPercentLimit = FBytesSent >= 0 && FBytesSent < kLast ? std::numeric_limits<int64_t>::max() : FBytesSent + 1;
    return;
  }
  int64_t low = FBytesSent;  // same percentage
  int64_t high = kLast;      // another one
  while (high - low > 1) {
    const int64_t middle = low + (high - low) / 2;
    (percentAt(middle) == percent ? low : high) = middle;
  }
  FPercentLimit = high;
}

void TAbUnzipHelper::SendProgress() {
  bool abort = false;
  ReportProgress(FPercent, abort);
  if (abort) throw EAbUserAbort();
}

// The last flush of an entry, also after a failure: everything produced reaches the
// output stream, even when the progress report of this flush aborts.
void TAbUnzipHelper::FinishOutput(TabSlidingWindowStream* window) {
  try {
    WritePending();
    FlushOutput();
  } catch (...) {
    if (window) window->FlushChunks();
    throw;
  }
  if (window) window->FlushChunks();
}

// Copies length bytes starting at output position source; positions before the
// start of the output give zero bytes, and an overlapping copy repeats its pattern.
void TAbUnzipHelper::CopyFromOutput(int64_t source, int32_t length) {
  for (int32_t i = 0; i < length;) {
    if (source < 0) {
      PutByte(0);
    } else if (FReferenceDecoding) {
      FlushOutput();
      const int32_t here = FOutWriter->Position();
      FOutWriter->Seek(static_cast<int32_t>(source), runtime::soBeginning);
      uint8_t value = 0;
      FOutWriter->ReadBuffer(&value, 1);
      FOutWriter->Seek(here, runtime::soBeginning);
      PutByte(value);
    } else {
      FlushOutput();
      PutByte(FRing.Get()[static_cast<size_t>(source & kRingMask)]);
      ++i;
      ++source;
      i += CopyQuietRun(source, length - i);
      continue;
    }
    ++i;
    ++source;
  }
}

// The bytes after the first of a copy each come with a flush of just the byte before
// them. Such a flush does nothing but mark that byte handed on unless it crosses a
// window chunk boundary, reaches the next percentage, has a report to make, or the
// byte is the entry's last; up to the first of those the bytes are copied straight.
// Returns how many were copied; source moves on by as many.
int32_t TAbUnzipHelper::CopyQuietRun(int64_t& source, int32_t left) {
  if (left <= 0 || !FWindowed || (FPercent != FCurrentProgress && FReportsMatter)) return 0;
  const int64_t at = FProduced;  // the flush before the run's first byte is at this count
  int64_t run = left;
  const int64_t inChunk = at % kWindowChunk;
  run = std::min(run, inChunk == 0 ? 0 : kWindowChunk - inChunk);
  run = std::min(run, FPercentLimit - at);
  if (FUncompressedSize > at) run = std::min<int64_t>(run, FUncompressedSize - 1 - at);
  if (run <= 0) return 0;
  CopyInRing(at, source, run);
  source += run;
  FProduced = at + run;
  FBytesSent = FProduced - 1;
  return static_cast<int32_t>(run);
}

// Copies length bytes from ring position source to at (source before at), an
// overlapping copy repeating its pattern. Where neither side wraps, whole words are
// moved: a word read never reaches bytes of the same copy not yet written when the
// distance is at least a word, and the few bytes written past the end lie ahead of
// everything produced, in ring space nothing still needs.
inline void TAbUnzipHelper::CopyInRing(int64_t at, int64_t source, int64_t length) {
  uint8_t* ring = FRing.Get();
  const auto to = static_cast<size_t>(at & kRingMask);
  const auto from = static_cast<size_t>(source & kRingMask);
  const auto count = static_cast<size_t>(length);
  constexpr auto kRingBytes = static_cast<size_t>(kRingSize);
  constexpr size_t kWord = 8;
  if (at - source >= static_cast<int64_t>(kWord) && to + count + kWord <= kRingBytes &&
      from + count + kWord <= kRingBytes) {
    for (size_t k = 0; k < count; k += kWord) std::memcpy(ring + to + k, ring + from + k, kWord);
  } else if (to + count <= kRingBytes && from + count <= kRingBytes) {
    for (size_t k = 0; k < count; ++k) ring[to + k] = ring[from + k];
  } else {
    for (int64_t k = 0; k < length; ++k)
      ring[static_cast<size_t>((at + k) & kRingMask)] = ring[static_cast<size_t>((source + k) & kRingMask)];
  }
}

// A copy is quiet when none of the flushes before its bytes (nor the one after its
// last) would do more than mark bytes handed on: none crosses a window chunk
// boundary, reaches the next percentage or has a report to make, and the entry's
// size is not reached inside it. Such a copy is just moved in the ring; anything
// else goes byte by byte.
inline void TAbUnzipHelper::CopyMatch(int64_t source, int32_t length) {
  const int64_t at = FProduced;
  const int64_t last = at + length - 1;  // the flush before the last byte is at this count
  if (source >= 0 && length > 0 && FWindowed && !FReferenceDecoding &&
      (FPercent == FCurrentProgress || !FReportsMatter) && last < FPercentLimit &&
      FBytesSent / kWindowChunk == last / kWindowChunk && (at >= FUncompressedSize || last + 1 < FUncompressedSize)) {
    CopyInRing(at, source, length);
    FProduced = last + 1;
    FBytesSent = last;
    return;
  }
  CopyFromOutput(source, length);
}

// ---- Entry point -------------------------------------------------------------------

uint32_t TAbUnzipHelper::DecodeAll() {
  FBitsLeft = 0;
  FCurByte = 0;
  FInCount = 0;
  FBitPos = FInBits = 0;
  FByteView = FReferenceDecoding;
  FProduced = FBytesSent = FWritten = 0;
  FPercentLimit = 0;
  FInEof = false;
  // Without a handler the plain report does nothing, so there is no need to call it.
  FReportsMatter = FOnProgress || typeid(*this) != typeid(TAbUnzipHelper);

  std::unique_ptr<TabSlidingWindowStream> window;
  if (FCompressionMethod >= 2 && FCompressionMethod <= 6) window = std::make_unique<TabSlidingWindowStream>(FOutStream);
  FOutWriter = window ? window.get() : &FOutStream;
  FWindowed = window != nullptr;

  try {
    FInLeft = FCompressedSize;
    FInPos = kInBufferSize + 1;
    if (FDecoder) {
      FDecoder->ReadAndVerifyHeader();
      FInLeft -= TAbZDecoder::kHeaderSize;
    }
    switch (FCompressionMethod) {
      case 1: Unshrink(); break;
      case 2: case 3: case 4: case 5: Unreduce(); break;
      case 6: Explode(); break;
      default: throw EAbZipInvalidMethod();
    }
  } catch (...) {
    // A failure of the final flush replaces the one that brought us here.
    FinishOutput(window.get());
    throw;
  }
  FinishOutput(window.get());
  return ~FCrc;
}

// ---- Shrink (method 1) -------------------------------------------------------------

void TAbUnzipHelper::Unshrink() {
  // Parent and character of a code side by side: a string's walk touches one entry
  // per byte.
  struct TShrinkCode {
    int16_t Parent;
    uint8_t Character;
  };
  std::vector<TShrinkCode> table(kShrinkTableSize, TShrinkCode{kShrinkFreeCode, 0});
  // A string is spelled from its last byte back, so it is built from the end of this
  // buffer down and then handed on in one piece; one byte more than the longest
  // string leaves room for its first byte, and a word more lets it be read by words.
  std::vector<uint8_t> stack(kShrinkTableSize + 1 + 8);
  const int stackEnd = kShrinkTableSize + 1;
  for (int code = 0; code < 256; ++code) table[static_cast<size_t>(code)] = {0, static_cast<uint8_t>(code)};
  int codeSize = 9;
  int nextFree = kShrinkFirstFree;
  auto parentOf = [&](int code) -> int16_t& { return table[static_cast<size_t>(code)].Parent; };

  auto partialClear = [&] {
    for (int code = kShrinkFirstFree; code < nextFree; ++code)
      parentOf(code) = static_cast<int16_t>(parentOf(code) | kShrinkMark);
    // A code that is the prefix of another stays.
    for (int code = kShrinkFirstFree; code < nextFree; ++code) {
      const int prefix = parentOf(code) & ~kShrinkMark & 0xFFFF;
      if (prefix >= kShrinkFirstFree) {
        if (prefix >= kShrinkTableSize) raiseCorrupt("Shrunk data is corrupt: code refers to an undefined string");
        parentOf(prefix) = static_cast<int16_t>(parentOf(prefix) & ~kShrinkMark);
      }
    }
    for (int code = kShrinkFirstFree; code < nextFree; ++code)
      if (parentOf(code) & kShrinkMark) parentOf(code) = kShrinkFreeCode;
    nextFree = kShrinkFirstFree;
    while (nextFree < kShrinkCodeLimit && parentOf(nextFree) != kShrinkFreeCode) ++nextFree;
  };

  int oldCode = static_cast<int>(GetBits(9));
  if (FInEof) return;
  auto lastCharacter = static_cast<uint8_t>(oldCode);
  PutByte(lastCharacter);

  uint8_t* const stackBase = stack.data();
  while (!FInEof) {
    int code = static_cast<int>(GetBits(codeSize));
    while (code == kShrinkControl && !FInEof) {
      const uint32_t sub = GetBits(codeSize);
      if (sub == 1) {
        if (codeSize == kShrinkMaxCodeSize) raiseCorrupt("Shrunk data is corrupt: code size above 13 bits");
        ++codeSize;
      } else if (sub == 2) {
        partialClear();
      }
      code = static_cast<int>(GetBits(codeSize));
    }
    if (FInEof) break;

    const int newCode = code;
    int top = stackEnd;
    if (parentOf(code) == kShrinkFreeCode) {
      stackBase[--top] = lastCharacter;
      code = oldCode;
    }
    while (code >= kShrinkFirstFree) {
      const TShrinkCode entry = table[static_cast<size_t>(code)];
      if (top == 1) raiseCorrupt("Shrunk data is corrupt: string longer than the decoder's stack");
      // Parents are codes of the table; a free code stands for the previous string.
      if (static_cast<uint32_t>(entry.Parent) < static_cast<uint32_t>(kShrinkTableSize)) {
        stackBase[--top] = entry.Character;
        code = entry.Parent;
      } else if (entry.Parent == kShrinkFreeCode) {
        stackBase[--top] = lastCharacter;
        code = oldCode;
      } else {
        raiseCorrupt("Shrunk data is corrupt: code refers to an undefined string");
      }
    }
    lastCharacter = table[static_cast<size_t>(code)].Character;
    stackBase[--top] = lastCharacter;
    PutBytes(stackBase + top, stackEnd - top);

    if (nextFree < kShrinkCodeLimit) {
      table[static_cast<size_t>(nextFree)] = {static_cast<int16_t>(oldCode), lastCharacter};
      while (nextFree < kShrinkCodeLimit && parentOf(nextFree) != kShrinkFreeCode) ++nextFree;
    }
    oldCode = newCode;
  }
}

// ---- Reduce (methods 2 to 5) -------------------------------------------------------

void TAbUnzipHelper::Unreduce() {
  const int factor = FCompressionMethod - 1;
  static constexpr uint8_t kLengthMask[] = {0x7F, 0x3F, 0x1F, 0x0F};
  const uint8_t lengthMask = factor >= 1 && factor <= 4 ? kLengthMask[factor - 1] : 0;

  std::vector<std::array<uint8_t, kMaxFollowers + 1>> followers(256);
  for (int c = 255; c >= 0; --c) {
    auto& set = followers[static_cast<size_t>(c)];
    const uint32_t count = GetBits(6);
    if (count > kMaxFollowers) raiseCorrupt("Reduced data is corrupt: follower set of more than 32 bytes");
    set[0] = static_cast<uint8_t>(count);
    for (uint32_t i = 1; i <= count; ++i) set[i] = static_cast<uint8_t>(GetBits(8));
  }

  int state = 0;
  uint8_t lastSymbol = 0;
  int length = 0;
  int v = 0;
  while (!FInEof && FProduced < FUncompressedSize) {
    const auto& set = followers[lastSymbol];
    uint8_t symbol;
    if (set[0] == 0 || GetBits(1) == 1) {
      symbol = static_cast<uint8_t>(GetBits(8));
    } else {
      symbol = set[1 + GetBits(followerBits(set[0]))];
    }
    lastSymbol = symbol;
    if (FInEof) break;

    switch (state) {
      case 0:
        if (symbol == kReduceEscape) state = 1;
        else PutByte(symbol);
        break;
      case 1:
        if (symbol == 0) {
          PutByte(kReduceEscape);
          state = 0;
        } else {
          v = symbol;
          length = v & lengthMask;
          state = length == lengthMask ? 2 : 3;
        }
        break;
      case 2:
        length += symbol;
        state = 3;
        break;
      default: {
        if (factor < 1 || factor > 4) throw EAbZipInvalidFactor();
        const int distance = ((v >> (8 - factor)) * 256) + symbol + 1;
        CopyMatch(FProduced - distance, length + 3);
        state = 0;
        break;
      }
    }
  }
}

// ---- Implode (method 6) ------------------------------------------------------------

void TAbUnzipHelper::ReadShannonFanoTree(TShannonFanoTree& tree, int32_t count) {
  tree.Count = count;
  const uint32_t described = GetBits(8) + 1;
  int32_t valueIndex = 0;
  for (uint32_t i = 0; i < described; ++i) {
    const uint32_t b = GetBits(8);
    const auto bitLength = static_cast<uint8_t>((b & 0x0F) + 1);
    const auto repeat = static_cast<int32_t>((b >> 4) + 1);
    if (repeat > count - valueIndex)
      raiseCorrupt("Imploded data is corrupt: code lengths for more values than the tree holds");
    for (int32_t r = 0; r < repeat; ++r, ++valueIndex) {
      tree.Entries[static_cast<size_t>(valueIndex)].BitLength = bitLength;
      tree.Entries[static_cast<size_t>(valueIndex)].Value = static_cast<uint8_t>(valueIndex);
    }
  }

  auto* first = tree.Entries.data();
  auto* last = first + count;
  // By length, then by value: every value occurs once, so any sort gives this order.
  std::sort(first, last, [](const auto& a, const auto& b) {
    return a.BitLength != b.BitLength ? a.BitLength < b.BitLength : a.Value < b.Value;
  });

  // Longest codes first, each length starting where the longer ones ended; codes
  // are 16 bits wide and wrap like them.
  uint32_t code = 0;
  uint32_t increment = 0;
  int lastLength = 0;
  for (auto* entry = last; entry != first;) {
    --entry;
    code = (code + increment) & 0xFFFF;
    entry->Code = static_cast<uint16_t>(code);
    if (entry->BitLength != lastLength) {
      lastLength = entry->BitLength;
      increment = 1u << (16 - lastLength);
    }
  }

  tree.MaxBitLength = 0;
  for (auto* entry = first; entry != last; ++entry) {
    entry->Code = reverseCodeBits(entry->Code);
    tree.MaxBitLength = std::max<int>(tree.MaxBitLength, entry->BitLength);
  }
  const size_t size = size_t{1} << tree.MaxBitLength;
  tree.TableSize = size;
  std::fill_n(tree.Table, size, uint16_t{0});
  // Shortest lengths first. When an entry's first slot (its code itself) is taken, a
  // shorter or equal code took every slot of it; otherwise all of them are free, so
  // each slot is written once.
  size_t claimed = 0;
  for (auto* entry = first; entry != last; ++entry) {
    const int length = entry->BitLength;
    if (length == 0) continue;
    // A code with bits beyond its length never equals the bits read so far.
    if ((entry->Code >> length) != 0 || tree.Table[entry->Code] != 0) continue;
    const auto packed = static_cast<uint16_t>((length << 8) | entry->Value);
    for (size_t slot = entry->Code; slot < size; slot += size_t{1} << length) tree.Table[slot] = packed;
    claimed += size >> length;
  }
  if (claimed == size) return;  // a complete code leaves no slot without a match
  const auto noMatch = static_cast<uint16_t>(tree.MaxBitLength << 8);
  for (size_t slot = 0; slot < size; ++slot)
    if (tree.Table[slot] == 0) tree.Table[slot] = noMatch;
}

// Returns at the first length whose entries hold the bits read, or 0 once the longest
// length has been read without a match. While the current block holds every bit that
// could be needed, one table look-up does it; otherwise (the block's last bits, the
// next block, the end of the input) it reads one bit at a time.
inline uint32_t TAbUnzipHelper::DecodeSymbol(const TShannonFanoTree& tree) {
  const int longest = tree.MaxBitLength;
  if (FInBits - FBitPos >= longest) {
    const uint16_t found = tree.Table[static_cast<size_t>(PeekBits() & ((uint64_t{1} << longest) - 1))];
    FBitPos += found >> 8;
    return found & 0xFFu;
  }
  return FReferenceDecoding ? DecodeSymbolByEntries(tree) : DecodeSymbolByBit(tree);
}

uint32_t TAbUnzipHelper::DecodeSymbolByBit(const TShannonFanoTree& tree) {
  uint32_t bits = 0;
  for (int taken = 1; taken <= tree.MaxBitLength; ++taken) {
    bits |= GetBits(1) << (taken - 1);
    const uint16_t found = tree.Table[bits];
    if ((found >> 8) == taken) return found & 0xFFu;
  }
  return 0;
}

// The plain way, without the table: after each bit, the entries of exactly that many
// bits (in sorted order) are compared with the bits read so far.
uint32_t TAbUnzipHelper::DecodeSymbolByEntries(const TShannonFanoTree& tree) {
  const auto count = static_cast<size_t>(tree.Count);
  uint32_t accumulated = 0;
  int taken = 0;
  size_t index = 0;
  for (;;) {
    accumulated |= GetBits(1) << taken;
    ++taken;
    while (index < count && tree.Entries[index].BitLength < taken) ++index;
    for (; index < count && tree.Entries[index].BitLength == taken; ++index)
      if (tree.Entries[index].Code == accumulated) return tree.Entries[index].Value;
    if (index == count) return 0;
  }
}

void TAbUnzipHelper::Explode() {
  const int lowDistanceBits = FDictionarySize == 2 ? 7 : 6;
  const bool literalTree = FShannonFanoTreeCount == 3;
  std::unique_ptr<TShannonFanoTree> literals;
  auto lengths = std::make_unique<TShannonFanoTree>();
  auto distances = std::make_unique<TShannonFanoTree>();
  if (literalTree) {
    literals = std::make_unique<TShannonFanoTree>();
    ReadShannonFanoTree(*literals, 256);
  }
  ReadShannonFanoTree(*lengths, 64);
  ReadShannonFanoTree(*distances, 64);
  const int32_t minimumMatch = literalTree ? 3 : 2;

  // While the block holds the bits of the longest possible symbol, one word from it
  // decodes the whole symbol; otherwise each part is read on its own.
  const int literalBits = 1 + (literalTree ? literals->MaxBitLength : 8);
  const int matchBits = 1 + lowDistanceBits + distances->MaxBitLength + lengths->MaxBitLength + 8;
  const int symbolBits = std::max(literalBits, matchBits);
  const uint16_t* literalTable = literalTree ? literals->Table : nullptr;
  const uint64_t literalMask = literalTree ? (uint64_t{1} << literals->MaxBitLength) - 1 : 0xFF;
  const uint16_t* distanceTable = distances->Table;
  const uint64_t distanceMask = (uint64_t{1} << distances->MaxBitLength) - 1;
  const uint16_t* lengthTable = lengths->Table;
  const uint64_t lengthMask = (uint64_t{1} << lengths->MaxBitLength) - 1;
  const uint64_t lowMask = (uint64_t{1} << lowDistanceBits) - 1;

  const bool quietAllowed = FWindowed && !FReferenceDecoding;
  uint8_t* const ring = FRing.Get();

  while (!FInEof && FProduced < FUncompressedSize) {
    if (quietAllowed && FInBits - FBitPos >= symbolBits && (FPercent == FCurrentProgress || !FReportsMatter)) {
      // A stretch of symbols whose output needs no flush at all: no literal fills the
      // output buffer or reaches the entry's size, and every copy is quiet (see
      // CopyMatch; a copy leaves the bytes handed on in the same window chunk). Their
      // bits and bytes are counted in locals; the first symbol that would need more
      // is left to the full decoding below.
      int64_t produced = FProduced;
      int32_t bitPos = FBitPos;
      const int32_t inBits = FInBits;
      const int64_t literalLimit = std::min<int64_t>(FBytesSent + kOutBufferSize - 1, FUncompressedSize - 1);
      const int64_t matchLimit = std::min<int64_t>(
          {(FBytesSent / kWindowChunk + 1) * kWindowChunk, FPercentLimit, int64_t{FUncompressedSize} - 1});
      int64_t sent = FBytesSent;
      while (inBits - bitPos >= symbolBits) {
        uint64_t bits = peekBitsAt(FInBuffer, bitPos);
        if (bits & 1) {
          if (produced >= literalLimit) break;
          bits >>= 1;
          if (literalTable) {
            const uint16_t found = literalTable[bits & literalMask];
            bitPos += 1 + (found >> 8);
            ring[static_cast<size_t>(produced & kRingMask)] = static_cast<uint8_t>(found);
          } else {
            bitPos += 9;
            ring[static_cast<size_t>(produced & kRingMask)] = static_cast<uint8_t>(bits);
          }
          ++produced;
          continue;
        }
        bits >>= 1;
        const auto low = static_cast<uint32_t>(bits & lowMask);
        bits >>= lowDistanceBits;
        const uint16_t distance = distanceTable[bits & distanceMask];
        bits >>= distance >> 8;
        const uint16_t lengthFound = lengthTable[bits & lengthMask];
        bits >>= lengthFound >> 8;
        auto length = static_cast<int32_t>(lengthFound & 0xFF);
        int used = 1 + lowDistanceBits + (distance >> 8) + (lengthFound >> 8);
        if (length == 63) {
          length += static_cast<int32_t>(bits & 0xFF);
          used += 8;
        }
        length += minimumMatch;
        const int64_t source = produced - ((static_cast<uint32_t>(distance & 0xFF) << lowDistanceBits) | low) - 1;
        if (source < 0 || produced + length > matchLimit) break;
        CopyInRing(produced, source, length);
        produced += length;
        bitPos += used;
        sent = produced - 1;
      }
      FProduced = produced;
      FBitPos = bitPos;
      FBytesSent = sent;
    }
    if (FInBits - FBitPos >= symbolBits) {
      uint64_t bits = PeekBits();
      if (bits & 1) {
        bits >>= 1;
        if (literalTable) {
          const uint16_t found = literalTable[bits & literalMask];
          FBitPos += 1 + (found >> 8);
          PutByte(static_cast<uint8_t>(found));
        } else {
          FBitPos += 9;
          PutByte(static_cast<uint8_t>(bits));
        }
        continue;
      }
      bits >>= 1;
      const auto low = static_cast<uint32_t>(bits & lowMask);
      bits >>= lowDistanceBits;
      const uint16_t distance = distanceTable[bits & distanceMask];
      bits >>= distance >> 8;
      const uint16_t lengthFound = lengthTable[bits & lengthMask];
      bits >>= lengthFound >> 8;
      auto length = static_cast<int32_t>(lengthFound & 0xFF);
      int used = 1 + lowDistanceBits + (distance >> 8) + (lengthFound >> 8);
      if (length == 63) {
        length += static_cast<int32_t>(bits & 0xFF);
        used += 8;
      }
      FBitPos += used;
      CopyMatch(FProduced - ((static_cast<uint32_t>(distance & 0xFF) << lowDistanceBits) | low) - 1,
                length + minimumMatch);
      continue;
    }
    if (GetBits(1) == 1) {
      PutByte(static_cast<uint8_t>(literalTree ? DecodeSymbol(*literals) : GetBits(8)));
    } else {
      const uint32_t low = GetBits(lowDistanceBits);
      const uint32_t distance = (DecodeSymbol(*distances) << lowDistanceBits) | low;
      auto length = static_cast<int32_t>(DecodeSymbol(*lengths));
      if (length == 63) length += static_cast<int32_t>(GetBits(8));
      length += minimumMatch;
      CopyMatch(FProduced - distance - 1, length);
    }
  }
}

// ==== Item extraction driver ========================================================
// The item extraction driver. Every object made for one item (file, decrypting
// stream, decoder, inflate settings, local header, bit bucket) belongs to the call
// and is released before it returns, on failure too; nothing is kept between items.
namespace {

// The ring of the bit bucket: the buffer asked for plus 1 KiB of slack.
constexpr int32_t kBitBucketDefault = 32 * 1024;
constexpr int32_t kBitBucketSlack = 1024;
// Stored data is copied in pieces of this size, the CRC updated over each.
constexpr int32_t kStoredChunk = 1024;
// Bit 3 of the general purpose flag: CRC and sizes follow the data.
constexpr uint16_t kFlagDataDescriptor = 0x0008;
constexpr uint8_t kMethodStored = 0;
constexpr uint8_t kMethodDeflated = 8;
constexpr uint8_t kMethodDeflate64 = 9;

// done * 100 / total, rounded to the nearest integer, ties to even.
uint8_t storedPercent(int64_t done, int64_t total) {
  if (total <= 0) return 100;
  const int64_t scaled = done * 100;
  int64_t q = scaled / total;
  const int64_t twiceRest = (scaled % total) * 2;
  if (twiceRest > total || (twiceRest == total && (q & 1) != 0)) ++q;
  return static_cast<uint8_t>(std::clamp<int64_t>(q, 0, 255));
}

// The check byte of the encryption header comes from the local modification time
// when CRC and sizes follow the data (the writer did not know the CRC yet).
uint32_t checkValueOf(const TAbZipLocalFileHeader& local, const TAbZipItem& item) {
  if (local.GeneralPurposeBitFlag & kFlagDataDescriptor) return static_cast<uint32_t>(local.LastModFileTime) << 16;
  return item.Crc();
}

// The archive's UnpackProgress: the item's percentage to its events, and an abort
// answer turned into the exception that stops Inflate early.
TAbPercentStepEvent unpackProgressOf(TAbZipArchive& archive) {
  return [&archive](int32_t percent) {
    bool abort = false;
    archive.FireProgress(static_cast<uint8_t>(std::clamp(percent, 0, 255)), abort);
    if (abort) throw EAbAbortProgress(MessageForCode(AbUserAbort));
  };
}

// Puts the archive on the disk that holds the item. A set's stream may have moved
// on to a later image by itself while reading the previous item, so the image it
// stands on is compared as well as the archive's disk number.
void changeDisk(TAbZipArchive& archive, const TAbZipItem& item) {
  if (!archive.IsSpanSet()) return;
  auto* span = dynamic_cast<TAbSpanStream*>(archive.Stream());
  if (item.StartDisk() == archive.DiskIndex() && (span == nullptr || span->ImageIndex() == item.StartDisk()))
    return;
  if (span == nullptr) throw EAbZipBadSpanStream();
  archive.OpenVolume(item.StartDisk());
}

// Reads the local header at the stream's position and leaves the stream after its
// extra field. The record itself fetches its fixed part and its variable parts in
// one read each.
void readLocalHeader(runtime::TStream& source, TAbZipLocalFileHeader& local) { local.ReadFrom(source); }

void checkVersion(const TAbZipItem& item) {
  if ((item.NeededVersion() & 0xFF) > kAbHighestNeededVersion) throw EAbZipVersion();
}

// The bytes up to the first zero, as the item compares its stored strings.
TAbByteView textOf(TAbByteView bytes) {
  return TAbByteView(bytes.data(), static_cast<size_t>(std::find(bytes.begin(), bytes.end(), uint8_t{0}) - bytes.begin()));
}

void compareLocalHeader(const TAbZipLocalFileHeader& local, const TAbZipItem& item) {
  const TAbZipDirectoryFileHeader& central = item.CentralRecord();
  if (local.VersionNeededToExtract != item.NeededVersion()) throw EAbZipInvalidLFH();
  if (local.GeneralPurposeBitFlag != item.BitFlags()) throw EAbZipInvalidLFH();
  if (local.LastModFileTime != item.ModTime()) throw EAbZipInvalidLFH();
  if (local.LastModFileDate != item.ModDate()) throw EAbZipInvalidLFH();
  if ((local.GeneralPurposeBitFlag & kFlagDataDescriptor) == 0) {
    if (local.CRC32 != central.CRC32) throw EAbZipInvalidLFH();
    if (local.CompressedSize != central.CompressedSize) throw EAbZipInvalidLFH();
    if (local.UncompressedSize != central.UncompressedSize) throw EAbZipInvalidLFH();
  }
  if (!(textOf(local.FileName()) == textOf(central.FileName()))) throw EAbZipInvalidLFH();
  // The extra fields are not compared: the format lets a writer put different extra
  // data in the two headers, and Info-ZIP always does (its time stamps), so the
  // comparison would reject every entry such a writer made.
}

}  // namespace

// ---- TAbBitBucketStream -------------------------------------------------------------

TAbBitBucketStream::TAbBitBucketStream(int32_t bufferSize)
    : FBuffer(new uint8_t[static_cast<size_t>((bufferSize > 0 ? bufferSize : kBitBucketDefault) + kBitBucketSlack)]),
      FBufferSize((bufferSize > 0 ? bufferSize : kBitBucketDefault) + kBitBucketSlack) {}

int32_t TAbBitBucketStream::Write(const void* buffer, int32_t count) {
  const int32_t ring = BufferSize();
  if (count > ring) throw EAbBBSWriteTooManyBytes(count);
  if (count <= 0) return 0;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  const int32_t at = FPosition % ring;
  const int32_t first = std::min(count, ring - at);
  std::memcpy(FBuffer.get() + at, bytes, static_cast<size_t>(first));
  std::memcpy(FBuffer.get(), bytes + first, static_cast<size_t>(count - first));
  FPosition += count;
  FSize = std::max(FSize, FPosition);
  return count;
}

int32_t TAbBitBucketStream::Read(void* buffer, int32_t count) {
  const int32_t ring = BufferSize();
  if (count > ring) throw EAbBBSReadTooManyBytes(count);
  const int32_t available = std::min(count, FSize - FPosition);
  if (available <= 0) return 0;
  auto* bytes = static_cast<uint8_t*>(buffer);
  const int32_t at = FPosition % ring;
  const int32_t first = std::min(available, ring - at);
  std::memcpy(bytes, FBuffer.get() + at, static_cast<size_t>(first));
  std::memcpy(bytes + first, FBuffer.get(), static_cast<size_t>(available - first));
  FPosition += available;
  return available;
}

int32_t TAbBitBucketStream::Seek(int32_t offset, runtime::TSeekOrigin origin) {
  int64_t target = 0;
  switch (origin) {
    case runtime::soBeginning:
      target = offset;
      break;
    case runtime::soCurrent:
      target = static_cast<int64_t>(FPosition) + offset;
      break;
    case runtime::soEnd:
      target = static_cast<int64_t>(FSize) + offset;
      break;
    default:
      throw EAbBBSInvalidOrigin();
  }
  // Only what the ring still holds can be stood on again; the position of a seek
  // that does not move is always valid.
  // A young stream holds less than its ring: nothing lies before its first byte.
  if (target != FPosition && (target < 0 || target <= static_cast<int64_t>(FSize) - BufferSize() || target > FSize))
    throw EAbBBSSeekOutsideBuffer();
  FPosition = static_cast<int32_t>(target);
  return FPosition;
}

// ---- Passwords ----------------------------------------------------------------------

void RequestNewPassword(TAbZipArchive& archive, bool& abort) {
  abort = false;
  if (!archive.OnNeedPassword) return;
  std::string answer;
  archive.OnNeedPassword(&archive, answer);
  if (answer.empty())
    abort = true;
  else
    archive.SetPassword(answer);
}

void EnsurePassword(TAbZipArchive& archive, int32_t& counter, bool& abort) {
  if (archive.Password().empty()) {
    RequestNewPassword(archive, abort);
    ++counter;
  }
  if (archive.Password().empty()) throw EAbZipInvalidPassword();
}

// ---- Decoders -----------------------------------------------------------------------

uint32_t CopyStoredData(TAbZipArchive& archive, TAbZipItem& item, runtime::TStream& out, uint32_t checkValue) {
  const int32_t total = item.UnpackedSize();
  int32_t remaining = total;
  int32_t done = 0;
  uint8_t lastPercent = 0;
  uint8_t percent = 0;
  bool abort = false;
  uint32_t crc = 0xFFFFFFFF;
  const TAbProgressCallback& progress = archive.ProgressRoute();
  std::unique_ptr<TAbDfDecryptStream> decrypt;
  try {
    runtime::TStream* source = archive.Stream();
    if (item.Encrypted()) {
      int32_t counter = 0;
      EnsurePassword(archive, counter, abort);
      decrypt = std::make_unique<TAbDfDecryptStream>(archive.Stream(), archive.Password(), checkValue);
      bool verified = false;
      while (!abort && !(verified = decrypt->CheckHeader()) && counter < archive.PasswordRetries()) {
        RequestNewPassword(archive, abort);
        if (abort) throw EAbUserAbort();
        decrypt = std::make_unique<TAbDfDecryptStream>(archive.Stream(), archive.Password(), checkValue);
        ++counter;
      }
      if (!verified) throw EAbZipInvalidPassword();
      source = decrypt.get();
    }
    uint8_t buffer[kStoredChunk];
    int32_t lastRead = 1;
    while (lastRead > 0 && done < total && !abort) {
      lastRead = source->Read(buffer, std::min(kStoredChunk, remaining));
      if (lastRead <= 0) break;
      done += lastRead;
      remaining -= lastRead;
      if (progress) {
        percent = storedPercent(done, total);
        if (percent != lastPercent) {
          progress(percent, abort);
          lastPercent = percent;
        }
      }
      crc = Crc32Update(crc, buffer, lastRead);
      out.WriteBuffer(buffer, lastRead);
    }
    if (percent < 100 && progress) progress(100, abort);
  } catch (const EAbUserAbort&) {
    abort = true;
  }
  if (abort) throw EAbUserAbort();
  return ~crc;
}

uint32_t InflateItemData(TAbZipArchive& archive, TAbZipItem& item, runtime::TStream& out, uint32_t checkValue) {
  TAbDeflateHelper helper;
  uint32_t options = helper.Options();
  if (dynamic_cast<TAbBitBucketStream*>(&out) != nullptr) options |= dfoTestOnly;
  if (item.MethodCode() == kMethodDeflate64) options |= dfoDeflate64;
  helper.SetOptions(options);
  helper.SetSourceSize(item.PackedSize());
  helper.SetOnPercentStep(unpackProgressOf(archive));

  if (!item.Encrypted()) return Inflate(archive.Stream(), &out, &helper);

  int32_t counter = 0;
  bool abort = false;
  EnsurePassword(archive, counter, abort);
  helper.SetPassphrase(archive.Password());
  helper.SetHeaderCheckValue(static_cast<int32_t>(checkValue));
  do {
    try {
      return Inflate(archive.Stream(), &out, &helper);
    } catch (const EAbInflatePasswordError&) {
      RequestNewPassword(archive, abort);
      if (abort) throw EAbUserAbort();
      ++counter;
      helper.SetPassphrase(archive.Password());
      if (counter > archive.PasswordRetries()) throw EAbZipInvalidPassword();
    }
  } while (counter < archive.PasswordRetries());
  throw EAbZipInvalidPassword();
}

uint32_t DecodeLegacyData(TAbZipArchive& archive, TAbZipItem& item, runtime::TStream& out, uint32_t checkValue) {
  std::unique_ptr<TAbZDecoder> decoder;
  if (item.Encrypted()) {
    decoder = std::make_unique<TAbZDecoder>(archive.Password(), true, checkValue, *archive.Stream());
    if (archive.OnNeedPassword) {
      decoder->SetOnNeedPassword([&archive](TAbZDecoder& sender, std::string& newPassword) {
        archive.OnNeedPassword(&sender, newPassword);
      });
    }
    decoder->SetPassword(archive.Password());
    decoder->SetAttempts(archive.PasswordRetries());
  }
  TAbUnzipHelper helper(*archive.Stream(), decoder.get(), out);
  helper.SetDictionarySize(item.ImplodeDictionary());
  helper.SetCompressedSize(item.PackedSize());
  helper.SetUncompressedSize(item.UnpackedSize());
  helper.SetCompressionMethod(item.MethodCode());
  helper.SetShannonFanoTreeCount(item.ImplodeTrees());
  const TAbProgressCallback progress = archive.ProgressRoute();
  if (progress) helper.SetOnProgress([progress](uint8_t percent, bool& abort) { progress(percent, abort); });
  if (archive.IsSpanSet()) {
    helper.SetArchiveName(archive.ArchivePath());
    helper.SetCurrentDisk(archive.DiskIndex());
    helper.SetSpanned(true);
    helper.SetOpenMode(static_cast<int16_t>(archive.OpenMode()));
    helper.SetOnRequestVolume([&archive](int32_t diskIndex, runtime::TStream*& stream, bool& abort) {
      abort = false;
      archive.OpenVolume(diskIndex);
      stream = archive.Stream();
    });
  }
  return helper.DecodeAll();
}

// ---- Entry points -------------------------------------------------------------------

namespace {

// Decodes the item's data, which follows the local header just read, into stream and
// checks its CRC-32.
void extractItemData(TAbZipArchive& archive, TAbZipItem& item, runtime::TStream* stream,
                     const TAbZipLocalFileHeader& local) {
  const uint32_t checkValue = checkValueOf(local, item);

  uint32_t crc = 0;
  switch (local.MethodCode()) {
    case kMethodStored:
      crc = CopyStoredData(archive, item, *stream, checkValue);
      break;
    case kMethodDeflated:
    case kMethodDeflate64:
      crc = InflateItemData(archive, item, *stream, checkValue);
      break;
    default:
      crc = DecodeLegacyData(archive, item, *stream, checkValue);
      break;
  }

  if (crc != item.Crc()) {
    if (!archive.OnProcessItemFailure) throw EAbZipBadCRC();
    archive.OnProcessItemFailure(&archive, &item, ptExtract, ecArchive, AbZipBadCRC);
  }
}

// A file the driver has just created, as the decoders write it. Inflate asks its output
// for the position before and after each item, and the legacy decoders' window seeks
// to where each chunk goes, which is nearly always where the file already stands; a
// file stream answers each with a system call. Everything reaches the file through
// this object, so it knows the position itself and moves the file only when needed.
// It also gathers the decoders' 8 and 32 KiB pieces into larger writes. A write that
// fails when held bytes are passed on reports a short count to the writer whose bytes
// could not be taken, so that writer fails as it would have; the driver passes the last
// held bytes on with Flush, which raises a stream write error on failure.
class TNewOutputFile : public runtime::TStream {
public:
  static constexpr int32_t kBufferSize = 128 * 1024;

  // A created file is empty, so it starts at 0.
  explicit TNewOutputFile(runtime::TFileStream& file) : FFile(file), FBuffer(static_cast<size_t>(kBufferSize)) {}

  int32_t Read(void* buffer, int32_t count) override {
    if (!passOn()) return 0;
    return advance(FFile.Read(buffer, count));
  }
  int32_t Write(const void* buffer, int32_t count) override {
    if (count <= 0) return 0;
    if (FHeld + count > kBufferSize && !passOn()) return 0;
    if (count >= kBufferSize) return advance(FFile.Write(buffer, count));
    std::memcpy(FBuffer.Get() + FHeld, buffer, static_cast<size_t>(count));
    FHeld += count;
    FPosition += count;
    return count;
  }
  int32_t Seek(int32_t offset, runtime::TSeekOrigin origin) override {
    if (origin == runtime::soCurrent && offset == 0) return FPosition;
    if (origin == runtime::soBeginning && offset == FPosition) return FPosition;
    if (!passOn()) return -1;
    FPosition = FFile.Seek(offset, origin);
    return FPosition;
  }
  int32_t Size() override {
    passOn();
    return FFile.Size();
  }
  void SetSize(int32_t newSize) override {
    if (!passOn()) throw runtime::EWriteError();
    FFile.SetSize(newSize);
    FPosition = FFile.Position();
  }

  void Flush() {
    if (!passOn()) throw runtime::EWriteError();
  }

private:
  int32_t advance(int32_t done) {
    if (done > 0) FPosition += done;
    return done;
  }

  // Writes the held bytes; false when the file took fewer. The position is then the
  // file's own again.
  bool passOn() {
    if (FHeld == 0) return true;
    const int32_t held = FHeld;
    FHeld = 0;
    if (FFile.Write(FBuffer.Get(), held) == held) return true;
    FPosition = FFile.Position();
    return false;
  }

  runtime::TFileStream& FFile;
  TAbDfScratch FBuffer;
  int32_t FHeld = 0;
  int32_t FPosition = 0;
};

}  // namespace

void ExtractZipItemToStream(TAbZipArchive& archive, TAbZipItem& item, runtime::TStream* stream) {
  if (stream == nullptr) throw EAbBadStream();
  checkVersion(item);
  changeDisk(archive, item);

  runtime::TStream& source = *archive.Stream();
  source.Seek(item.HeaderOffset(), runtime::soBeginning);
  TAbZipLocalFileHeader local;
  readLocalHeader(source, local);
  extractItemData(archive, item, stream, local);
}

void ExtractZipItemToFile(TAbZipArchive& archive, TAbZipItem& item, const std::string& name) {
  std::string target = name;
  if (!ResolveExtractTarget(archive.BaseDirectory(), target, archive.ExtractOptions(), archive.OnConfirmOverwrite))
    return;
  auto file = std::make_unique<runtime::TFileStream>(target, runtime::fmCreate);
  try {
    TNewOutputFile output(*file);
    ExtractZipItemToStream(archive, item, &output);
    output.Flush();
    ApplyDosDateTime(*file, MakeDosDateTime(item.ModDate(), item.ModTime()));
    WriteFileAttributes(target, item.HostAttributes());
    file.reset();
  } catch (...) {
    file.reset();
    try {
      throw;
    } catch (const EAbUserAbort&) {
      // The walk ends at the next item: its RequireOpen finds the archive invalid.
      archive.SetState(stInvalid);
    } catch (...) {
    }
    if (runtime::fs::FileExists(target)) runtime::fs::DeleteFile(target);
    throw;
  }
}

void CheckZipItem(TAbZipArchive& archive, TAbZipItem& item) {
  checkVersion(item);
  changeDisk(archive, item);
  TAbBitBucketStream bitBucket(0);
  TAbZipLocalFileHeader local;
  runtime::TStream& source = *archive.Stream();
  source.Seek(item.HeaderOffset(), runtime::soBeginning);
  readLocalHeader(source, local);
  try {
    compareLocalHeader(local, item);
  } catch (...) {
    source.Seek(item.HeaderOffset(), runtime::soBeginning);
    throw;
  }
  // The data follows the header just compared: extracting reads no header again (a
  // second read of every local header showed on archives of many small entries).
  extractItemData(archive, item, &bitBucket, local);
}
