// Drives Setup.exe the way a user would, under Wine on a virtual display: starts it,
// finds its controls by caption, clicks them with the messages a mouse click produces,
// answers its message boxes, and then checks what the install left on the machine:
// the files, the registry, the shortcuts, and whether the installed program starts.
// Every page a scenario passes is saved as a BMP of the Setup window (tests/e2e/
// run_scenarios.sh turns them into PNGs).
//
//   driver.exe SETUP.EXE PAYLOAD_DIR SHOTS_DIR SCENARIO...
//
// PAYLOAD_DIR holds the stand-in Tm6.exe and Tm6.chm the installed files must equal.
// Scenarios run in order in one Wine prefix; each cleans the state it depends on first.
// The exit code is the number of failed scenarios.
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <objbase.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// ---- Settings of the walk -----------------------------------------------------------

// Wine on a busy machine is slow: a cold start of Setup can take a minute.
constexpr DWORD kStartTimeout = 180000;
constexpr DWORD kStepTimeout = 60000;
constexpr DWORD kInstallTimeout = 300000;
// How long "the program did not start" is watched for.
constexpr DWORD kNoLaunchWatch = 8000;

constexpr char kProductKey[] = "SOFTWARE\\Corvane\\Tallymar";
constexpr char kVirtualStoreKey[] = "VirtualStore\\MACHINE\\Software\\Corvane\\Tallymar";
constexpr char kProgramTitle[] = "Tallymar 6";
constexpr char kLicenceBox[] = "I agree to the terms of the licence agreement.";
constexpr char kRunBox[] = "Run Tallymar 6 after installation.";
constexpr char kFailureTail[] =
    "\r\rSetup was unable to complete the installation.\r\rPlease ensure all open windows are closed and try again.";
constexpr char kRunningCopyText[] =
    "Installation cannot continue.\r\rEither:\r\r(a) a version of Tallymar 6 is running and should be closed down "
    "or\r\r(b) the Tallymar 6 folder is in use (e.g. by Explorer) and should be closed.";

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string format(const char* pattern, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, pattern);
  vsnprintf(buffer, sizeof buffer, pattern, args);
  va_end(args);
  return buffer;
}

void check(bool condition, const std::string& what) {
  if (!condition) throw Failure(what);
}

void log(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Shows CR and LF so a message text difference can be read in the log.
std::string visible(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

// Sleeps while keeping this thread's own windows (the fake running copy) responsive.
void pause(DWORD ms) {
  const DWORD end = GetTickCount() + ms;
  for (;;) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    const DWORD now = GetTickCount();
    if (static_cast<LONG>(end - now) <= 0) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now < 50 ? end - now : 50, QS_ALLINPUT);
  }
}

// Polls until found() gives true; false after timeout.
bool waitFor(DWORD timeout, const std::function<bool()>& found) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (found()) return true;
    if (GetTickCount() - start > timeout) return false;
    pause(100);
  }
}

std::string windowText(HWND window) {
  // WM_GETTEXT rather than GetWindowText: the latter does not ask another process's
  // controls for their text.
  const LRESULT length = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  const LRESULT got = SendMessageA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(got));
  return text;
}

std::string className(HWND window) {
  char name[128] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// Shown on screen: the window and every parent visible.
bool shown(HWND window) { return IsWindowVisible(window) != FALSE; }

BOOL CALLBACK collectWindow(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

std::vector<HWND> descendants(HWND parent) {
  std::vector<HWND> found;
  EnumChildWindows(parent, collectWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

std::vector<HWND> topLevelWindowsOf(DWORD processId) {
  std::vector<HWND> all, found;
  EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&all));
  for (HWND window : all) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == processId) found.push_back(window);
  }
  return found;
}

// What the screen shows of a window, frame and title bar included, as a 24-bit BMP.
bool saveWindowBitmap(HWND window, const char* file) {
  RECT area;
  if (!GetWindowRect(window, &area)) return false;
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as BMP files store it
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool saved = false;
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    // What the screen shows, frame and title bar included.
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    SelectObject(memory, old);
    GdiFlush();
    const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    BITMAPFILEHEADER header = {};
    header.bfType = 0x4D42;
    header.bfOffBits = sizeof header + sizeof info.bmiHeader;
    header.bfSize = header.bfOffBits + stride * static_cast<DWORD>(height);
    if (FILE* out = std::fopen(file, "wb")) {
      saved = std::fwrite(&header, sizeof header, 1, out) == 1 &&
              std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out) == 1 &&
              std::fwrite(bits, stride * static_cast<DWORD>(height), 1, out) == 1;
      std::fclose(out);
    }
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return saved;
}

// Numbered screenshots of one scenario: SHOTS_DIR\<scenario>-<nn>-<name>.bmp.
class Camera {
public:
  Camera(const std::string& dir, const std::string& scenario) : FDir(dir), FScenario(scenario) {}
  void Shot(HWND window, const std::string& name) {
    char file[MAX_PATH];
    std::snprintf(file, sizeof file, "%s\\%s-%02d-%s.bmp", FDir.c_str(), FScenario.c_str(), ++FCount, name.c_str());
    if (!saveWindowBitmap(window, file)) log(std::string("  (screenshot failed: ") + file + ")");
  }
private:
  std::string FDir;
  std::string FScenario;
  int FCount = 0;
};

// ---- Setup as a process and a window ------------------------------------------------

class SetupRun {
public:
  SetupRun(const std::string& exe, Camera& camera) : FCamera(camera) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    std::string commandLine = "\"" + exe + "\"";
    check(CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                         &FProcess) != FALSE,
          format("cannot start %s (error %lu)", exe.c_str(), GetLastError()));
    CloseHandle(FProcess.hThread);
    check(waitFor(kStartTimeout, [&] { return (FMain = findTopLevel("Setup", nullptr)) != nullptr && shown(FMain); }),
          "the Setup window did not appear");
    pause(500);  // first paint
  }
  ~SetupRun() {
    if (!Exited()) {
      TerminateProcess(FProcess.hProcess, 99);
      WaitForSingleObject(FProcess.hProcess, 10000);
    }
    CloseHandle(FProcess.hProcess);
  }
  SetupRun(const SetupRun&) = delete;
  SetupRun& operator=(const SetupRun&) = delete;

  HWND Main() const { return FMain; }
  bool Exited() const { return WaitForSingleObject(FProcess.hProcess, 0) == WAIT_OBJECT_0; }
  bool WaitExit(DWORD timeout) { return WaitForSingleObject(FProcess.hProcess, timeout) == WAIT_OBJECT_0; }

  // A top-level window of Setup with this title (and class, when given).
  HWND findTopLevel(const char* title, const char* windowClass) const {
    for (HWND w : topLevelWindowsOf(FProcess.dwProcessId))
      if (windowText(w) == title && (!windowClass || className(w) == windowClass)) return w;
    return nullptr;
  }

  // The visible control of the main window with this caption, or null.
  HWND Control(const std::string& caption) const {
    for (HWND w : descendants(FMain))
      if (shown(w) && windowText(w) == caption) return w;
    return nullptr;
  }
  HWND WaitControl(const std::string& caption, DWORD timeout = kStepTimeout) const {
    HWND found = nullptr;
    check(waitFor(timeout, [&] { return (found = Control(caption)) != nullptr; }),
          "no visible control \"" + caption + "\"");
    return found;
  }
  // The visible controls of a window class, in Z order.
  std::vector<HWND> Controls(const char* windowClass) const {
    std::vector<HWND> found;
    for (HWND w : descendants(FMain))
      if (shown(w) && _stricmp(className(w).c_str(), windowClass) == 0) found.push_back(w);
    return found;
  }

  // A click as the mouse gives it: press and release on the button, which then
  // notifies its parent (and toggles itself when it is a check box). Posted, because
  // the click may open a modal box or run the whole install before it returns.
  void Click(const std::string& caption) {
    HWND button = WaitControl(caption);
    check(IsWindowEnabled(button) != FALSE, "\"" + caption + "\" is disabled");
    PostMessageA(button, BM_CLICK, 0, 0);
    pause(300);
  }
  bool Checked(const std::string& caption) const {
    HWND box = Control(caption);
    check(box != nullptr, "no check box \"" + caption + "\"");
    return SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  void SetChecked(const std::string& caption, bool ticked) {
    if (Checked(caption) == ticked) return;
    Click(caption);
    check(waitFor(kStepTimeout, [&] { return Checked(caption) == ticked; }), "\"" + caption + "\" did not change");
  }

  // The page on show, from the buttons and the controls only one page has.
  int Page() const {
    if (Control("Close")) return 5;
    if (Control("Finish")) return 4;
    if (Control("Use Current Location")) return 3;
    if (Control(kLicenceBox)) return 2;
    HWND back = Control("< Back");
    if (back && Control("Next >")) return IsWindowEnabled(back) ? 1 : 0;
    return -1;
  }
  void WaitPage(int page, DWORD timeout = kStepTimeout) {
    check(waitFor(timeout, [&] { return Page() == page; }), format("page %d did not appear (on page %d)", page, Page()));
    pause(400);  // let it paint before it is photographed
  }

  // The destination field: the one single-line edit of page 3.
  HWND FolderField() const {
    for (HWND edit : Controls("Edit"))
      if (!(GetWindowLongA(edit, GWL_STYLE) & ES_MULTILINE)) return edit;
    throw Failure("no destination field on page 3");
  }
  std::string ReviewText() const {
    for (HWND edit : Controls("Edit"))
      if (GetWindowLongA(edit, GWL_STYLE) & ES_MULTILINE) return windowText(edit);
    throw Failure("no review on page 4");
  }

  // A message box of Setup: its text, then OK (or the button given).
  HWND WaitBox(const char* title, DWORD timeout = kStepTimeout) {
    HWND box = nullptr;
    check(waitFor(timeout, [&] { return (box = findTopLevel(title, "#32770")) != nullptr && shown(box); }),
          std::string("no \"") + title + "\" box");
    pause(400);
    return box;
  }
  static std::string BoxText(HWND box) {
    std::string longest;
    for (HWND w : descendants(box))
      if (_stricmp(className(w).c_str(), "Static") == 0) {
        std::string text = windowText(w);
        if (text.size() > longest.size()) longest = text;
      }
    return longest;
  }
  static void Answer(HWND box, const char* button) {
    for (HWND w : descendants(box))
      if (windowText(w) == button) {
        PostMessageA(w, BM_CLICK, 0, 0);
        pause(300);
        return;
      }
    throw Failure(std::string("no button ") + button + " in the box");
  }

  // Photographs the Setup window (or one of its boxes).
  void Shot(const std::string& name, HWND window = nullptr) { FCamera.Shot(window ? window : FMain, name); }

private:
  PROCESS_INFORMATION FProcess = {};
  HWND FMain = nullptr;
  Camera& FCamera;
};

// ---- The machine's state ------------------------------------------------------------

std::string readWholeFile(const std::string& path, bool& ok) {
  std::string data;
  ok = false;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return data;
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) data.append(buffer, got);
  CloseHandle(file);
  ok = true;
  return data;
}

void writeWholeFile(const std::string& path, const std::string& data, DWORD attributes = FILE_ATTRIBUTE_ARCHIVE) {
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  check(file != INVALID_HANDLE_VALUE, "cannot write " + path);
  DWORD written = 0;
  WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
  CloseHandle(file);
  check(SetFileAttributesA(path.c_str(), attributes) != FALSE, "cannot set attributes of " + path);
}

bool fileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Removes a folder and everything in it (read-only files too).
void removeTree(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string path = folder + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        removeTree(path);
      } else {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(folder.c_str());
}

void makeFolders(const std::string& folder) {
  check(SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr) == ERROR_SUCCESS || GetFileAttributesA(folder.c_str()) !=
                                                                                        INVALID_FILE_ATTRIBUTES,
        "cannot create " + folder);
}

void deleteKeyTree(HKEY root, const char* key) { RegDeleteTreeA(root, key); }

void setRecordedPath(const std::string& path) {
  HKEY key = nullptr;
  check(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
            ERROR_SUCCESS,
        "cannot create the product key");
  RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                 static_cast<DWORD>(path.size() + 1));
  RegCloseKey(key);
}

void seedVirtualStore() {
  HKEY key = nullptr;
  const std::string sub = std::string(kVirtualStoreKey) + "\\Columns";
  check(RegCreateKeyExA(HKEY_CLASSES_ROOT, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
            ERROR_SUCCESS,
        "cannot seed the VirtualStore key");
  const DWORD width = 10;
  RegSetValueExA(key, "Width", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&width), sizeof width);
  RegCloseKey(key);
}

bool keyExists(HKEY root, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, name, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

std::string specialFolder(int csidl) {
  char path[MAX_PATH + 1] = {};
  check(SHGetSpecialFolderPathA(nullptr, path, csidl, TRUE) != FALSE, format("no special folder %#x", csidl));
  return path;
}

std::string shortcutPath(int csidl) { return specialFolder(csidl) + "\\Tallymar 6.lnk"; }

std::string lowerCase(std::string text) {
  if (!text.empty()) CharLowerBuffA(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// The machine as a fresh one would be for the product: no key, no shortcuts, no
// running copy, no install folder.
void cleanMachine(const std::string& folder) {
  deleteKeyTree(HKEY_LOCAL_MACHINE, kProductKey);
  deleteKeyTree(HKEY_CLASSES_ROOT, kVirtualStoreKey);
  DeleteFileA(shortcutPath(CSIDL_COMMON_DESKTOPDIRECTORY).c_str());
  DeleteFileA(shortcutPath(CSIDL_COMMON_PROGRAMS).c_str());
  if (!folder.empty()) removeTree(folder);
}

HWND programWindow() { return FindWindowA(nullptr, kProgramTitle); }

void closeProgramWindows() {
  for (int i = 0; i < 10; ++i) {
    HWND window = programWindow();
    if (!window) return;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    PostMessageA(window, WM_CLOSE, 0, 0);
    waitFor(10000, [&] { return programWindow() != window; });
  }
}

// ---- Checks of an install -----------------------------------------------------------

struct Context {
  std::string SetupExe;
  std::string PayloadDir;
  std::string ShotsDir;
  std::string Root = "C:\\E2E";
};

void checkInstalledFiles(const Context& ctx, const std::string& folder) {
  for (const char* name : {"Tm6.exe", "Tm6.chm"}) {
    bool okExpected = false, okInstalled = false;
    const std::string expected = readWholeFile(ctx.PayloadDir + "\\" + name, okExpected);
    const std::string installed = readWholeFile(folder + name, okInstalled);
    check(okExpected, std::string("cannot read the stand-in ") + name);
    check(okInstalled, std::string(name) + " was not installed in " + folder);
    check(installed == expected, format("%s differs from the stand-in (%u bytes, expected %u)", name,
                                        static_cast<unsigned>(installed.size()), static_cast<unsigned>(expected.size())));
  }
  check(!fileExists(folder + "Temp.Zip"), "Temp.Zip is still there");
}

void checkRegistry(const std::string& folder) {
  HKEY key = nullptr;
  check(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, &key) == ERROR_SUCCESS, "no product key");
  char text[1024] = {};
  DWORD type = 0, size = sizeof text;
  const LONG pathResult = RegQueryValueExA(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  const std::pair<const char*, DWORD> numbers[] = {
      {"QuickStart", 1}, {"SystemFileReset", 0}, {"UpdatePBRegister", 1}, {"ResetColumns", 1}};
  std::string wrong;
  for (const auto& [name, value] : numbers) {
    DWORD data = 0xFFFFFFFF, dataType = 0, dataSize = sizeof data;
    if (RegQueryValueExA(key, name, nullptr, &dataType, reinterpret_cast<BYTE*>(&data), &dataSize) != ERROR_SUCCESS ||
        dataType != REG_DWORD || data != value)
      wrong += format(" %s=%lu(type %lu)", name, data, dataType);
  }
  RegCloseKey(key);
  check(pathResult == ERROR_SUCCESS && type == REG_SZ && folder == text,
        "registry Path is \"" + std::string(text) + "\", expected \"" + folder + "\"");
  check(wrong.empty(), "registry values wrong:" + wrong);
  check(!keyExists(HKEY_CLASSES_ROOT, kVirtualStoreKey), "the VirtualStore copy of the key is still there");
}

void checkShortcut(int csidl, const std::string& folder) {
  const std::string file = shortcutPath(csidl);
  check(fileExists(file), "no shortcut " + file);
  IShellLinkA* link = nullptr;
  check(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link))),
        "no shell link object");
  IPersistFile* persist = nullptr;
  std::string target, directory;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
    wchar_t wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH);
    if (SUCCEEDED(persist->Load(wide, STGM_READ))) {
      char buffer[MAX_PATH] = {};
      if (SUCCEEDED(link->GetPath(buffer, MAX_PATH, nullptr, SLGP_RAWPATH))) target = buffer;
      buffer[0] = '\0';
      if (SUCCEEDED(link->GetWorkingDirectory(buffer, MAX_PATH))) directory = buffer;
    }
    persist->Release();
  }
  link->Release();
  check(lowerCase(target) == lowerCase(folder + "Tm6.exe"), file + " points at \"" + target + "\"");
  // The link keeps the folder as given; the shell may drop the trailing backslash.
  std::string expectedDirectory = folder;
  if (lowerCase(directory) != lowerCase(expectedDirectory)) expectedDirectory.pop_back();
  check(lowerCase(directory) == lowerCase(expectedDirectory), file + " starts in \"" + directory + "\"");
}

// Page 0 to 4, ticking the licence box. The destination field is read-only (a user
// cannot type into it): it offers the location recorded in the registry, which each
// scenario sets as an earlier install would have.
void walkToConfirmation(SetupRun& setup, const std::string& folder) {
  setup.WaitPage(0);
  setup.Shot("welcome");
  setup.Click("Next >");
  setup.WaitPage(1);
  setup.Shot("information");
  setup.Click("Next >");
  setup.WaitPage(2);
  check(!IsWindowEnabled(setup.Control("Next >")), "Next is enabled before the licence is accepted");
  setup.SetChecked(kLicenceBox, true);
  check(waitFor(kStepTimeout, [&] { return IsWindowEnabled(setup.Control("Next >")) != FALSE; }),
        "Next stays disabled after the licence box is ticked");
  setup.Shot("licence");
  setup.Click("Next >");
  setup.WaitPage(3);
  check(windowText(setup.FolderField()) == folder,
        "the destination field shows \"" + windowText(setup.FolderField()) + "\", expected \"" + folder + "\"");
  setup.Shot("destination");
  setup.Click("Next >");
  setup.WaitPage(4);
  check(setup.ReviewText().find(folder) != std::string::npos,
        "the review does not show the folder: " + visible(setup.ReviewText()));
  setup.Shot("confirmation");
}

// Finish, the install, and the Complete page.
void finishInstall(SetupRun& setup) {
  setup.Click("Finish");
  // The button bar with the meter, if the install is still going.
  if (setup.Page() != 5) setup.Shot("installing");
  setup.WaitPage(5, kInstallTimeout);
  setup.Shot("complete");
}

void expectFailureBox(SetupRun& setup, const std::string& firstPiece) {
  HWND box = setup.WaitBox("Error", kInstallTimeout);
  setup.Shot("error", box);
  const std::string text = SetupRun::BoxText(box);
  check(text == firstPiece + kFailureTail, "error box reads \"" + visible(text) + "\"");
  SetupRun::Answer(box, "OK");
  check(setup.WaitExit(kStepTimeout), "Setup did not close after the error box");
}

// ---- Scenarios ------------------------------------------------------------------------

// A window titled like the installed program, owned by the driver: a running copy.
class FakeRunningCopy {
public:
  FakeRunningCopy() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = "E2ERunningCopy";
    RegisterClassA(&windowClass);
    FWindow = CreateWindowExA(0, "E2ERunningCopy", kProgramTitle, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600, 500, 300,
                              150, nullptr, nullptr, windowClass.hInstance, nullptr);
    check(FWindow != nullptr, "cannot create the running copy's window");
    pause(300);
  }
  ~FakeRunningCopy() { Close(); }
  void Close() {
    if (FWindow) DestroyWindow(FWindow);
    FWindow = nullptr;
    pause(300);
  }
private:
  HWND FWindow = nullptr;
};

struct InstallOptions {
  std::string Scenario;
  std::string Folder;  // typed into the field; empty: the default the field offers
  bool Run = true;
  bool Summary = false;
};

void printSummary(const std::string& folder) {
  log("  Installed into " + folder + ":");
  for (const char* name : {"Tm6.exe", "Tm6.chm"}) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExA((folder + name).c_str(), GetFileExInfoStandard, &data);
    log(format("    %-8s %9lu bytes", name, data.nFileSizeLow));
  }
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    log(std::string("  Registry HKEY_LOCAL_MACHINE\\") + kProductKey + ":");
    char path[1024] = {};
    DWORD size = sizeof path;
    RegQueryValueExA(key, "Path", nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size);
    log(std::string("    Path             = ") + path);
    for (const char* name : {"QuickStart", "SystemFileReset", "UpdatePBRegister", "ResetColumns"}) {
      DWORD value = 0, valueSize = sizeof value;
      RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &valueSize);
      log(format("    %-16s = %lu", name, value));
    }
    RegCloseKey(key);
  }
  log("  Shortcuts:");
  log("    " + shortcutPath(CSIDL_COMMON_DESKTOPDIRECTORY));
  log("    " + shortcutPath(CSIDL_COMMON_PROGRAMS));
}

// The whole walk: pages 0 to 5, the checks of what was installed, and Close.
void installScenario(const Context& ctx, const InstallOptions& options) {
  const std::string folder = options.Folder.empty() ? std::string("C:\\Tallymar 6\\") : options.Folder;
  cleanMachine(folder.substr(0, folder.size() - 1));
  if (!options.Folder.empty()) setRecordedPath(folder);
  seedVirtualStore();
  Camera camera(ctx.ShotsDir, options.Scenario);
  SetupRun setup(ctx.SetupExe, camera);
  walkToConfirmation(setup, folder);
  check(setup.Checked(kRunBox), "the run box starts unticked");
  if (!options.Run) {
    setup.SetChecked(kRunBox, false);
    check(setup.ReviewText().find("will not be run") != std::string::npos, "the review still says the program runs");
    setup.Shot("confirmation-norun");
  }
  finishInstall(setup);
  checkInstalledFiles(ctx, folder);
  checkRegistry(folder);
  checkShortcut(CSIDL_COMMON_DESKTOPDIRECTORY, folder);
  checkShortcut(CSIDL_COMMON_PROGRAMS, folder);
  if (options.Summary) printSummary(folder);

  setup.Click("Close");
  check(setup.WaitExit(kStepTimeout), "Setup did not end on Close");
  if (options.Run) {
    check(waitFor(kStartTimeout, [] { return programWindow() != nullptr; }), "Tallymar 6 did not start on Close");
    pause(1500);
    camera.Shot(programWindow(), "program");
    if (options.Summary) log("  Tallymar 6 started on Close: its window is up.");
    closeProgramWindows();
  } else {
    check(!waitFor(kNoLaunchWatch, [] { return programWindow() != nullptr; }),
          "Tallymar 6 started although the run box was unticked");
  }
}

// Finish while the program runs: the box, the wizard back on page 4; then the install
// goes through once the program has gone.
void runningCopyScenario(const Context& ctx) {
  const std::string folder = ctx.Root + "\\Running\\Tallymar 6\\";
  cleanMachine(ctx.Root + "\\Running");
  setRecordedPath(folder);
  Camera camera(ctx.ShotsDir, "running");
  SetupRun setup(ctx.SetupExe, camera);
  walkToConfirmation(setup, folder);
  setup.SetChecked(kRunBox, false);
  FakeRunningCopy running;
  setup.Click("Finish");
  HWND box = setup.WaitBox("Information");
  setup.Shot("running-copy", box);
  check(SetupRun::BoxText(box) == kRunningCopyText, "the box reads \"" + visible(SetupRun::BoxText(box)) + "\"");
  check(!shown(setup.Main()), "the wizard stays visible behind the running-copy box");
  SetupRun::Answer(box, "OK");
  check(waitFor(kStepTimeout, [&] { return shown(setup.Main()); }), "the wizard did not come back");
  setup.WaitPage(4);
  for (const char* button : {"< Back", "Finish", "Cancel"})
    check(setup.Control(button) != nullptr, std::string("\"") + button + "\" is not visible on page 4");
  check(!fileExists(folder + "Temp.Zip") && !fileExists(folder + "Tm6.exe"), "files were written");
  setup.Shot("confirmation-again");
  running.Close();
  finishInstall(setup);
  checkInstalledFiles(ctx, folder);
  setup.Click("Close");
  check(setup.WaitExit(kStepTimeout), "Setup did not end on Close");
}

// Read-only Temp.Zip and Tm6.exe and an old Tm6.chm from an earlier attempt.
void leftoversScenario(const Context& ctx) {
  const std::string folder = ctx.Root + "\\Leftovers\\Tallymar 6\\";
  cleanMachine(ctx.Root + "\\Leftovers");
  setRecordedPath(folder);
  makeFolders(folder);
  writeWholeFile(folder + "Temp.Zip", "an archive from an earlier attempt", FILE_ATTRIBUTE_READONLY);
  writeWholeFile(folder + "Tm6.exe", "an old program", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  writeWholeFile(folder + "Tm6.chm", std::string(500000, 'o'));
  Camera camera(ctx.ShotsDir, "leftovers");
  SetupRun setup(ctx.SetupExe, camera);
  walkToConfirmation(setup, folder);
  setup.SetChecked(kRunBox, false);
  finishInstall(setup);
  checkInstalledFiles(ctx, folder);
  setup.Click("Close");
  check(setup.WaitExit(kStepTimeout), "Setup did not end on Close");
}

// Tm6.exe held open without sharing: it cannot be replaced.
void lockedProgramScenario(const Context& ctx) {
  const std::string folder = ctx.Root + "\\Locked\\Tallymar 6\\";
  cleanMachine(ctx.Root + "\\Locked");
  setRecordedPath(folder);
  makeFolders(folder);
  writeWholeFile(folder + "Tm6.exe", "the program, running under another title");
  HANDLE lock = CreateFileA((folder + "Tm6.exe").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  check(lock != INVALID_HANDLE_VALUE, "cannot lock Tm6.exe");
  struct Unlock {
    HANDLE Handle;
    ~Unlock() { CloseHandle(Handle); }
  } unlock{lock};
  Camera camera(ctx.ShotsDir, "locked");
  SetupRun setup(ctx.SetupExe, camera);
  walkToConfirmation(setup, folder);
  setup.Click("Finish");
  expectFailureBox(setup, "Error extracting files.");
  check(!fileExists(folder + "Tm6.chm"), "files were extracted although Tm6.exe could not be replaced");
  check(!waitFor(kNoLaunchWatch, [] { return programWindow() != nullptr; }), "a program was started after a failure");
}

// A recorded install location is offered at start and brought back by "Use Current
// Location" after "Use Default Location" replaced it.
void recordedPathScenario(const Context& ctx) {
  const std::string recorded = ctx.Root + "\\Recorded\\Tallymar 6\\";
  cleanMachine(ctx.Root + "\\Recorded");
  setRecordedPath(recorded);
  Camera camera(ctx.ShotsDir, "recorded");
  SetupRun setup(ctx.SetupExe, camera);
  walkToConfirmation(setup, recorded);
  setup.Click("< Back");
  setup.WaitPage(3);
  HWND field = setup.FolderField();
  setup.Click("Use Default Location");
  check(waitFor(kStepTimeout, [&] { return windowText(field) == "C:\\Tallymar 6\\"; }),
        "\"Use Default Location\" gave \"" + windowText(field) + "\"");
  setup.Shot("default-location");
  setup.Click("Use Current Location");
  check(waitFor(kStepTimeout, [&] { return windowText(field) == recorded; }),
        "\"Use Current Location\" gave \"" + windowText(field) + "\"");
  setup.Shot("current-location");
  setup.Click("Cancel");
  HWND box = setup.WaitBox("Confirm");
  setup.Shot("cancel", box);
  check(SetupRun::BoxText(box) == "Cancel Installing Tallymar 6",
        "the cancel box reads \"" + SetupRun::BoxText(box) + "\"");
  SetupRun::Answer(box, "&Yes");
  check(setup.WaitExit(kStepTimeout), "Setup did not end on Yes");
}

// Xvfb has no window manager, so nothing would draw title bars and frames; Wine draws
// them itself when told its windows are undecorated (read by each Wine process as it
// starts, so Setup started after this sees it). Elsewhere the key is ignored.
void drawOwnWindowFrames() {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\X11 Driver", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExA(key, "Decorated", 0, REG_SZ, reinterpret_cast<const BYTE*>("N"), 2);
  RegCloseKey(key);
}

struct Scenario {
  const char* Name;
  std::function<void(const Context&)> Run;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: driver SETUP.EXE PAYLOAD_DIR SHOTS_DIR SCENARIO...\n");
    return 2;
  }
  Context ctx;
  ctx.SetupExe = argv[1];
  ctx.PayloadDir = argv[2];
  ctx.ShotsDir = argv[3];
  CreateDirectoryA(ctx.ShotsDir.c_str(), nullptr);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  drawOwnWindowFrames();

  const Scenario scenarios[] = {
      {"tour", [](const Context& c) { installScenario(c, {"tour", "", true, true}); }},
      {"install", [](const Context& c) { installScenario(c, {"install", c.Root + "\\Full\\Tallymar 6\\", true, false}); }},
      {"norun", [](const Context& c) { installScenario(c, {"norun", c.Root + "\\NoRun\\Tallymar 6\\", false, false}); }},
      {"running", runningCopyScenario},
      {"leftovers", leftoversScenario},
      {"locked", lockedProgramScenario},
      {"recorded", recordedPathScenario},
  };
  int failed = 0;
  for (int i = 4; i < argc; ++i) {
    const Scenario* chosen = nullptr;
    for (const Scenario& s : scenarios)
      if (std::strcmp(s.Name, argv[i]) == 0) chosen = &s;
    if (!chosen) {
      log(std::string("FAIL ") + argv[i] + ": no such scenario");
      ++failed;
      continue;
    }
    log(std::string("== ") + chosen->Name);
    const DWORD start = GetTickCount();
    try {
      chosen->Run(ctx);
      log(format("PASS %s (%.1f s)", chosen->Name, (GetTickCount() - start) / 1000.0));
    } catch (const std::exception& error) {
      log(format("FAIL %s (%.1f s): %s", chosen->Name, (GetTickCount() - start) / 1000.0, error.what()));
      ++failed;
    }
    closeProgramWindows();
  }
  CoUninitialize();
  return failed;
}
