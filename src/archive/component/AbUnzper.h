// The unzipper component: the ZIP browser plus what extraction needs (extract
// options, password retries, the overwrite and password events), the installation
// of the extraction driver's item routines into each ZIP archive it opens, and
// ExtractMatching. TAbUnZipper is the form's component with the default settings.
#pragma once
#include <cstdint>
#include <string>

#include "AbZBrows.h"

class TAbCustomUnZipper : public TAbCustomZipBrowser {
public:
  TAbCustomUnZipper();

  TAbExtractOptions ExtractOptions() const { return FExtractOptions; }
  void SetExtractOptions(TAbExtractOptions value);
  uint8_t PasswordRetries() const { return FPasswordRetries; }
  void SetPasswordRetries(uint8_t value);

  TAbConfirmOverwriteEvent OnConfirmOverwrite;
  TAbNeedPasswordEvent OnNeedPassword;

  // EAbNoArchive while no archive is open. One item's failure reaches the host only
  // through OnProcessItemFailure; what ends the walk propagates.
  void ExtractMatching(const std::string& Mask);

  void ConfigureArchive() override;
  virtual void HandleConfirmOverwrite(std::string& name, bool& Confirm);
  virtual void HandleNeedPassword(void* Sender, std::string& NewPassword);

protected:
  TAbExtractOptions FExtractOptions = 0;
  uint8_t FPasswordRetries = 0;
};

class TAbUnZipper : public TAbCustomUnZipper {};
