// The ZIP records: wire layout both ways, the signature test at the end of a read,
// and the derived values.
#include <gtest/gtest.h>

#include "AbZipTyp.h"
#include "zip_builder.h"

namespace {

using modeltest::Bytes;


// Builds a central directory record with the given signature, so a test can also feed one to the
// local reader. Each fixed field has a distinct value, so a field read or written at the wrong
// offset shows. The fixed part is 46 bytes, followed by name, extra and comment, whose lengths sit
// in the header. Flag bit 0 is set, which the record reports as Encrypted.
Bytes centralHeader(uint32_t signature, const std::string& name, const std::string& extra,
                    const std::string& comment) {
  Bytes b;
  b.U32(signature);
  b.U16(0x031E);      // made by
  b.U16(20);          // needed
  b.U16(0x0009);      // flags
  b.U16(8);           // method
  b.U16(0x1234);      // time
  b.U16(0x5678);      // date
  b.U32(0xCAFEBABE);  // crc
  b.U32(1000);        // packed
  b.U32(5000);        // unpacked
  b.U16(static_cast<uint32_t>(name.size()));
  b.U16(static_cast<uint32_t>(extra.size()));
  b.U16(static_cast<uint32_t>(comment.size()));
  b.U16(3);           // disk start
  b.U16(1);           // internal attributes
  b.U32(0x81A40020);  // external attributes
  b.U32(0x00012345);  // local header offset
  b.Text(name);
  b.Text(extra);
  b.Text(comment);
  return b;
}

// A full round trip: reading must stop exactly after the comment, every field must land in its
// member, and WriteTo must give back the input bytes. The embedded zeros in the extra field show
// that its length, not a terminator, bounds it.
TEST(ZipRecords, CentralHeaderReadsEveryFieldAndWritesTheSameBytes) {
  const std::string extra("UT\x05\x00\x01\x00\x00\x00\x00", 9);  // holds zero bytes
  const Bytes wire = centralHeader(0x02014B50, "dir/name.txt", extra, "note");
  runtime::TMemoryStream in(wire.Data);
  TAbZipDirectoryFileHeader h;
  h.ReadFrom(in);
  EXPECT_EQ(in.Position(), static_cast<int32_t>(wire.Size()));
  EXPECT_EQ(h.VersionMadeBy, 0x031E);
  EXPECT_EQ(h.VersionNeededToExtract, 20);
  EXPECT_EQ(h.GeneralPurposeBitFlag, 0x0009);
  EXPECT_EQ(h.MethodCode(), 8);
  EXPECT_TRUE(h.Encrypted());
  EXPECT_EQ(h.LastModFileTime, 0x1234);
  EXPECT_EQ(h.LastModFileDate, 0x5678);
  EXPECT_EQ(h.CRC32, 0xCAFEBABEu);
  EXPECT_EQ(h.CompressedSize, 1000u);
  EXPECT_EQ(h.UncompressedSize, 5000u);
  EXPECT_EQ(h.DiskNumberStart, 3);
  EXPECT_EQ(h.InternalFileAttributes, 1);
  EXPECT_EQ(h.ExternalFileAttributes, 0x81A40020u);
  EXPECT_EQ(h.RelativeOffset, 0x12345u);
  EXPECT_EQ(std::string(h.FileName().begin(), h.FileName().end()), "dir/name.txt");
  ASSERT_TRUE(h.HasExtraField());
  EXPECT_EQ(std::string(h.ExtraField().begin(), h.ExtraField().end()), extra);  // zeros kept
  EXPECT_EQ(std::string(h.FileComment().begin(), h.FileComment().end()), "note");

  runtime::TMemoryStream out;
  h.WriteTo(out);
  EXPECT_EQ(out.Bytes(), wire.Data);
}

// With all three lengths zero, the read consumes only the 46-byte fixed part and reports no extra
// field and no comment.
TEST(ZipRecords, EmptyNameHasNoExtraAndNoComment) {
  const Bytes wire = centralHeader(0x02014B50, "", "", "");
  runtime::TMemoryStream in(wire.Data);
  TAbZipDirectoryFileHeader h;
  h.ReadFrom(in);
  EXPECT_TRUE(h.FileName().empty());
  EXPECT_FALSE(h.HasExtraField());
  EXPECT_FALSE(h.HasFileComment());
  EXPECT_EQ(in.Position(), 46);
}

TEST(ZipRecords, LocalHeaderOverACentralSignatureFailsAfterConsumingItsLengths) {
  // Read as a local header, the central header's name length sits at 28 and its
  // extra length at 30: bytes 26..29 are the packed size's high half and the name
  // length. Build it so that the local reading sees name length 4, extra length 2.
  Bytes b;
  b.U32(0x02014B50);
  for (int i = 0; i < 22; ++i) b.Data.push_back(0);
  b.U16(4);  // read as the local name length
  b.U16(2);  // read as the local extra length
  b.Text("abcdXY-rest");
  runtime::TMemoryStream in(b.Data);
  TAbZipLocalFileHeader h;
  EXPECT_THROW(h.ReadFrom(in), EAbZipInvalid);
  // The reader consumes name and extra by the lengths it read, 30 fixed bytes plus 4 plus 2,
  // before it checks the signature and throws. Signature() still returns the central value that
  // was read.
  EXPECT_EQ(in.Position(), 30 + 4 + 2);
  EXPECT_EQ(h.Signature(), 0x02014B50u);
}

// A local header read with signature 0 is rejected. Yet WriteTo emits the local signature
// 0x04034B50 in little-endian order, followed by every other byte as read and at the same length,
// so the rejected record keeps all its fields.
TEST(ZipRecords, LocalHeaderAlwaysWritesItsOwnSignature) {
  Bytes b;
  b.U32(0);  // signature 0
  for (int i = 0; i < 22; ++i) b.Data.push_back(static_cast<uint8_t>(i));
  b.U16(1);
  b.U16(0);
  b.Text("n");
  runtime::TMemoryStream in(b.Data);
  TAbZipLocalFileHeader h;
  EXPECT_THROW(h.ReadFrom(in), EAbZipInvalid);
  runtime::TMemoryStream out;
  h.WriteTo(out);
  ASSERT_EQ(out.Bytes().size(), b.Data.size());
  EXPECT_EQ(std::vector<uint8_t>(out.Bytes().begin(), out.Bytes().begin() + 4),
            (std::vector<uint8_t>{0x50, 0x4B, 0x03, 0x04}));
  EXPECT_EQ(std::vector<uint8_t>(out.Bytes().begin() + 4, out.Bytes().end()),
            std::vector<uint8_t>(b.Data.begin() + 4, b.Data.end()));
}

// The comment length says 5 although more text follows, so the read takes 22 fixed bytes plus 5,
// 27 in all, and the comment is "hello". WriteTo gives back exactly those 27 bytes.
TEST(ZipRecords, EndRecordWithCommentConsumesExactlyItsBytes) {
  Bytes b;
  b.U32(0x06054B50);
  b.U16(1);
  b.U16(2);
  b.U16(3);
  b.U16(4);
  b.U32(5);
  b.U32(6);
  b.U16(5);
  b.Text("hello-and-more");
  runtime::TMemoryStream in(b.Data);
  TAbZipDirectoryFileFooter f;
  f.ReadFrom(in);
  EXPECT_EQ(in.Position(), 27);
  EXPECT_EQ(f.DiskNumber, 1);
  EXPECT_EQ(f.StartDiskNumber, 2);
  EXPECT_EQ(f.EntriesOnDisk, 3);
  EXPECT_EQ(f.TotalEntries, 4);
  EXPECT_EQ(f.DirectorySize, 5u);
  EXPECT_EQ(f.DirectoryOffset, 6u);
  EXPECT_EQ(std::string(f.ZipfileComment().begin(), f.ZipfileComment().end()), "hello");

  runtime::TMemoryStream out;
  f.WriteTo(out);
  EXPECT_EQ(out.Bytes(), std::vector<uint8_t>(b.Data.begin(), b.Data.begin() + 27));
}

TEST(ZipRecords, TruncatedRecordsFailOnTheirSignatureCheck) {
  const Bytes wire = centralHeader(0x02014B50, "name", "", "");
  // Any cut inside the 4-byte signature throws EAbZipInvalid.
  for (size_t cut = 0; cut < 4; ++cut) {
    runtime::TMemoryStream in(std::vector<uint8_t>(wire.Data.begin(), wire.Data.begin() + static_cast<long>(cut)));
    TAbZipDirectoryFileHeader h;
    EXPECT_THROW(h.ReadFrom(in), EAbZipInvalid) << cut;
  }
  // Cut later, the signature is intact: the record holds what arrived, zeros after.
  runtime::TMemoryStream in(std::vector<uint8_t>(wire.Data.begin(), wire.Data.begin() + 48));
  TAbZipDirectoryFileHeader h;
  h.ReadFrom(in);
  // Cut at 48 bytes, the name length still says 4 but only 2 name bytes arrived. The name holds
  // those two bytes followed by two zeros, and no exception is thrown.
  EXPECT_EQ(h.FileName(), (std::vector<uint8_t>{'n', 'a', 0, 0}));
}

// The descriptor writes CRC, compressed size and uncompressed size as three little-endian 32-bit
// values, 12 bytes in all, with no signature before them.
TEST(ZipRecords, DataDescriptorHasNoSignature) {
  TAbZipDataDescriptor d;
  d.CRC32 = 0x11223344;
  d.CompressedSize = 5;
  d.UncompressedSize = 7;
  runtime::TMemoryStream out;
  d.WriteTo(out);
  EXPECT_EQ(out.Bytes(), (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11, 5, 0, 0, 0, 7, 0, 0, 0}));
}

// Method and flags given to a local header, with the implode dictionary and tree values expected
// back.
struct ImplodeCase {
  uint16_t Method;
  uint16_t Flags;
  uint8_t Dictionary;
  uint8_t Trees;
};

class ZipRecordsImplode : public ::testing::TestWithParam<ImplodeCase> {};

// For method 6, flag value 2 raises the dictionary value from 1 to 2, and flag value 4 raises the
// tree value from 2 to 3. Any other method reports 0 for both, whatever the flags.
TEST_P(ZipRecordsImplode, DerivedValuesOnlyForMethodSix) {
  TAbZipLocalFileHeader h;
  h.AssignMethod(GetParam().Method);
  h.GeneralPurposeBitFlag = GetParam().Flags;
  EXPECT_EQ(h.ImplodeDictionary(), GetParam().Dictionary);
  EXPECT_EQ(h.ImplodeTrees(), GetParam().Trees);
}

// 0x0106 behaves as method 6, so flags 6 give 2 and 3.
INSTANTIATE_TEST_SUITE_P(Table, ZipRecordsImplode,
                         ::testing::Values(ImplodeCase{6, 0, 1, 2}, ImplodeCase{6, 2, 2, 2}, ImplodeCase{6, 4, 1, 3},
                                           ImplodeCase{6, 6, 2, 3}, ImplodeCase{8, 6, 0, 0},
                                           ImplodeCase{0, 6, 0, 0}, ImplodeCase{0x0106, 6, 2, 3}));

// Name and extra assignments take bytes up to the first zero, so "abc\0def" gives length 3. An
// empty extra leaves HasExtraField false, and a non-empty one sets it with its length.
TEST(ZipRecords, AssignmentsStopAtTheFirstZero) {
  TAbZipLocalFileHeader h;
  h.AssignName(std::string("abc\0def", 7));
  EXPECT_EQ(h.FileNameLength, 3);
  h.AssignExtra("");
  EXPECT_EQ(h.ExtraFieldLength, 0);
  EXPECT_FALSE(h.HasExtraField());
  h.AssignExtra("xy");
  EXPECT_TRUE(h.HasExtraField());
  EXPECT_EQ(h.ExtraFieldLength, 2);
}

// An item read from a central record answers every value from that record: the stored name with
// slashes, LocalPath with backslashes, and ExtraData cut at the first zero ("ab" out of five
// bytes). A fresh item has no pending change and is unselected. Setters write through, so the
// record's name length and uncompressed size follow SetStoredName and SetUnpackedSize.
TEST(ZipItem, AnswersFromItsCentralRecord) {
  const std::string extra("ab\0cd", 5);
  const Bytes wire = centralHeader(0x02014B50, "dir/f.txt", extra, "");
  runtime::TMemoryStream in(wire.Data);
  TAbZipItem item;
  item.ReadCentral(in);
  EXPECT_EQ(item.StoredName(), "dir/f.txt");
  EXPECT_EQ(item.LocalPath(), "dir\\f.txt");
  EXPECT_EQ(item.PackedSize(), 1000);
  EXPECT_EQ(item.UnpackedSize(), 5000);
  EXPECT_EQ(item.Crc(), 0xCAFEBABEu);
  EXPECT_EQ(item.HostAttributes(), 0x81A40020u);
  EXPECT_TRUE(item.Encrypted());
  EXPECT_EQ(item.ModTime(), 0x1234);
  EXPECT_EQ(item.ModDate(), 0x5678);
  EXPECT_EQ(item.MethodCode(), 8);
  EXPECT_EQ(item.BitFlags(), 0x0009);
  EXPECT_EQ(item.NeededVersion(), 20);
  EXPECT_EQ(item.StartDisk(), 3);
  EXPECT_EQ(item.HeaderOffset(), 0x12345);
  EXPECT_EQ(item.ExtraData(), "ab");
  EXPECT_EQ(item.PendingChange, pcNone);
  EXPECT_FALSE(item.Selected);

  item.SetStoredName("new.txt");
  item.SetUnpackedSize(9);
  EXPECT_EQ(item.StoredName(), "new.txt");
  EXPECT_EQ(item.CentralRecord().FileNameLength, 7);
  EXPECT_EQ(item.CentralRecord().UncompressedSize, 9u);
}

}  // namespace
