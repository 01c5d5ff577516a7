// Tar archives, as far as the components need them: an archive object that opens a
// tar file by name and lists its entries (name, size, date) from the 512-byte
// headers. Extraction of tar entries is not provided: the unzipper component only
// recognises tar files.
#pragma once
#include <cstdint>
#include <string>

#include "AbArcTyp.h"

class TAbTarArchive : public TAbArchive {
public:
  TAbTarArchive(const std::string& fileName, uint16_t openMode) : TAbArchive(fileName, openMode) {}

  TAbArchiveItem* NewItem(const std::string& fileName) override;
  void ExtractEntry(int32_t index, const std::string& newName) override;
  void ExtractEntryToStream(int32_t index, runtime::TStream& stream) override;
  void TestEntry(int32_t index) override;
  void ReadDirectory() override;
  void WriteArchive() override;
};

// The value of an octal header field: leading blanks skipped, then octal digits up
// to the first other byte; 0 when there are none.
int64_t ParseTarOctal(const uint8_t* field, int32_t length);
