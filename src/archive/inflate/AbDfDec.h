// Inflate: one Deflate (RFC 1951) or Deflate64 stream from a source stream into a
// destination stream, returning the checksum of what it produced. Everything that
// varies per call travels in a TAbDeflateHelper; the same object carries the consumed
// and produced sizes back. The decoder pulls its input and pushes its output; it
// never suspends, and every object it makes is released before it returns.
#pragma once
#include <cstdint>

#include "AbDfBase.h"
#include "AbDfHufD.h"
#include "AbDfOutW.h"
#include "AbDfStrm.h"
#include "runtime/streams.h"

// Size of the code-length array a dynamic block header is read into.
constexpr int32_t kAbDfCodeLengthCount = 318;

// helper may be null: defaults, and no results reported back. Data errors leave as
// EAbInflateError; a wrong password as EAbInflatePasswordError; reaching the output
// limit or an EAbAbortProgress from the progress callback end the call with result 0.
uint32_t Inflate(runtime::TStream* source, runtime::TStream* destination, TAbDeflateHelper* helper);

void InflateStoredBlock(TAbDfInBitStream& bits, TAbDfOutputWindow& window, TAbLogger* log);
void InflateStaticBlock(TAbDfInBitStream& bits, TAbDfOutputWindow& window, TAbLogger* log, bool deflate64);
void InflateDynamicBlock(TAbDfInBitStream& bits, TAbDfOutputWindow& window, TAbLogger* log, bool deflate64);
// Fills codeLengths (kAbDfCodeLengthCount entries, all cleared first) with count lengths.
void ReadLitDistCodeLengths(TAbDfInBitStream& bits, const TAbDfDecodeHuffmanTree& codeLengthTree,
                            int32_t* codeLengths, int32_t count);
// Decodes up to and including the end-of-block symbol.
void DecodeData(TAbDfInBitStream& bits, TAbDfOutputWindow& window, const TAbDfFastDecodeTable& literalTable,
                const TAbDfFastDecodeTable& distanceTable, bool deflate64);
