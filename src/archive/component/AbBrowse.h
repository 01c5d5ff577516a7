// The browser level of the archive components: the progress sink the meters are
// driven through, the detection of an archive's kind from its name and content, and
// TAbBaseBrowser, which owns the open archive and sits between it and the host: it
// keeps the settings while no archive is open, hands them (and its own forwarding
// handlers) to each archive it opens, and passes the archive's progress on to the
// meter links and the host's events with the component as Sender.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "AbArcTyp.h"
#include "AbBase.h"

class TAbMeterLink {
public:
  virtual ~TAbMeterLink() = default;
  virtual void ShowProgress(uint8_t Progress) = 0;
  virtual void ClearProgress() = 0;
};

enum TAbArchiveKind : int {
  akUnknown = 0,
  akZip = 1,
  akSpannedZip = 2,
  akSelfExtractingZip = 3,
  akTar = 4,
  akGzip = 5,
  akGzippedTar = 6,
  akCabinet = 7
};

// The kind of the file, from its extension and, for a non-empty file with one of
// the known extensions, its content. An extension the detection does not know gives
// akUnknown without a look at the content.
TAbArchiveKind DetectArchiveType(const std::string& FileName);

// The tar header test on a 512-byte block: the header checksum over its first 345
// bytes, or the GNU magic at offset 257. Shorter blocks are read as zero-padded.
bool IsTarHeaderBlock(const uint8_t* block, int32_t size);

// The notify event of the component family: Sender is the component.
using TAbNotifyEvent = ui::TNotifyEvent;

class TAbBaseBrowser : public TAbBaseComponent {
public:
  TAbBaseBrowser();
  ~TAbBaseBrowser() override;

  TAbArchive* Archive() const { return FArchive.get(); }

  TAbMeterLink* ArchiveProgressMeter() const { return FArchiveProgressMeter; }
  void SetArchiveProgressMeter(TAbMeterLink* value) { FArchiveProgressMeter = value; }
  TAbMeterLink* ItemProgressMeter() const { return FItemProgressMeter; }
  void SetItemProgressMeter(TAbMeterLink* value) { FItemProgressMeter = value; }

  const std::string& BaseDirectory() const { return FBaseDirectory; }
  // With an archive open the archive checks and normalises the value (a missing
  // folder raises EAbNoSuchDirectory) and its result is kept.
  void SetBaseDirectory(const std::string& value);
  const std::string& TempDirectory() const { return FTempDirectory; }
  void SetTempDirectory(const std::string& value);
  const std::string& LogFile() const { return FLogFile; }
  void SetLogFile(const std::string& value);
  bool Logging() const { return FLogging; }
  void SetLogging(bool value);
  const std::string& FileName() const { return FFileName; }
  const TAbRequestImageEvent& OnRequestImage() const { return FOnRequestImage; }

  TAbArchiveProgressEvent OnArchiveProgress;
  TAbArchiveItemProgressEvent OnArchiveItemProgress;
  TAbNotifyEvent OnChange;
  TAbArchiveItemConfirmEvent OnConfirmProcessItem;
  TAbArchiveEvent OnLoad;
  TAbArchiveItemFailureEvent OnProcessItemFailure;

  void Loaded() override;
  void Notification(const void* component, TAbOperation operation) override;

  // The open archive's items; 0 while none is open.
  int32_t Count() const { return FArchive ? FArchive->ItemCount() : 0; }

  void OpenArchiveFile(const std::string& name) { SetFileName(name); }
  void CloseArchiveFile();

  virtual void ResetMeters();
  virtual void HandleItemProgress(void* Sender, TAbArchiveItem* Item, uint8_t Progress, bool& Abort);
  virtual void HandleArchiveProgress(void* Sender, uint8_t Progress, bool& Abort);
  virtual void NotifyChange();
  virtual void HandleConfirmProcessItem(void* Sender, TAbArchiveItem* Item, TAbProcessType ProcessType,
                                        bool& Confirm);
  virtual void NotifyLoad(void* Sender);
  virtual void HandleItemFailure(void* Sender, TAbArchiveItem* Item, TAbProcessType ProcessType,
                                 TAbErrorClass ErrorClass, int32_t ErrorCode);
  virtual void SetOnRequestImage(TAbRequestImageEvent value);
  virtual void ConfigureArchive();
  virtual void SetFileName(const std::string& value) = 0;

protected:
  // The component as every forwarded event's Sender.
  void* SenderSelf() { return static_cast<TAbBaseComponent*>(this); }
  // The kind detection used when a file is assigned; DetectArchiveType here. A host
  // that must open archives whatever their names say can look at the content too.
  virtual TAbArchiveKind DetectKind(const std::string& name) { return DetectArchiveType(name); }

  std::unique_ptr<TAbArchive> FArchive;
  TAbMeterLink* FArchiveProgressMeter = nullptr;
  TAbMeterLink* FItemProgressMeter = nullptr;
  std::string FBaseDirectory;
  std::string FFileName;
  std::string FLogFile;
  bool FLogging = false;
  int32_t FSpanLimit = 0;
  std::string FTempDirectory;
  TAbRequestImageEvent FOnRequestImage;
};
