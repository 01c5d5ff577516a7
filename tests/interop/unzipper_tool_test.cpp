// The unzipper tool as a user runs it: a process with native paths, exit statuses,
// one error line per failed item, nothing written outside the target folder. Runs
// natively only (the Windows build has no shell to start it from).
#include <gtest/gtest.h>

#if defined(TM_UNZIPPER_PATH)

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "interop_support.h"
#include "sha256.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Exit stays -1 when the pipe cannot be opened or the process did not exit normally.
struct ToolRun {
  int Exit = -1;
  std::string Output;  // stdout and stderr together
};

// Quotes for a POSIX shell. Each embedded quote closes the string, adds an escaped quote and
// reopens it, so it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs the tool without a controlling terminal (setsid) and with no input, so a
// password request can never wait for a person.
ToolRun runTool(const std::vector<std::string>& args, const std::string& workDir = std::string()) {
  // The optional cd makes workDir the tool's current folder. "setsid -w" waits for the tool, so
  // the status is the tool's own. stdin comes from /dev/null, and stderr is merged into the
  // captured stdout.
  std::string command;
  if (!workDir.empty()) command = "cd " + quoted(workDir) + " && ";
  command += "setsid -w " + quoted(TM_UNZIPPER_PATH);
  for (const std::string& a : args) command += " " + quoted(a);
  command += " </dev/null 2>&1";
  ToolRun run;
  // popen runs the command through the shell. When it fails, the result keeps Exit -1 and no
  // output.
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.Output.append(buffer, n);
  const int status = ::pclose(pipe);
  // A tool ended by a signal reports -1, which matches no expected status.
  run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Unlike archivePath in the component tests, this builds a native forward-slash path.
std::string fixture(const std::string& archive) {
  return testsupport::NativeDataPath("interop/" + interop::FolderOf(archive) + "/" + archive);
}

std::string sha256Of(const fs::path& path) { return interop::Sha256Hex(testsupport::ReadNativeFile(path.string())); }

// Counts regular files at any depth. Directories are not counted, so empty folders pass as zero.
size_t filesUnder(const fs::path& dir) {
  size_t count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file()) ++count;
  return count;
}

class ToolGoodArchive : public testing::TestWithParam<std::string> {};

TEST_P(ToolGoodArchive, ListsTestsAndExtractsByteExact) {
  const auto manifest = interop::GoodManifest();
  const auto& entries = manifest.at(GetParam());
  std::vector<std::string> password;
  // The last row whose password is not "-" sets the option. Unlike passwordOf, an empty password
  // still adds "-P" with an empty value.
  for (const auto& e : entries)
    if (e.Password != "-") password = {"-P", e.Password};

  std::vector<std::string> listArgs = {"-l", fixture(GetParam())};
  const ToolRun list = runTool(listArgs);
  EXPECT_EQ(list.Exit, 0) << list.Output;
  // A substring search, so each manifest name only has to appear somewhere in the listing.
  for (const auto& e : entries) EXPECT_NE(list.Output.find(e.Entry), std::string::npos) << e.Entry;

  std::vector<std::string> testArgs = {"-t", "-q"};
  testArgs.insert(testArgs.end(), password.begin(), password.end());
  testArgs.push_back(fixture(GetParam()));
  const ToolRun test = runTool(testArgs);
  EXPECT_EQ(test.Exit, 0) << test.Output;
  // A quiet test of a good archive must print nothing at all.
  EXPECT_EQ(test.Output, "");

  testsupport::TempDir dir;
  std::vector<std::string> extractArgs = {"-q", "-d", dir.NativePath()};
  extractArgs.insert(extractArgs.end(), password.begin(), password.end());
  extractArgs.push_back(fixture(GetParam()));
  const ToolRun extract = runTool(extractArgs);
  EXPECT_EQ(extract.Exit, 0) << extract.Output;
  for (const auto& e : entries) {
    std::string name = e.Entry;
    // Manifest names may use backslashes, and the tool writes them as native '/' separators.
    for (char& c : name)
      if (c == '\\') c = '/';
    const fs::path path = fs::path(dir.NativePath()) / name;
    // Folder rows must exist as directories here, whereas the component test skips them.
    if (e.Sha256 == "-") {
      EXPECT_TRUE(fs::is_directory(path)) << e.Entry;
    } else {
      ASSERT_TRUE(fs::is_regular_file(path)) << e.Entry;
      EXPECT_EQ(sha256Of(path), e.Sha256) << e.Entry;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tool, ToolGoodArchive,
                         testing::Values("infozip-l0.zip", "infozip-l6.zip", "infozip-zipcrypto.zip",
                                         "infozip-comment-100.zip", "7z-deflate64-mx1.zip", "7z-zipcrypto-stdout.zip",
                                         "sfx-mz-stub.exe", "split64k.zip", "crafted-backslash-names.zip",
                                         "crafted-deflate-blocks.zip", "hw_shrink_text.zip",
                                         "hw_reduce_factors_text.zip", "hw_reduce1_edges.zip",
                                         "hw_implode_combos_text.zip", "hw_implode_4k2t_edges.zip",
                                         "hw_encrypted_basic.zip", "za_shrink.zip", "za_reduce2.zip"),
                         [](const testing::TestParamInfo<std::string>& param) {
                           // The same naming rule as the component suite: anything that is not a
                           // letter or digit becomes '_'.
                           std::string name;
                           for (char c : param.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// Exit status and the failing entries' lines for damaged archives.
struct ToolBadCase {
  // Fixture file name, resolved through FolderOf.
  const char* Archive;
  // Extra options, placed after the mode options and before the archive.
  std::vector<std::string> Extra;
  // Expected exit status, the same in test and extract mode.
  int Exit;
  // Each name must appear in an error line of the form "unzipper: <name>: ".
  std::vector<std::string> FailingEntries;
};

void PrintTo(const ToolBadCase& c, std::ostream* os) { *os << c.Archive; }

class ToolBadArchive : public testing::TestWithParam<ToolBadCase> {};

// Each case runs in test mode and in extract mode, giving the arguments -q, the mode, Extra, then
// the archive.
TEST_P(ToolBadArchive, ExitsAsDocumented) {
  const ToolBadCase& c = GetParam();
  for (const char* mode : {"-t", "-d"}) {
    SCOPED_TRACE(mode);
    testsupport::TempDir dir;
    std::vector<std::string> args = {"-q"};
    if (std::string(mode) == "-t")
      args.push_back("-t");
    else
      args.insert(args.end(), {"-d", dir.NativePath()});
    args.insert(args.end(), c.Extra.begin(), c.Extra.end());
    args.push_back(fixture(c.Archive));
    const ToolRun run = runTool(args);
    EXPECT_EQ(run.Exit, c.Exit) << run.Output;
    // A substring search, so the line need not start at the beginning of the output.
    for (const std::string& name : c.FailingEntries)
      EXPECT_NE(run.Output.find("unzipper: " + name + ": "), std::string::npos) << run.Output;
    // A status of 2 must come with at least one "unzipper: " message, even when no entries are
    // listed.
    if (c.Exit == 2) {
      EXPECT_NE(run.Output.find("unzipper: "), std::string::npos);
    }
  }
}

// Archive names repeat, so names are built only from the index.
INSTANTIATE_TEST_SUITE_P(
    Tool, ToolBadArchive,
    testing::Values(ToolBadCase{"trunc-in-central-dir.zip", {}, 2, {}},
                    ToolBadCase{"cd-offset-into-data.zip", {}, 2, {}},
                    ToolBadCase{"zip64-forced.zip", {}, 2, {}},
                    ToolBadCase{"bad-crc.zip", {}, 1, {"target.txt"}},
                    ToolBadCase{"flip-deflate-seed1.zip", {}, 1, {"target.txt"}},
                    ToolBadCase{"local-offset-beyond-eof.zip", {}, 1, {"target.txt"}},
                    ToolBadCase{"huffman-oversubscribed.zip", {}, 1, {"broken.bin"}},
                    ToolBadCase{"deflate-distance-too-far.zip", {}, 1, {"broken.bin"}},
                    ToolBadCase{"missing-part.zip", {}, 1, {}},
                    ToolBadCase{"wrong-password.zip", {"-P", "wrong-password"}, 1,
                                {"first.txt", "target.txt", "last.bin"}},
                    // No password given and no terminal to ask on: each item fails cleanly.
                    ToolBadCase{"wrong-password.zip", {}, 1, {"first.txt", "target.txt", "last.bin"}},
                    ToolBadCase{"wrong-password.zip", {"-P", "right-password"}, 0, {}},
                    ToolBadCase{"size-lie-uncompressed.zip", {}, 0, {}},
                    ToolBadCase{"empty-file.zip", {}, 0, {}}),
    [](const testing::TestParamInfo<ToolBadCase>& param) { return "case" + std::to_string(param.index); });

// Both archives fail as a whole with status 2, but only the ZIP64 one may mention ZIP64.
TEST(Tool, SaysWhenAnArchiveIsZip64) {
  const ToolRun zip64 = runTool({"-t", fixture("zip64-forced.zip")});
  EXPECT_EQ(zip64.Exit, 2);
  EXPECT_NE(zip64.Output.find("(ZIP64 archives are not supported)"), std::string::npos) << zip64.Output;
  const ToolRun truncated = runTool({"-t", fixture("trunc-in-central-dir.zip")});
  EXPECT_EQ(truncated.Output.find("ZIP64"), std::string::npos) << truncated.Output;
}

// The only thing directly in outer must be target, and the harmless entry must still land inside
// it.
TEST(Tool, NeverWritesOutsideTheTarget) {
  testsupport::TempDir outer;
  const fs::path target = fs::path(outer.NativePath()) / "target";
  const ToolRun run = runTool({"-q", "-d", target.string(), fixture("traversal-dotdot.zip")});
  EXPECT_EQ(run.Exit, 0) << run.Output;
  for (const auto& entry : fs::directory_iterator(outer.NativePath())) EXPECT_EQ(entry.path(), target);
  EXPECT_TRUE(fs::is_regular_file(target / "ok.txt"));
}

// Checks the whole tree, so a file in any subfolder would also fail the test.
TEST(Tool, WrongPasswordWritesNothing) {
  testsupport::TempDir dir;
  const ToolRun run = runTool({"-q", "-P", "wrong-password", "-d", dir.NativePath(), fixture("wrong-password.zip")});
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(filesUnder(dir.NativePath()), 0u);
}

// Identical archive bytes under other extensions, or none, must still test cleanly.
TEST(Tool, OpensAZipWhoseNameTellsNothing) {
  testsupport::TempDir dir;
  for (const char* name : {"archive.jar", "archive.docx", "archive"}) {
    const fs::path copy = fs::path(dir.NativePath()) / name;
    fs::copy_file(fixture("infozip-l6.zip"), copy);
    const ToolRun run = runTool({"-t", "-q", copy.string()});
    EXPECT_EQ(run.Exit, 0) << name << ": " << run.Output;
  }
}

// With -j, files from subfolders such as deep.txt land directly in the target, and no directories
// are made at its top level.
TEST(Tool, JunkPathsPutsEveryFileIntoTheTarget) {
  testsupport::TempDir dir;
  const ToolRun run = runTool({"-q", "-j", "-d", dir.NativePath(), fixture("infozip-l6.zip")});
  EXPECT_EQ(run.Exit, 0) << run.Output;
  EXPECT_TRUE(fs::is_regular_file(fs::path(dir.NativePath()) / "deep.txt"));
  EXPECT_TRUE(fs::is_regular_file(fs::path(dir.NativePath()) / "table.bin"));
  for (const auto& entry : fs::directory_iterator(dir.NativePath())) EXPECT_FALSE(entry.is_directory());
}

// With -n the 3-byte readme.txt survives. A second run without -n replaces it with the archive's
// 2100-byte readme.txt.
TEST(Tool, NeverOverwriteKeepsExistingFiles) {
  testsupport::TempDir dir;
  const fs::path readme = fs::path(dir.NativePath()) / "readme.txt";
  testsupport::WriteNativeFile(readme.string(), {'o', 'l', 'd'});
  ToolRun run = runTool({"-q", "-n", "-d", dir.NativePath(), fixture("infozip-l6.zip")});
  EXPECT_EQ(run.Exit, 0) << run.Output;
  EXPECT_EQ(testsupport::ReadNativeFile(readme.string()).size(), 3u);
  run = runTool({"-q", "-d", dir.NativePath(), fixture("infozip-l6.zip")});
  EXPECT_EQ(run.Exit, 0) << run.Output;
  EXPECT_EQ(testsupport::ReadNativeFile(readme.string()).size(), 2100u);
}

// Masks after the archive select items. "*.bin" matches data/table.bin, which keeps its path, and
// lorem-150k.txt matches neither mask.
TEST(Tool, MasksSelectItems) {
  testsupport::TempDir dir;
  const ToolRun run = runTool({"-q", "-d", dir.NativePath(), fixture("infozip-l6.zip"), "*.bin", "readme.txt"});
  EXPECT_EQ(run.Exit, 0) << run.Output;
  EXPECT_TRUE(fs::is_regular_file(fs::path(dir.NativePath()) / "data" / "table.bin"));
  EXPECT_TRUE(fs::is_regular_file(fs::path(dir.NativePath()) / "readme.txt"));
  EXPECT_FALSE(fs::exists(fs::path(dir.NativePath()) / "lorem-150k.txt"));
}

// Without -d, the tool extracts into the working folder that runTool changes to. Backslash names
// in the archive become nested folders.
TEST(Tool, DefaultTargetIsTheCurrentFolder) {
  testsupport::TempDir dir;
  const ToolRun run = runTool({"-q", fixture("crafted-backslash-names.zip")}, dir.NativePath());
  EXPECT_EQ(run.Exit, 0) << run.Output;
  EXPECT_TRUE(fs::is_regular_file(fs::path(dir.NativePath()) / "folder" / "sub" / "deeper.txt"));
}

// Usage errors and an unreadable archive exit with 2, and the latter's message names the file.
// --help exits with 0.
TEST(Tool, CommandLine) {
  const ToolRun help = runTool({"--help"});
  EXPECT_EQ(help.Exit, 0);
  EXPECT_NE(help.Output.find("usage: unzipper"), std::string::npos);
  EXPECT_EQ(runTool({}).Exit, 2);
  EXPECT_EQ(runTool({"-x", fixture("infozip-l6.zip")}).Exit, 2);
  EXPECT_EQ(runTool({"-d"}).Exit, 2);
  const ToolRun missing = runTool({"-t", "/nonexistent/none.zip"});
  EXPECT_EQ(missing.Exit, 2);
  EXPECT_NE(missing.Output.find("none.zip"), std::string::npos);
}

// The second run extracts over the files from the first. Its progress lines show stored paths with
// '/'.
TEST(Tool, QuietExtractionPrintsNothing) {
  testsupport::TempDir dir;
  const ToolRun quiet = runTool({"-q", "-d", dir.NativePath(), fixture("infozip-l6.zip")});
  EXPECT_EQ(quiet.Output, "");
  const ToolRun loud = runTool({"-d", dir.NativePath(), fixture("infozip-l6.zip")});
  EXPECT_NE(loud.Output.find("extracting: data/table.bin"), std::string::npos) << loud.Output;
}

}  // namespace

#endif
