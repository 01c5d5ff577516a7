// TestHost is the stand-in operating system of every wizard and install test, so its
// registry must behave like the real one where those tests depend on it (case,
// parents, subtree deletion, "open never creates"), its scripts must answer in order,
// and its files must be real.
#include <gtest/gtest.h>

#include "file_system.h"
#include "test_host.h"
#include "test_support.h"

namespace {

using install::TestHost;
using install::TMsgButtons;
using install::TMsgKind;
using install::TMsgResult;
using install::TRootKey;

// Short names for the two roots these tests use; the ClassesRoot checks show that each root keeps
// its own tree.
constexpr TRootKey kLM = TRootKey::rkLocalMachine;
constexpr TRootKey kCR = TRootKey::rkClassesRoot;
const std::string kProductKey = "\\SOFTWARE\\Corvane\\Tallymar\\";

// One create of a three-level path gives three stored keys, because every ancestor is listed as
// its own upper-cased entry; this is why lookups of a parent or of a differently cased path
// succeed.
TEST(TestHostRegistry, CreateMakesParentsAndIgnoresCase) {
  TestHost host;
  EXPECT_FALSE(host.RegKeyExists(kLM, kProductKey));
  host.RegCreateKey(kLM, kProductKey);
  EXPECT_TRUE(host.RegKeyExists(kLM, "\\SOFTWARE\\Corvane"));
  EXPECT_TRUE(host.RegKeyExists(kLM, "\\software\\corvane\\TALLYMAR"));
  EXPECT_FALSE(host.RegKeyExists(kCR, kProductKey)) << "roots are separate trees";
  EXPECT_EQ(host.Keys(kLM), (std::vector<std::string>{"SOFTWARE", "SOFTWARE\\CORVANE", "SOFTWARE\\CORVANE\\TALLYMAR"}));
}

TEST(TestHostRegistry, WritesNeedAnExistingKey) {
  TestHost host;
  EXPECT_FALSE(host.RegWriteString(kLM, kProductKey, "Path", "C:\\Tallymar 6\\"));
  EXPECT_FALSE(host.RegWriteInteger(kLM, kProductKey, "QuickStart", 1));
  EXPECT_FALSE(host.RegKeyExists(kLM, kProductKey)) << "a write must not create the key";

  host.RegCreateKey(kLM, kProductKey);
  EXPECT_TRUE(host.RegWriteString(kLM, kProductKey, "Path", "C:\\Tallymar 6\\"));
  EXPECT_TRUE(host.RegWriteInteger(kLM, kProductKey, "QuickStart", 1));
  EXPECT_TRUE(host.RegValueExists(kLM, kProductKey, "path"));
  EXPECT_EQ(host.RegReadString(kLM, kProductKey, "PATH"), "C:\\Tallymar 6\\");
  // FindValue returns the raw stored entry, so the test can check that an integer write keeps its
  // non-string flag and its number instead of being turned into text.
  const auto* quick = host.FindValue(kLM, kProductKey, "QuickStart");
  ASSERT_NE(quick, nullptr);
  EXPECT_FALSE(quick->IsString);
  EXPECT_EQ(quick->Number, 1);
}

// SetInteger seeds the value without a prior RegCreateKey. Reading an integer as a string then
// throws just as a missing value does, so callers of RegReadString must be ready for both cases.
TEST(TestHostRegistry, ReadingAMissingOrNonStringValueRaises) {
  TestHost host;
  EXPECT_THROW(host.RegReadString(kLM, kProductKey, "Path"), install::ERegistryException);
  host.SetInteger(kLM, kProductKey, "Path", 7);
  EXPECT_TRUE(host.RegValueExists(kLM, kProductKey, "Path"));
  EXPECT_THROW(host.RegReadString(kLM, kProductKey, "Path"), install::ERegistryException);
}

// The sibling key starts with the same text as the deleted one, so a plain string-prefix match
// would drop it too. Only the key itself and the keys below it at a backslash boundary may go, and
// the parent must stay.
TEST(TestHostRegistry, DeleteTakesSubkeysButNotSiblingsWithTheSamePrefix) {
  TestHost host;
  const std::string store = "\\VirtualStore\\MACHINE\\Software\\Corvane\\Tallymar\\";
  host.SetString(kCR, store + "Columns\\Layout", "Width", "10");
  host.RegCreateKey(kCR, "\\VirtualStore\\MACHINE\\Software\\Corvane\\TallymarOld");
  EXPECT_TRUE(host.RegDeleteKey(kCR, store));
  EXPECT_FALSE(host.RegKeyExists(kCR, store));
  EXPECT_FALSE(host.RegKeyExists(kCR, store + "Columns"));
  EXPECT_TRUE(host.RegKeyExists(kCR, "\\VirtualStore\\MACHINE\\Software\\Corvane\\TallymarOld"));
  EXPECT_TRUE(host.RegKeyExists(kCR, "\\VirtualStore\\MACHINE\\Software\\Corvane"));
  EXPECT_FALSE(host.RegDeleteKey(kCR, store)) << "deleting a missing key reports false";
}

// SetString runs before the root is marked read-only, so the value is seeded while the root can
// still be written. Afterwards, creates and writes throw ERegistryException, reads still go
// through, and a delete only reports false.
TEST(TestHostRegistry, ReadOnlyRootRefusesCreateAndWrite) {
  TestHost host;
  host.SetString(kLM, kProductKey, "Path", "E:\\Apps\\Tallymar 6\\");
  host.ReadOnlyRoots.insert(kLM);
  EXPECT_THROW(host.RegCreateKey(kLM, "\\SOFTWARE\\Other"), install::ERegistryException);
  EXPECT_THROW(host.RegWriteString(kLM, kProductKey, "Path", "X"), install::ERegistryException);
  EXPECT_THROW(host.RegWriteInteger(kLM, kProductKey, "QuickStart", 1), install::ERegistryException);
  EXPECT_EQ(host.RegReadString(kLM, kProductKey, "Path"), "E:\\Apps\\Tallymar 6\\") << "reads still work";
  EXPECT_FALSE(host.RegDeleteKey(kLM, kProductKey));
}

// One row of the parameterised table. The name becomes the test-name suffix through the lambda
// passed to INSTANTIATE_TEST_SUITE_P, and the script is loaded into MessageAnswers as the queue of
// answers.
struct MessageCase {
  const char* name;
  TMsgButtons buttons;
  std::vector<TMsgResult> script;
  TMsgResult expected;
};

class TestHostMessages : public ::testing::TestWithParam<MessageCase> {};

// With no script, the box answers as if it had been closed: OK for mbOK and No for mbYesNo. A
// scripted answer that is not one of the box's buttons gives that same answer, so mrOk on a Yes/No
// box yields mrNo.
TEST_P(TestHostMessages, AnswersFromTheScriptOrAsIfClosed) {
  const MessageCase& c = GetParam();
  TestHost host;
  host.MessageAnswers.assign(c.script.begin(), c.script.end());
  EXPECT_EQ(host.MessageBox("text", TMsgKind::mkConfirmation, c.buttons), c.expected);
  // Either the single scripted answer was taken from the queue, or there was nothing in it to
  // take.
  EXPECT_TRUE(host.MessageAnswers.empty() || c.script.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TestHostMessages,
    ::testing::Values(MessageCase{"OkUnscripted", TMsgButtons::mbOK, {}, TMsgResult::mrOk},
                      MessageCase{"YesNoUnscripted", TMsgButtons::mbYesNo, {}, TMsgResult::mrNo},
                      MessageCase{"Yes", TMsgButtons::mbYesNo, {TMsgResult::mrYes}, TMsgResult::mrYes},
                      MessageCase{"No", TMsgButtons::mbYesNo, {TMsgResult::mrNo}, TMsgResult::mrNo},
                      MessageCase{"OkOnYesNoBox", TMsgButtons::mbYesNo, {TMsgResult::mrOk}, TMsgResult::mrNo},
                      MessageCase{"YesOnOkBox", TMsgButtons::mbOK, {TMsgResult::mrYes}, TMsgResult::mrOk}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Events holds beeps, messages and shell opens in one list, in call order, with each message's
// kind written as Confirm or Error before its text. The open is recorded even when
// ShellOpenSucceeds is false, and the two scripted answers are used up in order.
TEST(TestHostRecording, KeepsTheOrderOfUserVisibleCalls) {
  TestHost host;
  host.MessageAnswers = {TMsgResult::mrYes, TMsgResult::mrNo};
  host.Beep();
  EXPECT_EQ(host.MessageBox("Cancel Installing Tallymar 6", TMsgKind::mkConfirmation, TMsgButtons::mbYesNo),
            TMsgResult::mrYes);
  EXPECT_EQ(host.MessageBox("second", TMsgKind::mkError, TMsgButtons::mbYesNo), TMsgResult::mrNo);
  host.ShellOpenSucceeds = false;
  EXPECT_FALSE(host.ShellOpen("c:\\tallymar 6\\tm6.exe"));
  EXPECT_EQ(host.Events, (std::vector<std::string>{"beep", "message Confirm: Cancel Installing Tallymar 6",
                                                   "message Error: second", "open c:\\tallymar 6\\tm6.exe"}));
  EXPECT_EQ(host.Beeps, 1);
  ASSERT_EQ(host.Messages.size(), 2u);
  EXPECT_EQ(host.Messages[1].Kind, TMsgKind::mkError);
}

// Each call takes one FolderAnswers entry. A string fills chosen and returns true, while nullopt
// returns false and leaves chosen untouched. Once the queue is empty, the call also cancels. All
// three calls are logged with their title and initial folder.
TEST(TestHostFolderDialog, ScriptedChoicesThenCancel) {
  TestHost host;
  host.FolderAnswers = {std::string("D:\\Work"), std::nullopt};
  std::string chosen = "unchanged";
  EXPECT_TRUE(host.BrowseForFolder("Destination Folder", "C:\\Tallymar 6\\", chosen));
  EXPECT_EQ(chosen, "D:\\Work");
  chosen = "unchanged";
  EXPECT_FALSE(host.BrowseForFolder("Destination Folder", "D:\\Work", chosen));
  EXPECT_FALSE(host.BrowseForFolder("Destination Folder", "D:\\Work", chosen)) << "an empty script cancels";
  EXPECT_EQ(chosen, "unchanged");
  ASSERT_EQ(host.BrowseCalls.size(), 3u);
  EXPECT_EQ(host.BrowseCalls[0].InitialFolder, "C:\\Tallymar 6\\");
  EXPECT_EQ(host.BrowseCalls[0].Title, "Destination Folder");
}

// WindowExists needs the exact title, and an unset CSIDL gives an empty path. Only a successful
// save is added to Links. Setting LinkSaveSucceeds to false makes the save return false without a
// record, and setting LinkObjectAvailable to false makes it throw EShellLinkException.
TEST(TestHostShell, LinksWindowsAndSpecialFolders) {
  TestHost host;
  host.Windows.insert("Tallymar 6");
  EXPECT_TRUE(host.WindowExists("Tallymar 6"));
  EXPECT_FALSE(host.WindowExists("Tallymar 6 - Estimate")) << "titles match exactly";
  host.SpecialFolders[install::CSIDL_COMMON_PROGRAMS] = "C:\\ProgramData\\Programs";
  EXPECT_EQ(host.SpecialFolderPath(install::CSIDL_COMMON_PROGRAMS), "C:\\ProgramData\\Programs");
  EXPECT_EQ(host.SpecialFolderPath(install::CSIDL_COMMON_DESKTOPDIRECTORY), "");

  install::TShellLink link{"C:\\T\\Tm6.exe", "C:\\T\\", "Construction Estimating System"};
  EXPECT_TRUE(host.SaveShellLink(link, "C:\\Desk\\Tallymar 6.lnk"));
  host.LinkSaveSucceeds = false;
  EXPECT_FALSE(host.SaveShellLink(link, "C:\\Menu\\Tallymar 6.lnk"));
  host.LinkObjectAvailable = false;
  EXPECT_THROW(host.SaveShellLink(link, "C:\\Other.lnk"), install::EShellLinkException);
  ASSERT_EQ(host.Links.size(), 1u);
  EXPECT_EQ(host.Links[0].File, "C:\\Desk\\Tallymar 6.lnk");
  EXPECT_EQ(host.Links[0].Link.WorkingDirectory, "C:\\T\\");
}

// Unlike the registry, files live on the real disk under a temporary folder. ForceFolders creates
// all three levels of the backslash-separated path in one call.
TEST(TestHostFiles, RealFilesThroughTheFileSystemLayer) {
  testsupport::TempDir dir;
  TestHost host;
  const std::string folder = dir.Join("a\\b\\c");
  EXPECT_FALSE(host.FolderExists(folder));
  EXPECT_TRUE(host.ForceFolders(folder));
  EXPECT_TRUE(host.FolderExists(folder));

  const std::string file = folder + "\\Temp.Zip";
  runtime::TMemoryStream source({'P', 'K', 5, 6});
  source.SetPosition(2);  // the whole stream is copied, wherever it stands
  host.WriteStreamToFile(source, file);
  EXPECT_TRUE(host.FileExists(file));
  EXPECT_EQ(runtime::fs::FileSize(file), 4);

  // The attributes are set through the file-system layer directly, so that SetArchiveAttributeOnly
  // has read-only and hidden bits to clear; afterwards, both bits read as zero.
  ASSERT_TRUE(runtime::fs::SetAttributes(file, runtime::faReadOnly | runtime::faHidden));
  EXPECT_NE(host.FileAttributes(file) & runtime::faReadOnly, 0u);
  EXPECT_TRUE(host.SetArchiveAttributeOnly(file));
  EXPECT_EQ(host.FileAttributes(file) & (runtime::faReadOnly | runtime::faHidden), 0u);
  EXPECT_TRUE(host.DeleteFile(file));
  EXPECT_FALSE(host.FileExists(file));
  // Deleting a file that is already gone returns false, and its attributes read as
  // kInvalidAttributes rather than zero.
  EXPECT_FALSE(host.DeleteFile(file));
  EXPECT_EQ(host.FileAttributes(file), runtime::kInvalidAttributes);
}

// The missing folder is not created for the caller; WriteStreamToFile throws EFCreateError instead
// of returning false.
TEST(TestHostFiles, WritingIntoAMissingFolderRaises) {
  testsupport::TempDir dir;
  TestHost host;
  runtime::TMemoryStream source({1, 2, 3});
  EXPECT_THROW(host.WriteStreamToFile(source, dir.Join("missing\\Temp.Zip")), runtime::EFCreateError);
}

// OpenResource finds names both in the host's own Resources map and among resources registered
// with the runtime, and throws EResNotFound when the name is in neither.
TEST(TestHostResources, OwnTableThenRegisteredThenMissing) {
  TestHost host;
  host.Resources["INFORMATION"] = {'{', '\\', 'r', 't', 'f'};
  auto info = host.OpenResource("INFORMATION");
  EXPECT_EQ(info->Size(), 5);

  static const char registered[] = "registered bytes";
  // sizeof minus one leaves out the terminating zero, so the resource holds exactly the 16 text
  // characters that are read back and compared below.
  runtime::RegisterResource("TESTHOST_REGISTERED", registered, sizeof registered - 1);
  auto reg = host.OpenResource("TESTHOST_REGISTERED");
  std::string read(static_cast<size_t>(reg->Size()), '\0');
  reg->ReadBuffer(read.data(), reg->Size());
  EXPECT_EQ(read, "registered bytes");

  EXPECT_THROW(host.OpenResource("NO_SUCH_RESOURCE"), runtime::EResNotFound);
}

}  // namespace
