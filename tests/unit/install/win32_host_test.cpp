// Win32Host against the real (Wine) registry, shell and file system: the calls the
// install relies on must round-trip, and the shortcut must be a file the shell can
// read back. Only in the Windows build.
#ifdef _WIN32
#include "win32/win32_api.h"

#include <gtest/gtest.h>

#include "file_system.h"
#include "test_support.h"
#include "win32/win32_host.h"

namespace {

using install::TRootKey;
using install::Win32Host;

// A dedicated test key under LocalMachine, so the tests touch only a subtree that they create and
// remove themselves.
constexpr TRootKey kLM = TRootKey::rkLocalMachine;
const std::string kTestKey = "\\SOFTWARE\\Corvane\\TallymarHostTest\\";

// COM as the installer initialises it, for the link tests.
class ComApartment {
public:
  // SUCCEEDED also covers the case where COM was already initialised on this thread, which still
  // needs its matching CoUninitialize; a failed init skips the uninitialise.
  ComApartment() : FInitialised(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComApartment() {
    if (FInitialised) CoUninitialize();
  }
private:
  bool FInitialised;
};

// Both SetUp and TearDown delete the test key, so a leftover key from an earlier run cannot make
// the first RegKeyExists true; the result is ignored because the key is usually absent.
class Win32HostRegistry : public ::testing::Test {
protected:
  void SetUp() override { host.RegDeleteKey(kLM, kTestKey); }
  void TearDown() override { host.RegDeleteKey(kLM, kTestKey); }
  Win32Host host;
};

TEST_F(Win32HostRegistry, RoundTripsStringsAndIntegers) {
  EXPECT_FALSE(host.RegKeyExists(kLM, kTestKey));
  EXPECT_FALSE(host.RegWriteString(kLM, kTestKey, "Path", "C:\\Tallymar 6\\")) << "writes never create the key";
  // Creating a key two levels deeper also creates the test key itself, as the next check shows.
  host.RegCreateKey(kLM, kTestKey + "Deep\\Er");
  EXPECT_TRUE(host.RegKeyExists(kLM, kTestKey));

  EXPECT_FALSE(host.RegValueExists(kLM, kTestKey, "Path"));
  EXPECT_TRUE(host.RegWriteString(kLM, kTestKey, "Path", "C:\\Tallymar 6\\"));
  EXPECT_TRUE(host.RegValueExists(kLM, kTestKey, "Path"));
  EXPECT_EQ(host.RegReadString(kLM, kTestKey, "Path"), "C:\\Tallymar 6\\");
  // An empty string round-trips as an empty result, not as a missing-value error.
  EXPECT_TRUE(host.RegWriteString(kLM, kTestKey, "Empty", ""));
  EXPECT_EQ(host.RegReadString(kLM, kTestKey, "Empty"), "");

  EXPECT_TRUE(host.RegWriteInteger(kLM, kTestKey, "QuickStart", 1));
  EXPECT_THROW(host.RegReadString(kLM, kTestKey, "QuickStart"), install::ERegistryException);
  EXPECT_THROW(host.RegReadString(kLM, kTestKey, "Missing"), install::ERegistryException);

  // The raw data: REG_SZ with its terminating zero, REG_DWORD of four bytes.
  HKEY key = nullptr;
  // This goes around the host to the raw API, with no leading backslash. With a null buffer, the
  // size query reports the stored length including the zero: fourteen characters plus one, 15
  // bytes, which is what sizeof of the literal gives.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\TallymarHostTest", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  ASSERT_EQ(RegQueryValueExA(key, "Path", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, sizeof "C:\\Tallymar 6\\");
  DWORD number = 0;
  size = sizeof number;
  ASSERT_EQ(RegQueryValueExA(key, "QuickStart", nullptr, &type, reinterpret_cast<BYTE*>(&number), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(number, 1u);
  RegCloseKey(key);
}

// A key holding nested subkeys and a value at its deepest level must go in one call. A second
// delete of the now-missing key reports false.
TEST_F(Win32HostRegistry, DeletesAKeyWithItsSubkeys) {
  host.RegCreateKey(kLM, kTestKey + "A\\B\\C");
  host.RegCreateKey(kLM, kTestKey + "D");
  ASSERT_TRUE(host.RegWriteInteger(kLM, kTestKey + "A\\B\\C", "Level", 3));
  EXPECT_TRUE(host.RegDeleteKey(kLM, kTestKey));
  EXPECT_FALSE(host.RegKeyExists(kLM, kTestKey));
  EXPECT_TRUE(host.RegKeyExists(kLM, "\\SOFTWARE\\Corvane")) << "the parent stays";
  EXPECT_FALSE(host.RegDeleteKey(kLM, kTestKey));
}

// Both common folders the shortcuts go into must resolve to a non-empty path that already exists.
TEST(Win32HostShell, SpecialFoldersExist) {
  Win32Host host;
  for (int csidl : {install::CSIDL_COMMON_DESKTOPDIRECTORY, install::CSIDL_COMMON_PROGRAMS}) {
    std::string path = host.SpecialFolderPath(csidl);
    ASSERT_FALSE(path.empty()) << csidl;
    EXPECT_TRUE(host.FolderExists(path)) << path;
  }
}

// Reading the saved file back through a separate IShellLinkA and IPersistFile shows that the host
// wrote a real shortcut rather than just creating a file.
TEST(Win32HostShell, SavesAShortcutTheShellReadsBack) {
  ComApartment com;
  testsupport::TempDir dir;
  Win32Host host;
  install::TShellLink link{dir.Join("Tm6.exe"), dir.Path() + "\\", "Construction Estimating System"};
  const std::string file = dir.Join("Tallymar 6.lnk");
  EXPECT_TRUE(host.SaveShellLink(link, file));
  ASSERT_TRUE(host.FileExists(file));

  IShellLinkA* shellLink = nullptr;
  ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                         reinterpret_cast<void**>(&shellLink))));
  IPersistFile* persist = nullptr;
  ASSERT_TRUE(SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))));
  // Each char becomes one wchar_t, so the wide path matches the narrow one only for ASCII names.
  std::wstring widePath(file.begin(), file.end());
  ASSERT_TRUE(SUCCEEDED(persist->Load(widePath.c_str(), STGM_READ)));
  char text[MAX_PATH] = {};
  shellLink->GetDescription(text, MAX_PATH);
  EXPECT_STREQ(text, "Construction Estimating System");
  shellLink->GetWorkingDirectory(text, MAX_PATH);
  std::string folder = text;
  // The shell may give the working directory back without its trailing backslash, so one is added
  // before comparing it with the link's value, which ends in one.
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  EXPECT_EQ(folder, link.WorkingDirectory);
  persist->Release();
  shellLink->Release();
}

TEST(Win32HostShell, WindowLookupMatchesTheExactTitle) {
  Win32Host host;
  HWND window = CreateWindowExA(0, "STATIC", "Tallymar 6 host test", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
  // Wine without a display cannot make windows at all; the lookup needs one.
  if (!window) GTEST_SKIP() << "no window station to create a window on";
  // A title that is only a prefix must not match, and once the window is destroyed the lookup must
  // fail.
  EXPECT_TRUE(host.WindowExists("Tallymar 6 host test"));
  EXPECT_FALSE(host.WindowExists("Tallymar 6 host"));
  DestroyWindow(window);
  EXPECT_FALSE(host.WindowExists("Tallymar 6 host test"));
}

TEST(Win32HostResources, MissingResourceRaises) {
  Win32Host host;
  // The real host raises the same exception type as the test host when a name is not found.
  EXPECT_THROW(host.OpenResource("NO_SUCH_RESOURCE"), runtime::EResNotFound);
}

}  // namespace
#endif  // _WIN32
