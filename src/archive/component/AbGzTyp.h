// Gzip files, as far as the components need them: an archive object that opens a
// gzip file by name, checks its member header and lists the member under its stored
// name. A gzip file may carry a tar archive; the flag says so. Decompressing members
// into files is not provided: the unzipper component only recognises gzip files.
#pragma once
#include <cstdint>
#include <string>

#include "AbArcTyp.h"

// Gzip member header (RFC 1952): identification 1F 8B and method 8 (deflate).
constexpr uint8_t kAbGzipId1 = 0x1F;
constexpr uint8_t kAbGzipId2 = 0x8B;
constexpr uint8_t kAbGzipDeflate = 0x08;

class TAbGzipArchive : public TAbArchive {
public:
  TAbGzipArchive(const std::string& fileName, uint16_t openMode) : TAbArchive(fileName, openMode) {}

  bool IsGzippedTar() const { return FIsGzippedTar; }
  void SetIsGzippedTar(bool value) { FIsGzippedTar = value; }

  TAbArchiveItem* NewItem(const std::string& fileName) override;
  void ExtractEntry(int32_t index, const std::string& newName) override;
  void ExtractEntryToStream(int32_t index, runtime::TStream& stream) override;
  void TestEntry(int32_t index) override;
  // EAbGzipInvalid when the file does not begin with a gzip member header.
  void ReadDirectory() override;
  void WriteArchive() override;

private:
  bool FIsGzippedTar = false;
};

// Reads a member header at the stream's position and leaves the stream at the first
// byte of the deflate data. False (stream position undefined) when the identification
// or the method is wrong or the header is cut short; storedName receives FNAME.
bool SkipGzipHeader(runtime::TStream& stream, std::string* storedName);
