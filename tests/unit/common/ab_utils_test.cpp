// Names, masks, paths, percentages and DOS dates (pure string and number work, in
// tables), then the helpers that reach the file system, run in a scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <thread>

#include "AbUtils.h"
#include "streams.h"
#include "test_support.h"

using runtime::TFileStream;

// ---- Wildcards -----------------------------------------------------------------------

struct WildcardCase {
  // NamePos and MaskPos are 1-based start positions, so matching can begin part-way into either
  // string; most rows start both at 1.
  const char* Name;
  int NamePos;
  const char* Mask;
  int MaskPos;
  bool Matches;
};

class WildcardMatchTest : public ::testing::TestWithParam<WildcardCase> {};

TEST_P(WildcardMatchTest, Matches) {
  const WildcardCase& c = GetParam();
  EXPECT_EQ(WildcardMatch(c.Name, c.NamePos, c.Mask, c.MaskPos), c.Matches)
      << c.Name << " @" << c.NamePos << " vs " << c.Mask << " @" << c.MaskPos;
}

// The rows show that matching is case-sensitive and must use up both strings, that '?' takes
// exactly one character, and that '*' takes any run, including none. A mask of exactly "*.*"
// matches a name without a dot but not an empty name. In the "ABXBC" row the '*' has to take "BX"
// so that 'B' and '?' meet the final "BC"; letting it take nothing leaves "BC" unmatched.
INSTANTIATE_TEST_SUITE_P(AbUtils, WildcardMatchTest,
                         ::testing::Values(WildcardCase{"README", 1, "*.*", 1, true},  // no dot needed
                                           WildcardCase{"", 1, "*.*", 1, false},
                                           WildcardCase{"", 1, "", 1, true},
                                           WildcardCase{"A", 1, "", 1, false},
                                           WildcardCase{"A.TXT", 1, "?.TXT", 1, true},
                                           WildcardCase{".TXT", 1, "?.TXT", 1, false},
                                           WildcardCase{"A.TXT", 1, "*.T?T", 1, true},
                                           WildcardCase{"A.TXT", 1, "A.TXT*", 1, true},
                                           WildcardCase{"ANYTHING", 1, "*", 1, true},
                                           WildcardCase{"a.txt", 1, "A.TXT", 1, false},  // case-sensitive
                                           WildcardCase{"ABC", 1, "A*C", 1, true},
                                           WildcardCase{"ABCD", 1, "A*C", 1, false},
                                           WildcardCase{"AC", 1, "A*C", 1, true},   // '*' may be empty
                                           WildcardCase{"A", 1, "A?", 1, false},    // '?' needs a character
                                           WildcardCase{"ABXBC", 1, "A*B?", 1, true},
                                           WildcardCase{"A.B.C", 1, "*.C", 1, true},
                                           WildcardCase{"AB", 1, "ABC", 1, false},
                                           WildcardCase{"ABC", 1, "AB", 1, false},
                                           WildcardCase{"XA.TXT", 2, "?.TXT", 1, true},
                                           WildcardCase{"A.TXT", 1, "X?.TXT", 2, true},
                                           // the whole-mask shortcut holds only at the mask's start
                                           WildcardCase{"A", 1, "X*.*", 2, false}));

struct MaskCase {
  const char* Name;
  const char* Mask;
  bool Matches;
};

class MatchesFileMaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MatchesFileMaskTest, Matches) {
  EXPECT_EQ(MatchesFileMask(GetParam().Name, GetParam().Mask), GetParam().Matches)
      << GetParam().Name << " vs " << GetParam().Mask;
}

// Unlike WildcardMatch, this ignores case. An entry ending in a backslash has no name and never
// matches. When the mask holds a directory, the entry's directory must match it as well.
INSTANTIATE_TEST_SUITE_P(AbUtils, MatchesFileMaskTest,
                         ::testing::Values(MaskCase{"dir\\file.txt", "*.TXT", true},
                                           MaskCase{"dir\\", "*.*", false},  // a directory entry has no name
                                           MaskCase{"Tm6.exe", "*.*", true},
                                           MaskCase{"tm6.EXE", "TM6.exe", true},
                                           MaskCase{"docs\\a.chm", "docs\\*.chm", true},
                                           MaskCase{"other\\a.chm", "docs\\*.chm", false},
                                           MaskCase{"a.chm", "docs\\*.chm", false},
                                           MaskCase{"x\\docs\\a.chm", "*\\docs\\*", true},
                                           MaskCase{"a.txt", "*.exe", false}));

// ---- Paths ---------------------------------------------------------------------------

struct SplitCase {
  const char* Path;
  const char* Drive;
  const char* Directory;
  const char* Name;
};

class SplitPathTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitPathTest, Splits) {
  const TAbPathParts parts = SplitPath(GetParam().Path);
  EXPECT_EQ(parts.Drive, GetParam().Drive);
  EXPECT_EQ(parts.Directory, GetParam().Directory);
  EXPECT_EQ(parts.Name, GetParam().Name);
}

// A drive is a letter with its colon or a whole \\server\share prefix. The separator right after a
// drive is dropped, so "C:\a\b.txt" gives directory "a\", while "\a\b.txt", with no drive, keeps
// its leading backslash. Forward slashes come back as backslashes, and a path ending in a
// separator has an empty name.
INSTANTIATE_TEST_SUITE_P(AbUtils, SplitPathTest,
                         ::testing::Values(SplitCase{"C:\\a\\b.txt", "C:", "a\\", "b.txt"},
                                           SplitCase{"\\\\srv\\share\\a\\b.txt", "\\\\srv\\share", "a\\", "b.txt"},
                                           SplitCase{"\\\\srv\\share\\b.txt", "\\\\srv\\share", "", "b.txt"},
                                           SplitCase{"a/b.txt", "", "a\\", "b.txt"},
                                           SplitCase{"b.txt", "", "", "b.txt"},
                                           SplitCase{"C:b.txt", "C:", "", "b.txt"},
                                           SplitCase{"C:\\", "C:", "", ""},
                                           SplitCase{"\\a\\b.txt", "", "\\a\\", "b.txt"},
                                           SplitCase{"a\\b\\", "", "a\\b\\", ""},
                                           SplitCase{"", "", "", ""}));

struct NthCase {
  const char* Text;
  int N;
  int Position;
};

class NthBackslashPosTest : public ::testing::TestWithParam<NthCase> {};

TEST_P(NthBackslashPosTest, Finds) { EXPECT_EQ(NthBackslashPos(GetParam().Text, GetParam().N), GetParam().Position); }

// Positions are 0-based indexes: in "C:\a\b" the backslashes sit at 2 and 4. Asking for a third,
// which does not exist, gives 6, the text's length, and the empty text gives 0 the same way.
INSTANTIATE_TEST_SUITE_P(AbUtils, NthBackslashPosTest,
                         ::testing::Values(NthCase{"C:\\a\\b", 2, 4}, NthCase{"C:\\a\\b", 3, 6},
                                           NthCase{"C:\\a\\b", 1, 2}, NthCase{"\\\\srv\\share\\a", 4, 11},
                                           NthCase{"", 1, 0}, NthCase{"abc", 0, 0}));

struct KindCase {
  const char* Path;
  int Kind;
};

class ClassifyPathKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(ClassifyPathKindTest, Classifies) { EXPECT_EQ(ClassifyPathKind(GetParam().Path), GetParam().Kind); }

// Kind 0 is a bare or empty name. Kind 1 is a path with either slash but no drive, rooted or not.
// Kind 2 has a drive letter, with or without a backslash after it, or is a UNC share.
INSTANTIATE_TEST_SUITE_P(AbUtils, ClassifyPathKindTest,
                         ::testing::Values(KindCase{"name.txt", 0}, KindCase{"", 0}, KindCase{"a\\b", 1},
                                           KindCase{"a/b", 1}, KindCase{"\\a", 1}, KindCase{"C:\\a", 2},
                                           KindCase{"C:a", 2}, KindCase{"\\\\srv\\share", 2}));

// Edit wraps one helper as string-to-string, so helpers that edit in place and helpers that return
// a value share one table.
struct EditCase {
  const char* Name;
  std::function<std::string(std::string)> Edit;
  const char* Input;
  const char* Output;
};

std::ostream& operator<<(std::ostream& out, const EditCase& c) { return out << c.Name << "(" << c.Input << ")"; }

class PathEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(PathEditTest, Edits) { EXPECT_EQ(GetParam().Edit(GetParam().Input), GetParam().Output); }

namespace {
// These helpers change s in place; the comma operator then returns the edited copy.
std::string backslashes(std::string s) { return ToBackslashes(s), s; }
std::string forwardSlashes(std::string s) { return ToForwardSlashes(s), s; }
std::string removeDrive(std::string s) { return RemoveDriveSpec(s), s; }
std::string stripParents(std::string s) { return StripLeadingParentRefs(s), s; }
std::string span(std::string s, int n) { return SpanNumberExtension(s, n), s; }
// The list starts with one entry, so the result shows that SplitDirectories appends rather than
// clearing. Brackets around each level would make an empty level visible.
std::string directories(const std::string& s) {
  std::vector<std::string> list{"kept"};
  SplitDirectories(s, list);
  std::string joined;
  for (const auto& level : list) joined += "[" + level + "]";
  return joined;
}
}  // namespace

// RemoveDriveSpec also turns forward slashes into backslashes. StripLeadingParentRefs removes only
// the leading "..\" levels and leaves "..a" alone. EnsureTrailingDelimiter leaves a bare drive and
// the empty string unchanged. SplitDirectories drops empty levels. SpanNumberExtension keeps the
// extension's first letter and writes the last two digits, so 123 turns "A.ZIP" into "A.Z23".
// Without an extension it appends ".NN", and a dot in the directory part does not count.
INSTANTIATE_TEST_SUITE_P(
    AbUtils, PathEditTest,
    ::testing::Values(
        EditCase{"ToBackslashes", backslashes, "a/b\\c/", "a\\b\\c\\"},
        EditCase{"ToForwardSlashes", forwardSlashes, "a\\b/c\\", "a/b/c/"},
        EditCase{"RemoveDriveSpec", removeDrive, "C:\\a\\b.txt", "a\\b.txt"},
        EditCase{"RemoveDriveSpec", removeDrive, "\\\\srv\\share\\a\\b.txt", "a\\b.txt"},
        EditCase{"RemoveDriveSpec", removeDrive, "a/b.txt", "a\\b.txt"},
        EditCase{"StripLeadingParentRefs", stripParents, "..\\..\\a\\..\\b", "a\\..\\b"},
        EditCase{"StripLeadingParentRefs", stripParents, "..a", "..a"},
        EditCase{"EnsureTrailingDelimiter", EnsureTrailingDelimiter, "C:\\a", "C:\\a\\"},
        EditCase{"EnsureTrailingDelimiter", EnsureTrailingDelimiter, "C:\\a\\", "C:\\a\\"},
        EditCase{"EnsureTrailingDelimiter", EnsureTrailingDelimiter, "C:", "C:"},
        EditCase{"EnsureTrailingDelimiter", EnsureTrailingDelimiter, "", ""},
        EditCase{"SplitDirectories", directories, "C:\\a\\b\\", "[kept][C:][a][b]"},
        EditCase{"SplitDirectories", directories, "a", "[kept][a]"},
        EditCase{"SplitDirectories", directories, "", "[kept]"},
        EditCase{"SplitDirectories", directories, "\\", "[kept]"},
        EditCase{"SpanNumberExtension", [](std::string s) { return span(s, 1); }, "ARCHIVE.ZIP", "ARCHIVE.Z01"},
        EditCase{"SpanNumberExtension", [](std::string s) { return span(s, 123); }, "A.ZIP", "A.Z23"},
        EditCase{"SpanNumberExtension", [](std::string s) { return span(s, 5); }, "ARCHIVE", "ARCHIVE.05"},
        EditCase{"SpanNumberExtension", [](std::string s) { return span(s, 2); }, "A.", "A.02"},
        EditCase{"SpanNumberExtension", [](std::string s) { return span(s, 3); }, "d.x\\ARC", "d.x\\ARC.03"}));

// ---- Percentages and dates ---------------------------------------------------------------

struct PercentCase {
  int32_t Done;
  int32_t Total;
  int32_t Percent;
};

class PercentOfTest : public ::testing::TestWithParam<PercentCase> {};

TEST_P(PercentOfTest, Computes) { EXPECT_EQ(PercentOf(GetParam().Done, GetParam().Total), GetParam().Percent); }

// The result is Done*100/Total, truncated, capped at 100, and 0 when Total is not positive or Done
// is negative: 1 of 3 gives 33, and 8 of 7 gives 100. Near INT32_MAX the values are scaled first,
// which makes INT32_MAX-1 and INT32_MAX equal and gives 100 rather than 99.
INSTANTIATE_TEST_SUITE_P(AbUtils, PercentOfTest,
                         ::testing::Values(PercentCase{5, 0, 0}, PercentCase{7, 7, 100}, PercentCase{8, 7, 100},
                                           PercentCase{1, 3, 33}, PercentCase{0, 3, 0}, PercentCase{5, -1, 0},
                                           PercentCase{20000000, 40000000, 50},
                                           PercentCase{16383999, 16384000, 99},  // the largest unscaled total
                                           PercentCase{INT32_MAX - 1, INT32_MAX, 100},  // equal once scaled
                                           PercentCase{INT32_MAX, INT32_MAX, 100},
                                           PercentCase{-5, 10, 0}));

// The date is the high word and the time the low word. 2024-02-29 packs as (44<<9)|(2<<5)|29 =
// 0x585D, and 13:45:58 as (13<<11)|(45<<5)|(58/2) = 0x6DBD. Year 1980 is zero, so 1980-01-01 gives
// a date word of 0x0021, and all bits set unpack to 1980+127 = 2107.
TEST(DosDateTime, PacksAndUnpacksEveryField) {
  const runtime::TLocalDateTime t{2024, 2, 29, 13, 45, 58};
  EXPECT_EQ(PackDosDateTime(t), 0x585D6DBDu);
  const runtime::TLocalDateTime back = UnpackDosDateTime(0x585D6DBDu);
  EXPECT_EQ(back.Year, 2024);
  EXPECT_EQ(back.Month, 2);
  EXPECT_EQ(back.Day, 29);
  EXPECT_EQ(back.Hour, 13);
  EXPECT_EQ(back.Minute, 45);
  EXPECT_EQ(back.Second, 58);
  EXPECT_EQ(PackDosDateTime({1980, 1, 1, 0, 0, 0}), 0x00210000u);
  EXPECT_EQ(UnpackDosDateTime(0xFFFFFFFFu).Year, 2107);
  EXPECT_EQ(PackDosDateTime({2000, 6, 1, 12, 0, 1}) & 0x1F, 0u);  // odd seconds round down
}

// ---- The file system -----------------------------------------------------------------------

class AbUtilsFiles : public ::testing::Test {
protected:
  // Creates or overwrites a file under the fixture's folder; the parent directories of relative
  // must already exist.
  void makeFile(const std::string& relative, const std::string& content = "hello") {
    TFileStream f(dir.Join(relative), runtime::fmCreate);
    f.WriteBuffer(content.data(), static_cast<int32_t>(content.size()));
  }
  testsupport::TempDir dir;
};

// A trailing backslash is accepted. A file, a missing name and names with wildcard characters all
// count as not a directory.
TEST_F(AbUtilsFiles, IsExistingDirectory) {
  makeFile("f.txt");
  EXPECT_TRUE(IsExistingDirectory(dir.Path()));
  EXPECT_TRUE(IsExistingDirectory(dir.Path() + "\\"));
  EXPECT_FALSE(IsExistingDirectory(dir.Join("f.txt")));
  EXPECT_FALSE(IsExistingDirectory(dir.Join("missing")));
  EXPECT_FALSE(IsExistingDirectory(dir.Path() + "*"));
  EXPECT_FALSE(IsExistingDirectory(dir.Join("?")));
}

// Each level can only be made once its parent exists, so success on three missing
// levels shows the outermost-first order.
TEST_F(AbUtilsFiles, MakeDirectoryPathCreatesEveryMissingLevel) {
  MakeDirectoryPath(dir.Join("x\\y\\z"));
  EXPECT_TRUE(IsExistingDirectory(dir.Join("x")));
  EXPECT_TRUE(IsExistingDirectory(dir.Join("x\\y")));
  EXPECT_TRUE(IsExistingDirectory(dir.Join("x\\y\\z")));
  MakeDirectoryPath(dir.Join("x\\y\\z"));  // all there: nothing to do
  MakeDirectoryPath(dir.Join("x\\w\\"));   // a trailing backslash
  EXPECT_TRUE(IsExistingDirectory(dir.Join("x\\w")));
}

// The OS error surfaces as EInOutError with a nonzero code, and nothing below the blocking file
// gets created.
TEST_F(AbUtilsFiles, MakeDirectoryPathReportsTheSystemError) {
  makeFile("file");
  try {
    MakeDirectoryPath(dir.Join("file\\sub\\deeper"));
    FAIL() << "nothing raised";
  } catch (const runtime::EInOutError& e) {
    EXPECT_NE(e.ErrorCode, 0);
  }
  EXPECT_FALSE(IsExistingDirectory(dir.Join("file\\sub")));
}

class ApplyDosDateTimeTest : public ::testing::TestWithParam<runtime::TLocalDateTime> {};

// The stamp is applied through the still-open stream and read back only after the close, so the
// check covers the time the file keeps.
TEST_P(ApplyDosDateTimeTest, RoundTripsThroughTheFile) {
  testsupport::TempDir dir;
  const std::string name = dir.Join("dated.bin");
  const uint32_t stamp = PackDosDateTime(GetParam());
  {
    TFileStream f(name, runtime::fmCreate);
    f.WriteBuffer("x", 1);
    ApplyDosDateTime(f, stamp);
  }
  runtime::TLocalDateTime written;
  ASSERT_TRUE(runtime::fs::GetLastWriteTime(name, written));
  EXPECT_EQ(PackDosDateTime(written), stamp);
}

// Every row uses an even second, so packing loses nothing. The rows cover the 1980 start and a
// leap day.
INSTANTIATE_TEST_SUITE_P(AbUtils, ApplyDosDateTimeTest,
                         ::testing::Values(runtime::TLocalDateTime{1980, 1, 1, 12, 0, 0},
                                           runtime::TLocalDateTime{2000, 2, 29, 23, 59, 58},
                                           runtime::TLocalDateTime{2011, 7, 14, 8, 30, 2},
                                           runtime::TLocalDateTime{2037, 12, 31, 10, 11, 12}));

// A missing file gives -1 for the size and all bits set for the attributes. Clearing faReadOnly is
// checked by writing faArchive alone.
TEST_F(AbUtilsFiles, AttributesAndSize) {
  makeFile("a.txt", "12345");
  const std::string name = dir.Join("a.txt");
  EXPECT_EQ(FileSizeOf(name), 5);
  EXPECT_EQ(FileSizeOf(dir.Join("missing")), -1);
  EXPECT_EQ(ReadFileAttributes(dir.Join("missing")), 0xFFFFFFFFu);
  EXPECT_EQ(ReadFileAttributes(name) & runtime::faReadOnly, 0u);
  WriteFileAttributes(name, runtime::faReadOnly | runtime::faArchive);
  EXPECT_NE(ReadFileAttributes(name) & runtime::faReadOnly, 0u);
  WriteFileAttributes(name, runtime::faArchive);
  EXPECT_EQ(ReadFileAttributes(name) & runtime::faReadOnly, 0u);
  EXPECT_NE(ReadFileAttributes(dir.Path()) & runtime::faDirectory, 0u);
  WriteFileAttributes(dir.Join("missing"), runtime::faArchive);  // ignored, no exception
}

// The catch order matters. EAbFileNotFound derives from EAbException, so it is caught first. A
// missing directory must therefore raise the plain "Path not found" exception with code 0, while a
// missing file in an existing directory raises EAbFileNotFound.
TEST_F(AbUtilsFiles, ShortPathOf) {
  MakeDirectoryPath(dir.Join("Long Directory Name"));
  makeFile("Long Directory Name\\A long file name.text");
  const std::string shortPath = ShortPathOf(dir.Join("Long Directory Name\\A long file name.text"));
  EXPECT_TRUE(runtime::fs::FileExists(shortPath)) << shortPath;
#ifndef _WIN32
  EXPECT_EQ(shortPath, dir.Join("Long Directory Name\\A long file name.text"));  // the short name is the name
#else
  EXPECT_EQ(shortPath.find(' '), std::string::npos) << shortPath;
#endif
  try {
    ShortPathOf(dir.Join("missing\\file.txt"));
    FAIL() << "nothing raised";
  } catch (const EAbFileNotFound&) {
    FAIL() << "a missing directory is not a missing file";
  } catch (const EAbException& e) {
    EXPECT_EQ(e.Message(), "Path not found");
    EXPECT_EQ(e.ErrorCode, 0);
  }
  EXPECT_THROW(ShortPathOf(dir.Join("Long Directory Name\\missing.txt")), EAbFileNotFound);
}

// D.TXT must be found by *.txt, b.dat is left out, and without recursion only the top level is
// searched. The recursive result is sorted because no order is assumed.
TEST_F(AbUtilsFiles, CollectMatchingFiles) {
  MakeDirectoryPath(dir.Join("sub\\deeper"));
  makeFile("a.txt");
  makeFile("b.dat");
  makeFile("sub\\c.txt");
  makeFile("sub\\deeper\\D.TXT");
  std::vector<std::string> list;
  CollectMatchingFiles(dir.Join("*.txt"), runtime::faAnyFile & ~runtime::faDirectory, list, false);
  EXPECT_EQ(list, std::vector<std::string>{dir.Join("a.txt")});
  list.clear();
  CollectMatchingFiles(dir.Join("*.txt"), runtime::faAnyFile & ~runtime::faDirectory, list, true);
  std::sort(list.begin(), list.end());
  EXPECT_EQ(list, (std::vector<std::string>{dir.Join("a.txt"), dir.Join("sub\\c.txt"),
                                            dir.Join("sub\\deeper\\D.TXT")}));
}

// With true, the file is created, its name starts with VMS, and each call gives a new name. With
// false, the name is VMS1.TMP, compared upper-cased, and nothing is created. A missing directory
// makes the name fall back to the system temp directory.
TEST_F(AbUtilsFiles, MakeTempFileName) {
  const std::string created = MakeTempFileName(dir.Path(), true);
  EXPECT_TRUE(runtime::fs::FileExists(created)) << created;
  EXPECT_EQ(SplitPath(created).Name.substr(0, 3), "VMS");
  EXPECT_EQ(created.substr(0, dir.Path().size()), dir.Path());
  EXPECT_NE(MakeTempFileName(dir.Path(), true), created);

  const std::string named = MakeTempFileName(dir.Path(), false);
  EXPECT_EQ(runtime::fs::AnsiUpperCase(SplitPath(named).Name), "VMS1.TMP");
  EXPECT_FALSE(runtime::fs::FileExists(named));

  const std::string elsewhere = MakeTempFileName(dir.Join("missing"), false);
  EXPECT_EQ(elsewhere.substr(0, runtime::fs::TempDirectory().size()), runtime::fs::TempDirectory());
}

// A UNC path has no letter and reports 'A'. Free space must be positive and at most INT32_MAX. A
// path without a drive, whether relative or a bare name, gives -1.
TEST_F(AbUtilsFiles, DrivesAndFreeSpace) {
  EXPECT_EQ(DriveLetterOf("C:\\x"), 'C');
  EXPECT_EQ(DriveLetterOf(dir.Path()), dir.Path()[0]);
  EXPECT_EQ(DriveLetterOf("\\\\srv\\share\\x"), 'A');
  EXPECT_FALSE(IsRemovableDrive(dir.Path()));
  EXPECT_FALSE(IsRemovableDrive("\\\\srv\\share\\x"));

  const int64_t free = FreeSpaceOnDrive(dir.Path());
  EXPECT_GT(free, 0);
  EXPECT_LE(free, INT32_MAX);
  EXPECT_EQ(FreeSpaceOnDrive("relative\\path"), -1);
  EXPECT_EQ(FreeSpaceOnDrive("name"), -1);
}

#ifndef _WIN32
// Volume labels cannot be set here; the error number comes back.
TEST(AbUtils, WriteVolumeLabelReportsTheError) { EXPECT_NE(WriteVolumeLabel("TALLYMAR", 'Z'), 0); }
#endif

// While the runtime knows only one thread, Enter and Leave do nothing and LockCount stays 0. After
// NoteSecondThread, the lock counts re-entrant entries by its holder, and another thread blocks in
// Enter until the count is back to 0.
TEST(TAbPadLock, InertWithOneThreadThenExcludesOthers) {
  TAbPadLock lock;
  ASSERT_FALSE(runtime::IsMultiThread());
  lock.Enter();
  EXPECT_EQ(lock.LockCount(), 0);
  lock.Leave();
  EXPECT_EQ(lock.LockCount(), 0);

  runtime::NoteSecondThread();
  lock.Enter();
  lock.Enter();  // re-entrant for the holder
  EXPECT_EQ(lock.LockCount(), 2);
  std::atomic<bool> entered{false};
  std::thread other([&] {
    lock.Enter();
    entered = true;
    lock.Leave();
  });
  // The pause gives the other thread time to reach Enter, so entered still being false shows that
  // it is blocked.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(entered);
  // One Leave is needed per Enter; the other thread gets in only after the second.
  lock.Leave();
  lock.Leave();
  other.join();
  EXPECT_TRUE(entered);
  EXPECT_EQ(lock.LockCount(), 0);
  lock.Leave();  // at 0: nothing to leave
  EXPECT_EQ(lock.LockCount(), 0);
}
