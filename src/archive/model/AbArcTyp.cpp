// The archive base: item list hashing, the busy bracket, the extract loop with its
// binding order of events, logging, and the turning of stored names into output
// names that stay inside the base directory.
#include "AbArcTyp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "AbSpanSt.h"
#include "runtime/file_system.h"

// ---- TAbItemText and TAbArchiveItem ------------------------------------------------------

std::string TAbItemText::Text() const {
  // Without a block the text is empty; Assign never stores a block for an empty string, so Empty()
  // and an empty Text() agree.
  if (!FBlock) return std::string();
  uint32_t length = 0;
  // The 4-byte length prefix is copied out rather than read through a cast, so the block needs no
  // particular alignment.
  std::memcpy(&length, FBlock.get(), sizeof length);
  return std::string(FBlock.get() + sizeof length, length);
}

void TAbItemText::Assign(const std::string& text) {
  if (text.empty()) {
    FBlock.reset();
    return;
  }
  // The length is kept as 32 bits; the bytes follow it directly, with no terminator, and Text()
  // reads exactly that many back.
  const auto length = static_cast<uint32_t>(text.size());
  std::unique_ptr<char[]> block(new char[sizeof length + text.size()]);
  std::memcpy(block.get(), &length, sizeof length);
  std::memcpy(block.get() + sizeof length, text.data(), text.size());
  FBlock = std::move(block);
}

std::string TAbArchiveItem::LocalPath() const {
  // A derived path is recomputed from the current stored name on each call, so it follows renames
  // until KeepLocalPath freezes it.
  if (!FLocalPathFromName) return FLocalPath.Text();
  std::string path = StoredName();
  ToBackslashes(path);
  return path;
}

void TAbArchiveItem::SetLocalPath(const std::string& value) {
  FLocalPathFromName = false;
  FLocalPath.Assign(value);
}

void TAbArchiveItem::KeepLocalPath() {
  // Only a derived path needs freezing: its present value is stored explicitly before the stored
  // name it depends on is replaced.
  if (FLocalPathFromName) SetLocalPath(LocalPath());
}

// ---- TAbArchiveList ------------------------------------------------------------------

namespace {

// The PJW / ELF hash step.
inline uint32_t elfStep(uint32_t h, unsigned char c) {
  // The high nibble that overflows is folded back into bits 4 to 7 and then cleared, so h never
  // keeps bits 28 to 31 between steps.
  h = (h << 4) + c;
  const uint32_t g = h & 0xF0000000u;
  if (g != 0) h ^= g >> 24;
  return h & ~g;
}

}  // namespace

uint32_t TAbArchiveList::BucketOf(const std::string& name) {
  // Folding ASCII first keeps "names that compare equal share a bucket" true even
  // where the locale upper-cases some ASCII letter differently (Turkish i).
  // Every ANSI code page leaves the ASCII range to itself once its letters are
  // folded, so a name made only of ASCII bytes (the common case, and one per entry
  // while a directory loads) is hashed as it is read, with no copy.
  uint32_t h = 0;
  // Bytes are hashed while scanning; if a byte of 0x80 or above turns up, the partial hash is
  // dropped and the slow path below starts over.
  bool ascii = true;
  for (unsigned char c : name) {
    if (c >= 0x80) {
      ascii = false;
      break;
    }
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    h = elfStep(h, c);
  }
  // Example: "ab" folds to 'A' (65), giving h = 65, then (65 << 4) + 66 = 1106, and 1106 % 1021 =
  // 85.
  if (ascii) return h % kBucketCount;

  std::string upper = name;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // ASCII letters are already folded, so the locale upper-casing only changes the non-ASCII bytes
  // that NamesEqual compares exactly.
  upper = runtime::fs::AnsiUpperCase(upper);
  h = 0;
  for (unsigned char c : upper) h = elfStep(h, c);
  return h % kBucketCount;
}

bool TAbArchiveList::NamesEqual(const std::string& a, const std::string& b) {
  // Different lengths can never be equal, because folding maps each byte to exactly one byte.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

int32_t TAbArchiveList::Append(TAbArchiveItem* item) {
  const uint32_t bucket = BucketOf(item->StoredName());
  // The new item becomes the head of its chain, so a lookup meets the most recently appended of
  // several equal names first.
  item->FNextInBucket = FBuckets[bucket];
  FBuckets[bucket] = item;
  FItems.push_back(item);
  // The index is that of the item just pushed onto the end of the directory-order list.
  return Count() - 1;
}

TAbArchiveItem* TAbArchiveList::At(int32_t index) const {
  if (index < 0 || index >= Count())
    throw runtime::Exception("List index out of bounds (" + std::to_string(index) + ")");
  return FItems[static_cast<size_t>(index)];
}

TAbArchiveItem* TAbArchiveList::findInChain(const std::string& name, bool liveOnly) const {
  for (TAbArchiveItem* p = FBuckets[BucketOf(name)]; p != nullptr; p = p->FNextInBucket) {
    // Items marked for dropping are still chained; only the live lookup passes over them.
    if (liveOnly && p->PendingChange == pcDrop) continue;
    if (NamesEqual(p->StoredName(), name)) return p;
  }
  return nullptr;
}

int32_t TAbArchiveList::IndexOfName(const std::string& name) const {
  const TAbArchiveItem* found = findInChain(name, false);
  if (found == nullptr) return -1;
  // The chain yields an item, not a position, so the directory list is searched linearly to turn
  // it into an index.
  const auto it = std::find(FItems.begin(), FItems.end(), found);
  return it == FItems.end() ? -1 : static_cast<int32_t>(it - FItems.begin());
}

bool TAbArchiveList::HasLiveName(const std::string& name) const { return findInChain(name, true) != nullptr; }

void TAbArchiveList::RemoveAt(int32_t index) {
  TAbArchiveItem* item = At(index);
  // An item renamed since it was appended is chained under its old name: look in
  // every bucket rather than leave a dangling link behind.
  const uint32_t home = BucketOf(item->StoredName());
  // The search starts at the bucket of the current name, so an item that was never renamed is
  // found in the first bucket; the modulo wraps past bucket 1020 back to 0.
  for (uint32_t i = 0; i < kBucketCount; ++i) {
    TAbArchiveItem** link = &FBuckets[(home + i) % kBucketCount];
    while (*link != nullptr && *link != item) link = &(*link)->FNextInBucket;
    // Unlinking through a pointer to the link handles the chain head and inner nodes alike.
    if (*link == item) {
      *link = item->FNextInBucket;
      break;
    }
  }
  FItems.erase(FItems.begin() + index);
  // The list destroys only an item it removes this way; Reset below just forgets its items.
  delete item;
}

void TAbArchiveList::Reset() {
  FItems.clear();
  // Items are not deleted here: the caller owns them by then, as the archive destructor shows.
  FBuckets.fill(nullptr);
}

// ---- Name matching and output names ----------------------------------------------------

bool NameMatches(const TAbArchiveItem& item, const std::string& mask) {
  std::string m = mask;
  ToBackslashes(m);
  const TAbPathParts parts = SplitPath(m);
  std::string name = item.StoredName();
  ToBackslashes(name);
  // Both the item name and the mask are compared in backslash form, with the mask's drive part
  // left out.
  return MatchesFileMask(name, parts.Directory + parts.Name);
}

namespace {

std::string trimBlanks(const std::string& text) {
  // Every byte up to and including the space is trimmed, so tabs and other control bytes go too.
  size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

// Empty pieces are kept: "a;;b" gives "a", "" and "b", and an empty text gives one empty piece.
std::vector<std::string> splitOn(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// Windows drops trailing dots and blanks from path components, so ".. " climbs
// like ".." does: a component made only of dots and blanks never names a file.
bool isDotsOnly(const std::string& component) {
  // An empty component also counts as dots-only, since it has no character outside ". ".
  return component.find_first_not_of(". ") == std::string::npos;
}

// The stored name as a relative path that cannot leave the folder it is put in.
std::string confinedRelativePath(const std::string& storedName) {
  std::vector<std::string> components = splitOn(storedName, '\\');
  // "\\server\share\..." names a share: both levels go with it.
  if (storedName.size() >= 2 && storedName[0] == '\\' && storedName[1] == '\\') {
    // Only non-empty components are counted, so the two leading empty pieces of "\\" are skipped
    // along with server and share: "\\srv\share\a\..\b" keeps "a", "..", "b".
    size_t dropped = 0, i = 0;
    while (i < components.size() && dropped < 2) {
      if (!components[i].empty()) ++dropped;
      ++i;
    }
    components.erase(components.begin(), components.begin() + static_cast<std::ptrdiff_t>(i));
  }
  std::string result;
  for (std::string component : components) {
    // A drive ("C:") or a stream name ("file:stream") never reaches the file system.
    const size_t colon = component.rfind(':');
    // Everything up to the last colon goes: "C:" becomes empty and "f:s" becomes "s".
    if (colon != std::string::npos) component = component.substr(colon + 1);
    // ".." is dropped, not followed, so "a\..\b" yields "a\b" and nothing can climb above the
    // base.
    if (component.empty() || isDotsOnly(component)) continue;
    if (!result.empty()) result += '\\';
    result += component;
  }
  // A trailing backslash marks a folder entry; it is kept only when some component survived.
  if (!storedName.empty() && storedName.back() == '\\' && !result.empty()) result += '\\';
  return result;
}

std::string lastComponent(const std::string& storedName) {
  // The cut is made at the last backslash or colon, so "d:\x\f.txt" gives "f.txt"; a dots-only
  // last part gives an empty name, and the target becomes the base directory itself.
  const size_t cut = storedName.find_last_of("\\:");
  std::string name = cut == std::string::npos ? storedName : storedName.substr(cut + 1);
  return isDotsOnly(name) ? std::string() : name;
}

}  // namespace

bool NameMatchesList(const TAbArchiveItem& item, const std::string& masks) {
  for (const std::string& piece : splitOn(masks, ';')) {
    const std::string mask = trimBlanks(piece);
    // Empty pieces are skipped, which is why an empty exclusion list excludes nothing.
    if (!mask.empty() && NameMatches(item, mask)) return true;
  }
  return false;
}

bool ResolveExtractTarget(const std::string& baseDirectory, std::string& name, TAbExtractOptions options,
                          const TAbConfirmOverwriteEvent& confirmOverwrite) {
  // Without an existing file, or without an overwrite event, the target is accepted as built.
  bool confirm = true;
  std::string stored = name;
  ToBackslashes(stored);
  std::string target = baseDirectory;
  if (!target.empty() && target.back() != '\\') target += '\\';
  // Example: base "C:\out" and stored "a\b.txt" give "C:\out\a\b.txt" with eoRestorePath and
  // "C:\out\b.txt" without it.
  target += (options & eoRestorePath) ? confinedRelativePath(stored) : lastComponent(stored);

  const size_t cut = target.find_last_of('\\');
  // The folder is everything before the last backslash of the whole target, base included.
  std::string dir = cut == std::string::npos ? std::string() : target.substr(0, cut);
  if (!dir.empty() && !IsExistingDirectory(dir)) {
    if (!(options & eoCreateDirs)) throw EAbNoSuchDirectory();
    MakeDirectoryPath(dir);
  }
  // The event receives the target itself, so a renamed target is what gets copied into name below.
  if (runtime::fs::FileExists(target) && confirmOverwrite) confirmOverwrite(target, confirm);
  // On refusal name is left as the caller passed it.
  if (confirm) name = target;
  return confirm;
}

// ---- TAbArchive ----------------------------------------------------------------------

TAbArchive::TAbArchive(const std::string& fileName, uint16_t openMode) {
  FState = stInvalid;
  auto stream = std::make_unique<TAbSpanStream>(fileName, FSpanLimit,
                                                IsRemovableDrive(fileName) ? mkRemovable : mkFixed, openMode);
  // The span stream's callbacks are bound before ownership moves, while the concrete stream type
  // is still at hand.
  RouteSpanStream(*stream);
  FOwnedStream = std::move(stream);
  FStream = FOwnedStream.get();
  FOpenMode = openMode;
  initialise(fileName);
}

TAbArchive::TAbArchive(runtime::TStream* stream, const std::string& archiveName) {
  FState = stInvalid;
  // A null stream is rejected before any member is set up.
  if (stream == nullptr) throw EAbBadStream();
  FStream = stream;
  FOpenMode = runtime::fmOpenRead | runtime::fmShareDenyNone;
  initialise(archiveName);
  // Set after initialise, which makes every archive owning by default; reversing the two lines
  // would make this archive delete the caller's stream.
  FStreamOwned = false;
}

void TAbArchive::initialise(const std::string& archiveName) {
  FStreamOwned = true;
  FArchivePath = archiveName;
  // The route captures this archive, so decoders given ProgressRoute report through FireProgress
  // to the active item.
  FProgressRoute = [this](uint8_t progress, bool& abort) { FireProgress(progress, abort); };
  FIsSpanSet = false;
  SetBaseDirectory(ProgramDirectory());
  FModified = false;
  FSaveOnChange = false;
  FItemList = std::make_unique<TAbArchiveList>();
  FLock = std::make_unique<TAbPadLock>();
  FStoreFlags = 0;
  FExtractOptions = 0;
  FState = stIdle;
}

TAbArchive::~TAbArchive() {
  if (FItemList) {
    // Items are deleted from the end backwards, then the list is reset so it holds no pointers to
    // freed items.
    for (int32_t i = FItemList->Count() - 1; i >= 0; --i) delete FItemList->At(i);
    FItemList->Reset();
  }
  FItemList.reset();
  FLock.reset();
  // A stream the archive does not own is released from the smart pointer so the reset below does
  // not destroy it.
  if (!FStreamOwned) (void)FOwnedStream.release();
  FOwnedStream.reset();
  FLogStream.reset();
}

void TAbArchive::ReplaceStream(std::unique_ptr<runtime::TStream> stream) {
  // The same release rule applies to the stream being replaced.
  if (!FStreamOwned) (void)FOwnedStream.release();
  FOwnedStream = std::move(stream);
  FStream = FOwnedStream.get();
  FStreamOwned = true;
}

void TAbArchive::RouteSpanStream(TAbSpanStream& stream) {
  stream.ImageRequest = [this](TAbSpanStream& sender, int32_t imageNumber, std::string& imageName, bool& abort) {
    NeedImage(sender, imageNumber, imageName, abort);
  };
  stream.WriteProgress = [this](uint8_t progress, bool& abort) { FireWriteProgress(progress, abort); };
}

void TAbArchive::SetBaseDirectory(const std::string& value) {
  std::string dir = value;
  // A drive root keeps its backslash: "C:\" stays, while "C:\out\" becomes "C:\out".
  if (dir.size() > 1 && dir.back() == '\\' && dir[dir.size() - 2] != ':') dir.pop_back();
  // An empty value is accepted without a check; a missing folder throws before FBaseDirectory
  // changes.
  if (!dir.empty() && !IsExistingDirectory(dir)) throw EAbNoSuchDirectory();
  FBaseDirectory = dir;
}

void TAbArchive::RequireOpen() const {
  if (FState == stInvalid) throw EAbNoArchive();
}

void TAbArchive::BeginBusy() {
  FLock->Enter();
  FState = stBusy;
}

void TAbArchive::EndBusy() {
  // Only a busy archive goes back to idle, so a state set to invalid during the work is kept while
  // the lock is still released.
  if (FState == stBusy) FState = stIdle;
  FLock->Leave();
}

void TAbArchive::CommitPending(TAbArchiveItem* item) {
  // Any pending change on the item commits the whole archive before the item is used.
  if (item->PendingChange != pcNone) Commit();
}

void TAbArchive::FireItemFailure(TAbArchiveItem* item, TAbProcessType processType, TAbErrorClass errorClass,
                                 int32_t errorCode) {
  if (OnProcessItemFailure) OnProcessItemFailure(this, item, processType, errorClass, errorCode);
}

void TAbArchive::FireWriteProgress(uint8_t progress, bool& abort) {
  abort = false;
  if (OnArchiveWriteProgress) OnArchiveWriteProgress(this, progress, abort);
}

void TAbArchive::FireArchiveProgress(uint8_t progress, bool& abort) {
  abort = false;
  if (OnArchiveProgress) OnArchiveProgress(this, progress, abort);
}

void TAbArchive::FireItemProgress(TAbArchiveItem* item, uint8_t progress, bool& abort) {
  abort = false;
  if (OnArchiveItemProgress) OnArchiveItemProgress(this, item, progress, abort);
}

void TAbArchive::ConfirmItem(TAbArchiveItem* item, TAbProcessType processType, bool& confirm) {
  confirm = true;
  if (OnConfirmProcessItem) OnConfirmProcessItem(this, item, processType, confirm);
  // Only confirmed items are logged, after the confirm event has had its say.
  if (confirm && FLogging) WriteLogLine(item->StoredName(), processType);
}

void TAbArchive::ConfirmCommit(bool& confirm) {
  confirm = true;
  if (OnConfirmCommit) OnConfirmCommit(this, confirm);
}

void TAbArchive::FireLoaded() {
  if (OnLoad) OnLoad(this);
}

void TAbArchive::FireProgress(uint8_t progress, bool& abort) { FireItemProgress(FActiveItem, progress, abort); }

void TAbArchive::FireCommitted() {
  if (OnCommitted) OnCommitted(this);
}

void TAbArchive::NeedImage(TAbSpanStream&, int32_t, std::string&, bool&) { throw EAbSpanningNotSupported(); }

std::string TAbArchive::NormalizeName(const std::string& fileName) {
  std::string name = fileName;
  if (FShortNameMode) {
    // A name with a drive or a leading backslash is taken as anchored; anything else is placed
    // under the base directory before it is shortened.
    const bool anchored = (name.size() >= 2 && name[1] == ':') || (!name.empty() && name[0] == '\\');
    if (!anchored) name = EnsureTrailingDelimiter(FBaseDirectory) + name;
    name = ShortPathOf(name);
  }
  // The steps run in a fixed order: short path, drive removal, one leading backslash, path
  // removal, then leading parent references.
  if (FStoreFlags & soStripDrive) RemoveDriveSpec(name);
  if (!name.empty() && name[0] == '\\') name.erase(0, 1);
  if (FStoreFlags & soStripPath) {
    const size_t cut = name.find_last_of('\\');
    if (cut != std::string::npos) name = name.substr(cut + 1);
  }
  if (FStoreFlags & soRemoveDots) StripLeadingParentRefs(name);
  return name;
}

void TAbArchive::LoadDirectory() {
  BeginBusy();
  try {
    ReadDirectory();
    // The state returns to idle only after a successful read.
    FState = stIdle;
  } catch (...) {
    // OnLoad fires even when reading failed, and before the lock is released, on both paths.
    FireLoaded();
    EndBusy();
    throw;
  }
  FireLoaded();
  EndBusy();
}

void TAbArchive::Commit() {
  // Opening and closing an archive must never rewrite it: without a change there
  // is nothing to write, whether or not it holds items.
  if (FState == stInvalid || !FModified) return;
  BeginBusy();
  try {
    bool confirm = true;
    ConfirmCommit(confirm);
    if (confirm) {
      WriteArchive();
      // A refused commit leaves the archive marked modified, so a later Commit asks again.
      FModified = false;
      FireCommitted();
    }
  } catch (...) {
    EndBusy();
    throw;
  }
  EndBusy();
}

void TAbArchive::ExtractMatching(const std::string& mask) { ExtractMatchingExcept(mask, std::string()); }

void TAbArchive::ExtractMatchingExcept(const std::string& mask, const std::string& exclusion) {
  // The base directory is checked again before the walk; it is already ANSI text,
  // so it is not passed through an OEM-to-ANSI conversion (that would mangle
  // accented folder names).
  SetBaseDirectory(FBaseDirectory);
  RequireOpen();
  const int32_t count = ItemCount();
  // With no items, not even the final 100 percent progress is sent.
  if (count == 0) return;
  bool abort = false;
  for (int32_t i = 0; i < count; ++i) {
    TAbArchiveItem* item = FItemList->At(i);
    // The exclusion is tested only for items the mask matched.
    if (NameMatchesList(*item, mask) && !NameMatchesList(*item, exclusion)) ExtractItem(i, std::string());
    // Progress is sent after every item, matched or not, and the item count is read anew each
    // time.
    FireArchiveProgress(static_cast<uint8_t>(PercentOf(i + 1, ItemCount())), abort);
    // Aborting stops the walk; items already extracted stay on disk.
    if (abort) throw EAbUserAbort();
  }
  // A closing 100 is sent even though the last step already reported all items.
  FireArchiveProgress(100, abort);
}

void TAbArchive::ExtractItem(int32_t index, const std::string& newName) {
  RequireOpen();
  TAbArchiveItem* item = FItemList->At(index);
  // Pending changes are committed before the lock is taken, because Commit takes the lock itself.
  CommitPending(item);
  BeginBusy();
  try {
    bool confirm = true;
    ConfirmItem(item, ptExtract, confirm);
    if (confirm) {
      // An empty newName means the stored name is used.
      const std::string name = newName.empty() ? item->StoredName() : newName;
      // FActiveItem is set before the work so that decoder progress through FireProgress names
      // this item.
      FActiveItem = item;
      try {
        ExtractEntry(index, name);
      } catch (...) {
        // One item's failure never ends the walk: it is reported and the caller
        // goes on with the next item.
        const TAbErrorInfo info = ClassifyException(std::current_exception());
        // Only failures of ExtractEntry are turned into failure events; an exception from the
        // confirm step leaves through the outer handler after EndBusy.
        FireItemFailure(item, ptExtract, info.ErrorClass, info.ErrorCode);
      }
    }
  } catch (...) {
    EndBusy();
    throw;
  }
  EndBusy();
}

int32_t TAbArchive::IndexOfItem(const TAbArchiveItem* item) const {
  // The lookup goes by name, so with duplicate names the index of the most recently appended equal
  // name comes back.
  return FItemList->IndexOfName(item->StoredName());
}

// ---- Logging -------------------------------------------------------------------------

namespace {

int32_t logWordCode(TAbProcessType kind) {
  switch (kind) {
    case ptAdd: return AbLogAdded;
    case ptDelete: return AbLogDeleted;
    case ptExtract: return AbLogExtracted;
    case ptFreshen: return AbLogFreshened;
    case ptMove: return AbLogMoved;
    case ptReplace: return AbLogReplaced;
    case ptFoundUnhandled: break;
  }
  // ptFoundUnhandled, and any value outside the listed cases, is logged as an unhandled entity.
  return AbUnhandledEntity;
}

std::string nowText() {
  const runtime::TLocalDateTime t = runtime::fs::Now();
  char text[32];
  // The 19 characters of "YYYY-MM-DD hh:mm:ss" fit the 32-byte buffer.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                t.Second);
  return text;
}

}  // namespace

void TAbArchive::writeLogText(const std::string& text) {
  if (FLogStream) FLogStream->WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
}

void TAbArchive::SetLogging(bool value) {
  // Any open log is closed first, whatever the new value.
  FLogStream.reset();
  FLogging = value;
  // Logging switched on with no file name keeps the flag set but writes nothing, since
  // writeLogText needs an open stream.
  if (!value || FLogFile.empty()) return;
  try {
    FLogStream = std::make_unique<runtime::TFileStream>(FLogFile, runtime::fmCreate);
  } catch (const runtime::EStreamError&) {
    // Only stream errors are mapped to the log-creation message; other exceptions pass through
    // unchanged.
    throw EAbException(MessageForCode(AbLogCreateError));
  }
  // The header line is the archive path, the logging text and the time, ended by CR LF.
  writeLogText(FArchivePath + MessageForCode(AbLogLogging) + nowText() + "\r\n");
}

void TAbArchive::WriteLogLine(const std::string& name, TAbProcessType kind) {
  writeLogText(name + MessageForCode(logWordCode(kind)) + nowText() + "\r\n");
}
