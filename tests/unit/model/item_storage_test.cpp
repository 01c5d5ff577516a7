// How items keep their values: a record's name, extra field and comment share one
// block, LocalPath follows the stored name until it is set or the name changes, the
// base item makes its own values only when one is set, and ASCII names are hashed
// without the locale pass. Each test changes values after a load and reads every
// one of them back, so a part that overwrites or loses another shows.
#include <gtest/gtest.h>

#include "AbZipTyp.h"
#include "runtime/file_system.h"
#include "zip_builder.h"

namespace {

using modeltest::Bytes;

Bytes centralHeader(const std::string& name, const std::string& extra, const std::string& comment) {
  Bytes b;
  b.U32(0x02014B50);
  b.U16(20);  // made by
  b.U16(20);  // needed
  b.U16(0);   // flags
  b.U16(8);   // method
  b.U16(0x1234);
  b.U16(0x5678);
  b.U32(0xCAFEBABE);
  b.U32(10);
  b.U32(20);
  b.U16(static_cast<uint32_t>(name.size()));
  b.U16(static_cast<uint32_t>(extra.size()));
  b.U16(static_cast<uint32_t>(comment.size()));
  b.U16(0);
  b.U16(0);
  b.U32(0x20);
  b.U32(0);
  b.Text(name);
  b.Text(extra);
  b.Text(comment);
  return b;
}

std::string text(TAbByteView bytes) { return std::string(bytes.begin(), bytes.end()); }

struct EditCase {
  const char* Label;
  std::string LoadedName, LoadedExtra, LoadedComment;
  bool Rename;
  std::string NewName;
  bool Reextra;
  std::string NewExtra;
};

class ZipItemEdits : public ::testing::TestWithParam<EditCase> {};

TEST_P(ZipItemEdits, EveryPartReadsBackAfterAnotherChanges) {
  const EditCase& c = GetParam();
  runtime::TMemoryStream in(centralHeader(c.LoadedName, c.LoadedExtra, c.LoadedComment).Data);
  TAbZipItem item;
  item.ReadCentral(in);
  std::string loadedPath = c.LoadedName;
  ToBackslashes(loadedPath);
  EXPECT_EQ(item.LocalPath(), loadedPath);

  if (c.Rename) item.SetStoredName(c.NewName);
  if (c.Reextra) item.SetExtraData(c.NewExtra);

  const std::string name = c.Rename ? c.NewName : c.LoadedName;
  const std::string extra = c.Reextra ? c.NewExtra : c.LoadedExtra;
  const TAbZipDirectoryFileHeader& record = item.CentralRecord();
  EXPECT_EQ(item.StoredName(), name);
  EXPECT_EQ(text(record.FileName()), name);
  EXPECT_EQ(record.FileNameLength, name.size());
  EXPECT_EQ(text(record.ExtraField()), extra);  // zero bytes of a loaded field kept
  EXPECT_EQ(record.ExtraFieldLength, extra.size());
  EXPECT_EQ(record.HasExtraField(), !extra.empty());
  EXPECT_EQ(item.ExtraData(), extra.substr(0, extra.find('\0')));
  EXPECT_EQ(text(record.FileComment()), c.LoadedComment);
  // LocalPath keeps what it was when the directory was read.
  EXPECT_EQ(item.LocalPath(), loadedPath);

  // Written back, the record is what a directory holding the new values would hold.
  runtime::TMemoryStream out;
  record.WriteTo(out);
  EXPECT_EQ(out.Bytes(), centralHeader(name, extra, c.LoadedComment).Data);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ZipItemEdits,
    ::testing::Values(
        EditCase{"NothingChanged", "dir/a.txt", std::string("XY\0Z", 4), "note", false, "", false, ""},
        EditCase{"Renamed", "dir/a.txt", std::string("XY\0Z", 4), "note", true, "other/longer-name.txt", false, ""},
        EditCase{"NewExtra", "dir/a.txt", "XY", "note", false, "", true, "UT-long-extra-field"},
        EditCase{"Both", "dir/a.txt", "XY", "note", true, "b", true, "E"},
        EditCase{"ExtraCleared", "a", "XY", "", false, "", true, ""},
        EditCase{"NameOnEmptyRecord", "", "", "", true, "fresh/name", false, ""},
        EditCase{"ExtraOnEmptyRecord", "", "", "c", false, "", true, "X"}),
    [](const ::testing::TestParamInfo<EditCase>& param) { return std::string(param.param.Label); });

TEST(ZipItemLocalPath, SetValueWinsOverTheName) {
  runtime::TMemoryStream in(centralHeader("x/y.txt", "", "").Data);
  TAbZipItem item;
  item.ReadCentral(in);
  item.SetLocalPath("C:\\disk\\file.txt");
  item.SetStoredName("z.txt");
  EXPECT_EQ(item.LocalPath(), "C:\\disk\\file.txt");
  // A second read derives it from the new record again.
  runtime::TMemoryStream again(centralHeader("p/q", "", "").Data);
  item.ReadCentral(again);
  EXPECT_EQ(item.LocalPath(), "p\\q");
}

TEST(ArchiveItemValues, NothingSetReadsAsZeroAndEverySetValueReadsBack) {
  TAbArchiveItem item;
  EXPECT_EQ(item.PackedSize(), 0);
  EXPECT_EQ(item.Crc(), 0u);
  EXPECT_EQ(item.HostAttributes(), 0u);
  EXPECT_EQ(item.StoredName(), "");
  EXPECT_FALSE(item.Encrypted());
  EXPECT_EQ(item.ModDate(), 0);
  EXPECT_EQ(item.ModTime(), 0);
  EXPECT_EQ(item.UnpackedSize(), 0);
  EXPECT_EQ(item.LocalPath(), "");

  item.SetPackedSize(-5);
  item.SetCrc(0xFFFFFFFF);
  item.SetHostAttributes(0x10);
  item.SetStoredName(std::string("with\0zero", 9));
  item.SetEncrypted(true);
  item.SetModDate(0x5821);
  item.SetModTime(0x6000);
  item.SetUnpackedSize(2147483647);
  EXPECT_EQ(item.PackedSize(), -5);
  EXPECT_EQ(item.Crc(), 0xFFFFFFFFu);
  EXPECT_EQ(item.HostAttributes(), 0x10u);
  EXPECT_EQ(item.StoredName(), std::string("with\0zero", 9));
  EXPECT_TRUE(item.Encrypted());
  EXPECT_EQ(item.ModDate(), 0x5821);
  EXPECT_EQ(item.ModTime(), 0x6000);
  EXPECT_EQ(item.UnpackedSize(), 2147483647);
  // A base item's LocalPath is only what was set.
  EXPECT_EQ(item.LocalPath(), "");
  item.SetLocalPath("C:\\f");
  item.SetStoredName("");
  EXPECT_EQ(item.StoredName(), "");
  EXPECT_EQ(item.LocalPath(), "C:\\f");
}

TEST(ArchiveListHash, NamesWithBytesAboveAsciiTakeTheLocalePath) {
  // The reference: fold ASCII, upper-case in the ANSI code page, ELF hash.
  const auto reference = [](std::string name) {
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    name = runtime::fs::AnsiUpperCase(name);
    uint32_t h = 0;
    for (unsigned char c : name) {
      h = (h << 4) + c;
      const uint32_t g = h & 0xF0000000u;
      if (g != 0) h ^= g >> 24;
      h &= ~g;
    }
    return h % TAbArchiveList::kBucketCount;
  };
  for (const std::string& name : {std::string("plain/ascii-name.txt"), std::string("caf\xE9/\xC9T\xC9.doc"),
                                  std::string("mixed-Case/Long-Enough-To-Fold-High-Nibbles.dat"),
                                  std::string("\xFF"), std::string()})
    EXPECT_EQ(TAbArchiveList::BucketOf(name), reference(name)) << name;
  EXPECT_EQ(TAbArchiveList::BucketOf("caf\xE9/x"), TAbArchiveList::BucketOf("CAF\xE9/X"));
}

}  // namespace
