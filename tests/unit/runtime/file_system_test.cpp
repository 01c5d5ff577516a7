// The file-system services and file streams as both back ends provide them: the same
// expectations hold on POSIX (Windows paths mapped) and on Windows (the ANSI API).
#include <gtest/gtest.h>

#include <algorithm>

#include "file_system.h"
#include "streams.h"
#include "test_support.h"

using namespace runtime;

namespace {
// Folds only ASCII a to z to upper case by subtracting 32 (for example 'c' 99 becomes 'C' 67) and
// leaves every other byte unchanged, so the tests below can compare paths whose case may differ.
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// Creates or truncates the file and writes all of content in one WriteBuffer call; the stream
// closes when f goes out of scope, so the bytes are on disk before the caller reopens the name.
void writeFile(const std::string& name, const std::string& content) {
  TFileStream f(name, fmCreate);
  f.WriteBuffer(content.data(), static_cast<int32_t>(content.size()));
}
}  // namespace

// Traced positions: the size is 10, so -3 from the end gives 7, -2 from there gives 5, and 12 from
// the start lands past the end. After truncating to 4 and growing to 6 from position 2, an 8-byte
// Read returns only the 4 bytes from 2 to 6, and the first two are the original "23".
TEST(TFileStream, SeekAndSetSize) {
  testsupport::TempDir dir;
  const std::string name = dir.Join("s.bin");
  writeFile(name, "0123456789");
  TFileStream f(name, fmOpenReadWrite);
  EXPECT_EQ(f.Size(), 10);
  EXPECT_EQ(f.Seek(-3, soEnd), 7);
  EXPECT_EQ(f.Seek(-2, soCurrent), 5);
  EXPECT_EQ(f.Seek(12, soBeginning), 12);  // beyond the end is allowed, as with files
  f.SetPosition(8);
  f.SetSize(4);  // truncating moves a later position to the new end
  EXPECT_EQ(f.Size(), 4);
  EXPECT_EQ(f.Position(), 4);
  f.SetPosition(2);
  f.SetSize(6);  // growing keeps the position
  EXPECT_EQ(f.Position(), 2);
  EXPECT_EQ(f.Size(), 6);
  char buffer[8] = {};
  EXPECT_EQ(f.Read(buffer, 8), 4);
  EXPECT_EQ(std::string(buffer, 2), "23");
  // A zero-byte Read returns 0 rather than failing.
  EXPECT_EQ(f.Read(buffer, 0), 0);
}

// Opening with fmOpenWrite does not truncate, so "xy" overwrites the first two bytes of "abc" and
// the read-only reopen sees "xyc". Read on a write-only stream and Write on a read-only stream
// each return 0 instead of throwing.
TEST(TFileStream, WriteOnlyAndReadOnlyAccess) {
  testsupport::TempDir dir;
  const std::string name = dir.Join("a.bin");
  writeFile(name, "abc");
  {
    TFileStream f(name, fmOpenWrite);
    EXPECT_EQ(f.Write("xy", 2), 2);
    char c;
    EXPECT_EQ(f.Read(&c, 1), 0);
  }
  TFileStream f(name, fmOpenRead);
  EXPECT_EQ(f.Write("z", 1), 0);
  char buffer[3];
  f.ReadBuffer(buffer, 3);
  EXPECT_EQ(std::string(buffer, 3), "xyc");
}

#ifdef _WIN32
// Sharing is enforced by Windows only; POSIX treats it as advisory.
TEST(TFileStream, ShareModesDecideASecondOpen) {
  testsupport::TempDir dir;
  const std::string name = dir.Join("shared.bin");
  writeFile(name, "abc");
  {
    // While the first handle denies writing, a second reader succeeds, but a second opener that
    // asks for write access fails with EFOpenError.
    TFileStream first(name, fmOpenRead | fmShareDenyWrite);
    EXPECT_NO_THROW(TFileStream(name, fmOpenRead | fmShareDenyNone));
    EXPECT_THROW(TFileStream(name, fmOpenReadWrite | fmShareDenyNone), EFOpenError);
  }
  {
    // An exclusive first open refuses even a second reader.
    TFileStream first(name, fmOpenRead | fmShareExclusive);
    EXPECT_THROW(TFileStream(name, fmOpenRead | fmShareDenyNone), EFOpenError);
  }
  {
    // Two read-write opens that both allow sharing can exist together.
    TFileStream first(name, fmOpenReadWrite | fmShareDenyNone);
    EXPECT_NO_THROW(TFileStream(name, fmOpenReadWrite | fmShareDenyNone));
  }
}
#endif

TEST(TResourceStream, RegisteredThenMissing) {
  static const char kData[] = "resource bytes";
  // The length 14 counts the characters of "resource bytes" without kData's terminating zero. The
  // stream exposes exactly those bytes and is read-only: Write returns 0, and an unregistered name
  // throws EResNotFound.
  RegisterResource("TESTDATA", kData, 14);
  TResourceStream s("TESTDATA");
  EXPECT_EQ(s.Size(), 14);
  char buffer[14];
  s.ReadBuffer(buffer, 14);
  EXPECT_EQ(std::string(buffer, 14), "resource bytes");
  EXPECT_EQ(s.Write("x", 1), 0);
  EXPECT_THROW(TResourceStream("NO SUCH RESOURCE"), EResNotFound);
}

TEST(FileSystem, CreateRenameDeleteAndTheirErrors) {
  testsupport::TempDir dir;
  // A second CreateDir on the same path fails and leaves LastError nonzero. Creating under a
  // missing parent also fails, because CreateDir makes only one level, unlike ForceDirectories
  // below.
  EXPECT_TRUE(fs::CreateDir(dir.Join("d")));
  EXPECT_FALSE(fs::CreateDir(dir.Join("d")));
  EXPECT_NE(fs::LastError(), 0);
  EXPECT_FALSE(fs::CreateDir(dir.Join("missing\\d")));
  EXPECT_TRUE(fs::DirectoryExists(dir.Join("d")));
  EXPECT_FALSE(fs::FileExists(dir.Join("d")));

  writeFile(dir.Join("d\\f.txt"), "12345");
  EXPECT_TRUE(fs::FileExists(dir.Join("d\\f.txt")));
  EXPECT_EQ(fs::FileSize(dir.Join("d\\f.txt")), 5);
  // FileSize reports a missing file as -1 rather than throwing.
  EXPECT_EQ(fs::FileSize(dir.Join("d\\none.txt")), -1);
  EXPECT_FALSE(fs::RemoveDir(dir.Join("d")));  // not empty
  // RenameFile can move a file into another directory; afterwards d is empty, so RemoveDir
  // succeeds.
  EXPECT_TRUE(fs::RenameFile(dir.Join("d\\f.txt"), dir.Join("g.txt")));
  EXPECT_FALSE(fs::FileExists(dir.Join("d\\f.txt")));
  EXPECT_TRUE(fs::FileExists(dir.Join("g.txt")));
  EXPECT_FALSE(fs::DeleteFile(dir.Join("d")));  // a directory is not a file
  EXPECT_TRUE(fs::RemoveDir(dir.Join("d")));
  EXPECT_TRUE(fs::DeleteFile(dir.Join("g.txt")));
  // Deleting a file that was already deleted fails and sets LastError.
  EXPECT_FALSE(fs::DeleteFile(dir.Join("g.txt")));
  EXPECT_NE(fs::LastError(), 0);
  // ForceDirectories creates every missing level, here p and then p\q, and accepts a trailing
  // backslash.
  EXPECT_TRUE(fs::ForceDirectories(dir.Join("p\\q\\")));
  EXPECT_TRUE(fs::DirectoryExists(dir.Join("p\\q")));
}

TEST(FileSystem, FindFilesListsDirectoriesOnlyWhenAsked) {
  testsupport::TempDir dir;
  ASSERT_TRUE(fs::CreateDir(dir.Join("sub")));
  writeFile(dir.Join("A long name.text"), "abc");
  writeFile(dir.Join("b.dat"), "");
  // Drops the "." and ".." entries and sorts the rest, so the expected lists do not depend on
  // enumeration order.
  auto names = [](const std::vector<TSearchRec>& recs) {
    std::vector<std::string> out;
    for (const auto& r : recs)
      if (r.Name != "." && r.Name != "..") out.push_back(r.Name);
    std::sort(out.begin(), out.end());
    return out;
  };
  // Clearing faDirectory from the mask leaves out "sub", while "*.*" still matches a name that has
  // spaces. With faAnyFile, "*" includes the directory.
  EXPECT_EQ(names(fs::FindFiles(dir.Join("*.*"), faAnyFile & ~faDirectory)),
            (std::vector<std::string>{"A long name.text", "b.dat"}));
  EXPECT_EQ(names(fs::FindFiles(dir.Join("*"), faAnyFile)),
            (std::vector<std::string>{"A long name.text", "b.dat", "sub"}));
  // Matching ignores case: "*.TEXT" finds the file ending in ".text" and not b.dat.
  EXPECT_EQ(names(fs::FindFiles(dir.Join("*.TEXT"), faAnyFile)), (std::vector<std::string>{"A long name.text"}));
  EXPECT_TRUE(fs::FindFiles(dir.Join("none*"), faAnyFile).empty());
  // A pattern inside a missing directory gives an empty list rather than an error.
  EXPECT_TRUE(fs::FindFiles(dir.Join("missing\\*.*"), faAnyFile).empty());

  // A name without wildcards finds that single entry, and its record carries the size in bytes and
  // the attributes. Searching "sub" with faDirectory finds the directory itself.
  const auto one = fs::FindFiles(dir.Join("A long name.text"), faAnyFile);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].Size, 3);
  EXPECT_EQ(one[0].Attr & faDirectory, 0u);
  const auto sub = fs::FindFiles(dir.Join("sub"), faDirectory);
  ASSERT_EQ(sub.size(), 1u);
  EXPECT_NE(sub[0].Attr & faDirectory, 0u);
#ifdef _WIN32
  EXPECT_FALSE(one[0].ShortName.empty());  // a long name has an 8.3 alias
  EXPECT_EQ(one[0].ShortName.find(' '), std::string::npos);
#else
  // POSIX has no 8.3 aliases, so ShortName stays empty there.
  EXPECT_TRUE(one[0].ShortName.empty());
#endif
}

TEST(FileSystem, LastWriteTimeRoundTrips) {
  testsupport::TempDir dir;
  const std::string name = dir.Join("t.bin");
  // The time is set through the handle of the still-open stream and read back by name after the
  // stream closes. An impossible date (month 13, day 40) is refused with false. All six fields
  // come back exactly, so whole seconds survive the round trip.
  const TLocalDateTime when{2003, 4, 5, 6, 7, 8};
  {
    TFileStream f(name, fmCreate);
    EXPECT_TRUE(fs::SetLastWriteTime(f.Handle(), when));
    EXPECT_FALSE(fs::SetLastWriteTime(f.Handle(), TLocalDateTime{2003, 13, 40, 0, 0, 0}));
  }
  TLocalDateTime read;
  ASSERT_TRUE(fs::GetLastWriteTime(name, read));
  EXPECT_EQ(read.Year, 2003);
  EXPECT_EQ(read.Month, 4);
  EXPECT_EQ(read.Day, 5);
  EXPECT_EQ(read.Hour, 6);
  EXPECT_EQ(read.Minute, 7);
  EXPECT_EQ(read.Second, 8);
  // Reading the write time of a missing file returns false.
  EXPECT_FALSE(fs::GetLastWriteTime(dir.Join("missing"), read));
  EXPECT_GE(fs::Now().Year, 2024);
}

TEST(FileSystem, CurrentDirectoryAndExpansion) {
  testsupport::TempDir dir;
  // The working directory is shared by the whole process, so it is restored before the test ends.
  // Results are compared through upper because the case of the returned path may differ.
  const std::string before = fs::CurrentDirectory();
  ASSERT_TRUE(fs::SetCurrentDirectory(dir.Path()));
  EXPECT_EQ(upper(fs::CurrentDirectory()), upper(dir.Path()));
  // A relative name is resolved against the current directory and "x\.." cancels out, giving
  // dir\y.txt; the file does not need to exist.
  EXPECT_EQ(upper(fs::ExpandFileName("x\\..\\y.txt")), upper(dir.Join("y.txt")));
  ASSERT_TRUE(fs::SetCurrentDirectory(before));
  EXPECT_FALSE(fs::SetCurrentDirectory(dir.Join("missing")));
}

TEST(FileSystem, DrivesAndFreeSpace) {
  testsupport::TempDir dir;
  const std::string root = dir.Path().substr(0, 3);  // "Z:\" or "C:\"
  EXPECT_EQ(fs::DriveType(root), TDriveType::dtFixed);
  EXPECT_EQ(fs::DriveType(root.substr(0, 2)), TDriveType::dtFixed);  // without its backslash
  uint32_t spc = 0, bps = 0, freeClusters = 0, total = 0;
  // The arguments are sectors per cluster, bytes per sector, free clusters and total clusters.
  // Their product is the drive size, and it is widened to 64 bits first because three 32-bit
  // factors can overflow.
  EXPECT_TRUE(fs::DiskFreeSpace(root, spc, bps, freeClusters, total));
  EXPECT_GT(static_cast<uint64_t>(spc) * bps * total, 0u);
  int64_t available = 0;
  // The extended form accepts any directory with a trailing backslash, not only a drive root.
  EXPECT_TRUE(fs::DiskFreeSpaceEx(dir.Path() + "\\", available));
  EXPECT_GT(available, 0);
}

TEST(FileSystem, TemporaryNames) {
  testsupport::TempDir dir;
  const std::string temp = fs::TempDirectory();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), '\\');
  EXPECT_TRUE(fs::DirectoryExists(temp));

  std::string made;
  // With unique set to 0, TempFileName picks the number itself and creates the file, so a second
  // call yields a different name. The check covers the directory size plus 4 characters: the
  // backslash and "VMS".
  ASSERT_TRUE(fs::TempFileName(dir.Path(), "VMS", 0, made));
  EXPECT_TRUE(fs::FileExists(made));
  EXPECT_EQ(upper(made.substr(0, dir.Path().size() + 4)), upper(dir.Path() + "\\VMS"));
  std::string second;
  ASSERT_TRUE(fs::TempFileName(dir.Path(), "VMS", 0, second));
  EXPECT_NE(second, made);

  std::string named;
  // With a nonzero unique value, the name is built from that value and no file is created. Only
  // the first three characters of the prefix are kept, and 0x1A appears as hex "1A", giving
  // VMS1A.tmp.
  ASSERT_TRUE(fs::TempFileName(dir.Path(), "VMSX", 0x1A, named));
  EXPECT_EQ(upper(named), upper(dir.Join("VMS1A.tmp")));
  EXPECT_FALSE(fs::FileExists(named));
}

TEST(FileSystem, ShortNamesAndText) {
  testsupport::TempDir dir;
  writeFile(dir.Join("A long name.text"), "x");
  std::string shortPath;
  // The short path still names the same existing file; the call fails for a missing file.
  ASSERT_TRUE(fs::ShortPathName(dir.Join("A long name.text"), shortPath));
  EXPECT_TRUE(fs::FileExists(shortPath)) << shortPath;
  EXPECT_FALSE(fs::ShortPathName(dir.Join("missing.txt"), shortPath));

  // Letters become upper case while digits and punctuation stay as they are. Plain ASCII passes
  // through both OEM conversions unchanged, and empty input gives empty output.
  EXPECT_EQ(fs::AnsiUpperCase("tm6.exe, Readme!"), "TM6.EXE, README!");
  EXPECT_EQ(fs::AnsiUpperCase(""), "");
  EXPECT_EQ(fs::OemToAnsi("plain\\ascii.txt"), "plain\\ascii.txt");
  EXPECT_EQ(fs::AnsiToOem("plain\\ascii.txt"), "plain\\ascii.txt");
  EXPECT_EQ(fs::OemToAnsi(""), "");
}
