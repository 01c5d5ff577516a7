// Cabinet files, as far as the components need them: the reader that opens a file by
// name and accepts it when its header says it is a cabinet. This build carries no
// cabinet decoder; the unzipper component recognises cabinets only to refuse them.
#pragma once
#include <string>

#include "AbExcept.h"

class TAbCabinetReader {
public:
  // EFOpenError when the file cannot be opened, EAbInvalidCabFile when its header is
  // not a cabinet header.
  explicit TAbCabinetReader(const std::string& fileName);

  int32_t CabinetSize() const { return FCabinetSize; }
  int32_t FileCount() const { return FFileCount; }

private:
  int32_t FCabinetSize = 0;
  int32_t FFileCount = 0;
};
