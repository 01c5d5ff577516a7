// Win32Host: the registry through the ANSI registry API (a handle per call, closed
// before returning), the shell's link object through COM (the caller has initialised
// COM as a single-threaded apartment), the shell's folder dialog, ShellExecute, window
// lookup, message boxes and beeps. Files go through runtime::fs and resources through
// runtime::TResourceStream, so both hosts share those semantics exactly.
#include "win32_api.h"

#include "win32_host.h"

#include <vector>

#include "file_system.h"

namespace install {

namespace {

HKEY rootHandle(TRootKey root) {
  return root == TRootKey::rkLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CLASSES_ROOT;
}

const char* rootName(TRootKey root) {
  return root == TRootKey::rkLocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CLASSES_ROOT";
}

// Key paths arrive as "\SOFTWARE\Corvane\Tallymar\"; the API wants them relative to
// the root and without the trailing separator.
std::string relativeKey(const std::string& key) {
  size_t first = key.find_first_not_of('\\');
  if (first == std::string::npos) return {};
  size_t last = key.find_last_not_of('\\');
  return key.substr(first, last - first + 1);
}

// An open registry key, closed when it goes out of scope.
class TRegKey {
public:
  TRegKey() = default;
  ~TRegKey() {
    if (FHandle) RegCloseKey(FHandle);
  }
  TRegKey(const TRegKey&) = delete;
  TRegKey& operator=(const TRegKey&) = delete;
  bool Open(TRootKey root, const std::string& key, REGSAM access) {
    return RegOpenKeyExA(rootHandle(root), relativeKey(key).c_str(), 0, access, &FHandle) == ERROR_SUCCESS;
  }
  HKEY Handle() const { return FHandle; }
  HKEY* Slot() { return &FHandle; }
private:
  HKEY FHandle = nullptr;
};

// Deletes every subkey of an open key, deepest first, then leaves the key itself to
// the caller; the registry refuses to delete a key that still has subkeys.
void deleteSubkeys(HKEY key) {
  std::vector<std::string> names;
  char name[256];
  for (DWORD index = 0;; ++index) {
    DWORD length = sizeof name;
    if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  for (const std::string& child : names) {
    HKEY sub = nullptr;
    if (RegOpenKeyExA(key, child.c_str(), 0, KEY_ALL_ACCESS, &sub) == ERROR_SUCCESS) {
      deleteSubkeys(sub);
      RegCloseKey(sub);
    }
    RegDeleteKeyA(key, child.c_str());
  }
}

// A shell item id list, freed with the shell's allocator.
class TItemIdList {
public:
  ~TItemIdList() {
    if (FList) CoTaskMemFree(FList);
  }
  LPITEMIDLIST* Slot() { return &FList; }
  LPITEMIDLIST Get() const { return FList; }
private:
  LPITEMIDLIST FList = nullptr;
};

// Releases a COM interface when it goes out of scope.
template <typename T>
class TComRef {
public:
  ~TComRef() {
    if (FRef) FRef->Release();
  }
  T** Slot() { return &FRef; }
  T* operator->() const { return FRef; }
  T* Get() const { return FRef; }
private:
  T* FRef = nullptr;
};

// Preselects the initial folder once the dialog is up; lParam carries the path, which
// is non-null only when that folder exists.
int CALLBACK browseCallback(HWND dialog, UINT message, LPARAM, LPARAM data) {
  if (message == BFFM_INITIALIZED && data != 0) SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, data);
  return 0;
}

// The window set by the program, else this thread's active window: while the wizard
// runs, that is the wizard itself.
HWND ownerWindow(void* configured) {
  return configured ? static_cast<HWND>(configured) : GetActiveWindow();
}

}  // namespace

bool Win32Host::RegKeyExists(TRootKey root, const std::string& key) {
  TRegKey k;
  return k.Open(root, key, KEY_READ);
}

void Win32Host::RegCreateKey(TRootKey root, const std::string& key) {
  TRegKey k;
  LONG result = RegCreateKeyExA(rootHandle(root), relativeKey(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_ALL_ACCESS, nullptr, k.Slot(), nullptr);
  if (result != ERROR_SUCCESS)
    throw ERegistryException(std::string("Failed to create key ") + rootName(root) + key);
}

bool Win32Host::RegValueExists(TRootKey root, const std::string& key, const std::string& name) {
  TRegKey k;
  if (!k.Open(root, key, KEY_READ)) return false;
  return RegQueryValueExA(k.Handle(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

std::string Win32Host::RegReadString(TRootKey root, const std::string& key, const std::string& name) {
  TRegKey k;
  if (!k.Open(root, key, KEY_READ))
    throw ERegistryException(std::string("Failed to open key ") + rootName(root) + key);
  DWORD type = 0;
  DWORD size = 0;
  LONG result = RegQueryValueExA(k.Handle(), name.c_str(), nullptr, &type, nullptr, &size);
  if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
    throw ERegistryException("Invalid data type for '" + name + "'");
  std::vector<char> data(size + 1, '\0');
  result = RegQueryValueExA(k.Handle(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
  if (result != ERROR_SUCCESS) throw ERegistryException("Failed to get data for '" + name + "'");
  // The stored size counts the terminating zero, when the writer included one.
  return std::string(data.data());
}

bool Win32Host::RegWriteString(TRootKey root, const std::string& key, const std::string& name,
                               const std::string& value) {
  TRegKey k;
  if (!k.Open(root, key, KEY_ALL_ACCESS)) return false;
  LONG result = RegSetValueExA(k.Handle(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                               static_cast<DWORD>(value.size() + 1));
  if (result != ERROR_SUCCESS) throw ERegistryException("Failed to set data for '" + name + "'");
  return true;
}

bool Win32Host::RegWriteInteger(TRootKey root, const std::string& key, const std::string& name,
                                int32_t value) {
  TRegKey k;
  if (!k.Open(root, key, KEY_ALL_ACCESS)) return false;
  DWORD data = static_cast<DWORD>(value);
  LONG result = RegSetValueExA(k.Handle(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                               sizeof data);
  if (result != ERROR_SUCCESS) throw ERegistryException("Failed to set data for '" + name + "'");
  return true;
}

bool Win32Host::RegDeleteKey(TRootKey root, const std::string& key) {
  std::string relative = relativeKey(key);
  if (relative.empty()) return false;  // never the root itself
  {
    TRegKey k;
    if (!k.Open(root, key, KEY_ALL_ACCESS)) return false;
    deleteSubkeys(k.Handle());
  }
  return RegDeleteKeyA(rootHandle(root), relative.c_str()) == ERROR_SUCCESS;
}

bool Win32Host::SaveShellLink(const TShellLink& link, const std::string& linkFile) {
  TComRef<IShellLinkA> shellLink;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(shellLink.Slot()))))
    throw EShellLinkException("Cannot create the shell link object");
  shellLink->SetPath(link.Path.c_str());
  shellLink->SetWorkingDirectory(link.WorkingDirectory.c_str());
  shellLink->SetDescription(link.Description.c_str());

  TComRef<IPersistFile> file;
  if (FAILED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Slot())))) return false;
  int length = MultiByteToWideChar(CP_ACP, 0, linkFile.c_str(), -1, nullptr, 0);
  if (length <= 0) return false;
  std::vector<wchar_t> widePath(static_cast<size_t>(length));
  MultiByteToWideChar(CP_ACP, 0, linkFile.c_str(), -1, widePath.data(), length);
  return SUCCEEDED(file->Save(widePath.data(), FALSE));
}

std::string Win32Host::SpecialFolderPath(int csidl) {
  TItemIdList list;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, list.Slot()))) return {};
  char path[MAX_PATH + 1] = {};  // 261 characters
  if (!SHGetPathFromIDListA(list.Get(), path)) return {};
  return path;
}

bool Win32Host::BrowseForFolder(const std::string& title, const std::string& initialFolder,
                                std::string& chosen) {
  char displayName[MAX_PATH + 1] = {};
  BROWSEINFOA info = {};
  info.hwndOwner = ownerWindow(FOwnerWindow);
  info.pidlRoot = nullptr;
  info.pszDisplayName = displayName;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  info.lpfn = browseCallback;
  bool preselect = !initialFolder.empty() && runtime::fs::DirectoryExists(initialFolder);
  info.lParam = preselect ? reinterpret_cast<LPARAM>(initialFolder.c_str()) : 0;

  TItemIdList list;
  *list.Slot() = SHBrowseForFolderA(&info);
  if (!list.Get()) return false;
  // A chosen item without a file-system path still counts as a choice: an empty one.
  char path[MAX_PATH + 1] = {};
  SHGetPathFromIDListA(list.Get(), path);
  chosen = path;
  return true;
}

bool Win32Host::ShellOpen(const std::string& file) {
  HINSTANCE result = ShellExecuteA(nullptr, "open", file.c_str(), "", "", SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

bool Win32Host::WindowExists(const std::string& title) { return FindWindowA(nullptr, title.c_str()) != nullptr; }

TMsgResult Win32Host::MessageBox(const std::string& text, TMsgKind kind, TMsgButtons buttons) {
  const char* title = "Information";
  UINT style = MB_ICONINFORMATION;
  if (kind == TMsgKind::mkError) {
    title = "Error";
    style = MB_ICONERROR;
  } else if (kind == TMsgKind::mkConfirmation) {
    title = "Confirm";
    style = MB_ICONQUESTION;
  }
  style |= buttons == TMsgButtons::mbYesNo ? MB_YESNO : MB_OK;
  HWND owner = ownerWindow(FOwnerWindow);
  // A hidden owner (the wizard hides itself before some boxes) would leave the box
  // without a taskbar entry; such boxes are made task-modal instead.
  if (owner && !IsWindowVisible(owner)) {
    owner = nullptr;
    style |= MB_TASKMODAL;
  }
  int answer = MessageBoxA(owner, text.c_str(), title, style);
  if (answer == IDYES) return TMsgResult::mrYes;
  if (answer == IDNO) return TMsgResult::mrNo;
  return TMsgResult::mrOk;
}

void Win32Host::Beep() { MessageBeep(MB_OK); }

bool Win32Host::FileExists(const std::string& path) { return runtime::fs::FileExists(path); }

uint32_t Win32Host::FileAttributes(const std::string& path) { return runtime::fs::GetAttributes(path); }

bool Win32Host::SetArchiveAttributeOnly(const std::string& path) {
  return runtime::fs::SetAttributes(path, runtime::faArchive);
}

bool Win32Host::DeleteFile(const std::string& path) { return runtime::fs::DeleteFile(path); }

bool Win32Host::FolderExists(const std::string& path) { return runtime::fs::DirectoryExists(path); }

bool Win32Host::ForceFolders(const std::string& path) { return runtime::fs::ForceDirectories(path); }

std::unique_ptr<runtime::TStream> Win32Host::OpenResource(const std::string& name) {
  return std::make_unique<runtime::TResourceStream>(name);
}

void Win32Host::WriteStreamToFile(runtime::TStream& source, const std::string& path) {
  runtime::TFileStream target(path, runtime::fmCreate);
  target.CopyFrom(source, 0);
}

}  // namespace install
