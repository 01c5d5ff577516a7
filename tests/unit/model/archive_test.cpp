// The archive base: the extract loop's binding order of events, abort and failure
// handling, output names that stay inside the base directory, the base directory
// setter, logging, and commit leaving an unchanged archive alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "AbZipTyp.h"
#include "test_support.h"
#include "zip_builder.h"

namespace {

using testsupport::TempDir;

// Turns a possibly null item into its stored name, or "(none)" when null, so a handler called
// without an item still leaves a readable event instead of dereferencing null.
std::string describe(TAbArchiveItem* item) { return item ? item->StoredName() : std::string("(none)"); }

// An archive file in a scratch folder, a separate output folder, and a recorder of
// every event in the order it arrives. The installed ExtractHandler stands in for
// the extraction driver: it resolves the output name and reports progress once.
class ExtractLoop : public ::testing::Test {
protected:
  // Writes the entries as test.zip in the scratch folder, opens it for reading with no share
  // restriction, loads its directory and points the base directory at the output folder. Every
  // handler below appends one string to events, so a test compares the whole vector to check both
  // which events fire and the order they fire in.
  void open(const std::vector<modeltest::Entry>& entries) {
    archivePath = work.Join("test.zip");
    testsupport::WriteNativeFile(work.NativeJoin("test.zip"), modeltest::BuildZip(entries));
    archive = std::make_unique<TAbZipArchive>(archivePath, runtime::fmOpenRead | runtime::fmShareDenyNone);
    archive->LoadDirectory();
    archive->SetBaseDirectory(output.Path());
    // Confirm arrives already true and is turned off only for the item whose stored name equals
    // refuse. The checks make sure the archive passes itself as sender and reports ptExtract
    // during an extract walk.
    archive->OnConfirmProcessItem = [this](void* sender, TAbArchiveItem* item, TAbProcessType type, bool& confirm) {
      EXPECT_EQ(sender, archive.get());
      EXPECT_EQ(type, ptExtract);
      EXPECT_TRUE(confirm);
      events.push_back("confirm " + describe(item));
      if (refuse == item->StoredName()) confirm = false;
    };
    // The name arrives as a full path under the output folder. Dropping the folder path and one
    // separator leaves, for example, "b.txt", so expected events do not depend on where the
    // temporary folder lives.
    archive->OnConfirmOverwrite = [this](std::string& name, bool& confirm) {
      EXPECT_TRUE(confirm);
      events.push_back("overwrite " + name.substr(output.Path().size() + 1));
    };
    // Item progress comes only from the handler's single report of 50, so each extracted item adds
    // exactly one "item <name> 50" event.
    archive->OnArchiveItemProgress = [this](void*, TAbArchiveItem* item, uint8_t progress, bool& abort) {
      EXPECT_FALSE(abort);
      events.push_back("item " + describe(item) + " " + std::to_string(progress));
    };
    archive->OnProcessItemFailure = [this](void*, TAbArchiveItem* item, TAbProcessType type, TAbErrorClass errorClass,
                                           int32_t code) {
      EXPECT_EQ(type, ptExtract);
      events.push_back("failure " + describe(item) + " " + std::to_string(errorClass) + " " + std::to_string(code));
    };
    // Setting abort here asks the walk to stop. Progress is a uint8_t, so it never reaches the
    // default abortAt of 1000; only a test that lowers abortAt ever aborts.
    archive->OnArchiveProgress = [this](void*, uint8_t progress, bool& abort) {
      EXPECT_FALSE(abort);
      events.push_back("progress " + std::to_string(progress));
      abort = progress >= abortAt;
    };
    // Checks that the archive made this item active before calling. It then runs failWith first,
    // so a test can make every item throw before any output is named, and only then resolves the
    // target. A false from ResolveExtractTarget, as when the overwrite handler declines, skips the
    // item with no progress and no output.
    archive->ExtractHandler = [this](TAbZipArchive& sender, TAbZipItem& item, const std::string& newName) {
      EXPECT_EQ(&sender, archive.get());
      EXPECT_EQ(sender.ActiveItem(), &item);
      if (failWith) failWith();
      std::string name = newName;
      if (!ResolveExtractTarget(sender.BaseDirectory(), name, sender.ExtractOptions(), sender.OnConfirmOverwrite))
        return;
      bool abort = false;
      // Reporting through ProgressRoute rather than calling the event directly shows that the
      // route reaches OnArchiveItemProgress with the active item attached.
      sender.ProgressRoute()(50, abort);
      // One byte is enough, because tests only check whether the output file exists.
      testsupport::WriteNativeFile(runtime::fs::NativePath(name), {'x'});
    };
  }

  TempDir work, output;
  std::string archivePath;
  std::unique_ptr<TAbZipArchive> archive;
  std::vector<std::string> events;
  // Stored name of the one item the confirm handler refuses.
  std::string refuse;
  int abortAt = 1000;
  // When set, this is called at the top of the extract handler, so its exception becomes that
  // item's failure.
  std::function<void()> failWith;
};

// With four items and mask *.txt, c.doc is never confirmed but still advances archive progress.
// Progress therefore goes 25, 50, 75, 100 (1/4 to 4/4), and one more 100 follows the walk. Without
// eoRestorePath, sub/b.txt lands as b.txt, and the existing copy written below raises the
// overwrite event between confirm and item progress.
TEST_F(ExtractLoop, EventsArriveInTheirBindingOrder) {
  open({{"a.txt", "1"}, {"sub/b.txt", "2"}, {"c.doc", "3"}, {"d.txt", "4"}});
  testsupport::WriteNativeFile(output.NativeJoin("b.txt"), {'o', 'l', 'd'});
  archive->ExtractMatching("*.txt");
  EXPECT_EQ(events, (std::vector<std::string>{"confirm a.txt", "item a.txt 50", "progress 25", "confirm sub/b.txt",
                                              "overwrite b.txt", "item sub/b.txt 50", "progress 50", "progress 75",
                                              "confirm d.txt", "item d.txt 50", "progress 100", "progress 100"}));
  EXPECT_TRUE(std::filesystem::exists(output.NativeJoin("a.txt")));
  EXPECT_FALSE(std::filesystem::exists(output.NativeJoin("c.doc")));
  // After a normal finish the walk returns the archive to stIdle.
  EXPECT_EQ(archive->State(), stIdle);
}

// A refused item gets no item progress and no output, yet archive progress still advances to 50
// for it.
TEST_F(ExtractLoop, RefusedItemStillCountsForArchiveProgress) {
  open({{"a.txt", "1"}, {"b.txt", "2"}});
  refuse = "a.txt";
  archive->ExtractMatchingExcept("*.*", "");
  EXPECT_EQ(events, (std::vector<std::string>{"confirm a.txt", "progress 50", "confirm b.txt", "item b.txt 50",
                                              "progress 100", "progress 100"}));
}

// An excluded item is not even offered for confirmation, but it still counts for progress. An
// empty mask matches nothing, so only the three progress events remain.
TEST_F(ExtractLoop, ExclusionAndEmptyMask) {
  open({{"a.txt", "1"}, {"b.doc", "2"}});
  archive->ExtractMatchingExcept("*.*", "*.doc");
  EXPECT_EQ(events, (std::vector<std::string>{"confirm a.txt", "item a.txt 50", "progress 50", "progress 100",
                                              "progress 100"}));
  events.clear();
  archive->ExtractMatching("");
  EXPECT_EQ(events, (std::vector<std::string>{"progress 50", "progress 100", "progress 100"}));
}

// With no items there is neither per-item progress nor the closing 100.
TEST_F(ExtractLoop, NoItemsNoEvents) {
  open({});
  archive->ExtractMatching("*.*");
  EXPECT_TRUE(events.empty());
}

// With eoRestorePath but no eoCreateDirs, the missing sub folder fails that item alone, reported
// with class 0 and code 19, and the walk goes on to b.txt. Adding eoCreateDirs lets the same item
// be written, which creates sub under the output folder.
TEST_F(ExtractLoop, MissingTargetFolderFailsOnlyThatItem) {
  open({{"sub/a.txt", "1"}, {"b.txt", "2"}});
  archive->SetExtractOptions(eoRestorePath);
  archive->ExtractMatching("*.*");
  EXPECT_EQ(events, (std::vector<std::string>{"confirm sub/a.txt", "failure sub/a.txt 0 19", "progress 50",
                                              "confirm b.txt", "item b.txt 50", "progress 100", "progress 100"}));
  archive->SetExtractOptions(eoRestorePath | eoCreateDirs);
  events.clear();
  archive->ExtractMatching("sub/*");
  EXPECT_TRUE(std::filesystem::exists(output.NativeJoin("sub/a.txt")));
}

// Three items give progress 33 and then 66, as integer thirds. 66 reaches abortAt 60, so the walk
// throws EAbUserAbort before confirming c.txt and without the closing 100, and it still leaves the
// archive idle.
TEST_F(ExtractLoop, ArchiveProgressAbortEndsTheWalk) {
  open({{"a.txt", "1"}, {"b.txt", "2"}, {"c.txt", "3"}});
  abortAt = 60;
  EXPECT_THROW(archive->ExtractMatching("*.*"), EAbUserAbort);
  EXPECT_EQ(events, (std::vector<std::string>{"confirm a.txt", "item a.txt 50", "progress 33", "confirm b.txt",
                                              "item b.txt 50", "progress 66"}));
  EXPECT_EQ(archive->State(), stIdle);
}

// One row of the failure table: the exception thrown inside the extract handler, plus the error
// class and code the archive must report for it.
struct FailureCase {
  const char* Label;
  std::function<void()> Throw;
  TAbErrorClass Class;
  int32_t Code;
};

class ExtractLoopFailure : public ExtractLoop, public ::testing::WithParamInterface<FailureCase> {};

// A throwing handler fails each item separately. The walk neither stops nor skips archive
// progress, so both items report the same class and code.
TEST_P(ExtractLoopFailure, ClassifiedAndReportedPerItem) {
  open({{"a.txt", "1"}, {"b.txt", "2"}});
  failWith = GetParam().Throw;
  archive->ExtractMatching("*.*");
  const std::string tail = " " + std::to_string(GetParam().Class) + " " + std::to_string(GetParam().Code);
  EXPECT_EQ(events, (std::vector<std::string>{"confirm a.txt", "failure a.txt" + tail, "progress 50",
                                              "confirm b.txt", "failure b.txt" + tail, "progress 100",
                                              "progress 100"}));
}

// A bad CRC is classed as an archive error with code 23, and an in/out error carries its own code
// (112 here). File create and open errors get their own classes with code 0, and any other std
// exception falls to ecOther. The last lambda names each instance after its Label.
INSTANTIATE_TEST_SUITE_P(
    Table, ExtractLoopFailure,
    ::testing::Values(FailureCase{"Crc", [] { throw EAbZipBadCRC(); }, ecArchive, 23},
                      FailureCase{"InOut", [] { throw runtime::EInOutError("disk full", 112); }, ecInOutError, 112},
                      FailureCase{"Create", [] { throw runtime::EFCreateError("cannot create"); }, ecFileCreateError, 0},
                      FailureCase{"Open", [] { throw runtime::EFOpenError("cannot open"); }, ecFileOpenError, 0},
                      FailureCase{"Other", [] { throw std::runtime_error("inflate"); }, ecOther, 0}),
    [](const auto& testInfo) { return std::string(testInfo.param.Label); });

// Without an ExtractHandler, every confirmed item fails with class 0 and code 3 while the walk
// continues. The single-entry calls ExtractEntryToStream and TestEntry throw EAbZipNoExtraction
// instead.
TEST_F(ExtractLoop, WithoutAHandlerEveryItemFailsWithCode3) {
  open({{"a.txt", "1"}});
  archive->ExtractHandler = nullptr;
  archive->ExtractMatching("*.*");
  EXPECT_EQ(events, (std::vector<std::string>{"confirm a.txt", "failure a.txt 0 3", "progress 100", "progress 100"}));
  runtime::TMemoryStream sink;
  EXPECT_THROW(archive->ExtractEntryToStream(0, sink), EAbZipNoExtraction);
  EXPECT_THROW(archive->TestEntry(0), EAbZipNoExtraction);
}

// The driver invalidates the archive after a user abort inside an item: that item
// is reported, and the next matching item ends the walk in RequireOpen.
class AbortingDriverArchive : public TAbZipArchive {
public:
  using TAbZipArchive::TAbZipArchive;
  // Exposes SetState so a handler can put the archive into stInvalid partway through a walk.
  void Invalidate() { SetState(stInvalid); }
};

// The abort inside item a is caught for that item and reported as a failure with code 9 rather
// than passed on. The walk then reaches b, finds the archive invalid and throws EAbNoArchive, so
// neither b nor c reaches the handler or the failure event.
TEST(ExtractLoopAbort, UserAbortInsideAnItemEndsTheWalkAtTheNextItem) {
  TempDir work;
  testsupport::WriteNativeFile(work.NativeJoin("t.zip"), modeltest::BuildZip({{"a", "1"}, {"b", "2"}, {"c", "3"}}));
  AbortingDriverArchive archive(work.Join("t.zip"), runtime::fmOpenRead);
  archive.LoadDirectory();
  std::vector<std::string> failures;
  archive.OnProcessItemFailure = [&](void*, TAbArchiveItem* item, TAbProcessType, TAbErrorClass, int32_t code) {
    failures.push_back(item->StoredName() + " " + std::to_string(code));
  };
  archive.ExtractHandler = [&](TAbZipArchive&, TAbZipItem&, const std::string&) {
    archive.Invalidate();
    throw EAbUserAbort();
  };
  EXPECT_THROW(archive.ExtractMatching("*.*"), EAbNoArchive);
  EXPECT_EQ(failures, (std::vector<std::string>{"a 9"}));
}

// ---- Output names --------------------------------------------------------------------------

struct TargetCase {
  // Name as stored in the archive, using either separator.
  const char* Stored;
  TAbExtractOptions Options;
  const char* Expected;  // relative to the base directory, backslashes
};

class ResolveTarget : public ::testing::TestWithParam<TargetCase> {};

// ResolveExtractTarget rewrites name in place to a full path, and a true result means the target
// was accepted. The whole path must equal the base plus a backslash plus the expected tail.
TEST_P(ResolveTarget, StaysInsideTheBaseDirectory) {
  TempDir base;
  std::string name = GetParam().Stored;
  ASSERT_TRUE(ResolveExtractTarget(base.Path(), name, GetParam().Options, nullptr));
  EXPECT_EQ(name, base.Path() + "\\" + GetParam().Expected);
}

// Options that keep the stored folders and create them on demand.
constexpr TAbExtractOptions kKeep = eoRestorePath | eoCreateDirs;

// Without eoRestorePath only the last component survives. With it, each ".." segment is dropped
// rather than applied, so "a/../../evil2.txt" gives a\evil2.txt, and ".. " with a trailing space
// is dropped too. Drive letters, drive-relative C:, UNC server and share, and a leading slash are
// removed. "x/..." and "folder/" without options leave an empty tail, that is, the base folder
// plus a separator.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolveTarget,
    ::testing::Values(TargetCase{"a/b/c.txt", 0, "c.txt"}, TargetCase{"a/b/c.txt", kKeep, "a\\b\\c.txt"},
                      TargetCase{"../../evil.txt", kKeep, "evil.txt"}, TargetCase{"../../evil.txt", 0, "evil.txt"},
                      TargetCase{"a/../../evil2.txt", kKeep, "a\\evil2.txt"},
                      TargetCase{"..\\..\\x.txt", kKeep, "x.txt"}, TargetCase{"C:\\Windows\\x.dll", kKeep, "Windows\\x.dll"},
                      TargetCase{"C:\\Windows\\x.dll", 0, "x.dll"}, TargetCase{"\\\\srv\\share\\x.txt", kKeep, "x.txt"},
                      TargetCase{"/etc/passwd", kKeep, "etc\\passwd"}, TargetCase{"C:evil.txt", 0, "evil.txt"},
                      TargetCase{"C:evil.txt", kKeep, "evil.txt"}, TargetCase{"a/.. /b.txt", kKeep, "a\\b.txt"},
                      TargetCase{"a/./b.txt", kKeep, "a\\b.txt"}, TargetCase{"x/...", 0, ""},
                      TargetCase{"folder\\sub\\deeper.txt", kKeep, "folder\\sub\\deeper.txt"},
                      TargetCase{"folder\\", kKeep, "folder\\"}, TargetCase{"folder/", 0, ""}));

// When a stored folder does not exist under the base and eoCreateDirs is off, the call throws
// EAbNoSuchDirectory, leaves name as it was and creates nothing. A missing base folder throws the
// same even with options 0.
TEST(ResolveTargetFolders, MissingFolderWithoutCreateFails) {
  TempDir base;
  std::string name = "sub/x.txt";
  EXPECT_THROW(ResolveExtractTarget(base.Path(), name, eoRestorePath, nullptr), EAbNoSuchDirectory);
  EXPECT_EQ(name, "sub/x.txt");
  EXPECT_FALSE(std::filesystem::exists(base.NativeJoin("sub")));
  EXPECT_THROW(ResolveExtractTarget(base.Join("missing"), name, 0, nullptr), EAbNoSuchDirectory);
}

// With options 0, dir/x.txt flattens to the existing x.txt, which is offered to the handler as a
// full path. Declining returns false and leaves name unchanged. A handler that edits the offered
// name redirects the target, here to x.txt.new.
TEST(ResolveTargetFolders, ExistingFileIsOfferedToTheOverwriteHandler) {
  TempDir base;
  testsupport::WriteNativeFile(base.NativeJoin("x.txt"), {'1'});
  std::string offered;
  std::string name = "dir/x.txt";
  EXPECT_FALSE(ResolveExtractTarget(base.Path(), name, 0, [&](std::string& n, bool& confirm) {
    offered = n;
    confirm = false;
  }));
  EXPECT_EQ(offered, base.Path() + "\\x.txt");
  EXPECT_EQ(name, "dir/x.txt");
  EXPECT_TRUE(ResolveExtractTarget(base.Path(), name, 0, [&](std::string& n, bool&) { n += ".new"; }));
  EXPECT_EQ(name, base.Path() + "\\x.txt.new");
  name = "x.txt";
  EXPECT_TRUE(ResolveExtractTarget(base.Path(), name, 0, nullptr));  // no handler: overwrite
}

// Extracts a prepared archive whose names try to climb out of target, with folders kept and
// created. The ASSERT inside the handler only returns from the lambda, so a failed resolve would
// skip that item without stopping the walk.
TEST(ResolveTargetFolders, HostileArchiveWritesNothingOutside) {
  TempDir root;
  const std::string base = root.Join("target");
  std::filesystem::create_directory(root.NativeJoin("target"));
  TAbZipArchive archive(testsupport::DataPath("model/traversal-dotdot.zip"), runtime::fmOpenRead);
  archive.LoadDirectory();
  archive.SetBaseDirectory(base);
  archive.SetExtractOptions(kKeep);
  std::vector<std::string> written;
  archive.ExtractHandler = [&](TAbZipArchive& sender, TAbZipItem&, const std::string& newName) {
    std::string name = newName;
    ASSERT_TRUE(ResolveExtractTarget(sender.BaseDirectory(), name, sender.ExtractOptions(), nullptr));
    testsupport::WriteNativeFile(runtime::fs::NativePath(name), {'x'});
    written.push_back(name.substr(base.size()));
  };
  archive.ExtractMatching("*.*");
  // The recorded tails show the hostile names rewritten to paths under target, with their ".."
  // segments dropped.
  EXPECT_EQ(written, (std::vector<std::string>{"\\ok.txt", "\\evil.txt", "\\a\\evil2.txt"}));
  size_t outside = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root.NativePath()))
    if (entry.path().string().rfind(root.NativeJoin("target"), 0) != 0) ++outside;
  EXPECT_EQ(outside, 0u);
}

// ---- Settings, logging, commit -----------------------------------------------------------------

TEST(ArchiveSettings, BaseDirectorySetter) {
  TempDir dir;
  TAbZipArchive archive(testsupport::DataPath("model/case-names.zip"), runtime::fmOpenRead);
  EXPECT_FALSE(archive.BaseDirectory().empty());  // the program's folder
  // A trailing backslash is trimmed from an ordinary folder.
  archive.SetBaseDirectory(dir.Path() + "\\");
  EXPECT_EQ(archive.BaseDirectory(), dir.Path());
  // A drive root is stored as given, keeping its backslash.
  archive.SetBaseDirectory("Z:\\");
  EXPECT_EQ(archive.BaseDirectory(), "Z:\\");
  archive.SetBaseDirectory(dir.Path());
  // A missing folder or a wildcard name throws EAbNoSuchDirectory and leaves the previous base in
  // place.
  EXPECT_THROW(archive.SetBaseDirectory(dir.Join("missing")), EAbNoSuchDirectory);
  EXPECT_THROW(archive.SetBaseDirectory(dir.Join("*")), EAbNoSuchDirectory);
  EXPECT_EQ(archive.BaseDirectory(), dir.Path());
  // An empty value is accepted and clears the base.
  archive.SetBaseDirectory("");
  EXPECT_EQ(archive.BaseDirectory(), "");
}

// Construction alone fills no items: ItemCount stays 0 until LoadDirectory is called, and store
// flags start at soStripDrive.
TEST(ArchiveSettings, DefaultsAfterConstruction) {
  TAbZipArchive archive(testsupport::DataPath("model/case-names.zip"), runtime::fmOpenRead);
  EXPECT_EQ(archive.State(), stIdle);
  EXPECT_EQ(archive.ArchivePath(), testsupport::DataPath("model/case-names.zip"));
  EXPECT_EQ(archive.ExtractOptions(), 0);
  EXPECT_EQ(archive.StoreFlags(), soStripDrive);
  EXPECT_EQ(archive.PasswordRetries(), 3);
  EXPECT_TRUE(archive.Password().empty());
  EXPECT_EQ(archive.SpanLimit(), 0);
  EXPECT_TRUE(archive.StreamOwned());
  EXPECT_FALSE(archive.IsSpanSet());
  EXPECT_FALSE(archive.Modified());
  EXPECT_FALSE(archive.SaveOnChange());
  EXPECT_EQ(archive.ItemCount(), 0);
}

// The constructor rejects a relative archive path by throwing an EAbException, so FAIL is reached
// only if construction succeeds.
TEST(ArchiveSettings, RelativeArchiveNameIsRefused) {
  try {
    TAbZipArchive archive("relative.zip", runtime::fmOpenRead);
    FAIL();
  } catch (const EAbException& e) {
    EXPECT_EQ(e.Message(), "Full Path Required");
  }
}

// The log file starts with 5000 bytes of filler, and afterwards only three CRLF lines remain, so
// enabling logging truncates it. The header line starts with the archive path. Each confirmed item
// is logged as extracted even though, with no handler, it then fails. README.TXT, refused at
// confirmation, is never logged.
TEST(ArchiveLogging, StartsOverAndLogsConfirmedItemsBeforeTheyRun) {
  TempDir dir;
  const std::string log = dir.Join("x.log");
  testsupport::WriteNativeFile(dir.NativeJoin("x.log"), std::vector<uint8_t>(5000, 'o'));
  TAbZipArchive archive(testsupport::DataPath("model/case-names.zip"), runtime::fmOpenRead);
  archive.LoadDirectory();
  archive.SetLogFile(log);
  archive.SetLogging(true);
  archive.OnConfirmProcessItem = [](void*, TAbArchiveItem* item, TAbProcessType, bool& confirm) {
    confirm = item->StoredName() != "README.TXT";
  };
  archive.ExtractMatching("*.*");  // no handler: every item fails, but was logged
  archive.SetLogging(false);
  const auto bytes = testsupport::ReadNativeFile(dir.NativeJoin("x.log"));
  const std::string text(bytes.begin(), bytes.end());
  std::vector<std::string> lines;
  // Splits on CRLF. Text after the last CRLF is not collected, so a partial final line would not
  // count.
  for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  ASSERT_EQ(lines.size(), 3u) << text;
  EXPECT_EQ(lines[0].rfind(archive.ArchivePath() + " logging ", 0), 0u);
  EXPECT_EQ(lines[1].rfind("Readme.txt extracted ", 0), 0u);
  EXPECT_EQ(lines[2].rfind("readme.txt extracted ", 0), 0u);

  // Naming a log file in a missing folder is accepted. The error comes only when logging is
  // switched on and the file has to be created.
  archive.SetLogFile(dir.Join("no-such-folder\\x.log"));
  try {
    archive.SetLogging(true);
    FAIL();
  } catch (const EAbException& e) {
    EXPECT_EQ(e.Message(), "Error creating Log File");
  }
}

// For both an empty archive and one with items, Commit on an unchanged archive asks for no
// confirmation and leaves the bytes and modification time as they were.
TEST(ArchiveCommit, UnchangedArchiveIsNeverRewritten) {
  for (const char* file : {"empty-archive.zip", "case-names.zip"}) {
    TempDir dir;
    const auto original = testsupport::ReadNativeFile(testsupport::NativeDataPath(std::string("model/") + file));
    testsupport::WriteNativeFile(dir.NativeJoin("a.zip"), original);
    const auto stamp = std::filesystem::last_write_time(dir.NativeJoin("a.zip"));
    {
      // The archive lives in this inner scope, so whatever its destructor does happens before the
      // file is compared.
      TAbZipArchive archive(dir.Join("a.zip"), runtime::fmOpenRead | runtime::fmShareDenyNone);
      archive.LoadDirectory();
      int asked = 0;
      archive.OnConfirmCommit = [&](void*, bool&) { ++asked; };
      archive.Commit();
      EXPECT_EQ(asked, 0) << file;
    }
    EXPECT_EQ(testsupport::ReadNativeFile(dir.NativeJoin("a.zip")), original) << file;
    EXPECT_EQ(std::filesystem::last_write_time(dir.NativeJoin("a.zip")), stamp) << file;
  }
}

// Under the default soStripDrive, the drive and leading backslash are removed and separators
// become slashes. soStripPath keeps only the file name, and setting flags without soStripDrive
// still leaves it set. soRemoveDots drops the ".." segments.
TEST(ArchiveNames, ZipNormalizeNameStripsDriveAndUsesSlashes) {
  TAbZipArchive archive(testsupport::DataPath("model/case-names.zip"), runtime::fmOpenRead);
  EXPECT_EQ(archive.NormalizeName("C:\\dir\\file.txt"), "dir/file.txt");
  EXPECT_EQ(archive.NormalizeName("\\dir\\file.txt"), "dir/file.txt");
  archive.SetStoreFlags(soStripPath | soRemoveDots);
  EXPECT_EQ(archive.NormalizeName("C:\\dir\\file.txt"), "file.txt");
  EXPECT_EQ(archive.StoreFlags() & soStripDrive, soStripDrive);
  archive.SetStoreFlags(soRemoveDots);
  EXPECT_EQ(archive.NormalizeName("..\\..\\x\\y.txt"), "x/y.txt");
}

}  // namespace
