// The host operations on 32-bit Windows, through the ANSI entry points. The header
// stays free of <windows.h> so portable code may hold a Win32Host by reference; the
// owner window is kept as an opaque handle and set once the main window exists.
#pragma once
#include "host.h"

namespace install {

class Win32Host : public THost {
public:
  // The window that owns message boxes and the folder dialog (an HWND). When none is
  // set, the thread's active window owns them.
  void SetOwnerWindow(void* window) { FOwnerWindow = window; }
  void* OwnerWindow() const { return FOwnerWindow; }

  bool RegKeyExists(TRootKey root, const std::string& key) override;
  void RegCreateKey(TRootKey root, const std::string& key) override;
  bool RegValueExists(TRootKey root, const std::string& key, const std::string& name) override;
  std::string RegReadString(TRootKey root, const std::string& key, const std::string& name) override;
  bool RegWriteString(TRootKey root, const std::string& key, const std::string& name,
                      const std::string& value) override;
  bool RegWriteInteger(TRootKey root, const std::string& key, const std::string& name,
                       int32_t value) override;
  bool RegDeleteKey(TRootKey root, const std::string& key) override;

  bool SaveShellLink(const TShellLink& link, const std::string& linkFile) override;
  std::string SpecialFolderPath(int csidl) override;
  bool BrowseForFolder(const std::string& title, const std::string& initialFolder,
                       std::string& chosen) override;
  bool ShellOpen(const std::string& file) override;
  bool WindowExists(const std::string& title) override;
  TMsgResult MessageBox(const std::string& text, TMsgKind kind, TMsgButtons buttons) override;
  void Beep() override;

  bool FileExists(const std::string& path) override;
  uint32_t FileAttributes(const std::string& path) override;
  bool SetArchiveAttributeOnly(const std::string& path) override;
  bool DeleteFile(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  bool ForceFolders(const std::string& path) override;

  std::unique_ptr<runtime::TStream> OpenResource(const std::string& name) override;
  void WriteStreamToFile(runtime::TStream& source, const std::string& path) override;

private:
  void* FOwnerWindow = nullptr;
};

}  // namespace install
