// The install sequence on the test host: real files in a scratch folder, an in-memory
// registry, recorded links and message boxes. The payload is a small archive built here
// entry by entry (stored, encrypted with the build's payload password), so a test can
// have exactly the damage it needs: a wrong CRC, a wrong password, garbage.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "build_settings.h"
#include "file_system.h"
#include "install_sequence.h"
#include "streams.h"
#include "test_host.h"
#include "test_support.h"

namespace {

using install::kPayloadResource;
using install::kProductKey;
using install::kVirtualStoreKey;
using install::TestHost;
using install::TMsgKind;
using install::TRootKey;
using testsupport::TempDir;

// Short names for the two registry roots the tests inspect.
constexpr TRootKey kLM = TRootKey::rkLocalMachine;
constexpr TRootKey kCR = TRootKey::rkClassesRoot;

// Each entry has its own leading text, so a file read back shows which entry it came from; the
// program body is much longer than the help body.
const std::string kChmBytes = "ITSF stand-in help file\n" + std::string(300, 'h');
const std::string kExeBytes = "MZ stand-in program " + std::string(5000, '\x90') + "end";

// ---- A small archive writer with the traditional encryption ------------------------

uint32_t crc32Of(const std::string& data) {
  // Reflected CRC-32: start from all ones, shift out one bit at a time, invert at the end.
  uint32_t reg = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    reg ^= c;
    // 0u - (reg & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // XORed in only for a set bit, with no branch.
    for (int k = 0; k < 8; ++k) reg = (reg >> 1) ^ (0xEDB88320u & (0u - (reg & 1u)));
  }
  return ~reg;
}

// One byte of the same CRC with no start or end inversion, since the cipher's key update works on
// raw register values.
uint32_t crcStep(uint32_t reg, uint8_t b) {
  reg ^= b;
  for (int k = 0; k < 8; ++k) reg = (reg >> 1) ^ (0xEDB88320u & (0u - (reg & 1u)));
  return reg;
}

// The PKWARE traditional cipher (APPNOTE 6.1), encrypting side.
class Cipher {
public:
  // Keys begin at fixed values and absorb each password byte in turn.
  explicit Cipher(const std::string& password) {
    for (char c : password) update(static_cast<uint8_t>(c));
  }
  std::string Encrypt(const std::string& plain) {
    std::string out(plain.size(), '\0');
    for (size_t i = 0; i < plain.size(); ++i) {
      // Each keystream byte comes from key 2 alone.
      const uint32_t t = (FKeys[2] | 2u) & 0xFFFFu;
      const uint8_t p = static_cast<uint8_t>(plain[i]);
      out[i] = static_cast<char>(p ^ static_cast<uint8_t>((t * (t ^ 1u)) >> 8));
      // The keys advance on the plain byte, so every later byte depends on all earlier plaintext;
      // this is why one Cipher must encrypt the header and then the data.
      update(p);
    }
    return out;
  }
private:
  void update(uint8_t b) {
    FKeys[0] = crcStep(FKeys[0], b);
    FKeys[1] = (FKeys[1] + (FKeys[0] & 0xFFu)) * 134775813u + 1u;
    FKeys[2] = crcStep(FKeys[2], static_cast<uint8_t>(FKeys[1] >> 24));
  }
  uint32_t FKeys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

// One entry to build: its name and plain contents.
struct Entry {
  std::string Name;
  std::string Data;
  // Added to the CRC that the headers declare: a damaged entry whose password check
  // (the CRC's high byte) still passes.
  uint32_t CrcDamage = 0;
};

// Appends little-endian integers to Out, low byte first.
struct Writer {
  std::string Out;
  void U16(uint32_t v) { Out += static_cast<char>(v & 0xFF), Out += static_cast<char>((v >> 8) & 0xFF); }
  void U32(uint32_t v) { U16(v & 0xFFFF), U16(v >> 16); }
};

// Stored entries, encrypted, DOS archive attribute, 2024-03-01 12:00:00.
std::vector<uint8_t> buildPayload(const std::vector<Entry>& entries,
                                  const std::string& password = build_settings::kPayloadPassword) {
  // The first loop encrypts every body; the second writes local headers and data, the third the
  // central directory, and then the end record follows.
  Writer w;
  std::vector<uint32_t> offsets;
  std::vector<std::string> stored;
  for (const Entry& e : entries) {
    const uint32_t crc = crc32Of(e.Data);
    // A fresh cipher per entry, so each entry's encryption restarts from the password.
    Cipher cipher(password);
    // Eleven filler bytes, then the check byte: the CRC's high byte.
    std::string body = cipher.Encrypt(std::string(11, 'f') + static_cast<char>(crc >> 24));
    body += cipher.Encrypt(e.Data);  // after the header: the cipher carries state
    // stored[i] holds the 12 encrypted header bytes followed by the encrypted data, and the
    // headers give its length as the compressed size.
    stored.push_back(body);
  }
  // Fields the local header and the central directory entry share, written the same way in both
  // places.
  auto header = [&](const Entry& e, const std::string& body) {
    w.U16(20);                                    // version needed: 2.0
    w.U16(1);                                     // flags: encrypted
    w.U16(0);                                     // method: stored
    w.U16(12 << 11);                              // time
    w.U16(((2024 - 1980) << 9) | (3 << 5) | 1);   // date
    // The check byte was taken from the true CRC, so with CrcDamage 1 the password check still
    // passes while the declared CRC no longer matches the data.
    w.U32(crc32Of(e.Data) + e.CrcDamage);
    w.U32(static_cast<uint32_t>(body.size()));
    w.U32(static_cast<uint32_t>(e.Data.size()));
    w.U16(static_cast<uint32_t>(e.Name.size()));
    w.U16(0);                                     // extra field length
  };
  for (size_t i = 0; i < entries.size(); ++i) {
    // Each local header's offset is kept for its central directory entry.
    offsets.push_back(static_cast<uint32_t>(w.Out.size()));
    w.U32(0x04034B50);
    header(entries[i], stored[i]);
    w.Out += entries[i].Name + stored[i];
  }
  // The central directory starts where the last entry's data ends.
  const uint32_t directory = static_cast<uint32_t>(w.Out.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    w.U32(0x02014B50);
    w.U16(20);  // made by: DOS, 2.0
    header(entries[i], stored[i]);
    w.U16(0);   // comment length
    w.U16(0);   // disk number
    w.U16(0);   // internal attributes
    w.U32(0x20);
    // Points the directory entry back at its local header.
    w.U32(offsets[i]);
    w.Out += entries[i].Name;
  }
  const uint32_t directorySize = static_cast<uint32_t>(w.Out.size()) - directory;
  // End record: two disk numbers, the entry count for this disk and in total, directory size and
  // offset, then a zero comment length.
  w.U32(0x06054B50);
  w.U16(0), w.U16(0);
  w.U16(static_cast<uint32_t>(entries.size())), w.U16(static_cast<uint32_t>(entries.size()));
  w.U32(directorySize), w.U32(directory), w.U16(0);
  return {w.Out.begin(), w.Out.end()};
}

// Help file first, program second, the order in which the archive holds them.
const std::vector<Entry> kPayloadEntries = {{"Tm6.chm", kChmBytes}, {"Tm6.exe", kExeBytes}};

// The good payload, registered once as the program's own resource, the way the Linux
// build carries its resources.
void registerPayload() {
  // Static, so the bytes live for the whole process and the registered pointer stays valid.
  static const std::vector<uint8_t> payload = buildPayload(kPayloadEntries);
  // The initializer runs once, so the SetUp of every test can call registerPayload while the
  // resource is registered only once.
  static const bool registered = [] {
    runtime::RegisterResource(kPayloadResource, payload.data(), static_cast<int32_t>(payload.size()));
    return true;
  }();
  (void)registered;
}

// ---- The host and the window ------------------------------------------------------

// The test host with the faults the registry-free host cannot show on its own: files
// that refuse deletion (locked, or in use) and a build without the payload resource.
class FaultyHost : public TestHost {
public:
  std::set<std::string> Undeletable;
  bool ResourceMissing = false;
  // Listed paths report failure and the file stays untouched, as a locked or in-use file would.
  bool DeleteFile(const std::string& path) override {
    if (Undeletable.count(path)) return false;
    return TestHost::DeleteFile(path);
  }
  std::unique_ptr<runtime::TStream> OpenResource(const std::string& name) override {
    // Raised the way a missing resource is, before the base host is asked.
    if (ResourceMissing) throw runtime::EResNotFound("Resource " + name + " not found");
    return TestHost::OpenResource(name);
  }
};

class RecordingMeter : public TAbMeterLink {
public:
  // Records every progress value in order; Clears counts the resets.
  void ShowProgress(uint8_t Progress) override { Shown.push_back(Progress); }
  void ClearProgress() override { ++Clears; }
  std::vector<int> Shown;
  int Clears = 0;
};

// The part of the main window the install sees; window changes go into the host's
// event log so their order against the message boxes can be checked.
class FakeForm : public TInstallForm {
public:
  // Holds the host by reference; the fixture declares host before form so that the host already
  // exists when the form is built.
  explicit FakeForm(FaultyHost& host) : FHost(host) {}
  install::THost& Host() override { return FHost; }
  std::string GetFolder() override { return Folder; }
  void HideWindow() override { FHost.Events.push_back("hide"); }
  void ShowWindow() override { FHost.Events.push_back("show"); }
  void CloseWindow() override { FHost.Events.push_back("close"); }
  // These return references, so values the install stores land in the form's public fields, which
  // the tests read after Run.
  std::string& InstallDir() override { return FInstallDir; }
  std::string& TempZipPath() override { return FTempZipPath; }
  bool& Installed() override { return FInstalled; }
  TAbMeterLink& ItemProgressMeter() override { return Meter; }

  std::string Folder;
  std::string FInstallDir;
  std::string FTempZipPath;
  bool FInstalled = false;
  RecordingMeter Meter;
private:
  FaultyHost& FHost;
};

// The exact error box text: the stage's own sentence, then the fixed advice, joined by pairs of
// carriage returns.
std::string failureText(const std::string& first) {
  return first + "\r\rSetup was unable to complete the installation.\r\rPlease ensure all open windows are closed "
                 "and try again.";
}

// Tests write paths Windows-style; they are mapped to the native file system for reading and
// writing.
std::string readFile(const std::string& windowsPath) {
  auto bytes = testsupport::ReadNativeFile(runtime::fs::NativePath(windowsPath));
  return {bytes.begin(), bytes.end()};
}

void writeFile(const std::string& windowsPath, const std::string& text) {
  testsupport::WriteNativeFile(runtime::fs::NativePath(windowsPath), {text.begin(), text.end()});
}

class InstallSequenceTest : public ::testing::Test {
protected:
  void SetUp() override {
    registerPayload();
    // The two special folders where the install places its shortcuts.
    host.SpecialFolders[install::CSIDL_COMMON_DESKTOPDIRECTORY] = "C:\\Users\\Public\\Desktop";
    host.SpecialFolders[install::CSIDL_COMMON_PROGRAMS] = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
    // Every test starts from the default destination unless it sets Folder itself.
    form.Folder = Dest();
  }
  // The destination with its trailing backslash.
  std::string Dest() const { return temp.Join("Tallymar 6\\"); }
  // A new install object for each call; ItemFailures is read after RunInstall returns.
  void Run() {
    TSetupInstall install(form);
    install.RunInstall();
    itemFailures = install.ItemFailures();
  }
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& m : host.Messages) texts.push_back(m.Text);
    return texts;
  }
  void ExpectNothingAfterExtraction() {
    EXPECT_FALSE(form.FInstalled);
    // QuickStart serves as the marker for all of the product's registry values.
    EXPECT_EQ(host.FindValue(kLM, kProductKey, "QuickStart"), nullptr) << "no registry values after a failure";
    EXPECT_TRUE(host.Links.empty());
  }

  TempDir temp;
  FaultyHost host;
  FakeForm form{host};
  int32_t itemFailures = 0;
};

// ---- The whole sequence -----------------------------------------------------------

TEST_F(InstallSequenceTest, InstallsFilesRegistryAndShortcuts) {
  form.Folder = temp.Join("Apps\\Corvane\\Tallymar 6");  // several missing levels, no trailing backslash
  // A value under the virtual store key, so its deletion can be checked below.
  host.SetString(kCR, std::string(kVirtualStoreKey) + "Columns", "Width", "10");
  Run();

  const std::string dir = temp.Join("Apps\\Corvane\\Tallymar 6\\");
  EXPECT_TRUE(form.FInstalled);
  EXPECT_TRUE(host.Messages.empty()) << (host.Messages.empty() ? "" : host.Messages[0].Text);
  EXPECT_EQ(form.FInstallDir, dir);
  // The folder typed without a trailing backslash gets one, and the temporary archive is placed
  // inside it.
  EXPECT_EQ(form.FTempZipPath, dir + "Temp.Zip");
  EXPECT_EQ(readFile(dir + "Tm6.chm"), kChmBytes);
  EXPECT_EQ(readFile(dir + "Tm6.exe"), kExeBytes);
  EXPECT_FALSE(runtime::fs::FileExists(dir + "Temp.Zip"));
  runtime::TLocalDateTime stamp;
  ASSERT_TRUE(runtime::fs::GetLastWriteTime(dir + "Tm6.exe", stamp));
  EXPECT_EQ(stamp.Year, 2024) << "the entry's stored date is kept";

  const auto* path = host.FindValue(kLM, kProductKey, "Path");
  ASSERT_NE(path, nullptr);
  EXPECT_TRUE(path->IsString);
  EXPECT_EQ(path->Text, dir);
  // Each number value the product key must hold, checked as a number and not as a string.
  const std::pair<const char*, int32_t> numbers[] = {
      {"QuickStart", 1}, {"SystemFileReset", 0}, {"UpdatePBRegister", 1}, {"ResetColumns", 1}};
  for (const auto& [name, value] : numbers) {
    const auto* v = host.FindValue(kLM, kProductKey, name);
    ASSERT_NE(v, nullptr) << name;
    EXPECT_FALSE(v->IsString) << name;
    EXPECT_EQ(v->Number, value) << name;
  }
  EXPECT_FALSE(host.RegKeyExists(kCR, kVirtualStoreKey));
  EXPECT_TRUE(host.RegKeyExists(kCR, "\\VirtualStore\\MACHINE\\Software\\Corvane")) << "only the product's copy goes";

  ASSERT_EQ(host.Links.size(), 2u);
  EXPECT_EQ(host.Links[0].File, "C:\\Users\\Public\\Desktop\\Tallymar 6.lnk");
  EXPECT_EQ(host.Links[1].File, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Tallymar 6.lnk");
  for (const auto& link : host.Links) {
    EXPECT_EQ(link.Link.Path, dir + "Tm6.exe");
    EXPECT_EQ(link.Link.WorkingDirectory, dir);
    EXPECT_EQ(link.Link.Description, "Construction Estimating System");
  }

  // The registry steps in their order, each on its own, before the shortcuts.
  const std::vector<std::string> expected = {
      "regdelete HKEY_CLASSES_ROOT\\VIRTUALSTORE\\MACHINE\\SOFTWARE\\CORVANE\\TALLYMAR",
      "regcreate HKEY_LOCAL_MACHINE\\SOFTWARE\\CORVANE\\TALLYMAR",
      "regwrite HKEY_LOCAL_MACHINE\\SOFTWARE\\CORVANE\\TALLYMAR\\Path",
      "regwrite HKEY_LOCAL_MACHINE\\SOFTWARE\\CORVANE\\TALLYMAR\\QuickStart",
      "regwrite HKEY_LOCAL_MACHINE\\SOFTWARE\\CORVANE\\TALLYMAR\\SystemFileReset",
      "regwrite HKEY_LOCAL_MACHINE\\SOFTWARE\\CORVANE\\TALLYMAR\\UpdatePBRegister",
      "regwrite HKEY_LOCAL_MACHINE\\SOFTWARE\\CORVANE\\TALLYMAR\\ResetColumns",
      "link " + host.Links[0].File,
      "link " + host.Links[1].File,
  };
  // Compared as a whole: any extra event, such as a message box, or any change of order fails the
  // test.
  EXPECT_EQ(host.Events, expected);
}

TEST_F(InstallSequenceTest, MeterIsClearedAsEachEntryStartsAndEndsEmpty) {
  Run();
  ASSERT_TRUE(form.FInstalled);
  // Once when the archive opens, once per entry.
  EXPECT_EQ(form.Meter.Clears, 3);
  ASSERT_FALSE(form.Meter.Shown.empty());
  // An item's end can be reported as 100 or more.
  EXPECT_GE(form.Meter.Shown.back(), 100) << "the item's end is reported, which the meter shows as empty";
}

// One folder spelling typed into the form, and the folder the install must settle on.
struct FolderCase {
  const char* Name;
  std::string Typed;     // relative to the scratch folder; "{}" stands for it
  std::string Expected;  // likewise
};

class FolderText : public InstallSequenceTest, public ::testing::WithParamInterface<FolderCase> {};

// Replaces only the first "{}" with the scratch folder's path.
std::string expand(const std::string& pattern, const std::string& root) {
  std::string out = pattern;
  if (size_t at = out.find("{}"); at != std::string::npos) out.replace(at, 2, root);
  return out;
}

TEST_P(FolderText, GetsOneTrailingBackslashAndNoBlanks) {
  form.Folder = expand(GetParam().Typed, temp.Path());
  Run();
  const std::string dir = expand(GetParam().Expected, temp.Path());
  EXPECT_TRUE(form.FInstalled);
  EXPECT_EQ(form.FInstallDir, dir);
  // The registry Path holds the normalised folder, not the typed text.
  EXPECT_EQ(host.FindValue(kLM, kProductKey, "Path")->Text, dir);
  EXPECT_EQ(readFile(dir + "Tm6.exe"), kExeBytes);
}

// Leading and trailing blanks and tabs go, and the folder always ends in exactly one backslash.
INSTANTIATE_TEST_SUITE_P(InstallSequence, FolderText,
                         ::testing::Values(FolderCase{"NoBackslash", "{}\\T6", "{}\\T6\\"},
                                           FolderCase{"Backslash", "{}\\T6\\", "{}\\T6\\"},
                                           FolderCase{"Blanks", "  {}\\T6 \t", "{}\\T6\\"},
                                           FolderCase{"BlanksAfterBackslash", "{}\\T6\\  ", "{}\\T6\\"}),
                         [](const auto& row) { return std::string(row.param.Name); });

// Both leftovers are read-only, so the install has to clear the attribute before it replaces them.
TEST_F(InstallSequenceTest, ReplacesReadOnlyLeftoversOfAnEarlierAttempt) {
  ASSERT_TRUE(runtime::fs::ForceDirectories(Dest()));
  writeFile(Dest() + "Temp.Zip", "old temporary archive");
  writeFile(Dest() + "Tm6.exe", "old program");
  // The old help file is longer than the new one, so a write that did not truncate would leave its
  // tail behind and fail the comparison below.
  writeFile(Dest() + "Tm6.chm", "old help, much longer than the new one would ever be " + std::string(4000, 'x'));
  ASSERT_TRUE(runtime::fs::SetAttributes(Dest() + "Temp.Zip", runtime::faReadOnly));
  ASSERT_TRUE(runtime::fs::SetAttributes(Dest() + "Tm6.exe", runtime::faReadOnly));
  Run();
  EXPECT_TRUE(form.FInstalled) << (host.Messages.empty() ? "" : host.Messages[0].Text);
  EXPECT_EQ(readFile(Dest() + "Tm6.exe"), kExeBytes);
  EXPECT_EQ(readFile(Dest() + "Tm6.chm"), kChmBytes) << "an existing help file is overwritten";
  EXPECT_FALSE(runtime::fs::FileExists(Dest() + "Temp.Zip"));
}

// Five of the six index names exist; the missing one must not count as a failure.
TEST_F(InstallSequenceTest, DeletesPriceIndexFilesReadOnlyOnesToo) {
  const char* names[] = {"Price Books\\B_List.dat", "Price Books\\B_List.dia", "Price Books\\B_List.nix",
                         "Price Lists\\P_List.dat", "Price Lists\\P_List.nix"};  // P_List.dia missing
  ASSERT_TRUE(runtime::fs::ForceDirectories(Dest() + "Price Books"));
  ASSERT_TRUE(runtime::fs::ForceDirectories(Dest() + "Price Lists"));
  for (const char* name : names) writeFile(Dest() + name, "index");
  ASSERT_TRUE(runtime::fs::SetAttributes(Dest() + "Price Books\\B_List.dia", runtime::faReadOnly));
  // A file that is read-only and hidden at once must still be deleted.
  ASSERT_TRUE(runtime::fs::SetAttributes(Dest() + "Price Lists\\P_List.nix", runtime::faReadOnly | runtime::faHidden));
  // A price book that is not an index file, and it must survive.
  writeFile(Dest() + "Price Books\\Steel.dat", "a price book");
  Run();
  EXPECT_TRUE(form.FInstalled);
  for (const char* name : names) EXPECT_FALSE(runtime::fs::FileExists(Dest() + name)) << name;
  EXPECT_TRUE(runtime::fs::FileExists(Dest() + "Price Books\\Steel.dat")) << "only the six index files go";
}

// ---- Failures ---------------------------------------------------------------------

struct FailureCase {
  const char* Name;
  // Sets up the fault on the fixture, host and form before Run; dest is the default destination
  // with its backslash.
  std::function<void(InstallSequenceTest&, FaultyHost&, FakeForm&, const std::string& dest)> Arrange;
  const char* FirstPiece;  // nullptr: no error box, the install succeeds
  // Whether the window is hidden before the box appears.
  bool HiddenFirst;
};

class InstallFailure : public InstallSequenceTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(InstallFailure, ReportsTheStageOnceAndCloses) {
  // Arrange runs before the events are cleared, so its own host calls stay out of the compared
  // tail.
  GetParam().Arrange(*this, host, form, Dest());
  host.Events.clear();
  Run();
  if (!GetParam().FirstPiece) {
    EXPECT_TRUE(form.FInstalled);
    EXPECT_TRUE(host.Messages.empty()) << host.Messages[0].Text;
    return;
  }
  EXPECT_FALSE(form.FInstalled);
  ASSERT_EQ(host.Messages.size(), 1u);
  EXPECT_EQ(host.Messages[0].Kind, TMsgKind::mkError);
  EXPECT_EQ(host.Messages[0].Text, failureText(GetParam().FirstPiece));
  // The box, then the close; for raised errors the window is hidden first.
  std::vector<std::string> tail;
  // Keeps only window and message events, dropping registry and link events.
  for (const std::string& e : host.Events)
    if (e == "hide" || e == "show" || e == "close" || e.rfind("message ", 0) == 0) tail.push_back(e);
  std::vector<std::string> expected = {"message Error: " + failureText(GetParam().FirstPiece), "close"};
  if (GetParam().HiddenFirst) expected.insert(expected.begin(), "hide");
  EXPECT_EQ(tail, expected);
}

const FailureCase kFailures[] = {
    {"FolderCannotBeCreated",
     [](InstallSequenceTest&, FaultyHost&, FakeForm& form, const std::string& dest) {
       // A file takes the destination's own name, so neither that folder nor the Sub folder under
       // it can be created.
       writeFile(dest.substr(0, dest.size() - 1), "a file where the folder should be");
       form.Folder = dest + "Sub";
     },
     "Error creating temporary files.", false},
    {"OldTempZipCannotBeDeleted",
     [](InstallSequenceTest&, FaultyHost& host, FakeForm&, const std::string& dest) {
       ASSERT_TRUE(runtime::fs::ForceDirectories(dest));
       writeFile(dest + "Temp.Zip", "locked");
       host.Undeletable.insert(dest + "Temp.Zip");
     },
     "Error creating temporary files.", false},
    {"OldProgramCannotBeDeleted",
     [](InstallSequenceTest&, FaultyHost& host, FakeForm&, const std::string& dest) {
       ASSERT_TRUE(runtime::fs::ForceDirectories(dest));
       writeFile(dest + "Tm6.exe", "running");
       host.Undeletable.insert(dest + "Tm6.exe");
     },
     "Error extracting files.", false},
    {"ResourceMissing",
     [](InstallSequenceTest&, FaultyHost& host, FakeForm&, const std::string&) { host.ResourceMissing = true; },
     "Initialisation error.", true},
    {"ArchiveCannotBeOpened",
     [](InstallSequenceTest&, FaultyHost& host, FakeForm&, const std::string&) {
       // Bytes with no archive structure at all.
       host.Resources[kPayloadResource] = std::vector<uint8_t>(2000, 0x55);
     },
     "Initialisation error.", true},
    {"EmptyDestination",
     [](InstallSequenceTest&, FaultyHost&, FakeForm& form, const std::string&) { form.Folder = "  \t "; },
     "Initialisation error.", true},
    {"WrongPasswordEndsTheWalk",
     [](InstallSequenceTest&, FaultyHost& host, FakeForm&, const std::string&) {
       // The same layout encrypted under another password, so decrypting with the build's password
       // gives the wrong header bytes.
       host.Resources[kPayloadResource] = buildPayload(kPayloadEntries, "notthepassword");
     },
     "Initialisation error.", true},
    {"LinkObjectUnavailable",
     [](InstallSequenceTest&, FaultyHost& host, FakeForm&, const std::string&) { host.LinkObjectAvailable = false; },
     "Initialisation error.", true},
    // The mend: an entry that fails on its own is a failed install, not a success.
    {"EntryCannotBeWritten",
     [](InstallSequenceTest&, FaultyHost&, FakeForm&, const std::string& dest) {
       // A folder with the help file's name, so writing that entry fails.
       ASSERT_TRUE(runtime::fs::ForceDirectories(dest + "Tm6.chm"));
     },
     "Error extracting files.", false},
    {"EntryCrcMismatch",
     [](InstallSequenceTest&, FaultyHost& host, FakeForm&, const std::string&) {
       // Only the help file's declared CRC is off, by one.
       host.Resources[kPayloadResource] = buildPayload({{"Tm6.chm", kChmBytes, 1}, {"Tm6.exe", kExeBytes}});
     },
     "Error extracting files.", false},
    // Best-effort steps: their failures never stop the install.
    {"RegistryRefused",
     [](InstallSequenceTest&, FaultyHost& host, FakeForm&, const std::string&) {
       host.SetString(kCR, kVirtualStoreKey, "Path", "x");
       // Both roots refuse writes, yet the install must still succeed with no error box.
       host.ReadOnlyRoots = {kLM, kCR};
     },
     nullptr, false},
    {"ShortcutSaveFails",
     [](InstallSequenceTest&, FaultyHost& host, FakeForm&, const std::string&) { host.LinkSaveSucceeds = false; },
     nullptr, false},
    {"PriceFileCannotBeDeleted",
     [](InstallSequenceTest&, FaultyHost& host, FakeForm&, const std::string& dest) {
       ASSERT_TRUE(runtime::fs::ForceDirectories(dest + "Price Lists"));
       writeFile(dest + "Price Lists\\P_List.dat", "in use");
       host.Undeletable.insert(dest + "Price Lists\\P_List.dat");
     },
     nullptr, false},
};

INSTANTIATE_TEST_SUITE_P(InstallSequence, InstallFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST_F(InstallSequenceTest, FolderFailureWritesNothing) {
  // The destination's parent is a file, so the first stage fails.
  writeFile(temp.Join("blocker"), "a file where the folder should be");
  form.Folder = temp.Join("blocker\\Tallymar 6");
  Run();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{failureText("Error creating temporary files.")});
  ExpectNothingAfterExtraction();
}

TEST_F(InstallSequenceTest, LockedProgramStopsBeforeAnythingIsExtracted) {
  ASSERT_TRUE(runtime::fs::ForceDirectories(Dest()));
  // The program file is held as if a copy were running.
  writeFile(Dest() + "Tm6.exe", "running");
  host.Undeletable.insert(Dest() + "Tm6.exe");
  Run();
  EXPECT_EQ(readFile(Dest() + "Tm6.exe"), "running");
  EXPECT_FALSE(runtime::fs::FileExists(Dest() + "Tm6.chm"));
  EXPECT_TRUE(runtime::fs::FileExists(Dest() + "Temp.Zip")) << "nothing is rolled back";
  ExpectNothingAfterExtraction();
}

TEST_F(InstallSequenceTest, FailedEntryStillLetsTheOthersThroughButFailsTheInstall) {
  host.Resources[kPayloadResource] = buildPayload({{"Tm6.chm", kChmBytes, 1}, {"Tm6.exe", kExeBytes}});
  Run();
  // Exactly one entry failed, the help file with the damaged CRC.
  EXPECT_EQ(itemFailures, 1);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{failureText("Error extracting files.")});
  EXPECT_EQ(readFile(Dest() + "Tm6.exe"), kExeBytes) << "the walk goes on after one entry";
  EXPECT_FALSE(runtime::fs::FileExists(Dest() + "Temp.Zip")) << "the walk ended: the temporary archive goes";
  ExpectNothingAfterExtraction();
}

TEST_F(InstallSequenceTest, RaisedErrorLeavesTheTemporaryArchive) {
  host.Resources[kPayloadResource] = buildPayload(kPayloadEntries, "notthepassword");
  Run();
  EXPECT_FALSE(runtime::fs::FileExists(Dest() + "Tm6.exe"));
  EXPECT_TRUE(runtime::fs::FileExists(Dest() + "Temp.Zip"));
  // The archive is closed, so the leftover can be replaced by the next attempt.
  EXPECT_TRUE(runtime::fs::DeleteFile(Dest() + "Temp.Zip"));
  ExpectNothingAfterExtraction();
}

TEST_F(InstallSequenceTest, RefusedRegistryStillWritesWhatItCan) {
  // Only the classes root is locked: the product values are still written.
  host.SetString(kCR, kVirtualStoreKey, "Path", "x");
  // Only the classes root refuses writes; the local machine root stays writable.
  host.ReadOnlyRoots = {kCR};
  Run();
  EXPECT_TRUE(form.FInstalled);
  EXPECT_TRUE(host.RegKeyExists(kCR, kVirtualStoreKey));
  ASSERT_NE(host.FindValue(kLM, kProductKey, "ResetColumns"), nullptr);
  EXPECT_EQ(host.Links.size(), 2u);
}

// ---- Running copy -----------------------------------------------------------------

TEST_F(InstallSequenceTest, RunningCopyIsReportedWithTheWindowHidden) {
  // A window whose title exactly matches the program's main window.
  host.Windows.insert("Tallymar 6");
  TSetupInstall install(form);
  EXPECT_TRUE(install.IsProgramRunning());
  const std::string text =
      "Installation cannot continue.\r\rEither:\r\r(a) a version of Tallymar 6 is running and should be closed down "
      "or\r\r(b) the Tallymar 6 folder is in use (e.g. by Explorer) and should be closed.";
  // The window is hidden, a beep sounds, the information box appears, then the window is shown
  // again, and nothing else happens.
  EXPECT_EQ(host.Events, (std::vector<std::string>{"hide", "beep", "message Information: " + text, "show"}));
  EXPECT_FALSE(runtime::fs::DirectoryExists(Dest())) << "nothing is written";
}

TEST_F(InstallSequenceTest, OtherWindowTitlesDoNotBlock) {
  // A title that only begins with the program's name, and an unrelated title, do not count as a
  // running copy.
  host.Windows = {"Tallymar 6 - Help", "Setup"};
  TSetupInstall install(form);
  EXPECT_FALSE(install.IsProgramRunning());
  EXPECT_TRUE(host.Events.empty());
}

TEST_F(InstallSequenceTest, ClearReadOnlyLeavesOnlyTheArchiveAttribute) {
  TSetupInstall install(form);
  writeFile(temp.Join("ro"), "x");
  writeFile(temp.Join("rw"), "x");
  ASSERT_TRUE(runtime::fs::SetAttributes(temp.Join("ro"), runtime::faReadOnly));
  // A writable file and a missing one must be accepted too, and the missing one must not be
  // created.
  install.ClearReadOnly(temp.Join("ro"));
  install.ClearReadOnly(temp.Join("rw"));
  install.ClearReadOnly(temp.Join("missing"));
  EXPECT_EQ(runtime::fs::GetAttributes(temp.Join("ro")) & runtime::faReadOnly, 0u);
  EXPECT_FALSE(runtime::fs::FileExists(temp.Join("missing")));
}

}  // namespace
