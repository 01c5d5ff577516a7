// Where the wizard and the install sequence meet. Finish runs the running-copy check and
// the install inside its click handler; both live in src/install, which implements
// TInstallSequence against TInstallForm, the part of the main window the install may
// read and change. Only pure interfaces here, so src/install needs no wizard code.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "host.h"

class TAbMeterLink;

class TInstallForm {
public:
  virtual ~TInstallForm() = default;
  virtual install::THost& Host() = 0;
  // The Destination page's folder text.
  virtual std::string GetFolder() = 0;
  virtual void HideWindow() = 0;
  virtual void ShowWindow() = 0;
  // A close request: the close query runs now, the program ends when the click returns.
  virtual void CloseWindow() = 0;
  virtual std::string& InstallDir() = 0;   // FInstallDir
  virtual std::string& TempZipPath() = 0;  // FTempZipPath
  virtual bool& Installed() = 0;           // FInstalled
  // AbVisualMeterLink1: the unzipper's ItemProgressMeter.
  virtual TAbMeterLink& ItemProgressMeter() = 0;
};

class TInstallSequence {
public:
  virtual ~TInstallSequence() = default;
  // True when a running copy was found and the user has been told.
  virtual bool IsProgramRunning() = 0;
  // Returns after a success and after a reported failure alike.
  virtual void RunInstall() = 0;
};

using TInstallSequenceFactory = std::function<std::unique_ptr<TInstallSequence>(TInstallForm&)>;
