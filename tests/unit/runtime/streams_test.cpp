/*
 * Checks how the in-memory stream handles short reads and seeks from each origin, runs a file
 * stream through create and reopen, and covers the errors raised by bad opens. Also tests the
 * file-system helpers for attributes, nested directories, enumeration and dot resolution. Each
 * test builds its own data, and the file tests work inside their own TempDir.
 */
#include <gtest/gtest.h>

#include "file_system.h"
#include "streams.h"
#include "test_support.h"

using namespace runtime;

TEST(TMemoryStream, ReadReturnsShortCountAtEnd) {
  TMemoryStream s(std::vector<uint8_t>{1, 2, 3});
  uint8_t buf[8] = {};
  // Read returns only the bytes available (3 of 8, then 0). ReadBuffer instead throws EReadError
  // when fewer remain than requested: here 2 are left after position 1, but 3 are asked for.
  EXPECT_EQ(s.Read(buf, 8), 3);
  EXPECT_EQ(s.Read(buf, 8), 0);
  s.SetPosition(1);
  EXPECT_THROW(s.ReadBuffer(buf, 3), EReadError);
}

TEST(TMemoryStream, SeekFromEveryOriginAndCopyFrom) {
  TMemoryStream src(std::vector<uint8_t>{10, 20, 30, 40});
  // -1 from the end of 4 bytes gives 3, and -2 from there gives 1, so copying 2 bytes takes 20 and
  // 30 from the current position.
  EXPECT_EQ(src.Seek(-1, soEnd), 3);
  EXPECT_EQ(src.Seek(-2, soCurrent), 1);
  TMemoryStream dst;
  EXPECT_EQ(dst.CopyFrom(src, 2), 2);
  EXPECT_EQ(dst.Bytes(), (std::vector<uint8_t>{20, 30}));
  TMemoryStream all;
  EXPECT_EQ(all.CopyFrom(src, 0), 4);  // 0 copies the whole source from its start
  EXPECT_EQ(all.Size(), 4);
}

TEST(TFileStream, CreateWriteReopenAndFailures) {
  testsupport::TempDir dir;
  const std::string name = dir.Join("a.bin");
  {
    TFileStream f(name, fmCreate);
    f.WriteBuffer("hello", 5);
  }
  {
    TFileStream f(name, fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(f.Size(), 5);
    char buf[5];
    f.ReadBuffer(buf, 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
  }
  // A missing file, a path through missing directories and a directory opened as a file each
  // throw; a failed create throws EFCreateError rather than EFOpenError.
  EXPECT_THROW(TFileStream(dir.Join("missing.bin"), fmOpenRead), EFOpenError);
  EXPECT_THROW(TFileStream(dir.Join("no\\such\\dir.bin"), fmCreate), EFCreateError);
  EXPECT_THROW(TFileStream(dir.Path(), fmOpenRead), EFOpenError);
}

TEST(FileSystem, AttributesDirectoriesAndEnumeration) {
  testsupport::TempDir dir;
  EXPECT_TRUE(fs::ForceDirectories(dir.Join("x\\y\\z")));
  EXPECT_TRUE(fs::DirectoryExists(dir.Join("x\\y\\z")));
  { TFileStream f(dir.Join("x\\r.txt"), fmCreate); }
  EXPECT_TRUE(fs::SetAttributes(dir.Join("x\\r.txt"), faReadOnly));
  EXPECT_EQ(fs::GetAttributes(dir.Join("x\\r.txt")) & faReadOnly, faReadOnly);
  // Setting faArchive replaces the attributes rather than adding to them, so faReadOnly is
  // cleared. A path that does not exist yields kInvalidAttributes.
  EXPECT_TRUE(fs::SetAttributes(dir.Join("x\\r.txt"), faArchive));
  EXPECT_EQ(fs::GetAttributes(dir.Join("x\\r.txt")) & faReadOnly, 0u);
  EXPECT_EQ(fs::GetAttributes(dir.Join("nothing")), kInvalidAttributes);
  const auto files = fs::FindFiles(dir.Join("x\\*.*"), faAnyFile & ~faDirectory);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].Name, "r.txt");
  EXPECT_TRUE(fs::DeleteFile(dir.Join("x\\r.txt")));
  EXPECT_FALSE(fs::FileExists(dir.Join("x\\r.txt")));
}

TEST(FileSystem, ExpandFileNameResolvesDots) {
  // "." is dropped and ".." removes the preceding component b; a bare root comes back unchanged.
  EXPECT_EQ(fs::ExpandFileName("C:\\a\\.\\b\\..\\c.txt"), "C:\\a\\c.txt");
  EXPECT_EQ(fs::ExpandFileName("C:\\"), "C:\\");
}
