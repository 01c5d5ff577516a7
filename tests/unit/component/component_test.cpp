// Archive-kind detection and the unzipper component's own behaviour: what assigning
// a file name does, when settings reach the archive, and the errors of a component
// without an archive.
#include <gtest/gtest.h>

#include "AbUnzper.h"
#include "runtime/file_system.h"
#include "test_support.h"
#include "zip_builder.h"

namespace {

using ziptest::Entry;

// One entry, "a.txt", holding the byte 'a'. The detection cases use it as real zip content, and
// the fixture opens it as test.zip.
std::vector<uint8_t> smallZip() { return ziptest::BuildZip({Entry{.Name = "a.txt", .Data = {'a'}}}); }

// Builds a one-entry tar. A 512-byte header holds the name at offset 0 and the 12-byte octal size
// field at offset 124, giving a size of 5 bytes. Zero blocks follow, up to 2048 bytes, which is
// four 512-byte blocks in all.
std::vector<uint8_t> tarHeader() {
  std::vector<uint8_t> block(512, 0);
  const std::string name = "file.txt";
  std::copy(name.begin(), name.end(), block.begin());
  const std::string size = "00000000005 ";
  std::copy(size.begin(), size.end(), block.begin() + 124);
  unsigned sum = 0;
  // The header checksum sums the header bytes, with its own eight-byte field at offset 148 counted
  // as spaces. Bytes past 344 are still zero here, so stopping at 345 gives the full sum. For this
  // header, 814 for the name, 565 for the size field and 8 × 0x20 = 256 make 1635.
  for (int i = 0; i < 345; ++i) sum += (i >= 148 && i < 156) ? 0x20 : block[static_cast<size_t>(i)];
  char checksum[8];
  // 1635 prints as "003143". Copying seven bytes stores the six digits and the terminating zero,
  // and byte 155 stays zero.
  std::snprintf(checksum, sizeof checksum, "%06o", sum);
  std::copy(checksum, checksum + 7, block.begin() + 148);
  block.resize(2048, 0);
  return block;
}

// Wraps content in a gzip member. The header is the magic 1F 8B, method 8, the flag byte 0x08
// announcing the NUL-terminated name "f", a zero time, extra flags 0 and OS byte 3. A stored
// deflate stream follows, then an eight-byte trailer left zero.
std::vector<uint8_t> gzipOf(const std::vector<uint8_t>& content) {
  std::vector<uint8_t> gz = {0x1F, 0x8B, 0x08, 0x08, 0, 0, 0, 0, 0, 3, 'f', 0};
  const std::vector<uint8_t> deflated = ziptest::StoredDeflate(content);
  gz.insert(gz.end(), deflated.begin(), deflated.end());
  gz.resize(gz.size() + 8, 0);
  return gz;
}

// Appends b to the by-value copy of a and returns it.
std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// With Create false the file is never written, so the expected kind can only come from the
// extension.
struct DetectCase {
  const char* Name;
  const char* FileName;
  std::vector<uint8_t> Content;
  bool Create;
  TAbArchiveKind Kind;
};

// Lets gtest print a case by its name instead of dumping its byte contents.
void PrintTo(const DetectCase& c, std::ostream* os) { *os << c.Name; }

class Detection : public testing::TestWithParam<DetectCase> {};

TEST_P(Detection, FromNameAndContent) {
  const DetectCase& c = GetParam();
  testsupport::TempDir dir;
  // The file is written through the host's native path but detected through the component's own
  // path form.
  if (c.Create) testsupport::WriteNativeFile(dir.NativeJoin(c.FileName), c.Content);
  EXPECT_EQ(DetectArchiveType(dir.Join(c.FileName)), c.Kind);
}

// An executable stub prefix. Followed by a zip it must give akSelfExtractingZip; followed by zeros
// it gives akUnknown.
const std::vector<uint8_t> kMz = {'M', 'Z', 0x90, 0};

// The cases fix the rules. A .zip name sends the content to be examined, where an empty file
// counts as a zip and junk does not. An extension such as .jar is not examined at all. A missing
// file is typed by its extension alone, and the four bytes PK00 mark a split set.
INSTANTIATE_TEST_SUITE_P(
    Component, Detection,
    testing::Values(DetectCase{"ZipByContent", "Temp.Zip", smallZip(), true, akZip},
                    DetectCase{"ZipUnderAnotherExtensionIsNotExamined", "data.jar", smallZip(), true, akUnknown},
                    DetectCase{"EmptyZipByName", "EMPTY.zip", {}, true, akZip},
                    DetectCase{"MissingTgzByName", "none.TGZ", {}, false, akGzippedTar},
                    DetectCase{"MissingCabByName", "none.cab", {}, false, akCabinet},
                    DetectCase{"NotAZip", "junk.zip", std::vector<uint8_t>(100, 'x'), true, akUnknown},
                    DetectCase{"SplitSetSignature", "set.zip", concat({0x50, 0x4B, 0x30, 0x30}, std::vector<uint8_t>(60, 7)), true,
                               akSpannedZip},
                    DetectCase{"SelfExtracting", "setup.exe", concat(kMz, smallZip()), true, akSelfExtractingZip},
                    DetectCase{"ExeWithoutArchive", "plain.exe", concat(kMz, std::vector<uint8_t>(200, 0)), true,
                               akUnknown},
                    DetectCase{"Tar", "a.tar", tarHeader(), true, akTar},
                    DetectCase{"NotTar", "b.tar", std::vector<uint8_t>(1024, 0), true, akUnknown},
                    DetectCase{"GzippedTar", "a.tgz", gzipOf(tarHeader()), true, akGzippedTar},
                    DetectCase{"Gzip", "a.gz", gzipOf({'h', 'e', 'l', 'l', 'o'}), true, akGzip},
                    DetectCase{"NotGzip", "c.gz", {0x1F, 0x8C, 0x08, 0}, true, akUnknown},
                    DetectCase{"Cabinet", "x.cab", concat({'M', 'S', 'C', 'F'}, std::vector<uint8_t>(40, 0)), true,
                               akCabinet}),
    [](const testing::TestParamInfo<DetectCase>& param) { return std::string(param.param.Name); });

// Unlike the other kinds, a .cab file whose content is not a cabinet raises EAbInvalidCabFile
// rather than giving akUnknown.
TEST(Detection, ANonCabinetWithTheCabinetExtensionRaises) {
  testsupport::TempDir dir;
  testsupport::WriteNativeFile(dir.NativeJoin("x.cab"), std::vector<uint8_t>(100, 'x'));
  EXPECT_THROW(DetectArchiveType(dir.Join("x.cab")), EAbInvalidCabFile);
}

class ComponentFixture : public testing::Test {
protected:
  // Each test starts with test.zip on disk and a change counter. The handler also checks that
  // every change is reported with the component itself as the sender.
  void SetUp() override {
    testsupport::WriteNativeFile(FDir.NativeJoin("test.zip"), smallZip());
    U.OnChange = [this](ui::TObject* sender) {
      ++Changes;
      EXPECT_EQ(sender, static_cast<ui::TObject*>(&U));
    };
  }
  std::string Zip() const { return FDir.Join("test.zip"); }
  // FDir is declared before U, so U is destroyed first, while its folder still exists.
  testsupport::TempDir FDir;
  TAbUnZipper U;
  int Changes = 0;
};

// The version is fixed, so setting it is ignored. With no archive open, extracting raises
// EAbNoArchive instead of doing nothing.
TEST_F(ComponentFixture, StartsWithTheDesignedDefaults) {
  EXPECT_EQ(U.Version(), "3.03");
  U.SetVersion("9.99");
  EXPECT_EQ(U.Version(), "3.03");
  EXPECT_EQ(U.ExtractOptions(), eoCreateDirs);
  EXPECT_EQ(U.PasswordRetries(), 3);
  EXPECT_EQ(U.Archive(), nullptr);
  EXPECT_FALSE(U.Logging());
  EXPECT_THROW(U.ExtractMatching("*.*"), EAbNoArchive);
}

// Settings made while no archive is open are held by the component and copied into the archive it
// opens. The trailing backslash is dropped on the way. A later password change goes straight to
// the open archive. Only the opening counts as a change, not the setters before it.
TEST_F(ComponentFixture, SettingsGivenBeforeOpeningReachTheArchive) {
  U.SetPassword("secret");
  U.SetPasswordRetries(5);
  U.SetExtractOptions(eoRestorePath);
  U.SetBaseDirectory(FDir.Path() + "\\");
  U.OpenArchiveFile(Zip());
  TAbZipArchive* zip = U.ZipArchive();
  ASSERT_NE(zip, nullptr);
  EXPECT_EQ(zip->Password(), "secret");
  EXPECT_EQ(zip->PasswordRetries(), 5);
  EXPECT_EQ(zip->ExtractOptions(), eoRestorePath);
  EXPECT_EQ(U.BaseDirectory(), FDir.Path());  // the archive's form: no trailing backslash
  EXPECT_EQ(zip->BaseDirectory(), FDir.Path());
  EXPECT_EQ(Changes, 1);
  U.SetPassword("other");
  EXPECT_EQ(zip->Password(), "other");
}

// A base directory is not checked while no archive is open, so the failure comes at opening. An
// empty base directory is accepted. Once an archive is open, the setter itself checks and raises.
TEST_F(ComponentFixture, AMissingBaseDirectoryFailsOnceAnArchiveIsOpen) {
  U.SetBaseDirectory(FDir.Join("missing"));
  EXPECT_THROW(U.OpenArchiveFile(Zip()), EAbNoSuchDirectory);
  U.SetBaseDirectory(std::string());
  U.OpenArchiveFile(Zip());
  EXPECT_THROW(U.SetBaseDirectory(FDir.Join("missing")), EAbNoSuchDirectory);
}

// An extension the detector does not know raises EAbUnhandledType, with no archive created and no
// change sent.
TEST_F(ComponentFixture, AnUnknownKindRaisesAndLeavesNoArchive) {
  testsupport::WriteNativeFile(FDir.NativeJoin("test.dat"), smallZip());
  EXPECT_THROW(U.OpenArchiveFile(FDir.Join("test.dat")), EAbUnhandledType);
  EXPECT_EQ(U.Archive(), nullptr);
  EXPECT_EQ(Changes, 0);
}

// Closing with nothing open sends no change, while opening and closing send one each. Opening a
// file that does not exist also sends a change, but it raises nothing and leaves no archive.
TEST_F(ComponentFixture, ClosingAndMissingFilesOnlyNotify) {
  U.CloseArchiveFile();
  EXPECT_EQ(Changes, 0);
  U.OpenArchiveFile(Zip());
  EXPECT_EQ(U.Count(), 1);
  EXPECT_EQ(U.GetItemAt(0)->StoredName(), "a.txt");
  U.CloseArchiveFile();
  EXPECT_EQ(U.Archive(), nullptr);
  EXPECT_EQ(Changes, 2);
  U.OpenArchiveFile(FDir.Join("nothing.zip"));
  EXPECT_EQ(U.Archive(), nullptr);
  EXPECT_EQ(Changes, 3);
}

TEST_F(ComponentFixture, ForwardsEventsWithItselfAsSenderAndFreesRemovedMeters) {
  // Counts the show and clear calls each meter receives.
  class Meter : public TAbMeterLink {
  public:
    void ShowProgress(uint8_t) override { ++Shows; }
    void ClearProgress() override { ++Clears; }
    int Shows = 0, Clears = 0;
  } item, archive;
  U.SetItemProgressMeter(&item);
  U.SetArchiveProgressMeter(&archive);
  void* loadSender = nullptr;
  U.OnLoad = [&loadSender](void* sender) { loadSender = sender; };
  U.SetBaseDirectory(FDir.Path());
  U.OpenArchiveFile(Zip());
  // The load handler receives a void*. Converting U through TAbBaseComponent* first gives the
  // address the component passes as its base, which a direct conversion of the derived object need
  // not equal.
  EXPECT_EQ(loadSender, static_cast<void*>(static_cast<TAbBaseComponent*>(&U)));
  U.SetExtractOptions(0);
  U.ExtractMatching("*.*");
  EXPECT_GT(item.Shows, 0);
  EXPECT_GT(archive.Shows, 0);
  EXPECT_GT(item.Clears, 0);
  // Removing the item meter clears only that link; the archive meter stays set.
  U.Notification(&item, opRemove);
  EXPECT_EQ(U.ItemProgressMeter(), nullptr);
  EXPECT_EQ(U.ArchiveProgressMeter(), &archive);
}

// Opening a second file replaces the first archive, and the count and file name follow the new
// one.
TEST_F(ComponentFixture, ReplacingTheFileNameOpensTheNewArchive) {
  testsupport::WriteNativeFile(FDir.NativeJoin("two.zip"),
                               ziptest::BuildZip({Entry{.Name = "x"}, Entry{.Name = "y"}}));
  U.OpenArchiveFile(Zip());
  U.OpenArchiveFile(FDir.Join("two.zip"));
  EXPECT_EQ(U.Count(), 2);
  EXPECT_EQ(U.FileName(), FDir.Join("two.zip"));
}

// A tar opens as a generic archive with no zip view, so setting a password, which needs the zip
// archive, raises EInvalidCast. A gzipped tar also opens. A cabinet is detected but raises
// EAbUnhandledType and leaves no archive, not even the tgz opened before it.
TEST_F(ComponentFixture, OpensTarAndGzipFilesButRefusesCabinets) {
  testsupport::WriteNativeFile(FDir.NativeJoin("a.tar"), tarHeader());
  U.OpenArchiveFile(FDir.Join("a.tar"));
  ASSERT_NE(U.Archive(), nullptr);
  EXPECT_EQ(U.ZipArchive(), nullptr);
  EXPECT_EQ(U.Count(), 1);
  EXPECT_THROW(U.SetPassword("x"), EInvalidCast);
  testsupport::WriteNativeFile(FDir.NativeJoin("a.tgz"), gzipOf(tarHeader()));
  U.OpenArchiveFile(FDir.Join("a.tgz"));
  ASSERT_NE(U.Archive(), nullptr);
  testsupport::WriteNativeFile(FDir.NativeJoin("x.cab"), concat({'M', 'S', 'C', 'F'}, std::vector<uint8_t>(40, 0)));
  EXPECT_THROW(U.OpenArchiveFile(FDir.Join("x.cab")), EAbUnhandledType);
  EXPECT_EQ(U.Archive(), nullptr);
}

}  // namespace
