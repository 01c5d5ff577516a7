// The host the wizard and install tests run against, on Linux and under Wine alike.
// The registry is an in-memory tree; links, shell calls, message boxes and beeps are
// recorded in one ordered event log so a test can check what happened and in which
// order; message boxes and the folder dialog answer from a script. Files stay real
// (runtime::fs on a temporary folder), because the install's file steps are exactly
// what those tests are about.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host.h"

namespace install {

class TestHost : public THost {
public:
  struct TRegValue {
    bool IsString = true;
    std::string Text;
    int32_t Number = 0;
  };
  struct TMessage {
    std::string Text;
    TMsgKind Kind;
    TMsgButtons Buttons;
  };
  struct TBrowseCall {
    std::string Title;
    std::string InitialFolder;
  };
  struct TSavedLink {
    TShellLink Link;
    std::string File;
  };

  // --- Script and fault switches (set by the test before the run) ---

  // Answers for message boxes, first in first out. When the queue is empty an OK box
  // answers mrOk and a Yes/No box mrNo, as closing the box would.
  std::deque<TMsgResult> MessageAnswers;
  // Answers for the folder dialog: a path, or nullopt for Cancel. Empty queue: Cancel.
  std::deque<std::optional<std::string>> FolderAnswers;
  // Titles of the top-level windows that exist.
  std::set<std::string> Windows;
  // File-system paths of the special folders; a missing one answers "".
  std::map<int, std::string> SpecialFolders;
  // Roots on which creating keys and writing values is refused (raises, as a user
  // without the right would see).
  std::set<TRootKey> ReadOnlyRoots;
  bool ShellOpenSucceeds = true;
  bool LinkObjectAvailable = true;  // false: SaveShellLink raises EShellLinkException
  bool LinkSaveSucceeds = true;
  // Resources by name; names not found here fall back to runtime::TResourceStream.
  std::map<std::string, std::vector<uint8_t>> Resources;

  // --- What happened ---

  // One line per host call that a user or the system would notice, in order:
  // "beep", "message <title>: <text>", "browse <title>", "open <file>", "link <file>",
  // "regcreate <key>", "regwrite <key>\<name>", "regdelete <key>".
  std::vector<std::string> Events;
  std::vector<TMessage> Messages;
  std::vector<TBrowseCall> BrowseCalls;
  std::vector<std::string> ShellOpened;
  std::vector<TSavedLink> Links;
  int Beeps = 0;

  // --- Direct access to the in-memory registry ---

  void SetString(TRootKey root, const std::string& key, const std::string& name, const std::string& value);
  void SetInteger(TRootKey root, const std::string& key, const std::string& name, int32_t value);
  // nullptr when the key or value is missing.
  const TRegValue* FindValue(TRootKey root, const std::string& key, const std::string& name) const;
  // Every key that exists under the root, in canonical form ("SOFTWARE\Corvane").
  std::vector<std::string> Keys(TRootKey root) const;

  // --- THost ---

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
  // Keys are stored by their canonical upper-case path, as the registry ignores case;
  // values likewise by upper-case name, each remembering the name as first written.
  struct TKey {
    std::map<std::string, std::pair<std::string, TRegValue>> Values;
  };
  std::map<std::pair<TRootKey, std::string>, TKey> FKeys;

  TKey* findKey(TRootKey root, const std::string& key);
  const TKey* findKey(TRootKey root, const std::string& key) const;
  TKey& createKey(TRootKey root, const std::string& key);
  void putValue(TRootKey root, const std::string& key, const std::string& name, const TRegValue& value);
};

// "HKEY_LOCAL_MACHINE" or "HKEY_CLASSES_ROOT", for messages and event lines.
const char* RootKeyName(TRootKey root);

}  // namespace install
