// The inflate driver and its block decoders. DecodeData, where nearly all the time
// goes, works on local copies of the bit stream's and the window's state and hands
// them back before anything that can refill, slide or throw; it reads the source at
// the moments the plain peek/discard loop would, and it writes a literal before
// consuming its code, so an output-limit stop leaves the source where the plain loop
// would.
#include "AbDfDec.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "AbDfCryS.h"

static_assert(std::endian::native == std::endian::little, "the bit reader loads little-endian words");

namespace {

// Order of the code-length code lengths in a dynamic block header (RFC 1951, 3.2.7).
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr int32_t kStoredPiece = 16384;

// The fast loop runs while this many bytes of whole words are left in the input
// buffer: an iteration (three literals, or a length and a distance with their extra
// bits: at most 60 bits) with its refills never loads beyond them, and the careful
// path, with at least 64 bits in reach at every symbol, would not have refilled either.
constexpr ptrdiff_t kInMargin = 32;
// ... and while this much room is left below the window's check point: three literals
// never reach it, so no literal needs the check before its code is consumed. A match
// may pass it and is checked after its copy, as in the careful path.
constexpr ptrdiff_t kOutMargin = 8;

inline uint64_t lowBits(int32_t count) { return (uint64_t{1} << count) - 1; }

inline uint64_t loadLittle64(const uint8_t* p) {
  uint64_t value;
  std::memcpy(&value, p, 8);
  return value;
}

}  // namespace

// The decoding state DecodeData keeps in registers. It is handed to the helpers below
// by value and taken back from their results, never by address: a local whose address
// reaches a call that is not inlined lives in memory, and every literal would then
// pay for loads and stores of it.
namespace {

struct TDecodeState {
  uint64_t bitBuf;
  int32_t bitsLeft;
  const uint8_t* in;
  const uint8_t* inLimit;
  uint8_t* out;
};

}  // namespace

// The helpers of DecodeData; a friend of the bit stream and the window.
struct TAbDfDecodeLoop {
  // Hands the state back to the bit stream and the window. Bits above bitsLeft may hold
  // stream bits loaded ahead; the stream object keeps them zero, so they are masked off.
  [[gnu::always_inline]] static void storeState(TAbDfInBitStream& bits, TAbDfOutputWindow& window,
                                                const TDecodeState s) {
    bits.FBitBuffer = s.bitBuf & (s.bitsLeft >= 64 ? ~uint64_t{0} : lowBits(s.bitsLeft));
    bits.FBitsLeft = s.bitsLeft;
    bits.FBufPos = const_cast<uint8_t*>(s.in);
    window.FCurrent = s.out;
  }

  [[noreturn]] [[gnu::noinline]] [[gnu::cold]] static void failWith(TAbDfInBitStream& bits, TAbDfOutputWindow& window,
                                                                    const TDecodeState s, const char* cause) {
    storeState(bits, window, s);
    throw EAbInternalInflateError(cause);
  }

  static constexpr const char* kDiscardPastEnd = "no more compressed data in stream [TAbDfInBitStream.DiscardBits]";
  static constexpr const char* kInvalidLength = "decoded an invalid length symbol: greater than 285 [DecodeData]";

  [[noreturn]] static void failInvalidDistance(TAbDfInBitStream& bits, TAbDfOutputWindow& window, const TDecodeState s,
                                               bool deflate64) {
    failWith(bits, window, s,
             deflate64 ? "decoded a distance bit pattern that no code covers [DecodeData]"
                       : "decoded an invalid distance symbol: greater than 29 [DecodeData]");
  }

  // The bit stream's own peek: loads what the word grid allows and refills the buffer
  // from the source when the bits wanted lie beyond it.
  [[gnu::noinline]] static TDecodeState peekCarefully(TAbDfInBitStream& bits, TAbDfOutputWindow& window, TDecodeState s,
                                                      int32_t need) {
    storeState(bits, window, s);
    bits.PeekBits(need);
    s.bitBuf = bits.FBitBuffer;
    s.bitsLeft = bits.FBitsLeft;
    s.in = bits.FBufPos;
    s.inLimit = bits.FWordLimit;
    return s;
  }

  // The window's checks once the output reached its check point: the output limit, a slide.
  [[gnu::noinline]] static uint8_t* checkWindow(TAbDfInBitStream& bits, TAbDfOutputWindow& window,
                                                const TDecodeState s) {
    storeState(bits, window, s);
    window.afterOutput();
    return window.FCurrent;
  }

  [[noreturn]] [[gnu::noinline]] [[gnu::cold]] static void failDistance(TAbDfInBitStream& bits,
                                                                        TAbDfOutputWindow& window, const TDecodeState s,
                                                                        uint32_t distance) {
    storeState(bits, window, s);
    window.checkDistance(static_cast<int32_t>(distance));
    throw EAbInternalInflateError("copy distance reaches before the start of the output [TAbDfOutputWindow.CopyMatch]");
  }

  [[gnu::always_inline]] static void fill(TAbDfInBitStream& bits, TAbDfOutputWindow& window, TDecodeState& s,
                                          int32_t need) {
    if (s.bitsLeft >= need) return;
    if (s.inLimit - s.in >= 8) {
      s.bitBuf |= loadLittle64(s.in) << s.bitsLeft;
      s.in += (63u - static_cast<uint32_t>(s.bitsLeft)) >> 3;
      s.bitsLeft |= 56;
      return;
    }
    s = peekCarefully(bits, window, s, need);
  }

  // One unconditional 8-byte load: at least 56 bits afterwards.
  [[gnu::always_inline]] static void refill(TDecodeState& s) {
    s.bitBuf |= loadLittle64(s.in) << s.bitsLeft;
    s.in += (63u - static_cast<uint32_t>(s.bitsLeft)) >> 3;
    s.bitsLeft |= 56;
  }

  [[gnu::always_inline]] static void consume(TDecodeState& s, uint32_t count) {
    s.bitBuf >>= count;
    s.bitsLeft -= static_cast<int32_t>(count);
  }

  // The base of an entry plus its extra bits, which follow its code.
  [[gnu::always_inline]] static uint32_t entryValue(uint32_t entry, uint64_t bitBuf) {
    return (entry >> 16) + static_cast<uint32_t>((bitBuf & lowBits((entry >> 8) & 63)) >> (entry & 63));
  }
};

// Two loops share the state: a fast one, entered while the input buffer and the window
// have the margins above, that refills the bit buffer with one unconditional 8-byte
// load and checks nothing per literal; and the careful one, one symbol at a time with
// the peek widths of the plain peek/discard loop (so a refill, and its progress event,
// comes exactly when that loop would have one), every consumption checked against the
// end of the data, and a literal stored and checked against the window before its code
// is consumed. The careful one hands back to the fast one after every symbol.
void DecodeData(TAbDfInBitStream& bits, TAbDfOutputWindow& window, const TAbDfFastDecodeTable& literalTable,
                const TAbDfFastDecodeTable& distanceTable, bool deflate64) {
  using L = TAbDfDecodeLoop;
  const uint32_t* const litEntries = literalTable.Entries();
  const uint64_t litMask = literalTable.PrimaryMask();
  const int32_t litPrimaryBits = literalTable.PrimaryBits();
  const int32_t litPeek = literalTable.LookupBitLength() + (deflate64 ? 16 : 5);
  const uint32_t* const distEntries = distanceTable.Entries();
  const uint64_t distMask = distanceTable.PrimaryMask();
  const int32_t distPrimaryBits = distanceTable.PrimaryBits();
  const int32_t distPeek = distanceTable.LookupBitLength() + 14;

  TDecodeState s{bits.FBitBuffer, bits.FBitsLeft, bits.FBufPos, bits.FWordLimit, window.FCurrent};
  uint8_t* const outStart = window.FStart;
  uint8_t* const checkPoint = window.FCheckPoint;
  uint8_t* const outFastEnd = checkPoint - outStart > kOutMargin ? checkPoint - kOutMargin : outStart;

  for (;;) {
    const uint8_t* const inFastEnd = s.inLimit - s.in > kInMargin ? s.inLimit - kInMargin : s.in;
    if (s.in < inFastEnd && s.out < outFastEnd) {
      // The entry of the next code is looked up as soon as its bits are at the bottom
      // of the buffer, before the work of the current symbol is done, so the table
      // access overlaps the store or the copy. The bits it needs are real stream bits
      // even when not yet counted in bitsLeft: a refill fills all 64, and no path
      // consumes more than 49 of them before its last lookup.
      L::refill(s);
      uint32_t entry = litEntries[s.bitBuf & litMask];
      do {
        if (entry & kAbDfFastLiteral) {
          // Up to three literals from one refill: 45 bits at most.
          *s.out++ = static_cast<uint8_t>(entry >> 16);
          L::consume(s, entry & 63);
          entry = litEntries[s.bitBuf & litMask];
          if (entry & kAbDfFastLiteral) {
            *s.out++ = static_cast<uint8_t>(entry >> 16);
            L::consume(s, entry & 63);
            entry = litEntries[s.bitBuf & litMask];
            if (entry & kAbDfFastLiteral) {
              *s.out++ = static_cast<uint8_t>(entry >> 16);
              L::consume(s, entry & 63);
              entry = litEntries[s.bitBuf & litMask];
            }
          }
          L::refill(s);
          continue;
        }
        if (entry & kAbDfFastSpecial) {
          if (entry & kAbDfFastSubtable) {
            entry = litEntries[(entry >> 16) + ((s.bitBuf >> litPrimaryBits) & lowBits((entry >> 8) & 63))];
            if (entry & kAbDfFastLiteral) {
              *s.out++ = static_cast<uint8_t>(entry >> 16);
              L::consume(s, entry & 63);
              entry = litEntries[s.bitBuf & litMask];
              L::refill(s);
              continue;
            }
          }
          if (entry & kAbDfFastSpecial) {
            if ((entry & kAbDfFastEndOfBlock) == 0) L::failWith(bits, window, s, L::kInvalidLength);
            L::consume(s, entry & 63);
            L::storeState(bits, window, s);
            return;
          }
        }
        // A length with its extra bits takes at most 31 bits, a distance 29.
        const uint32_t length = L::entryValue(entry, s.bitBuf);
        L::consume(s, (entry >> 8) & 63);
        L::refill(s);

        uint32_t distEntry = distEntries[s.bitBuf & distMask];
        if (distEntry & kAbDfFastSpecial) {
          if (distEntry & kAbDfFastSubtable)
            distEntry =
                distEntries[(distEntry >> 16) + ((s.bitBuf >> distPrimaryBits) & lowBits((distEntry >> 8) & 63))];
          if (distEntry & kAbDfFastSpecial) L::failInvalidDistance(bits, window, s, deflate64);
        }
        const uint32_t distance = L::entryValue(distEntry, s.bitBuf);
        L::consume(s, (distEntry >> 8) & 63);
        entry = litEntries[s.bitBuf & litMask];

        if (distance > static_cast<uint32_t>(s.out - outStart)) L::failDistance(bits, window, s, distance);
        dfdetail::copyMatch(s.out, distance, length);
        s.out += length;
        if (s.out >= checkPoint) s.out = L::checkWindow(bits, window, s);
        L::refill(s);
      } while (s.in < inFastEnd && s.out < outFastEnd);
    }

    // The careful path: one symbol.
    L::fill(bits, window, s, litPeek);
    const uint32_t entry = literalTable.Lookup(s.bitBuf);
    const int32_t codeLength = static_cast<int32_t>(entry & 63);
    if (entry & kAbDfFastLiteral) {
      *s.out++ = static_cast<uint8_t>(entry >> 16);
      if (s.out >= checkPoint) s.out = L::checkWindow(bits, window, s);
      if (codeLength > s.bitsLeft) L::failWith(bits, window, s, L::kDiscardPastEnd);
      L::consume(s, static_cast<uint32_t>(codeLength));
      continue;
    }
    if (entry & kAbDfFastSpecial) {
      if ((entry & kAbDfFastEndOfBlock) == 0) L::failWith(bits, window, s, L::kInvalidLength);
      if (codeLength > s.bitsLeft) L::failWith(bits, window, s, L::kDiscardPastEnd);
      L::consume(s, static_cast<uint32_t>(codeLength));
      L::storeState(bits, window, s);
      return;
    }
    const uint32_t length = L::entryValue(entry, s.bitBuf);
    if (static_cast<int32_t>((entry >> 8) & 63) > s.bitsLeft) L::failWith(bits, window, s, L::kDiscardPastEnd);
    L::consume(s, (entry >> 8) & 63);

    L::fill(bits, window, s, distPeek);
    const uint32_t distEntry = distanceTable.Lookup(s.bitBuf);
    if (distEntry & kAbDfFastSpecial) L::failInvalidDistance(bits, window, s, deflate64);
    const uint32_t distance = L::entryValue(distEntry, s.bitBuf);
    if (static_cast<int32_t>((distEntry >> 8) & 63) > s.bitsLeft) L::failWith(bits, window, s, L::kDiscardPastEnd);
    L::consume(s, (distEntry >> 8) & 63);

    if (distance > static_cast<uint32_t>(s.out - outStart)) L::failDistance(bits, window, s, distance);
    dfdetail::copyMatch(s.out, distance, length);
    s.out += length;
    if (s.out >= checkPoint) s.out = L::checkWindow(bits, window, s);
  }
}

void InflateStoredBlock(TAbDfInBitStream& bits, TAbDfOutputWindow& window, TAbLogger*) {
  bits.SkipToByteBoundary();
  uint8_t header[4];
  bits.ReadBuffer(header, 4);
  const uint32_t length = header[0] | (uint32_t{header[1]} << 8);
  const uint32_t notLength = header[2] | (uint32_t{header[3]} << 8);
  if (notLength != (~length & 0xFFFF))
    throw EAbInternalInflateError("invalid stored block (length and NOT length do not match) [InflateStoredBlock]");
  std::vector<uint8_t> piece(kStoredPiece);
  int32_t remaining = static_cast<int32_t>(length);
  while (remaining > 0) {
    const int32_t count = remaining < kStoredPiece ? remaining : kStoredPiece;
    bits.ReadBuffer(piece.data(), count);
    window.WriteBlock(piece.data(), count);
    remaining -= count;
  }
}

void InflateStaticBlock(TAbDfInBitStream& bits, TAbDfOutputWindow& window, TAbLogger*, bool deflate64) {
  DecodeData(bits, window, StaticLiteralFastTable(deflate64), StaticDistanceFastTable(deflate64), deflate64);
}

void ReadLitDistCodeLengths(TAbDfInBitStream& bits, const TAbDfDecodeHuffmanTree& codeLengthTree, int32_t* codeLengths,
                            int32_t count) {
  for (int32_t i = 0; i < kAbDfCodeLengthCount; ++i) codeLengths[i] = 0;
  const int32_t lookup = codeLengthTree.LookupBitLength();
  const uint32_t lookupMask = (uint32_t{1} << lookup) - 1;
  int32_t i = 0;
  while (i < count) {
    const uint32_t peeked = bits.PeekBits(lookup + 7);
    const uint32_t entry = codeLengthTree.Decode(peeked & lookupMask);
    const uint32_t symbol = EntrySymbol(entry);
    const int32_t codeLength = EntryCodeLength(entry);
    if (symbol > 18) throw EAbInternalInflateError("decoded a symbol not between 0 and 18 {ReadLitDistCodeLengths}");
    if (codeLength == 0 || codeLength > lookup)
      throw EAbInternalInflateError("decoded a code length out of range {ReadLitDistCodeLengths}");
    if (symbol <= 15) {
      codeLengths[i++] = static_cast<int32_t>(symbol);
      bits.DiscardBits(codeLength);
      continue;
    }
    int32_t repeat;
    int32_t extraBits;
    if (symbol == 16) {
      extraBits = 2;
      repeat = 3 + static_cast<int32_t>((peeked >> codeLength) & 0x3);
    } else if (symbol == 17) {
      extraBits = 3;
      repeat = 3 + static_cast<int32_t>((peeked >> codeLength) & 0x7);
    } else {
      extraBits = 7;
      repeat = 11 + static_cast<int32_t>((peeked >> codeLength) & 0x7F);
    }
    if (i + repeat > kAbDfCodeLengthCount)
      throw EAbInternalInflateError("a repeated code length runs past the end of the lengths {ReadLitDistCodeLengths}");
    if (symbol == 16) {
      if (i == 0)
        throw EAbInternalInflateError("repeat of a previous code length at the first one {ReadLitDistCodeLengths}");
      const int32_t previous = codeLengths[i - 1];
      for (int32_t k = 0; k < repeat; ++k) codeLengths[i + k] = previous;
    }
    i += repeat;
    bits.DiscardBits(codeLength + extraBits);
  }
}

void InflateDynamicBlock(TAbDfInBitStream& bits, TAbDfOutputWindow& window, TAbLogger*, bool deflate64) {
  const int32_t literalCount = bits.ReadBits(5) + 257;
  const int32_t distanceCount = bits.ReadBits(5) + 1;
  const int32_t codeLengthCount = bits.ReadBits(4) + 4;
  if (literalCount > 286)
    throw EAbInternalInflateError("count of literal codes in dynamic block is greater than 286 [InflateDynamicBlock]");
  if (!deflate64 && distanceCount > 30)
    throw EAbInternalInflateError("count of distance codes in dynamic block is greater than 30 [InflateDynamicBlock]");

  int32_t codeLengths[kAbDfCodeLengthCount];
  for (int32_t i = 0; i < 19; ++i) codeLengths[i] = 0;
  for (int32_t i = 0; i < codeLengthCount; ++i) codeLengths[kCodeLengthOrder[i]] = bits.ReadBits(3);

  TAbDfDecodeHuffmanTree codeLengthTree(19, 7, tuDecode);
  codeLengthTree.Build(codeLengths, 0, 19, kAbDfLengthExtraBits, kAbDfNoExtraBits);
  ReadLitDistCodeLengths(bits, codeLengthTree, codeLengths, literalCount + distanceCount);

  TAbDfFastDecodeTable literalTable;
  literalTable.Build(codeLengths, literalCount, deflate64 ? fkLiteralLength64 : fkLiteralLength);
  TAbDfFastDecodeTable distanceTable;
  distanceTable.Build(codeLengths + literalCount, distanceCount, deflate64 ? fkDistance64 : fkDistance);

  DecodeData(bits, window, literalTable, distanceTable, deflate64);
}

namespace {

// The objects one call owns, released in the fixed order whatever happened. A failure
// while releasing is reported unless the call is already failing for another reason.
struct InflateObjects {
  std::unique_ptr<TAbDeflateHelper> helper;
  std::unique_ptr<TAbDfOutputWindow> window;
  std::unique_ptr<TAbDfInBitStream> bits;
  std::unique_ptr<TAbDfDecryptStream> decrypt;
  std::unique_ptr<TAbLogger> log;

  std::exception_ptr release() {
    std::exception_ptr failure;
    auto step = [&failure](auto&& action) {
      try {
        action();
      } catch (...) {
        if (!failure) failure = std::current_exception();
      }
    };
    step([this] { helper.reset(); });
    step([this] {
      if (window) window->Release();
      window.reset();
    });
    step([this] {
      if (bits) bits->Release();
      bits.reset();
    });
    step([this] { decrypt.reset(); });
    step([this] { log.reset(); });
    return failure;
  }
};

}  // namespace

uint32_t Inflate(runtime::TStream* source, runtime::TStream* destination, TAbDeflateHelper* helper) {
  runtime::Assert(source != nullptr, "Deflate: aSource stream cannot be nil");
  runtime::Assert(destination != nullptr, "Deflate: aDest stream cannot be nil");

  InflateObjects objects;
  std::exception_ptr failure;
  uint32_t result = 0;
  int32_t sourceStart = 0;
  int32_t destinationStart = 0;
  try {
    objects.helper = std::make_unique<TAbDeflateHelper>();
    TAbDeflateHelper& settings = *objects.helper;
    if (helper != nullptr) settings.CopyFrom(*helper);
    sourceStart = source->Position();
    destinationStart = destination->Position();

    if (settings.OnPercentStep()) {
      if (settings.SourceSize() == -1) settings.SetSourceSize(source->Size());
    } else {
      settings.SetOnPercentStep(nullptr);
      settings.SetSourceSize(0);
    }

    if (!settings.LogFileName().empty()) {
      objects.log = std::make_unique<TAbLogger>(settings.LogFileName());
      objects.log->LogLine("INFLATING STREAM...");
      objects.log->LogLine("Need to recompile the app with UseLogging turned on");
    }

    runtime::TStream* input = source;
    if (!settings.Passphrase().empty()) {
      objects.decrypt = std::make_unique<TAbDfDecryptStream>(source, settings.Passphrase(),
                                                             static_cast<uint32_t>(settings.HeaderCheckValue()));
      if (!objects.decrypt->CheckHeader()) throw EAbInflatePasswordError();
      input = objects.decrypt.get();
    }

    const uint32_t options = settings.Options();
    const bool deflate64 = (options & dfoDeflate64) != 0;
    const bool testOnly = (options & dfoTestOnly) != 0;
    objects.bits = std::make_unique<TAbDfInBitStream>(input, settings.OnPercentStep(), settings.SourceSize());
    objects.window = std::make_unique<TAbDfOutputWindow>(destination, deflate64, (options & dfoAdler32) == 0,
                                                         settings.OutputLimit(), testOnly, objects.log.get());

    TAbDfInBitStream& bits = *objects.bits;
    TAbDfOutputWindow& window = *objects.window;
    bool finalBlock;
    do {
      finalBlock = bits.ReadBit();
      switch (bits.ReadBits(2)) {
        case 0:
          InflateStoredBlock(bits, window, objects.log.get());
          break;
        case 1:
          InflateStaticBlock(bits, window, objects.log.get(), deflate64);
          break;
        case 2:
          InflateDynamicBlock(bits, window, objects.log.get(), deflate64);
          break;
        default:
          throw EAbInternalInflateError("starting new block, but invalid block type [Inflate]");
      }
    } while (!finalBlock);

    result = window.Finish();
    if (testOnly && helper != nullptr) helper->SetOutputSize(window.TotalWritten());
  } catch (const EAbPartSizedInflate&) {
    result = 0;
  } catch (const EAbAbortProgress&) {
    result = 0;
  } catch (const EAbInternalInflateError& e) {
    try {
      if (objects.log) objects.log->LogLine("Internal exception raised: " + e.Message());
      throw EAbInflateError(e.Message());
    } catch (...) {
      failure = std::current_exception();
    }
  } catch (...) {
    failure = std::current_exception();
  }

  const bool testOnly = objects.helper && (objects.helper->Options() & dfoTestOnly) != 0;
  const std::exception_ptr releaseFailure = objects.release();
  if (failure) std::rethrow_exception(failure);
  if (releaseFailure) std::rethrow_exception(releaseFailure);

  if (helper != nullptr) {
    if (!testOnly) helper->SetOutputSize(destination->Position() - destinationStart);
    helper->SetInputSize(source->Position() - sourceStart);
  }
  return result;
}
