// The scripted host: an in-memory registry that follows the real one's rules (names
// ignore case, creating a key creates its parents, deleting takes the subkeys along),
// recorded user-visible calls and real files through runtime::fs.
#include "test_host.h"

#include <algorithm>

#include "file_system.h"

namespace install {

namespace {

// Only the ASCII letters a to z are folded; every other byte is kept as it is, so "Path" becomes
// "PATH" and the case rules never depend on the locale.
std::string upperName(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
  return name;
}

// The key path without its leading and trailing backslashes, in upper case.
std::string canonicalKey(const std::string& key) {
  // For example, "\SOFTWARE\Corvane\Tallymar\" becomes "SOFTWARE\CORVANE\TALLYMAR"; an empty key
  // or one made only of backslashes gives "", which stands for the root itself.
  size_t first = key.find_first_not_of('\\');
  if (first == std::string::npos) return {};
  size_t last = key.find_last_not_of('\\');
  return upperName(key.substr(first, last - first + 1));
}

// Used for exception texts and event lines, so a test compares one spelling however the caller
// wrote the key.
std::string displayKey(TRootKey root, const std::string& key) {
  return std::string(RootKeyName(root)) + "\\" + canonicalKey(key);
}

const char* titleOf(TMsgKind kind) {
  switch (kind) {
    case TMsgKind::mkError: return "Error";
    case TMsgKind::mkInformation: return "Information";
    case TMsgKind::mkConfirmation: return "Confirm";
  }
  // Reached only by a value outside the three enumerators.
  return "";
}

}  // namespace

const char* RootKeyName(TRootKey root) {
  return root == TRootKey::rkLocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CLASSES_ROOT";
}

// The lookup goes through canonicalKey, so "\Software\Corvane\" and "SOFTWARE\CORVANE" find the
// same entry.
TestHost::TKey* TestHost::findKey(TRootKey root, const std::string& key) {
  auto it = FKeys.find({root, canonicalKey(key)});
  return it == FKeys.end() ? nullptr : &it->second;
}

const TestHost::TKey* TestHost::findKey(TRootKey root, const std::string& key) const {
  auto it = FKeys.find({root, canonicalKey(key)});
  return it == FKeys.end() ? nullptr : &it->second;
}

// Each prefix ending before a backslash is touched through operator[], so "A\B\C" makes "A", "A\B"
// and "A\B\C"; keys that already exist keep their values.
TestHost::TKey& TestHost::createKey(TRootKey root, const std::string& key) {
  std::string path = canonicalKey(key);
  for (size_t sep = path.find('\\'); sep != std::string::npos; sep = path.find('\\', sep + 1))
    FKeys[{root, path.substr(0, sep)}];
  return FKeys[{root, path}];
}

void TestHost::putValue(TRootKey root, const std::string& key, const std::string& name,
                        const TRegValue& value) {
  // The key is created when missing, with no read-only check and no event, so a test can seed
  // values directly.
  TKey& k = createKey(root, key);
  auto& slot = k.Values[upperName(name)];
  // The spelling of the first write is kept; a later write in another case replaces only the
  // value.
  if (slot.first.empty()) slot.first = name;
  slot.second = value;
}

void TestHost::SetString(TRootKey root, const std::string& key, const std::string& name,
                         const std::string& value) {
  putValue(root, key, name, TRegValue{true, value, 0});
}

void TestHost::SetInteger(TRootKey root, const std::string& key, const std::string& name, int32_t value) {
  putValue(root, key, name, TRegValue{false, {}, value});
}

const TestHost::TRegValue* TestHost::FindValue(TRootKey root, const std::string& key,
                                               const std::string& name) const {
  const TKey* k = findKey(root, key);
  if (!k) return nullptr;
  auto it = k->Values.find(upperName(name));
  return it == k->Values.end() ? nullptr : &it->second.second;
}

std::vector<std::string> TestHost::Keys(TRootKey root) const {
  std::vector<std::string> keys;
  for (const auto& [id, key] : FKeys)
    if (id.first == root) keys.push_back(id.second);
  return keys;
}

// The root always exists, which is why an empty canonical path answers true.
bool TestHost::RegKeyExists(TRootKey root, const std::string& key) {
  return canonicalKey(key).empty() || findKey(root, key) != nullptr;
}

void TestHost::RegCreateKey(TRootKey root, const std::string& key) {
  // The refusal comes before createKey, so a refused call leaves no parent keys behind.
  if (ReadOnlyRoots.count(root))
    throw ERegistryException("Failed to create key " + displayKey(root, key));
  createKey(root, key);
  Events.push_back("regcreate " + displayKey(root, key));
}

bool TestHost::RegValueExists(TRootKey root, const std::string& key, const std::string& name) {
  return FindValue(root, key, name) != nullptr;
}

std::string TestHost::RegReadString(TRootKey root, const std::string& key, const std::string& name) {
  const TRegValue* value = FindValue(root, key, name);
  if (!value || !value->IsString)
    throw ERegistryException("Invalid data type for '" + name + "'");
  return value->Text;
}

bool TestHost::RegWriteString(TRootKey root, const std::string& key, const std::string& name,
                              const std::string& value) {
  // A missing key answers false before the read-only check, matching the interface: a key that
  // does not open is false, a failed write throws.
  if (!findKey(root, key)) return false;
  if (ReadOnlyRoots.count(root)) throw ERegistryException("Failed to set data for '" + name + "'");
  SetString(root, key, name, value);
  Events.push_back("regwrite " + displayKey(root, key) + "\\" + name);
  return true;
}

bool TestHost::RegWriteInteger(TRootKey root, const std::string& key, const std::string& name,
                               int32_t value) {
  if (!findKey(root, key)) return false;
  if (ReadOnlyRoots.count(root)) throw ERegistryException("Failed to set data for '" + name + "'");
  SetInteger(root, key, name, value);
  Events.push_back("regwrite " + displayKey(root, key) + "\\" + name);
  return true;
}

bool TestHost::RegDeleteKey(TRootKey root, const std::string& key) {
  std::string path = canonicalKey(key);
  // The root, a missing key and a read-only root all answer false and log nothing.
  if (path.empty() || !findKey(root, key) || ReadOnlyRoots.count(root)) return false;
  // The trailing backslash keeps a sibling such as "A\BC" from counting as a subkey of "A\B".
  std::string below = path + "\\";
  for (auto it = FKeys.begin(); it != FKeys.end();) {
    bool inside = it->first.first == root &&
                  (it->first.second == path || it->first.second.compare(0, below.size(), below) == 0);
    // erase returns the next iterator, so the walk continues safely while removing entries.
    it = inside ? FKeys.erase(it) : std::next(it);
  }
  Events.push_back("regdelete " + displayKey(root, key));
  return true;
}

bool TestHost::SaveShellLink(const TShellLink& link, const std::string& linkFile) {
  // The throw comes before the event, so an unavailable link object leaves no "link" line.
  if (!LinkObjectAvailable) throw EShellLinkException("Cannot create the shell link object");
  Events.push_back("link " + linkFile);
  // A failed save is still logged as an event but is not added to Links.
  if (!LinkSaveSucceeds) return false;
  Links.push_back({link, linkFile});
  return true;
}

std::string TestHost::SpecialFolderPath(int csidl) {
  auto it = SpecialFolders.find(csidl);
  return it == SpecialFolders.end() ? std::string() : it->second;
}

bool TestHost::BrowseForFolder(const std::string& title, const std::string& initialFolder,
                               std::string& chosen) {
  Events.push_back("browse " + title);
  BrowseCalls.push_back({title, initialFolder});
  // An empty queue answers like Cancel and leaves chosen untouched.
  if (FolderAnswers.empty()) return false;
  std::optional<std::string> answer = FolderAnswers.front();
  FolderAnswers.pop_front();
  if (!answer) return false;
  chosen = *answer;
  return true;
}

bool TestHost::ShellOpen(const std::string& file) {
  Events.push_back("open " + file);
  ShellOpened.push_back(file);
  return ShellOpenSucceeds;
}

bool TestHost::WindowExists(const std::string& title) { return Windows.count(title) != 0; }

TMsgResult TestHost::MessageBox(const std::string& text, TMsgKind kind, TMsgButtons buttons) {
  Events.push_back(std::string("message ") + titleOf(kind) + ": " + text);
  Messages.push_back({text, kind, buttons});
  // Closing an OK box gives mrOk, closing a Yes/No box gives mrNo; for example, a scripted mrOk on
  // a Yes/No box returns mrNo.
  TMsgResult fallback = buttons == TMsgButtons::mbOK ? TMsgResult::mrOk : TMsgResult::mrNo;
  if (MessageAnswers.empty()) return fallback;
  TMsgResult answer = MessageAnswers.front();
  MessageAnswers.pop_front();
  // A scripted answer the box has no button for counts as closing the box.
  bool offered = buttons == TMsgButtons::mbOK ? answer == TMsgResult::mrOk : answer != TMsgResult::mrOk;
  return offered ? answer : fallback;
}

void TestHost::Beep() {
  Events.push_back("beep");
  ++Beeps;
}

// File calls act on real paths through runtime::fs and add nothing to the event log.
bool TestHost::FileExists(const std::string& path) { return runtime::fs::FileExists(path); }

uint32_t TestHost::FileAttributes(const std::string& path) { return runtime::fs::GetAttributes(path); }

bool TestHost::SetArchiveAttributeOnly(const std::string& path) {
  return runtime::fs::SetAttributes(path, runtime::faArchive);
}

bool TestHost::DeleteFile(const std::string& path) { return runtime::fs::DeleteFile(path); }

bool TestHost::FolderExists(const std::string& path) { return runtime::fs::DirectoryExists(path); }

bool TestHost::ForceFolders(const std::string& path) { return runtime::fs::ForceDirectories(path); }

// A scripted resource wins over a real one of the same name; each call builds a new stream from
// the stored bytes, so repeated opens do not share a stream.
std::unique_ptr<runtime::TStream> TestHost::OpenResource(const std::string& name) {
  if (auto it = Resources.find(name); it != Resources.end())
    return std::make_unique<runtime::TMemoryStream>(it->second);
  return std::make_unique<runtime::TResourceStream>(name);
}

void TestHost::WriteStreamToFile(runtime::TStream& source, const std::string& path) {
  // fmCreate creates or truncates the file; a count of 0 passed to CopyFrom asks for the whole
  // source, as the interface requires, and the file closes when target leaves scope.
  runtime::TFileStream target(path, runtime::fmCreate);
  target.CopyFrom(source, 0);
}

}  // namespace install
