// Decoders for shrunk (1), reduced (2 to 5) and imploded (6) entries. Bit layouts are
// those of the ZIP application note; the bit reader hands out bits least significant
// first and, once the compressed bytes are used up, keeps returning meaningless bits
// while the decoders notice the end at their next check.
//
// Output bookkeeping follows a decoder that flushes its 32 KiB buffer to the writer
// at every flush point (buffer full, entry size reached, and before each byte copied
// from earlier output), reporting progress each time. Copies are served from an
// in-memory ring instead of reading every byte back through the window stream, and
// bytes are handed to the window only when a chunk would slide out of it (or at the
// end), so the output stream sees the same writes in the same order relative to the
// progress reports while copies cost a memory read.
//
// Corrupt data that the format's tables cannot hold (codes of 13 bits and more, string
// chains longer than the stack, follower sets of more than 32 bytes, code lengths for
// more values than a tree has) raises EAbException with a text saying what was wrong.
#include "AbUnzPrc.h"

#include <algorithm>
#include <array>
#include <vector>

#include "AbExcept.h"
#include "AbSWStm.h"
#include "AbUtils.h"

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
// lookup by (bits taken, bits so far) that gives the same answer as scanning the
// sorted entries for the first one of that length with that code.
struct TAbUnzipHelper::TShannonFanoTree {
  struct TEntry {
    uint16_t Code = 0;
    uint8_t Value = 0;
    uint8_t BitLength = 0;
  };
  int32_t Count = 0;
  std::array<TEntry, 256> Entries{};
  int MaxBitLength = 0;
  // Index (1 << length) | code; -1 where no entry of that length has that code.
  std::vector<int16_t> Lookup = std::vector<int16_t>(size_t{1} << 17, -1);
};

TAbUnzipHelper::TAbUnzipHelper(runtime::TStream& archiveStream, TAbZDecoder* decoder,
                               runtime::TStream& outStream)
    : FOutStream(outStream),
      FCompressedSize(archiveStream.Size()),
      FDecoder(decoder),
      FRing(std::make_unique<uint8_t[]>(kRingSize)),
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

uint32_t TAbUnzipHelper::GetBits(int n) {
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
  return (GetBits(n - kept) << kept) | keptBits;
}

// ---- Output ------------------------------------------------------------------------

void TAbUnzipHelper::PutByte(uint8_t value) {
  FRing[static_cast<size_t>(FProduced & kRingMask)] = value;
  ++FProduced;
  if (FProduced - FBytesSent == kOutBufferSize || FProduced == FUncompressedSize) FlushOutput();
}

// Hands every produced byte not yet written to the writer, in pieces the window
// takes whole, and runs the CRC over them.
void TAbUnzipHelper::WritePending() {
  while (FWritten < FProduced) {
    const auto start = static_cast<int32_t>(FWritten & kRingMask);
    const auto piece = static_cast<int32_t>(
        std::min<int64_t>({FProduced - FWritten, kRingSize - start, TabSlidingWindowStream::kWindowSize}));
    const uint8_t* bytes = FRing.get() + start;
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
    if (!FWindowed || FReadBackThroughWindow || FProduced / kWindowChunk != FBytesSent / kWindowChunk)
      WritePending();
    FBytesSent = FProduced;
  }
  if (FPercentSent != FBytesSent) {
    FPercent = static_cast<uint8_t>(PercentOf(static_cast<int32_t>(FBytesSent), FUncompressedSize));
    FPercentSent = FBytesSent;
  }
  if (FPercent != FCurrentProgress) {
    bool abort = false;
    ReportProgress(FPercent, abort);
    if (abort) throw EAbUserAbort();
  }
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
  for (int32_t i = 0; i < length; ++i, ++source) {
    if (source < 0) {
      PutByte(0);
    } else if (FReadBackThroughWindow) {
      FlushOutput();
      const int32_t here = FOutWriter->Position();
      FOutWriter->Seek(static_cast<int32_t>(source), runtime::soBeginning);
      uint8_t value = 0;
      FOutWriter->ReadBuffer(&value, 1);
      FOutWriter->Seek(here, runtime::soBeginning);
      PutByte(value);
    } else {
      FlushOutput();
      PutByte(FRing[static_cast<size_t>(source & kRingMask)]);
    }
  }
}

// ---- Entry point -------------------------------------------------------------------

uint32_t TAbUnzipHelper::DecodeAll() {
  FBitsLeft = 0;
  FCurByte = 0;
  FInCount = 0;
  FProduced = FBytesSent = FWritten = 0;
  FPercentSent = -1;
  FInEof = false;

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
  std::vector<int16_t> parent(kShrinkTableSize, kShrinkFreeCode);
  std::vector<uint8_t> character(kShrinkTableSize, 0);
  std::vector<uint8_t> stack(kShrinkTableSize);
  for (int code = 0; code < 256; ++code) {
    parent[static_cast<size_t>(code)] = 0;
    character[static_cast<size_t>(code)] = static_cast<uint8_t>(code);
  }
  int codeSize = 9;
  int nextFree = kShrinkFirstFree;

  auto partialClear = [&] {
    for (int code = kShrinkFirstFree; code < nextFree; ++code)
      parent[static_cast<size_t>(code)] = static_cast<int16_t>(parent[static_cast<size_t>(code)] | kShrinkMark);
    // A code that is the prefix of another stays.
    for (int code = kShrinkFirstFree; code < nextFree; ++code) {
      const int prefix = parent[static_cast<size_t>(code)] & ~kShrinkMark & 0xFFFF;
      if (prefix >= kShrinkFirstFree) {
        if (prefix >= kShrinkTableSize) raiseCorrupt("Shrunk data is corrupt: code refers to an undefined string");
        parent[static_cast<size_t>(prefix)] = static_cast<int16_t>(parent[static_cast<size_t>(prefix)] & ~kShrinkMark);
      }
    }
    for (int code = kShrinkFirstFree; code < nextFree; ++code)
      if (parent[static_cast<size_t>(code)] & kShrinkMark) parent[static_cast<size_t>(code)] = kShrinkFreeCode;
    nextFree = kShrinkFirstFree;
    while (nextFree < kShrinkCodeLimit && parent[static_cast<size_t>(nextFree)] != kShrinkFreeCode) ++nextFree;
  };

  int oldCode = static_cast<int>(GetBits(9));
  if (FInEof) return;
  auto lastCharacter = static_cast<uint8_t>(oldCode);
  PutByte(lastCharacter);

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
    int depth = 0;
    auto push = [&](uint8_t value) {
      if (depth == kShrinkTableSize) raiseCorrupt("Shrunk data is corrupt: string longer than the decoder's stack");
      stack[static_cast<size_t>(depth++)] = value;
    };
    if (parent[static_cast<size_t>(code)] == kShrinkFreeCode) {
      push(lastCharacter);
      code = oldCode;
    }
    while (code >= kShrinkFirstFree) {
      const int up = parent[static_cast<size_t>(code)];
      if (up == kShrinkFreeCode) {
        push(lastCharacter);
        code = oldCode;
      } else {
        if (up < 0 || up >= kShrinkTableSize) raiseCorrupt("Shrunk data is corrupt: code refers to an undefined string");
        push(character[static_cast<size_t>(code)]);
        code = up;
      }
    }
    lastCharacter = character[static_cast<size_t>(code)];
    PutByte(lastCharacter);
    while (depth > 0) PutByte(stack[static_cast<size_t>(--depth)]);

    if (nextFree < kShrinkCodeLimit) {
      parent[static_cast<size_t>(nextFree)] = static_cast<int16_t>(oldCode);
      character[static_cast<size_t>(nextFree)] = lastCharacter;
      while (nextFree < kShrinkCodeLimit && parent[static_cast<size_t>(nextFree)] != kShrinkFreeCode) ++nextFree;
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
        CopyFromOutput(FProduced - distance, length + 3);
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

  std::fill(tree.Lookup.begin(), tree.Lookup.end(), int16_t{-1});
  tree.MaxBitLength = 0;
  for (auto* entry = first; entry != last; ++entry) {
    entry->Code = reverseCodeBits(entry->Code);
    const int length = entry->BitLength;
    if (length == 0) continue;
    tree.MaxBitLength = std::max(tree.MaxBitLength, length);
    // A code with bits beyond its length never equals the bits read so far.
    if ((entry->Code >> length) != 0) continue;
    auto& slot = tree.Lookup[(size_t{1} << length) | entry->Code];
    if (slot < 0) slot = entry->Value;
  }
}

// Reads one bit at a time; returns at the first length whose entries hold the bits
// read, or 0 once the longest length has been read without a match.
uint32_t TAbUnzipHelper::DecodeSymbol(const TShannonFanoTree& tree) {
  uint32_t bits = 0;
  for (int taken = 1; taken <= tree.MaxBitLength; ++taken) {
    bits |= GetBits(1) << (taken - 1);
    const int16_t value = tree.Lookup[(size_t{1} << taken) | bits];
    if (value >= 0) return static_cast<uint32_t>(value);
  }
  return 0;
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

  while (!FInEof && FProduced < FUncompressedSize) {
    if (GetBits(1) == 1) {
      PutByte(static_cast<uint8_t>(literalTree ? DecodeSymbol(*literals) : GetBits(8)));
    } else {
      const uint32_t low = GetBits(lowDistanceBits);
      const uint32_t distance = (DecodeSymbol(*distances) << lowDistanceBits) | low;
      auto length = static_cast<int32_t>(DecodeSymbol(*lengths));
      if (length == 63) length += static_cast<int32_t>(GetBits(8));
      length += minimumMatch;
      CopyFromOutput(FProduced - distance - 1, length);
    }
  }
}
