// Everything the wizard and the install sequence ask of the operating system, behind
// one interface: the registry, shell links, special folders, the folder browser, shell
// "open", window lookup, message boxes, beeps, files and the program's resources.
// Win32Host talks to Windows (ANSI entry points); TestHost (tests) keeps everything in
// memory and answers message boxes and the folder dialog from a script.
#pragma once
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "exceptions.h"
#include "streams.h"

namespace install {

enum class TRootKey { rkLocalMachine, rkClassesRoot };

enum class TMsgKind { mkError, mkInformation, mkConfirmation };  // titles "Error", "Information", "Confirm"
enum class TMsgButtons { mbOK, mbYesNo };                          // "OK" or "&Yes" / "&No"
enum class TMsgResult { mrOk, mrYes, mrNo };

// CSIDL values of the two all-users folders the shortcuts go to.
constexpr int CSIDL_COMMON_PROGRAMS = 0x17;
constexpr int CSIDL_COMMON_DESKTOPDIRECTORY = 0x19;

// A registry call that failed (create, write or read).
class ERegistryException : public runtime::Exception {
public:
  using runtime::Exception::Exception;
};
// The shell's link object could not be created.
class EShellLinkException : public runtime::Exception {
public:
  using runtime::Exception::Exception;
};

struct TShellLink {
  std::string Path;
  std::string WorkingDirectory;
  std::string Description;
};

class THost {
public:
  virtual ~THost() = default;

  // Registry. Key paths begin with a backslash and are taken from the root.
  virtual bool RegKeyExists(TRootKey root, const std::string& key) = 0;
  virtual void RegCreateKey(TRootKey root, const std::string& key) = 0;  // with missing parents; throws
  virtual bool RegValueExists(TRootKey root, const std::string& key, const std::string& name) = 0;
  virtual std::string RegReadString(TRootKey root, const std::string& key, const std::string& name) = 0;
  // Opens the existing key (full access, never creating it) and writes; false when it
  // did not open, throws when the write fails.
  virtual bool RegWriteString(TRootKey root, const std::string& key, const std::string& name,
                              const std::string& value) = 0;
  virtual bool RegWriteInteger(TRootKey root, const std::string& key, const std::string& name,
                               int32_t value) = 0;
  virtual bool RegDeleteKey(TRootKey root, const std::string& key) = 0;  // with all subkeys

  // Creates the link object (throws EShellLinkException when it cannot) and saves it to
  // linkFile; the save's result is ignored by the caller and returned for tests.
  virtual bool SaveShellLink(const TShellLink& link, const std::string& linkFile) = 0;
  virtual std::string SpecialFolderPath(int csidl) = 0;
  // The folder dialog; true with the chosen path, false when cancelled.
  virtual bool BrowseForFolder(const std::string& title, const std::string& initialFolder,
                               std::string& chosen) = 0;
  virtual bool ShellOpen(const std::string& file) = 0;  // ShellExecute "open": result above 32
  virtual bool WindowExists(const std::string& title) = 0;
  virtual TMsgResult MessageBox(const std::string& text, TMsgKind kind, TMsgButtons buttons) = 0;
  virtual void Beep() = 0;

  // Files and folders: never throw.
  virtual bool FileExists(const std::string& path) = 0;
  virtual uint32_t FileAttributes(const std::string& path) = 0;
  virtual bool SetArchiveAttributeOnly(const std::string& path) = 0;
  virtual bool DeleteFile(const std::string& path) = 0;
  virtual bool FolderExists(const std::string& path) = 0;
  virtual bool ForceFolders(const std::string& path) = 0;

  // A read-only stream over an RCDATA resource of the program; throws when missing.
  virtual std::unique_ptr<runtime::TStream> OpenResource(const std::string& name) = 0;
  // Creates or truncates a file and copies the whole source into it; throws on failure.
  virtual void WriteStreamToFile(runtime::TStream& source, const std::string& path) = 0;
};

}  // namespace install
