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

// The table the inflate loop decodes the literal/length and distance codes of one
// block with. It answers what the single-level table answers (symbol, code length,
// extra bits) but is shaped for the loop: a primary table indexed by the first few
// bits, short enough to stay in the first-level cache and cheap to fill for every
// block, with a subtable for each primary entry whose codes are longer; and each
// entry carries what the loop needs next instead of the symbol: the literal byte, or
// the base of a length or distance with the count of bits to take for it.
//
// Entry layout:
//   bits 0-5    code length (of a subtable link: the primary width)
//   bit 6       kAbDfFastSpecial: end of block, subtable link or invalid code
//   bit 7       kAbDfFastLiteral: a literal byte
//   bits 8-13   code length plus extra bits (of a subtable link: its index width)
//   bit 14      kAbDfFastEndOfBlock (with kAbDfFastSpecial)
//   bit 15      kAbDfFastSubtable (with kAbDfFastSpecial)
//   bits 16-31  literal byte, length or distance base, or subtable start
// A special entry without either of bits 14 and 15 is a bit pattern no valid symbol
// has: unassigned, a length symbol above 285, or (outside Deflate64) distance 30 or 31.
constexpr uint32_t kAbDfFastSpecial = 0x40;
constexpr uint32_t kAbDfFastLiteral = 0x80;
constexpr uint32_t kAbDfFastEndOfBlock = 0x4000;
constexpr uint32_t kAbDfFastSubtable = 0x8000;

enum TAbDfFastTableKind : uint8_t { fkLiteralLength, fkLiteralLength64, fkDistance, fkDistance64 };

class TAbDfFastDecodeTable {
public:
  static constexpr int32_t kLiteralPrimaryBits = 11;
  static constexpr int32_t kDistancePrimaryBits = 10;

  // Symbols 0 to count - 1 take their lengths (0 to 15) from codeLengths. An
  // over-subscribed set of lengths is corrupt data (EAbInternalInflateError), as for
  // the single-level table; an incomplete one leaves invalid entries.
  void Build(const int32_t* codeLengths, int32_t count, TAbDfFastTableKind kind);

  // The entry for the next bits of the stream (first bit in bit 0), following a
  // subtable link. The bits above the longest code do not matter.
  uint32_t Lookup(uint64_t bits) const {
    const uint32_t entry = FEntries[bits & FPrimaryMask];
    if ((entry & (kAbDfFastSpecial | kAbDfFastSubtable)) != (kAbDfFastSpecial | kAbDfFastSubtable)) return entry;
    return FEntries[(entry >> 16) + ((bits >> FPrimaryBits) & ((uint32_t{1} << ((entry >> 8) & 63)) - 1))];
  }
  const uint32_t* Entries() const { return FEntries; }
  uint32_t PrimaryMask() const { return FPrimaryMask; }
  int32_t PrimaryBits() const { return FPrimaryBits; }
  // The longest code length present: what the single-level table would be indexed by.
  int32_t LookupBitLength() const { return FMaxCodeLength; }

private:
  // Every subtable is as wide as the longest code under its primary entry, at most
  // 15 - 10 bits for a distance and 15 - 11 for a literal/length; there are no more
  // subtables than symbols.
  static constexpr int32_t kCapacity = (1 << kLiteralPrimaryBits) + 288 * (1 << (15 - kLiteralPrimaryBits));
  static_assert(kCapacity >= (1 << kDistancePrimaryBits) + 32 * (1 << (15 - kDistancePrimaryBits)));

  int32_t FMaxCodeLength = 0;
  int32_t FPrimaryBits = 0;
  uint32_t FPrimaryMask = 0;
  // Left uninitialised: filled for every block up to the size that block needs.
  uint32_t FEntries[kCapacity];
};

// The fixed codes as fast tables, one pair per mode (length symbol 285 and distance
// symbols 30 and 31 mean different things in Deflate64).
const TAbDfFastDecodeTable& StaticLiteralFastTable(bool deflate64);
const TAbDfFastDecodeTable& StaticDistanceFastTable(bool deflate64);
