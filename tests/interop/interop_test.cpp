// Real archives made by independent tools (Info-ZIP, 7-Zip, hwzip, Zip-Ada, hand-made
// streams), extracted and tested through the unzipper component exactly as a host
// uses it. Good archives must come out byte-exact (SHA-256 from the manifests); damaged
// and hostile ones must end as designed: a whole-archive error, or failures confined
// to the damaged entries while every other entry still extracts.
#include <gtest/gtest.h>

#include <set>

#include "AbConst.h"
#include "AbUtils.h"
#include "interop_support.h"
#include "runtime/file_system.h"
#include "sha256.h"
#include "test_support.h"

namespace {

using interop::FolderOf;
using interop::GoodManifest;
using interop::RunArchive;

// FolderOf decides which subfolder is used. The backslash path is then expanded to a full file
// name.
std::string archivePath(const std::string& archive) {
  return runtime::fs::ExpandFileName(testsupport::DataPath("interop\\" + FolderOf(archive) + "\\" + archive));
}

// Returns the first password that is neither "-" nor empty, or an empty string, which RunArchive
// then passes on as the password. Rows {"-", "secret"} give "secret".
std::string passwordOf(const std::vector<interop::ManifestEntry>& entries) {
  for (const auto& e : entries)
    if (e.Password != "-" && !e.Password.empty()) return e.Password;
  return std::string();
}

class GoodArchive : public testing::TestWithParam<std::string> {};

// Extracts into a fresh temp folder and checks each data entry's SHA-256 against the manifest.
TEST_P(GoodArchive, ExtractsEveryEntryByteExact) {
  const auto manifest = GoodManifest();
  const auto& entries = manifest.at(GetParam());
  testsupport::TempDir dir;
  const auto result = RunArchive(archivePath(GetParam()), passwordOf(entries), dir.Path(), false);
  ASSERT_TRUE(result.Opened) << result.OpenError;
  for (const auto& entry : entries) {
    if (entry.Sha256 == "-") continue;  // folder entries: no data
    // Failures are keyed by the stored name as the manifest spells it, while the file on disk is
    // looked up by the backslash form.
    std::string name = entry.Entry;
    ToBackslashes(name);
    EXPECT_EQ(result.Failures.count(entry.Entry), 0u) << entry.Entry;
    const std::string native = runtime::fs::NativePath(dir.Join(name));
    ASSERT_TRUE(runtime::fs::FileExists(dir.Join(name))) << entry.Entry;
    EXPECT_EQ(interop::Sha256Hex(testsupport::ReadNativeFile(native)), entry.Sha256) << entry.Entry;
  }
  // This also catches failures of entries that the manifest does not list.
  EXPECT_TRUE(result.Failures.empty());
}

TEST_P(GoodArchive, TestsEveryEntryWithoutFailure) {
  const auto manifest = GoodManifest();
  const auto& entries = manifest.at(GetParam());
  // Test mode never reaches the extraction call, so no target folder is given.
  const auto result = RunArchive(archivePath(GetParam()), passwordOf(entries), std::string(), true);
  ASSERT_TRUE(result.Opened) << result.OpenError;
  // The item count includes folder rows, so a manifest must list every item of its archive.
  EXPECT_EQ(result.ItemCount, static_cast<int32_t>(entries.size()));
  // Each failure is reported with its class and code, instead of only asserting that Failures is
  // empty.
  for (const auto& [name, failure] : result.Failures)
    ADD_FAILURE() << name << ": class " << failure.ErrorClass << " code " << failure.ErrorCode;
}

INSTANTIATE_TEST_SUITE_P(Interop, GoodArchive,
                         testing::Values("infozip-l0.zip", "infozip-l6.zip", "infozip-zipcrypto.zip",
                                         "infozip-comment-100.zip", "infozip-big-20m.zip", "7z-deflate64-mx1.zip",
                                         "7z-zipcrypto-stdout.zip", "sfx-mz-stub.exe", "split64k.zip",
                                         "crafted-backslash-names.zip", "crafted-deflate-blocks.zip",
                                         "hw_shrink_text.zip", "hw_reduce_factors_text.zip", "hw_reduce1_edges.zip",
                                         "hw_implode_combos_text.zip", "hw_implode_4k2t_edges.zip",
                                         "hw_encrypted_basic.zip", "za_shrink.zip", "za_reduce2.zip"),
                         [](const testing::TestParamInfo<std::string>& param) {
                           // Test names may hold only letters, digits and '_', so every other
                           // character becomes '_': "infozip-l0.zip" gives "infozip_l0_zip".
                           std::string name;
                           for (char c : param.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// How a damaged or hostile archive ends: either it does not open at all, or exactly
// the listed entries fail (with the listed code, -1 for "any") and the rest extract.
struct BadCase {
  // Fixture file name, resolved through FolderOf.
  const char* Archive;
  // Passed to RunArchive as it stands. An empty string means no password.
  const char* Password;
  // When set, only the open failure is checked and the entry lists are ignored.
  bool OpenFails;
  // Entry name and expected error code, where -1 accepts any code.
  std::vector<std::pair<std::string, int32_t>> FailingEntries;
  // Paths relative to the target folder, with backslashes, checked only after extraction.
  std::vector<std::string> GoodEntries;
};

// Makes gtest print just the archive name for a failing case instead of the struct's raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.Archive; }

class BadArchive : public testing::TestWithParam<BadCase> {};

// Each case runs twice, extract then test, each with its own temp folder, and the trace tells the
// two apart.
TEST_P(BadArchive, EndsAsDesigned) {
  const BadCase& c = GetParam();
  for (const bool test : {false, true}) {
    SCOPED_TRACE(test ? "test" : "extract");
    testsupport::TempDir dir;
    const auto result = RunArchive(archivePath(c.Archive), c.Password, dir.Path(), test);
    if (c.OpenFails) {
      EXPECT_FALSE(result.Opened);
      EXPECT_FALSE(result.OpenError.empty());
      continue;
    }
    ASSERT_TRUE(result.Opened) << result.OpenError;
    std::set<std::string> expected;
    // Every listed entry must fail. ASSERT ends this run of the case when one did not.
    for (const auto& [name, code] : c.FailingEntries) {
      expected.insert(name);
      auto found = result.Failures.find(name);
      ASSERT_NE(found, result.Failures.end()) << name;
      if (code >= 0) {
        EXPECT_EQ(found->second.ErrorCode, code) << name;
      }
    }
    // The reverse check: any failure that is not listed fails the case.
    for (const auto& [name, failure] : result.Failures)
      EXPECT_TRUE(expected.count(name)) << "unexpected failure of " << name << " code " << failure.ErrorCode;
    // Only an extraction leaves files to look for.
    if (!test) {
      for (const std::string& name : c.GoodEntries) EXPECT_TRUE(runtime::fs::FileExists(dir.Join(name))) << name;
    }
  }
}

// Entries beside the damaged one in several fixtures, which must still extract.
const std::vector<std::string> kVictims = {"first.txt", "last.bin"};

INSTANTIATE_TEST_SUITE_P(
    Interop, BadArchive,
    testing::Values(BadCase{"trunc-in-central-dir.zip", "", true, {}, {}},
                    BadCase{"cd-offset-into-data.zip", "", true, {}, {}},
                    BadCase{"zip64-forced.zip", "", true, {}, {}},
                    BadCase{"flip-deflate-seed1.zip", "", false, {{"target.txt", -1}}, kVictims},
                    BadCase{"bad-crc.zip", "", false, {{"target.txt", AbZipBadCRC}}, kVictims},
                    BadCase{"local-offset-beyond-eof.zip", "", false, {{"target.txt", -1}}, kVictims},
                    // Declared sizes are not compared with decoded ones: data and CRC are
                    // intact, so the entry extracts whole.
                    BadCase{"size-lie-uncompressed.zip", "", false, {}, {"first.txt", "target.txt", "last.bin"}},
                    BadCase{"huffman-oversubscribed.zip", "", false, {{"broken.bin", -1}},
                            {"good-before.txt", "good-after.txt"}},
                    BadCase{"deflate-distance-too-far.zip", "", false, {{"broken.bin", -1}},
                            {"good-before.txt", "good-after.txt"}},
                    BadCase{"wrong-password.zip", "wrong-password", false,
                            {{"first.txt", AbInvalidPassword}, {"target.txt", AbInvalidPassword},
                             {"last.bin", AbInvalidPassword}},
                            {}},
                    BadCase{"wrong-password.zip", "right-password", false, {}, {"first.txt", "target.txt", "last.bin"}},
                    // An empty file is an archive without items.
                    BadCase{"empty-file.zip", "", false, {}, {}},
                    BadCase{"traversal-dotdot.zip", "", false, {}, {"ok.txt", "evil.txt", "a\\evil2.txt"}}),
    [](const testing::TestParamInfo<BadCase>& param) {
      // Archive names repeat (wrong-password.zip appears twice), so the index is appended to keep
      // names unique: "wrong_password_zip_9" and "wrong_password_zip_10".
      std::string name;
      for (const char* p = param.param.Archive; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name + "_" + std::to_string(param.index);
    });

// Some entries must fail, but fewer than all of them, so entries on the segments that are present
// still come through.
TEST(InteropMissingPart, ReportsTheEntriesOnTheMissingSegment) {
  testsupport::TempDir dir;
  const auto result = RunArchive(archivePath("missing-part.zip"), "", dir.Path(), false);
  ASSERT_TRUE(result.Opened) << result.OpenError;
  EXPECT_FALSE(result.Failures.empty());
  EXPECT_LT(static_cast<int32_t>(result.Failures.size()), result.ItemCount);
}

TEST(InteropTraversal, WritesNothingOutsideTheTarget) {
  // Extracting into a subfolder makes any file that escapes it show up as a sibling in outer. Only
  // the top level of outer is listed.
  testsupport::TempDir outer;
  const std::string target = outer.Join("target");
  // The target must exist before the run.
  ASSERT_TRUE(runtime::fs::ForceDirectories(target));
  const auto result = RunArchive(archivePath("traversal-dotdot.zip"), "", target, false);
  ASSERT_TRUE(result.Opened);
  const auto outside = runtime::fs::FindFiles(outer.Join("*.*"), runtime::faAnyFile);
  for (const auto& found : outside) {
    EXPECT_TRUE(found.Name == "." || found.Name == ".." || found.Name == "target") << "written outside: " << found.Name;
  }
}

// With every entry failing on the password, not even an empty file may be left at the top of the
// target.
TEST(InteropWrongPassword, WritesNothing) {
  testsupport::TempDir dir;
  const auto result = RunArchive(archivePath("wrong-password.zip"), "wrong-password", dir.Path(), false);
  ASSERT_TRUE(result.Opened);
  for (const auto& found : runtime::fs::FindFiles(dir.Join("*.*"), runtime::faAnyFile))
    EXPECT_TRUE(found.Name == "." || found.Name == "..") << "written: " << found.Name;
}

}  // namespace
