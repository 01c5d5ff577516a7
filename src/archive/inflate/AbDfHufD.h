// One canonical Huffman code (RFC 1951, 3.2.2) built from a list of code lengths.
// Decoding is a single-level table indexed by the next LookupBitLength() bits of the
// stream: every entry carries the symbol, its code length and the count of extra bits
// that follow the code, so the inflate loop takes a symbol with its extra bits in one
// peek and one discard. The table is as wide as the longest code present, never wider.
// The encode side (bit-reversed codes per symbol) serves the compression units.
//
// The two fixed-code trees are built once at program start and only read afterwards.
#pragma once
#include <cstdint>
#include <vector>

enum TAbDfTreeUsage : uint8_t { tuEncode = 0, tuDecode = 1, tuBoth = 2 };

// Decode entry layout: bits 0-15 symbol, 16-23 code length, 24-31 extra bits.
constexpr uint32_t kAbDfUnassignedEntry = 0xFFFFFFFF;
constexpr uint32_t kAbDfUnassignedSymbol = 0xFFFF;

inline uint32_t EntrySymbol(uint32_t entry) { return entry & 0xFFFF; }
inline int32_t EntryCodeLength(uint32_t entry) { return static_cast<int32_t>((entry >> 16) & 0xFF); }
inline int32_t EntryExtraBits(uint32_t entry) { return static_cast<int32_t>(entry >> 24); }

// Extra bits of the length symbols 257 to 287: RFC 1951's values, 16 for 285 (Deflate64;
// plain Deflate treats 285 on its own) and 99 for 286 and 287, which only the fixed
// code has and which are rejected when decoded.
extern const uint8_t kAbDfLengthExtraBits[31];
// Extra bits of the distance symbols 0 to 31; 30 and 31 are Deflate64's, 14 bits each.
extern const uint8_t kAbDfDistanceExtraBits[32];
// Passed as the first extra-bits symbol when no symbol has extra bits.
constexpr int32_t kAbDfNoExtraBits = 65535;

class TAbDfDecodeHuffmanTree {
public:
  TAbDfDecodeHuffmanTree(int32_t alphabetSize, int32_t codeLengthLimit, TAbDfTreeUsage usage);
  TAbDfDecodeHuffmanTree(const TAbDfDecodeHuffmanTree&) = delete;
  TAbDfDecodeHuffmanTree& operator=(const TAbDfDecodeHuffmanTree&) = delete;

  // Symbols 0 to count - 1 take their lengths from codeLengths[startIndex + symbol];
  // symbols from firstExtraBitsSymbol on take extraBits[symbol - firstExtraBitsSymbol].
  // An over-subscribed set of lengths is corrupt data (EAbInternalInflateError); an
  // incomplete one leaves unassigned entries.
  void Build(const int32_t* codeLengths, int32_t startIndex, int32_t count, const uint8_t* extraBits,
             int32_t firstExtraBitsSymbol);

  // index: the next LookupBitLength() bits of the stream, first bit in bit 0.
  uint32_t Decode(uint32_t index) const;
  uint32_t Encode(int32_t symbol) const;

  // The longest code length present, and so the number of bits a lookup uses.
  int32_t LookupBitLength() const { return FMaxCodeLength; }
  int32_t AlphabetSize() const { return FAlphabetSize; }
  TAbDfTreeUsage Usage() const { return FUsage; }
  // The whole decode table, 2^LookupBitLength() entries, for the inflate loop.
  const uint32_t* DecodeTable() const { return FDecodes.data(); }
  uint32_t DecodeTableSize() const { return static_cast<uint32_t>(FDecodes.size()); }

private:
  int32_t FAlphabetSize;
  std::vector<uint32_t> FDecodes;
  int32_t FDefMaxCodeLen;
  std::vector<uint32_t> FEncodes;
  uint32_t FMask = 0;
  int32_t FMaxCodeLength = 0;
  TAbDfTreeUsage FUsage;
};

// The fixed codes of RFC 1951, 3.2.6 (both tables each, for the compression units too).
const TAbDfDecodeHuffmanTree& StaticLiteralTree();
const TAbDfDecodeHuffmanTree& StaticDistanceTree();
