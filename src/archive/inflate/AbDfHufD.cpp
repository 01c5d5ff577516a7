// Building and reading the canonical Huffman tables, and the two fixed-code trees.
#include "AbDfHufD.h"

#include <array>
#include <memory>
#include <cstdio>
#include <string>

#include "AbDfBase.h"
#include "runtime/exceptions.h"

const uint8_t kAbDfLengthExtraBits[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                          3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16, 99, 99};
const uint8_t kAbDfDistanceExtraBits[32] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,  6,
                                            7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};

namespace {

constexpr int32_t kMaxLimit = 15;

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
  const uint32_t reversed16 = (static_cast<uint32_t>(kByteReversal[code & 0xFF]) << 8) |
                              kByteReversal[(code >> 8) & 0xFF];
  return reversed16 >> (16 - length);
}

}  // namespace

TAbDfDecodeHuffmanTree::TAbDfDecodeHuffmanTree(int32_t alphabetSize, int32_t codeLengthLimit,
                                               TAbDfTreeUsage usage)
    : FAlphabetSize(alphabetSize), FDefMaxCodeLen(codeLengthLimit), FUsage(usage) {
  runtime::Assert(alphabetSize >= 2, "TAbDfDecodeHuffmanTree.Create: a huffman tree must be for at least two symbols");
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

  // More codes of some lengths than the code space holds cannot come from an encoder;
  // canonical codes would run past their length and overwrite each other's entries.
  int32_t left = 1;
  for (int32_t length = 1; length <= kMaxLimit; ++length) {
    left = left * 2 - lengthCounts[length];
    if (left < 0) throw EAbInternalInflateError("over-subscribed set of code lengths [TAbDfDecodeHuffmanTree.Build]");
  }

  if (FUsage != tuEncode) {
    FDecodes.assign(size_t{1} << FMaxCodeLength, kAbDfUnassignedEntry);
    FMask = ~(static_cast<uint32_t>(FDecodes.size()) - 1);
  }

  uint32_t nextCode[kMaxLimit + 2] = {};
  uint32_t code = 0;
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
    const uint32_t reversed = reverseCode(nextCode[length]++, length);
    const uint32_t extra = s >= firstExtraBitsSymbol ? extraBits[s - firstExtraBitsSymbol] : 0;
    const uint32_t head = (extra << 24) | (static_cast<uint32_t>(length) << 16);
    if (FUsage != tuEncode) {
      const uint32_t entry = head | static_cast<uint32_t>(s);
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
  static const std::unique_ptr<TAbDfDecodeHuffmanTree> tree(buildStaticLiteralTree());
  return *tree;
}

const TAbDfDecodeHuffmanTree& StaticDistanceTree() {
  static const std::unique_ptr<TAbDfDecodeHuffmanTree> tree(buildStaticDistanceTree());
  return *tree;
}

namespace {
struct StaticTreesAtStartup {
  StaticTreesAtStartup() {
    StaticLiteralTree();
    StaticDistanceTree();
  }
} const kStaticTreesAtStartup;
}  // namespace
