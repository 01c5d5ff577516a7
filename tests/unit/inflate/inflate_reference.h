// A plain inflation to hold Inflate against: the design's peek/discard loop over the
// single-level TAbDfDecodeHuffmanTree and the window's WriteLiteral/CopyMatch, one
// symbol at a time, driving the same bit stream, window and block readers as Inflate.
// Both runs record every source read and seek, every destination write and every
// progress event in one log, so two runs can be compared event by event. Used by the
// unit tests and by the inflate fuzz target.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AbDfDec.h"
#include "runtime/streams.h"

namespace inflatetest {

using EventLog = std::vector<std::string>;

// Memory source that caps every read at FChunk bytes and logs each read and each moving seek into
// the shared log, so a run's input pattern becomes part of what two runs compare.
class LoggingSource : public runtime::TMemoryStream {
public:
  LoggingSource(std::vector<uint8_t> data, int32_t chunk, EventLog& log)
      : runtime::TMemoryStream(std::move(data)), FChunk(chunk), FLog(log) {}
  int32_t Read(void* buffer, int32_t count) override {
    // The cap only shortens the request, and the log keeps both the size asked for and the size
    // delivered; e.g. with FChunk 4, a Read of 100 over ample data logs "read 100 -> 4".
    const int32_t got = runtime::TMemoryStream::Read(buffer, count < FChunk ? count : FChunk);
    FLog.push_back("read " + std::to_string(count) + " -> " + std::to_string(got));
    return got;
  }
  int32_t Seek(int32_t offset, runtime::TSeekOrigin origin) override {
    const int32_t at = runtime::TMemoryStream::Seek(offset, origin);
    // A zero seek from the current position only reports where the stream is, so it is left out of
    // the log; every other seek logs the position it lands on.
    if (!(offset == 0 && origin == runtime::soCurrent)) FLog.push_back("seek " + std::to_string(at));
    return at;
  }

private:
  int32_t FChunk;
  // Held by reference, so the log must outlive the stream; in both runners it belongs to the
  // Outcome being filled.
  EventLog& FLog;
};

// Memory destination that logs the size of each Write before storing the bytes.
class LoggingDestination : public runtime::TMemoryStream {
public:
  explicit LoggingDestination(EventLog& log) : FLog(log) {}
  int32_t Write(const void* buffer, int32_t count) override {
    FLog.push_back("write " + std::to_string(count));
    return runtime::TMemoryStream::Write(buffer, count);
  }

private:
  EventLog& FLog;
};

struct Outcome {
  EventLog Log;
  std::vector<uint8_t> Output;
  // Checksum from the window's Finish or from Inflate; 0 when a run stops on a part-sized inflate
  // or an abort.
  uint32_t Result = 0;
  // Message text of the inflate error; empty when none was raised.
  std::string Error;
  int32_t SourcePosition = 0;
};

// The peek/discard loop of the design over the single-level tables.
inline void referenceDecodeData(TAbDfInBitStream& bits, TAbDfOutputWindow& window,
                                const TAbDfDecodeHuffmanTree& literals, const TAbDfDecodeHuffmanTree& distances,
                                bool deflate64) {
  // Indexed by symbol minus 257; the last slot serves symbol 285 only in Deflate64, because plain
  // Deflate gives 285 the fixed length 258 below.
  static constexpr int32_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                              31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3};
  static constexpr int32_t kDistanceBase[32] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                                                49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                                                2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
  // The peek covers the longest lookup code plus the most extra bits a length can carry (16 in
  // Deflate64, 5 otherwise), so code and extras come from one peek.
  const int32_t litPeek = literals.LookupBitLength() + (deflate64 ? 16 : 5);
  const int32_t distPeek = distances.LookupBitLength() + 14;
  for (;;) {
    const uint32_t peeked = bits.PeekBits(litPeek);
    // The single-level table is indexed by the low LookupBitLength bits; the entry then says how
    // many of those bits the code really used.
    const uint32_t entry = literals.Decode(peeked & ((1u << literals.LookupBitLength()) - 1));
    const uint32_t symbol = EntrySymbol(entry);
    const int32_t codeLength = EntryCodeLength(entry);
    if (symbol < 256) {
      // The literal is written before its bits are discarded, which fixes the order of any logged
      // writes and reads these calls cause; the comparison with Inflate checks that order.
      window.WriteLiteral(static_cast<uint8_t>(symbol));
      bits.DiscardBits(codeLength);
      continue;
    }
    if (symbol == 256) {
      bits.DiscardBits(codeLength);
      return;
    }
    if (symbol > 285) throw EAbInternalInflateError("decoded an invalid length symbol: greater than 285 [DecodeData]");
    int32_t length = 258;
    int32_t used = codeLength;
    // Example: symbol 266 indexes base 13; if its one extra bit is 1, length becomes 14 and used
    // becomes the code length plus one.
    if (deflate64 || symbol != 285) {
      const int32_t extra = EntryExtraBits(entry);
      length = kLengthBase[symbol - 257] + static_cast<int32_t>((peeked >> codeLength) & ((1u << extra) - 1));
      used += extra;
    }
    // Code and extras go in one discard, and the distance is then peeked from the new position.
    bits.DiscardBits(used);
    const uint32_t distPeeked = bits.PeekBits(distPeek);
    const uint32_t distEntry = distances.Decode(distPeeked & ((1u << distances.LookupBitLength()) - 1));
    const uint32_t distSymbol = EntrySymbol(distEntry);
    if (!deflate64 && distSymbol > 29)
      throw EAbInternalInflateError("decoded an invalid distance symbol: greater than 29 [DecodeData]");
    // No real code yields a symbol above 31, so one marks a table slot that no code fills.
    if (distSymbol > 31)
      throw EAbInternalInflateError("decoded a distance bit pattern that no code covers [DecodeData]");
    const int32_t distCode = EntryCodeLength(distEntry);
    const int32_t distExtra = EntryExtraBits(distEntry);
    // Example: symbol 4 has base 5; one extra bit of value 1 gives distance 6.
    const int32_t distance =
        kDistanceBase[distSymbol] + static_cast<int32_t>((distPeeked >> distCode) & ((1u << distExtra) - 1));
    bits.DiscardBits(distCode + distExtra);
    window.CopyMatch(length, distance);
  }
}

// Reads a dynamic block's header and code lengths, builds both tables from them and hands over to
// the same loop that fixed blocks use.
inline void referenceDynamicBlock(TAbDfInBitStream& bits, TAbDfOutputWindow& window, bool deflate64) {
  static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  // The counts are stored less a bias: 5 bits plus 257 reach 288, which the check below cuts to
  // 286.
  const int32_t literalCount = bits.ReadBits(5) + 257;
  // 5 bits plus 1 reach 32 distance codes, which only Deflate64 accepts.
  const int32_t distanceCount = bits.ReadBits(5) + 1;
  const int32_t codeLengthCount = bits.ReadBits(4) + 4;
  if (literalCount > 286)
    throw EAbInternalInflateError("count of literal codes in dynamic block is greater than 286 [InflateDynamicBlock]");
  if (!deflate64 && distanceCount > 30)
    throw EAbInternalInflateError("count of distance codes in dynamic block is greater than 30 [InflateDynamicBlock]");
  // One zeroed array holds first the code-length lengths, then the literal lengths followed by the
  // distance lengths.
  int32_t lengths[kAbDfCodeLengthCount] = {};
  // Code-length lengths arrive in kOrder's permuted order; those not sent stay zero.
  for (int32_t i = 0; i < codeLengthCount; ++i) lengths[kOrder[i]] = bits.ReadBits(3);
  TAbDfDecodeHuffmanTree codeLengthTree(19, 7, tuDecode);
  codeLengthTree.Build(lengths, 0, 19, kAbDfLengthExtraBits, kAbDfNoExtraBits);
  ReadLitDistCodeLengths(bits, codeLengthTree, lengths, literalCount + distanceCount);
  TAbDfDecodeHuffmanTree literals(286, 15, tuDecode);
  literals.Build(lengths, 0, literalCount, kAbDfLengthExtraBits, 257);
  TAbDfDecodeHuffmanTree distances(deflate64 ? 32 : 30, 15, tuDecode);
  // The distance lengths start right after the literalCount literal lengths in the same array.
  distances.Build(lengths, literalCount, distanceCount, kAbDfDistanceExtraBits, 0);
  referenceDecodeData(bits, window, literals, distances, deflate64);
}

// Settings shared by runReference and runInflate, so both runs see the same chunking, limits and
// abort point.
struct RunSettings {
  bool Deflate64 = false;
  int32_t Chunk = 1 << 30;  // most bytes a source read delivers
  int32_t OutputLimit = 0;
  bool TestOnly = false;
  bool Adler32 = false;
  int32_t AbortAtProgress = 0;  // the progress event that raises EAbAbortProgress; 0: none
};

// Logs a progress event and aborts at the chosen one.
inline TAbPercentStepEvent loggingProgress(EventLog& log, const RunSettings& run) {
  // The counter lives in the lambda, so each callback counts from zero: with AbortAtProgress 3 the
  // third event is logged and then raises, and 0 never matches since calls is at least 1. log and
  // run are captured by reference and must outlive it.
  return [&log, &run, calls = 0](int32_t percent) mutable {
    log.push_back("progress " + std::to_string(percent));
    if (++calls == run.AbortAtProgress) throw EAbAbortProgress("abort");
  };
}

// Decodes block by block with the reference loop and maps the same exceptions onto the same
// Outcome fields that runInflate fills.
inline Outcome runReference(const std::vector<uint8_t>& compressed, const RunSettings& run) {
  Outcome o;
  LoggingSource source(compressed, run.Chunk, o.Log);
  LoggingDestination destination(o.Log);
  const TAbPercentStepEvent progress = loggingProgress(o.Log, run);
  {
    // The inner scope ends the bit stream and window before the destination bytes and source
    // position are read.
    auto bits = std::make_unique<TAbDfInBitStream>(&source, progress, static_cast<int32_t>(compressed.size()));
    // The window's third argument is the inverse of Adler32.
    auto window = std::make_unique<TAbDfOutputWindow>(&destination, run.Deflate64, !run.Adler32, run.OutputLimit,
                                                      run.TestOnly, nullptr);
    try {
      bool final;
      do {
        final = bits->ReadBit();
        switch (bits->ReadBits(2)) {
          case 0:
            // Stored blocks use the production reader; only the Huffman decoding is replaced.
            InflateStoredBlock(*bits, *window, nullptr);
            break;
          case 1:
            referenceDecodeData(*bits, *window, StaticLiteralTree(), StaticDistanceTree(), run.Deflate64);
            break;
          case 2:
            referenceDynamicBlock(*bits, *window, run.Deflate64);
            break;
          default:
            throw EAbInternalInflateError("starting new block, but invalid block type [Inflate]");
        }
      } while (!final);
      o.Result = window->Finish();
    } catch (const EAbPartSizedInflate&) {
      o.Result = 0;
    } catch (const EAbAbortProgress&) {
      o.Result = 0;
    } catch (const EAbInternalInflateError& e) {
      // Wrapping the internal error in EAbInflateError makes its message read like the one
      // runInflate catches from Inflate.
      o.Error = EAbInflateError(e.Message()).Message();
    }
    // The window is released and destroyed before the bit stream is released.
    window->Release();
    window.reset();
    bits->Release();
  }
  o.Output = destination.Bytes();
  o.SourcePosition = source.Position();
  return o;
}

inline Outcome runInflate(const std::vector<uint8_t>& compressed, const RunSettings& run) {
  Outcome o;
  LoggingSource source(compressed, run.Chunk, o.Log);
  LoggingDestination destination(o.Log);
  TAbDeflateHelper helper;
  // The base option value matches InflateBytes's default, with flags added from RunSettings.
  helper.SetOptions(15 | (run.Deflate64 ? dfoDeflate64 : 0) | (run.TestOnly ? dfoTestOnly : 0) |
                    (run.Adler32 ? dfoAdler32 : 0));
  helper.SetOutputLimit(run.OutputLimit);
  helper.SetSourceSize(static_cast<int32_t>(compressed.size()));
  // A fresh callback, so abort counting starts over for this run.
  helper.SetOnPercentStep(loggingProgress(o.Log, run));
  try {
    o.Result = Inflate(&source, &destination, &helper);
  } catch (const EAbInflateError& e) {
    o.Error = e.Message();
  }
  o.Output = destination.Bytes();
  o.SourcePosition = source.Position();
  return o;
}

// Equal only when both runs logged the same events in the same order and ended with the same
// bytes, result, error and source position.
inline bool operator==(const Outcome& a, const Outcome& b) {
  return a.Log == b.Log && a.Output == b.Output && a.Result == b.Result && a.Error == b.Error &&
         a.SourcePosition == b.SourcePosition;
}

}  // namespace inflatetest
