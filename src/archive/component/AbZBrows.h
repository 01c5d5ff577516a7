// The ZIP browser level: the password and the disk-request events a ZIP archive
// needs, opening an archive when a file name is assigned (the archive class chosen by
// the file's kind), and access to the open archive's items.
#pragma once
#include <cstdint>
#include <string>

#include "AbBrowse.h"
#include "AbZipTyp.h"

// A setting that only a ZIP archive takes was given to an archive of another kind.
class EInvalidCast : public runtime::Exception {
public:
  EInvalidCast() : runtime::Exception("Invalid class typecast") {}
};

class TAbCustomZipBrowser : public TAbBaseBrowser {
public:
  const std::string& Password() const { return FPassword; }
  // With an archive open it must be a ZIP archive (else EInvalidCast).
  void SetPassword(const std::string& value);
  const TAbRequestDiskEvent& OnRequestLastDisk() const { return FOnRequestLastDisk; }
  void SetOnRequestLastDisk(TAbRequestDiskEvent value);
  const TAbRequestNthDiskEvent& OnRequestNthDisk() const { return FOnRequestNthDisk; }
  void SetOnRequestNthDisk(TAbRequestNthDiskEvent value);

  // The open archive when it is a ZIP archive, else null.
  TAbZipArchive* ZipArchive() const { return dynamic_cast<TAbZipArchive*>(FArchive.get()); }

  void ConfigureArchive() override;
  void SetFileName(const std::string& value) override;
  // Only while an archive is open.
  virtual TAbArchiveItem* GetItemAt(int32_t Index);

protected:
  std::string FPassword;
  TAbRequestDiskEvent FOnRequestLastDisk;
  TAbRequestNthDiskEvent FOnRequestNthDisk;
};
