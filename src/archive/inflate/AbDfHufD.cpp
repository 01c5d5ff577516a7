// Building and reading the canonical Huffman tables (the single-level one and the
// inflate loop's primary/subtable one), and the fixed-code tables.
#include "AbDfHufD.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "AbDfBase.h"
#include "runtime/exceptions.h"

// Indexed by length symbol minus 257. The fixed literal code is built with extra bits from symbol
// 257 over 288 symbols, which reaches index 30, hence 31 entries. Entry 28 (symbol 285) is the
// Deflate64 width; fastEntry gives plain Deflate its own value for that symbol, and symbols above
// 285 never reach this table there.
const uint8_t kAbDfLengthExtraBits[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2,  2,  2, 2,
                                          3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16, 99, 99};
// Indexed by distance symbol; the last two entries serve Deflate64's symbols 30 and 31.
const uint8_t kAbDfDistanceExtraBits[32] = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                            7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};

namespace {

// Longest code length either builder accepts; the per-length count arrays are indexed
// 0..kMaxLimit.
constexpr int32_t kMaxLimit = 15;

// RFC 1951, 3.2.5; symbol 285 is 3 plus 16 extra bits in Deflate64 (plain Deflate
// gives it 258 without extra bits).
constexpr uint32_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3};
// RFC 1951, 3.2.5, with Deflate64's symbols 30 and 31.
constexpr uint32_t kDistanceBase[32] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                                        49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                                        2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};

// Each entry is its index with the 8 bits mirrored, e.g. 0x01 gives 0x80 and 0x06 gives 0x60; the
// table is built at compile time.
constexpr std::array<uint8_t, 256> makeByteReversal() {
  std::array<uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    int r = 0;
    for (int b = 0; b < 8; ++b) {
      if (i & (1 << b)) r |= 0x80 >> b;
    }
    table[static_cast<size_t>(i)] = static_cast<uint8_t>(r);
  }
  return table;
}
constexpr std::array<uint8_t, 256> kByteReversal = makeByteReversal();

// The length-bit code with its bit order reversed (first bit to send in bit 0).
uint32_t reverseCode(uint32_t code, int32_t length) {
  // Mirrors the low 16 bits by swapping the two mirrored bytes, then shifts the wanted bits down.
  // Example: code 0b110, length 3: byte 6 mirrors to 0x60, reversed16 is 0x6000, and shifting
  // right by 13 gives 0b011. Callers pass only lengths from 1 up.
  const uint32_t reversed16 =
      (static_cast<uint32_t>(kByteReversal[code & 0xFF]) << 8) | kByteReversal[(code >> 8) & 0xFF];
  return reversed16 >> (16 - length);
}

// More codes of some lengths than the code space holds cannot come from an encoder;
// canonical codes would run past their length and overwrite each other's entries.
// Returns the code space left unused (0: a complete code).
int32_t checkCodeSpace(const int32_t (&lengthCounts)[kMaxLimit + 1]) {
  // Starts with the whole code space and, at each length, doubles the free slots and takes that
  // length's codes away. Example: one code of length 1 and two of length 2 give 2-1=1, then 2-2=0:
  // complete. Three codes of length 1 give -1 and throw. Unused symbols (index 0) are ignored.
  int32_t left = 1;
  for (int32_t length = 1; length <= kMaxLimit; ++length) {
    left = left * 2 - lengthCounts[length];
    if (left < 0) throw EAbInternalInflateError("over-subscribed set of code lengths [TAbDfDecodeHuffmanTree.Build]");
  }
  return left;
}

}  // namespace

TAbDfDecodeHuffmanTree::TAbDfDecodeHuffmanTree(int32_t alphabetSize, int32_t codeLengthLimit, TAbDfTreeUsage usage)
    : FAlphabetSize(alphabetSize), FDefMaxCodeLen(codeLengthLimit), FUsage(usage) {
  runtime::Assert(alphabetSize >= 2, "TAbDfDecodeHuffmanTree.Create: a huffman tree must be for at least two symbols");
  // Only a tree that encodes gets FEncodes; every write to it in Build is guarded by the same
  // usage test.
  if (usage != tuDecode) FEncodes.assign(static_cast<size_t>(alphabetSize), 0);
}

void TAbDfDecodeHuffmanTree::Build(const int32_t* codeLengths, int32_t startIndex, int32_t count,
                                   const uint8_t* extraBits, int32_t firstExtraBitsSymbol) {
  int32_t lengthCounts[kMaxLimit + 1] = {};
  FMaxCodeLength = 0;
  for (int32_t s = 0; s < count; ++s) {
    const int32_t length = codeLengths[startIndex + s];
    if (length > FDefMaxCodeLen || length < 0) {
      char text[80];
      std::snprintf(text, sizeof text, "TAbDfDecodeHuffmanTree.Build: a code length is greater than %d",
                    static_cast<int>(FDefMaxCodeLen));
      runtime::Assert(false, text);
    }
    if (length > FMaxCodeLength) FMaxCodeLength = length;
    ++lengthCounts[length];
  }

  checkCodeSpace(lengthCounts);

  if (FUsage != tuEncode) {
    // The decode table is as wide as the longest code, e.g. 128 entries for 7. FMask has every bit
    // at or above that width set, so Decode rejects wider indexes.
    FDecodes.assign(size_t{1} << FMaxCodeLength, kAbDfUnassignedEntry);
    FMask = ~(static_cast<uint32_t>(FDecodes.size()) - 1);
  }

  uint32_t nextCode[kMaxLimit + 2] = {};
  uint32_t code = 0;
  // Clearing the zero-length count keeps unused symbols from shifting the codes. Example: lengths
  // 2,1,3,3 give first codes 0, 2 and 6 for lengths 1 to 3, so the symbols get 10, 0, 110 and 111.
  lengthCounts[0] = 0;
  for (int32_t bits = 1; bits <= FDefMaxCodeLen; ++bits) {
    code = (code + static_cast<uint32_t>(lengthCounts[bits - 1])) << 1;
    nextCode[bits] = code;
  }

  const uint32_t tableSize = static_cast<uint32_t>(FDecodes.size());
  for (int32_t s = 0; s < count; ++s) {
    const int32_t length = codeLengths[startIndex + s];
    if (length == 0) {
      if (FUsage != tuDecode) FEncodes[static_cast<size_t>(s)] = 0xFFFFFFFF;
      continue;
    }
    // Codes of one length go out in symbol order. They are mirrored because the stream delivers a
    // code's first bit into bit 0.
    const uint32_t reversed = reverseCode(nextCode[length]++, length);
    const uint32_t extra = s >= firstExtraBitsSymbol ? extraBits[s - firstExtraBitsSymbol] : 0;
    // Extra-bit count in bits 24 and up, code length in bits 16-23; the low bits then hold the
    // symbol for decoding or the mirrored code for encoding.
    const uint32_t head = (extra << 24) | (static_cast<uint32_t>(length) << 16);
    if (FUsage != tuEncode) {
      const uint32_t entry = head | static_cast<uint32_t>(s);
      // Every index whose low length bits equal the code gets the entry; a 3-bit code in a
      // 128-entry table fills 16 slots.
      for (uint32_t index = reversed; index < tableSize; index += uint32_t{1} << length) FDecodes[index] = entry;
    }
    if (FUsage != tuDecode) FEncodes[static_cast<size_t>(s)] = head | reversed;
  }
}

uint32_t TAbDfDecodeHuffmanTree::Decode(uint32_t index) const {
  runtime::Assert((index & FMask) == 0,
                  "TAbDfDecodeHuffmanTree.Decode: trying to decode too many bits, use LookupBitLength property");
  return FDecodes[index];
}

uint32_t TAbDfDecodeHuffmanTree::Encode(int32_t symbol) const {
  runtime::Assert(symbol >= 0 && symbol < FAlphabetSize,
                  "TAbDfDecodeHuffmanTree.Encode: trying to encode a symbol that is not in the alphabet");
  const uint32_t entry = FEncodes[static_cast<size_t>(symbol)];
  runtime::Assert(entry != 0xFFFFFFFF, "TAbDfDecodeHuffmanTree.Encode: trying to encode a symbol that was not used");
  return entry;
}

namespace {

// Fixed literal/length lengths: 0-143 get 8 bits, 144-255 get 9, 256-279 get 7 and 280-287 get 8.
// tuBoth also keeps the codes for encoding.
TAbDfDecodeHuffmanTree* buildStaticLiteralTree() {
  auto* tree = new TAbDfDecodeHuffmanTree(288, 15, tuBoth);
  int32_t lengths[288];
  for (int i = 0; i < 288; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
  tree->Build(lengths, 0, 288, kAbDfLengthExtraBits, 257);
  return tree;
}

TAbDfDecodeHuffmanTree* buildStaticDistanceTree() {
  auto* tree = new TAbDfDecodeHuffmanTree(32, 15, tuBoth);
  int32_t lengths[32];
  for (int32_t& length : lengths) length = 5;
  tree->Build(lengths, 0, 32, kAbDfDistanceExtraBits, 0);
  return tree;
}

}  // namespace

// Built on first use at the latest; the object below makes that first use happen while
// the program starts, before any inflation can run.
const TAbDfDecodeHuffmanTree& StaticLiteralTree() {
  // C++ builds a function-local static once, on the first call, even when calls race; the tree
  // lives until the program ends.
  static const std::unique_ptr<TAbDfDecodeHuffmanTree> tree(buildStaticLiteralTree());
  return *tree;
}

const TAbDfDecodeHuffmanTree& StaticDistanceTree() {
  static const std::unique_ptr<TAbDfDecodeHuffmanTree> tree(buildStaticDistanceTree());
  return *tree;
}

namespace {
// Its constructor runs during static initialization and calls both accessors, so the trees exist
// before any inflation.
struct StaticTreesAtStartup {
  StaticTreesAtStartup() {
    StaticLiteralTree();
    StaticDistanceTree();
  }
} const kStaticTreesAtStartup;
}  // namespace

namespace {

// What the inflate loop needs of one symbol with a code of the given length.
uint32_t fastEntry(int32_t symbol, uint32_t length, TAbDfFastTableKind kind) {
  // Entry layout: bits 0-5 hold the code length, which is also where the extra bits start; bits
  // 8-13 hold the bits to consume; bits 16 and up hold the literal byte or the base. Example:
  // length symbol 265 (base 11, 1 extra bit) with a 7-bit code gives 7 | 8<<8 | 11<<16, and
  // entryValue adds bit 7 of the buffer to 11.
  uint32_t base;
  uint32_t extra;
  if (kind == fkLiteralLength || kind == fkLiteralLength64) {
    if (symbol < 256) return kAbDfFastLiteral | length | (length << 8) | (static_cast<uint32_t>(symbol) << 16);
    if (symbol == 256) return kAbDfFastSpecial | kAbDfFastEndOfBlock | length | (length << 8);
    // Literals and end-of-block have no extra bits, so both length fields match. A bare special
    // entry without end-of-block is what DecodeData reports as an invalid length.
    if (symbol > 285) return kAbDfFastSpecial | length | (length << 8);
    // Plain Deflate's symbol 285 is a flat 258. Deflate64 takes base 3 and 16 extra bits from the
    // tables.
    if (symbol == 285 && kind == fkLiteralLength) {
      base = 258;
      extra = 0;
    } else {
      base = kLengthBase[symbol - 257];
      extra = kAbDfLengthExtraBits[symbol - 257];
    }
  } else {
    // Plain Deflate has no distance symbols 30 and 31, so they decode to an invalid entry.
    // Deflate64 gives them bases and extra bits.
    if (symbol > 29 && kind == fkDistance) return kAbDfFastSpecial | length | (length << 8);
    base = kDistanceBase[symbol];
    extra = kAbDfDistanceExtraBits[symbol];
  }
  return length | ((length + extra) << 8) | (base << 16);
}

}  // namespace

void TAbDfFastDecodeTable::Build(const int32_t* codeLengths, int32_t count, TAbDfFastTableKind kind) {
  const bool literal = kind == fkLiteralLength || kind == fkLiteralLength64;
  runtime::Assert(count >= 0 && count <= (literal ? 288 : 32),
                  "TAbDfFastDecodeTable.Build: more symbols than the alphabet has");
  int32_t lengthCounts[kMaxLimit + 1] = {};
  FMaxCodeLength = 0;
  for (int32_t s = 0; s < count; ++s) {
    const int32_t length = codeLengths[s];
    runtime::Assert(length >= 0 && length <= kMaxLimit, "TAbDfFastDecodeTable.Build: a code length is greater than 15");
    if (length > FMaxCodeLength) FMaxCodeLength = length;
    ++lengthCounts[length];
  }
  const int32_t left = checkCodeSpace(lengthCounts);

  const int32_t primaryLimit = literal ? kLiteralPrimaryBits : kDistancePrimaryBits;
  // At least 1 bit, and no wider than the longest code, so a short code gets a small primary
  // table.
  FPrimaryBits = std::max(1, std::min(primaryLimit, FMaxCodeLength));
  const uint32_t primarySize = uint32_t{1} << FPrimaryBits;
  FPrimaryMask = primarySize - 1;
  const uint32_t invalid = kAbDfFastSpecial;
  // A complete code covers every primary entry (with a code or a subtable link).
  if (left != 0) std::fill(FEntries, FEntries + primarySize, invalid);

  uint32_t nextCode[kMaxLimit + 1] = {};
  uint32_t code = 0;
  lengthCounts[0] = 0;
  for (int32_t length = 1; length <= kMaxLimit; ++length) {
    code = (code + static_cast<uint32_t>(lengthCounts[length - 1])) << 1;
    nextCode[length] = code;
  }
  uint32_t reversed[288];
  for (int32_t s = 0; s < count; ++s) {
    const int32_t length = codeLengths[s];
    if (length > 0) reversed[s] = reverseCode(nextCode[length]++, length);
  }

  // A subtable for every primary entry that begins a longer code, as wide as the
  // longest code beginning there.
  if (FMaxCodeLength > FPrimaryBits) {
    // The entry is indexed by primary prefix and holds the widest suffix among the codes sharing
    // that prefix; linked lists the prefixes in first-seen order. Example: codes of primary+1 and
    // primary+3 bits under one prefix share an 8-entry subtable.
    uint8_t subtableBits[1 << kLiteralPrimaryBits] = {};
    uint16_t linked[288];
    int32_t linkCount = 0;
    for (int32_t s = 0; s < count; ++s) {
      const int32_t length = codeLengths[s];
      if (length <= FPrimaryBits) continue;
      const uint32_t index = reversed[s] & FPrimaryMask;
      if (subtableBits[index] == 0) linked[linkCount++] = static_cast<uint16_t>(index);
      subtableBits[index] = std::max(subtableBits[index], static_cast<uint8_t>(length - FPrimaryBits));
    }
    // Subtables follow the primary table back to back. A link holds the primary width in bits 0-5,
    // the subtable width in bits 8-13 and the offset in bits 16 and up, which is how DecodeData
    // indexes it.
    uint32_t next = primarySize;
    for (int32_t k = 0; k < linkCount; ++k) {
      const uint32_t index = linked[k];
      const uint32_t bits = subtableBits[index];
      FEntries[index] =
          kAbDfFastSpecial | kAbDfFastSubtable | static_cast<uint32_t>(FPrimaryBits) | (bits << 8) | (next << 16);
      // A subtable also has gaps when shorter codes share it or the code is incomplete, so it
      // starts invalid too.
      std::fill(FEntries + next, FEntries + next + (uint32_t{1} << bits), invalid);
      next += uint32_t{1} << bits;
    }
  }

  for (int32_t s = 0; s < count; ++s) {
    const int32_t length = codeLengths[s];
    if (length == 0) continue;
    const uint32_t entry = fastEntry(s, static_cast<uint32_t>(length), kind);
    if (length <= FPrimaryBits) {
      for (uint32_t index = reversed[s]; index < primarySize; index += uint32_t{1} << length) FEntries[index] = entry;
    } else {
      // The code's low primary bits select the link, and the rest index the subtable, repeated
      // every 2^(length - primary). Example: a 3-bit subtable and a code one bit longer than
      // primary fill indexes b, b+2, b+4 and b+6.
      const uint32_t link = FEntries[reversed[s] & FPrimaryMask];
      uint32_t* const subtable = FEntries + (link >> 16);
      const uint32_t size = uint32_t{1} << ((link >> 8) & 63);
      for (uint32_t index = reversed[s] >> FPrimaryBits; index < size; index += uint32_t{1} << (length - FPrimaryBits))
        subtable[index] = entry;
    }
  }
}

namespace {

// Same fixed lengths as the trees. Both distance kinds get 32 symbols, and the plain kind marks 30
// and 31 invalid.
TAbDfFastDecodeTable* buildStaticFastTable(bool literal, bool deflate64) {
  auto* table = new TAbDfFastDecodeTable;
  int32_t lengths[288];
  if (literal) {
    for (int i = 0; i < 288; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    table->Build(lengths, 288, deflate64 ? fkLiteralLength64 : fkLiteralLength);
  } else {
    for (int i = 0; i < 32; ++i) lengths[i] = 5;
    table->Build(lengths, 32, deflate64 ? fkDistance64 : fkDistance);
  }
  return table;
}

}  // namespace

const TAbDfFastDecodeTable& StaticLiteralFastTable(bool deflate64) {
  // One call builds both of its tables, for either argument, because both statics are initialized
  // on that first call.
  static const std::unique_ptr<TAbDfFastDecodeTable> plain(buildStaticFastTable(true, false));
  static const std::unique_ptr<TAbDfFastDecodeTable> wide(buildStaticFastTable(true, true));
  return deflate64 ? *wide : *plain;
}

const TAbDfFastDecodeTable& StaticDistanceFastTable(bool deflate64) {
  static const std::unique_ptr<TAbDfFastDecodeTable> plain(buildStaticFastTable(false, false));
  static const std::unique_ptr<TAbDfFastDecodeTable> wide(buildStaticFastTable(false, true));
  return deflate64 ? *wide : *plain;
}

namespace {
// Builds all four fixed fast tables during static initialization, before any block is decoded.
struct StaticFastTablesAtStartup {
  StaticFastTablesAtStartup() {
    for (bool deflate64 : {false, true}) {
      StaticLiteralFastTable(deflate64);
      StaticDistanceFastTable(deflate64);
    }
  }
} const kStaticFastTablesAtStartup;
}  // namespace
