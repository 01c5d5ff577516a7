// The format-independent archive model: one entry (TAbArchiveItem), the entries in
// directory order with a hash on their names (TAbArchiveList), and the archive
// (TAbArchive) with its state, settings, events and the loop that walks its items.
// The per-item work is a virtual operation the format supplies; this unit owns the
// order of the confirm / overwrite / progress / failure events, which callers rely
// on, and the rules that turn a stored name into an output file name inside the
// base directory (never outside it, whatever the stored name says).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AbExcept.h"
#include "AbUtils.h"
#include "runtime/streams.h"

class TAbArchive;
class TAbArchiveItem;
class TAbSpanStream;

enum TAbPendingChange : uint8_t {
  pcFailed = 0,
  pcNone = 1,
  pcAdd = 2,
  pcDrop = 3,
  pcFreshen = 4,
  pcMove = 5,
  pcReplace = 6,
  pcAddFromStream = 7
};

enum TAbArchiveState : uint8_t { stInvalid = 0, stIdle = 1, stBusy = 2 };

// A set of TAbExtractOption bits.
enum TAbExtractOption : uint8_t { eoCreateDirs = 1, eoRestorePath = 2 };
using TAbExtractOptions = uint8_t;

// A set of TAbStoreOption bits: naming and adding options of the writing side.
enum TAbStoreOption : uint8_t {
  soStripDrive = 1,
  soStripPath = 2,
  soRemoveDots = 4,
  soRecurse = 8,
  soFreshen = 16,
  soReplace = 32
};
using TAbStoreOptions = uint8_t;

// Events are callables bound to their receiver; an empty one is skipped and the
// preset of its var parameters stands (Abort false, Confirm true). Sender is the
// archive, or the component that forwards the event.
using TAbArchiveEvent = std::function<void(void* Sender)>;
using TAbArchiveProgressEvent = std::function<void(void* Sender, uint8_t Progress, bool& Abort)>;
using TAbArchiveItemConfirmEvent =
    std::function<void(void* Sender, TAbArchiveItem* Item, TAbProcessType ProcessType, bool& Confirm)>;
using TAbArchiveConfirmEvent = std::function<void(void* Sender, bool& Confirm)>;
using TAbConfirmOverwriteEvent = std::function<void(std::string& Name, bool& Confirm)>;
using TAbArchiveItemFailureEvent = std::function<void(void* Sender, TAbArchiveItem* Item, TAbProcessType ProcessType,
                                                      TAbErrorClass ErrorClass, int32_t ErrorCode)>;
using TAbArchiveItemProgressEvent =
    std::function<void(void* Sender, TAbArchiveItem* Item, uint8_t Progress, bool& Abort)>;
using TAbRequestDiskEvent = std::function<void(void* Sender, bool& Abort)>;
using TAbRequestImageEvent =
    std::function<void(void* Sender, int32_t ImageNumber, std::string& ImageName, bool& Abort)>;
using TAbRequestNthDiskEvent = std::function<void(void* Sender, uint8_t DiskNumber, bool& Abort)>;
using TAbNeedPasswordEvent = std::function<void(void* Sender, std::string& NewPassword)>;
// The decoders' progress route: (percent, var abort).
using TAbProgressCallback = std::function<void(uint8_t Progress, bool& Abort)>;

// Text an item keeps: one pointer wide, and one allocation only when not empty. An
// archive holds an item per directory entry, and a std::string member costs 32 bytes
// in every one of them, used or not, plus an allocation past 15 characters.
class TAbItemText {
public:
  TAbItemText() = default;
  TAbItemText(const TAbItemText&) = delete;
  TAbItemText& operator=(const TAbItemText&) = delete;

  bool Empty() const { return !FBlock; }
  std::string Text() const;
  void Assign(const std::string& text);
  void Clear() { FBlock.reset(); }

private:
  // The length (4 bytes, host order), then the bytes.
  std::unique_ptr<char[]> FBlock;
};

class TAbArchiveItem {
public:
  TAbArchiveItem() = default;
  virtual ~TAbArchiveItem() = default;
  TAbArchiveItem(const TAbArchiveItem&) = delete;
  TAbArchiveItem& operator=(const TAbArchiveItem&) = delete;

  virtual int32_t PackedSize() const { return FFields ? FFields->PackedSize : 0; }
  virtual uint32_t Crc() const { return FFields ? FFields->Crc : 0; }
  virtual uint32_t HostAttributes() const { return FFields ? FFields->HostAttributes : 0; }
  virtual std::string StoredName() const { return FFields ? FFields->StoredName.Text() : std::string(); }
  virtual bool Encrypted() const { return FFields ? FFields->Encrypted : false; }
  virtual uint16_t ModDate() const { return FFields ? FFields->ModDate : 0; }
  virtual uint16_t ModTime() const { return FFields ? FFields->ModTime : 0; }
  virtual int32_t UnpackedSize() const { return FFields ? FFields->UnpackedSize : 0; }
  virtual void SetPackedSize(int32_t value) { fields().PackedSize = value; }
  virtual void SetCrc(uint32_t value) { fields().Crc = value; }
  virtual void SetHostAttributes(uint32_t value) { fields().HostAttributes = value; }
  virtual void SetStoredName(const std::string& value) {
    KeepLocalPath();
    fields().StoredName.Assign(value);
  }
  virtual void SetEncrypted(bool value) { fields().Encrypted = value; }
  virtual void SetModDate(uint16_t value) { fields().ModDate = value; }
  virtual void SetModTime(uint16_t value) { fields().ModTime = value; }
  virtual void SetUnpackedSize(int32_t value) { fields().UnpackedSize = value; }

  // The name of the item's file on disk (writing side).
  std::string LocalPath() const;
  void SetLocalPath(const std::string& value);

protected:
  // LocalPath becomes the stored name passed through ToBackslashes. It is worked out
  // when asked rather than kept: a second copy of every name would cost each item of
  // a large directory another allocation.
  void DeriveLocalPathFromName() {
    FLocalPath.Clear();
    FLocalPathFromName = true;
  }
  // Called before the stored name changes: a LocalPath derived from the old name keeps
  // the value it had.
  void KeepLocalPath();

private:
  // The item's own values, made when one is first set. An item whose format keeps
  // them elsewhere (a ZIP item answers from its central record) never sets them, and
  // an archive holds one item per entry: 24 bytes less in each.
  struct TFields {
    int32_t PackedSize = 0;
    uint32_t Crc = 0;
    uint32_t HostAttributes = 0;
    int32_t UnpackedSize = 0;
    uint16_t ModTime = 0;
    uint16_t ModDate = 0;
    bool Encrypted = false;
    TAbItemText StoredName;
  };
  TFields& fields() {
    if (!FFields) FFields = std::make_unique<TFields>();
    return *FFields;
  }

  // Laid out widest first: padding between fields would be paid once per entry.
  friend class TAbArchiveList;
  TAbArchiveItem* FNextInBucket = nullptr;
  TAbItemText FLocalPath;
  std::unique_ptr<TFields> FFields;

public:
  TAbPendingChange PendingChange = pcNone;
  bool Selected = false;

private:
  bool FLocalPathFromName = false;
};

// The items in directory order plus a 1021-bucket hash on their names. The list
// references its items; only RemoveAt destroys one (the archive destroys the rest).
class TAbArchiveList {
public:
  static constexpr uint32_t kBucketCount = 1021;  // a prime, so names spread evenly

  TAbArchiveList() { FBuckets.fill(nullptr); }
  TAbArchiveList(const TAbArchiveList&) = delete;
  TAbArchiveList& operator=(const TAbArchiveList&) = delete;

  int32_t Append(TAbArchiveItem* item);
  // Raises EAbException for an index outside 0 to Count - 1.
  TAbArchiveItem* At(int32_t index) const;
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // Makes room for count items in all, so that appending them does not move the list.
  void Reserve(int64_t count) {
    if (count > 0) FItems.reserve(static_cast<size_t>(count));
  }
  // The position of the most recently appended item with an equal name; -1 when none.
  int32_t IndexOfName(const std::string& name) const;
  bool HasLiveName(const std::string& name) const;
  void RemoveAt(int32_t index);
  void Reset();

  // The bucket of a name: the ELF hash of its upper-cased bytes, modulo 1021.
  static uint32_t BucketOf(const std::string& name);
  // Stored-name equality: only the ASCII letters are folded.
  static bool NamesEqual(const std::string& a, const std::string& b);

private:
  TAbArchiveItem* findInChain(const std::string& name, bool liveOnly) const;

  std::vector<TAbArchiveItem*> FItems;
  std::array<TAbArchiveItem*, kBucketCount> FBuckets;
};

class TAbArchive {
public:
  // Opens a span stream over the file (a full path) with the open mode.
  TAbArchive(const std::string& fileName, uint16_t openMode);
  // Reads an archive from a stream the caller keeps (StreamOwned is false);
  // archiveName names it for logging and for finding further images.
  TAbArchive(runtime::TStream* stream, const std::string& archiveName);
  virtual ~TAbArchive();
  TAbArchive(const TAbArchive&) = delete;
  TAbArchive& operator=(const TAbArchive&) = delete;

  // Format-specific operations.
  virtual TAbArchiveItem* NewItem(const std::string& fileName) = 0;
  virtual void ExtractEntry(int32_t index, const std::string& newName) = 0;
  virtual void ExtractEntryToStream(int32_t index, runtime::TStream& stream) = 0;
  virtual void ReadDirectory() = 0;
  virtual void WriteArchive() = 0;
  virtual void TestEntry(int32_t index) = 0;

  // Each presets its var parameter, calls the event when assigned and returns.
  virtual void FireItemFailure(TAbArchiveItem* item, TAbProcessType processType, TAbErrorClass errorClass,
                               int32_t errorCode);
  virtual void FireWriteProgress(uint8_t progress, bool& abort);
  virtual void FireArchiveProgress(uint8_t progress, bool& abort);
  virtual void FireItemProgress(TAbArchiveItem* item, uint8_t progress, bool& abort);
  // Also writes the item's log line when it was confirmed and logging is on.
  virtual void ConfirmItem(TAbArchiveItem* item, TAbProcessType processType, bool& confirm);
  virtual void ConfirmCommit(bool& confirm);
  virtual void FireLoaded();
  // Reports item progress for ActiveItem.
  virtual void FireProgress(uint8_t progress, bool& abort);
  virtual void FireCommitted();
  virtual std::string NormalizeName(const std::string& fileName);
  virtual int32_t SpanLimit() const { return FSpanLimit; }
  virtual void SetSpanLimit(int32_t value) { FSpanLimit = value; }
  virtual void LoadDirectory();
  // Writes only when something changed; an unmodified archive, with or without
  // items, is left untouched on disk.
  virtual void Commit();
  // The span stream's request for another image; the base has no spanning.
  virtual void NeedImage(TAbSpanStream& stream, int32_t imageNumber, std::string& imageName, bool& abort);

  void RequireOpen() const;
  int32_t ItemCount() const { return FItemList ? FItemList->Count() : 0; }
  TAbArchiveItem* Item(int32_t index) const { return FItemList->At(index); }
  void ExtractMatching(const std::string& mask);
  void ExtractMatchingExcept(const std::string& mask, const std::string& exclusion);
  void ExtractItem(int32_t index, const std::string& newName);
  int32_t IndexOfItem(const TAbArchiveItem* item) const;

  runtime::TStream* Stream() const { return FStream; }
  TAbArchiveState State() const { return FState; }
  // The extraction driver invalidates the archive after a user abort inside an item.
  void SetState(TAbArchiveState value) { FState = value; }
  const std::string& ArchivePath() const { return FArchivePath; }
  bool SaveOnChange() const { return FSaveOnChange; }
  void SetSaveOnChange(bool value) { FSaveOnChange = value; }
  const std::string& BaseDirectory() const { return FBaseDirectory; }
  // Drops a trailing backslash (not from a drive root); fails with
  // EAbNoSuchDirectory for a folder that does not exist and keeps the old value.
  void SetBaseDirectory(const std::string& value);
  TAbArchiveItem* ActiveItem() const { return FActiveItem; }
  bool ShortNameMode() const { return FShortNameMode; }
  void SetShortNameMode(bool value) { FShortNameMode = value; }
  TAbExtractOptions ExtractOptions() const { return FExtractOptions; }
  void SetExtractOptions(TAbExtractOptions value) { FExtractOptions = value; }
  runtime::TStream* InStream() const { return FInStream; }
  void SetInStream(runtime::TStream* value) { FInStream = value; }
  bool Modified() const { return FModified; }
  TAbArchiveList& ItemList() { return *FItemList; }
  const std::string& LogFile() const { return FLogFile; }
  void SetLogFile(const std::string& value) { FLogFile = value; }
  bool Logging() const { return FLogging; }
  // Closes an open log; switching on with a file name starts the file anew.
  void SetLogging(bool value);
  uint16_t OpenMode() const { return FOpenMode; }
  bool StreamOwned() const { return FStreamOwned; }
  void SetStreamOwned(bool value) { FStreamOwned = value; }
  bool IsSpanSet() const { return FIsSpanSet; }
  TAbStoreOptions StoreFlags() const { return FStoreFlags; }
  void SetStoreFlags(TAbStoreOptions value) { FStoreFlags = value; }
  const std::string& TempDirectory() const { return FTempDirectory; }
  void SetTempDirectory(const std::string& value) { FTempDirectory = value; }
  // The route decoders report progress through (this archive's FireProgress).
  const TAbProgressCallback& ProgressRoute() const { return FProgressRoute; }

  TAbArchiveItemFailureEvent OnProcessItemFailure;
  TAbArchiveProgressEvent OnArchiveProgress;
  TAbArchiveProgressEvent OnArchiveWriteProgress;
  TAbArchiveItemProgressEvent OnArchiveItemProgress;
  TAbArchiveItemConfirmEvent OnConfirmProcessItem;
  TAbConfirmOverwriteEvent OnConfirmOverwrite;
  TAbArchiveConfirmEvent OnConfirmCommit;
  TAbArchiveEvent OnLoad;
  TAbRequestImageEvent OnRequestImage;
  TAbArchiveEvent OnCommitted;

  // Writes "name kind date time" CR LF to the open log; nothing when none is open.
  void WriteLogLine(const std::string& name, TAbProcessType kind);

protected:
  void BeginBusy();
  void EndBusy();
  void CommitPending(TAbArchiveItem* item);
  void SetModified(bool value) { FModified = value; }
  void SetIsSpanSet(bool value) { FIsSpanSet = value; }
  // Replaces the archive's stream by one this archive owns.
  void ReplaceStream(std::unique_ptr<runtime::TStream> stream);
  // Sends a span stream's image requests to NeedImage and its write progress to
  // FireWriteProgress.
  void RouteSpanStream(TAbSpanStream& stream);

private:
  void initialise(const std::string& archiveName);
  void writeLogText(const std::string& text);

  runtime::TStream* FStream = nullptr;
  std::unique_ptr<runtime::TStream> FOwnedStream;
  TAbArchiveState FState = stInvalid;
  std::string FArchivePath;
  bool FSaveOnChange = false;
  std::string FBaseDirectory;
  TAbArchiveItem* FActiveItem = nullptr;
  bool FShortNameMode = false;
  TAbExtractOptions FExtractOptions = 0;
  runtime::TStream* FInStream = nullptr;
  bool FModified = false;
  int32_t FSpanLimit = 0;
  std::unique_ptr<TAbArchiveList> FItemList;
  std::string FLogFile;
  bool FLogging = false;
  std::unique_ptr<runtime::TStream> FLogStream;
  uint16_t FOpenMode = 0;
  bool FStreamOwned = true;
  std::unique_ptr<TAbPadLock> FLock;
  bool FIsSpanSet = false;
  TAbStoreOptions FStoreFlags = 0;
  std::string FTempDirectory;
  TAbProgressCallback FProgressRoute;
};

// The mask's drive is ignored; "*.*" matches names in every folder.
bool NameMatches(const TAbArchiveItem& item, const std::string& mask);
// Masks separated by ';', each trimmed; an empty mask text matches nothing.
bool NameMatchesList(const TAbArchiveItem& item, const std::string& masks);

// Builds the output name of a stored name under baseDirectory and returns whether
// to write it. The result always lies inside baseDirectory: with eoRestorePath the
// stored folders are kept minus drive, UNC prefix, leading backslashes and any "."
// or ".." component; without it only the last component is used. A missing folder
// is created with eoCreateDirs, else EAbNoSuchDirectory; an existing file is offered
// to confirmOverwrite, which may rename or refuse it.
bool ResolveExtractTarget(const std::string& baseDirectory, std::string& name, TAbExtractOptions options,
                          const TAbConfirmOverwriteEvent& confirmOverwrite);

// The folder of the running program (Windows form, no trailing backslash).
std::string ProgramDirectory();
