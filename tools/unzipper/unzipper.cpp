// unzipper: lists, tests and extracts ZIP archives with the engine's unzipper
// component, taking the flags Info-ZIP unzip users know (-l, -t, -d, -j, -n, -q, -P).
//
// The tool is the engine's boundary with a shell: paths on its command line are
// native and become Windows paths here, the only form the engine takes; disk requests
// and passwords are asked on the terminal; every failed item gets one line on stderr.
// Output names always stay inside the target folder: the engine's name resolution
// drops drive prefixes, leading backslashes and ".." components.
//
// Exit status: 0 all well, 1 some item failed, 2 the archive could not be read or the
// command line was wrong.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "AbUnzPrc.h"
#include "AbUnzper.h"
#include "AbUtils.h"
#include "runtime/file_system.h"
#include "runtime/host_prompt.h"
#include "terminal.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitItemFailed = 1;
constexpr int kExitFatal = 2;
constexpr int kBarWidth = 30;

const char kUsage[] =
    "usage: unzipper [-l | -t] [-d DIR] [-j] [-n] [-o] [-q] [-P PASSWORD] ARCHIVE [MASK ...]\n"
    "\n"
    "  -l           list the items: size, packed size, method, date and time, CRC-32, name\n"
    "  -t           test every item (decode and check the CRC-32, write nothing)\n"
    "  -d DIR       extract into DIR (created when missing; default: the current folder)\n"
    "  -j           junk paths: put every file directly into DIR\n"
    "  -n           never overwrite existing files\n"
    "  -o           overwrite existing files (the default)\n"
    "  -q           quiet: report nothing but errors\n"
    "  -P PASSWORD  password of encrypted items (otherwise asked on the terminal)\n"
    "  --help       show this text\n"
    "\n"
    "MASKs select items by name (wildcards * and ?); without one every item is taken.\n"
    "Exit status: 0 all well, 1 some item failed, 2 the archive could not be read or\n"
    "the command line was wrong.\n";

enum class Command { Extract, List, Test };

struct Options {
  Command command = Command::Extract;
  std::string directory;
  bool junkPaths = false;
  bool neverOverwrite = false;
  bool quiet = false;
  bool havePassword = false;
  std::string password;
  std::string archive;
  std::vector<std::string> masks;
};

class CommandLineError : public std::exception {
public:
  explicit CommandLineError(std::string text) : FText(std::move(text)) {}
  const char* what() const noexcept override { return FText.c_str(); }

private:
  std::string FText;
};

// Returns false for --help.
bool parseCommandLine(int argc, char** argv, Options& options) {
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!optionsEnded && arg == "--help") return false;
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      if (options.archive.empty())
        options.archive = arg;
      else
        options.masks.push_back(arg);
      continue;
    }
    for (size_t k = 1; k < arg.size(); ++k) {
      const char flag = arg[k];
      if (flag == 'd' || flag == 'P') {
        std::string value = arg.substr(k + 1);
        if (value.empty()) {
          if (i + 1 >= argc) throw CommandLineError(std::string("option -") + flag + " needs a value");
          value = argv[++i];
        }
        if (flag == 'd') {
          options.directory = value;
        } else {
          options.password = value;
          options.havePassword = true;
        }
        break;
      }
      switch (flag) {
        case 'l':
          options.command = Command::List;
          break;
        case 't':
          options.command = Command::Test;
          break;
        case 'j':
          options.junkPaths = true;
          break;
        case 'n':
          options.neverOverwrite = true;
          break;
        case 'o':
          options.neverOverwrite = false;
          break;
        case 'q':
          options.quiet = true;
          break;
        default:
          throw CommandLineError(std::string("unknown option -") + flag);
      }
    }
  }
  if (options.archive.empty()) throw CommandLineError("no archive given");
  return true;
}

// A native path from the command line as the absolute Windows path the engine takes.
std::string engineTarget(const std::string& nativePath) {
  return runtime::fs::ExpandFileName(runtime::fs::WindowsPath(nativePath));
}

std::string messageOf(std::exception_ptr failure) {
  if (!failure) return std::string();
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "unknown error";
}

const char* methodName(uint8_t method) {
  switch (method) {
    case 0:
      return "Stored";
    case 1:
      return "Shrunk";
    case 2:
      return "Reduce1";
    case 3:
      return "Reduce2";
    case 4:
      return "Reduce3";
    case 5:
      return "Reduce4";
    case 6:
      return "Implode";
    case 8:
      return "Deflate";
    case 9:
      return "Defl64";
    default:
      return "Unknown";
  }
}

bool isDirectoryEntry(const TAbArchiveItem& item) {
  const std::string name = item.StoredName();
  return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

// The component, opening archives whatever their names say: a file whose extension
// tells nothing is examined for a ZIP archive before it is given up.
class ToolUnZipper : public TAbUnZipper {
protected:
  TAbArchiveKind DetectKind(const std::string& name) override {
    const TAbArchiveKind kind = DetectArchiveType(name);
    if (kind != akUnknown) return kind;
    runtime::TFileStream file(name, runtime::fmOpenRead | runtime::fmShareDenyNone);
    switch (TAbZipArchive::ProbeZip(file)) {
      case kAbProbeZip:
        return akZip;
      case kAbProbeSpannedZip:
        return akSpannedZip;
      default:
        break;
    }
    return TAbZipArchive::ProbeSelfExtracting(file) == kAbProbeSelfExtractingZip ? akSelfExtractingZip : akUnknown;
  }
};

// The engine reads the classic layout only, and a ZIP64 archive fails there as an
// invalid file. Users deserve to know why, so the tool looks for the ZIP64 end locator
// that sits right before the classic end record.
bool looksLikeZip64(const std::string& name) {
  try {
    runtime::TFileStream file(name, runtime::fmOpenRead | runtime::fmShareDenyNone);
    const int32_t size = file.Size();
    const int32_t tail = size < 65535 + 22 + 20 ? size : 65535 + 22 + 20;
    std::vector<uint8_t> bytes(static_cast<size_t>(tail));
    file.Seek(size - tail, runtime::soBeginning);
    file.ReadBuffer(bytes.data(), tail);
    for (int32_t at = tail - 22; at >= 20; --at) {
      if (std::memcmp(&bytes[at], "PK\x05\x06", 4) == 0) return std::memcmp(&bytes[at - 20], "PK\x06\x07", 4) == 0;
    }
  } catch (const std::exception&) {
  }
  return false;
}

class Tool {
public:
  explicit Tool(const Options& options)
      : FOptions(options), FShowProgress(!options.quiet && unzipper_tool::StderrIsTerminal()) {}

  int Run() {
    runtime::SetOkCancelHook(
        [](const std::string& text, const std::string& caption) { return unzipper_tool::AskOkCancelOnTerminal(text, caption); });
    const std::string archive = engineTarget(FOptions.archive);
    if (!runtime::fs::FileExists(archive)) {
      std::fprintf(stderr, "unzipper: %s: no such archive\n", FOptions.archive.c_str());
      return kExitFatal;
    }
    try {
      configure();
      FUnZipper.OpenArchiveFile(archive);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "unzipper: %s: %s%s\n", FOptions.archive.c_str(), e.what(),
                   looksLikeZip64(archive) ? " (ZIP64 archives are not supported)" : "");
      return kExitFatal;
    }
    try {
      switch (FOptions.command) {
        case Command::List:
          list();
          break;
        case Command::Test:
          test();
          break;
        case Command::Extract:
          extract();
          break;
      }
    } catch (const std::exception& e) {
      clearProgress();
      std::fprintf(stderr, "unzipper: %s: %s\n", FOptions.archive.c_str(), e.what());
      return kExitFatal;
    }
    return FFailures > 0 ? kExitItemFailed : kExitOk;
  }

private:
  void configure() {
    TAbExtractOptions extractOptions = eoCreateDirs;
    if (!FOptions.junkPaths) extractOptions |= eoRestorePath;
    FUnZipper.SetExtractOptions(extractOptions);
    if (FOptions.havePassword) FUnZipper.SetPassword(FOptions.password);
    if (FOptions.command == Command::Extract) {
      const std::string directory = engineTarget(FOptions.directory.empty() ? "." : FOptions.directory);
      if (!runtime::fs::DirectoryExists(directory) && !runtime::fs::ForceDirectories(directory))
        throw runtime::Exception("cannot create folder " + FOptions.directory);
      FUnZipper.SetBaseDirectory(directory);
    }
    if (FOptions.neverOverwrite) FUnZipper.OnConfirmOverwrite = [](std::string&, bool& confirm) { confirm = false; };
    FUnZipper.OnNeedPassword = [this](void*, std::string& newPassword) { askPassword(newPassword); };
    FUnZipper.OnConfirmProcessItem = [this](void*, TAbArchiveItem* item, TAbProcessType, bool& confirm) {
      confirmItem(item, confirm);
    };
    FUnZipper.OnArchiveItemProgress = [this](void*, TAbArchiveItem*, uint8_t progress, bool&) { showProgress(progress); };
    FUnZipper.OnProcessItemFailure = [this](void*, TAbArchiveItem* item, TAbProcessType, TAbErrorClass errorClass,
                                            int32_t errorCode) { itemFailed(item, errorClass, errorCode); };
  }

  bool selected(const TAbArchiveItem& item) const {
    if (FOptions.masks.empty()) return true;
    for (const std::string& mask : FOptions.masks)
      if (NameMatches(item, mask)) return true;
    return false;
  }

  std::string maskText() const {
    if (FOptions.masks.empty()) return "*.*";
    std::string text;
    for (const std::string& mask : FOptions.masks) text += (text.empty() ? "" : ";") + mask;
    return text;
  }

  void list() {
    std::printf("  Length     Packed  Method   Date       Time   CRC-32    Name\n");
    std::printf("---------  ---------  -------  ---------- -----  --------  ----\n");
    int64_t length = 0;
    int64_t packed = 0;
    int count = 0;
    for (int32_t i = 0; i < FUnZipper.Count(); ++i) {
      auto* item = dynamic_cast<TAbZipItem*>(FUnZipper.GetItemAt(i));
      TAbArchiveItem* plain = FUnZipper.GetItemAt(i);
      if (!selected(*plain)) continue;
      const runtime::TLocalDateTime when = UnpackDosDateTime(MakeDosDateTime(plain->ModDate(), plain->ModTime()));
      const uint32_t unpacked = static_cast<uint32_t>(plain->UnpackedSize());
      const uint32_t packedSize = static_cast<uint32_t>(plain->PackedSize());
      std::printf("%9u  %9u  %-7s  %04d-%02d-%02d %02d:%02d  %08x  %s%s\n", unpacked, packedSize,
                  item ? methodName(item->MethodCode()) : "-", when.Year, when.Month, when.Day, when.Hour,
                  when.Minute, plain->Crc(), plain->StoredName().c_str(), plain->Encrypted() ? " (encrypted)" : "");
      length += unpacked;
      packed += packedSize;
      ++count;
    }
    std::printf("---------  ---------                                     -------\n");
    std::printf("%9lld  %9lld                                     %d file%s\n", static_cast<long long>(length),
                static_cast<long long>(packed), count, count == 1 ? "" : "s");
  }

  void test() {
    TAbZipArchive* zip = FUnZipper.ZipArchive();
    if (!zip) throw EAbUnhandledType();
    if (!FOptions.quiet) std::printf("Archive:  %s\n", FOptions.archive.c_str());
    for (int32_t i = 0; i < zip->ItemCount(); ++i) {
      TAbZipItem& item = *zip->Item(i);
      if (!selected(item)) continue;
      beginItem(&item);
      const int failuresBefore = FFailures;
      try {
        zip->TestEntry(i);
      } catch (...) {
        const TAbErrorInfo info = ClassifyException(std::current_exception());
        itemFailed(&item, info.ErrorClass, info.ErrorCode);
      }
      clearProgress();
      if (!FOptions.quiet && FFailures == failuresBefore) std::printf("    testing: %-40s OK\n", item.StoredName().c_str());
    }
    if (!FOptions.quiet) {
      if (FFailures == 0)
        std::printf("No errors detected in compressed data of %s.\n", FOptions.archive.c_str());
      else
        std::printf("%d error%s detected in %s.\n", FFailures, FFailures == 1 ? "" : "s", FOptions.archive.c_str());
    }
  }

  void extract() {
    if (!FOptions.quiet) std::printf("Archive:  %s\n", FOptions.archive.c_str());
    // Folder entries have no data and a name no file mask matches: their folders are
    // made first (inside the target, by the same name rules as files), unless paths
    // are junked. The walk below then skips them.
    for (int32_t i = 0; i < FUnZipper.Count() && !FOptions.junkPaths; ++i) {
      TAbArchiveItem& item = *FUnZipper.GetItemAt(i);
      if (!isDirectoryEntry(item) || !selected(item)) continue;
      std::string name = item.StoredName();
      try {
        ResolveExtractTarget(FUnZipper.BaseDirectory(), name, eoCreateDirs | eoRestorePath, nullptr);
        if (!FOptions.quiet) std::printf("   creating: %s\n", item.StoredName().c_str());
      } catch (...) {
        const TAbErrorInfo info = ClassifyException(std::current_exception());
        itemFailed(&item, info.ErrorClass, info.ErrorCode);
      }
    }
    FExtracting = true;
    FUnZipper.ExtractMatching(maskText());
    finishItem();
    FExtracting = false;
  }

  void confirmItem(TAbArchiveItem* item, bool& confirm) {
    finishItem();
    if (!item) return;
    if (isDirectoryEntry(*item)) {
      confirm = false;
      return;
    }
    beginItem(item);
  }

  void beginItem(TAbArchiveItem* item) {
    FCurrent = item;
    FCurrentFailed = false;
    FShownPercent = -1;
    showProgress(0);
  }

  // Called when the next item starts and after the last: reports the item that ended.
  void finishItem() {
    if (!FCurrent) return;
    clearProgress();
    if (FExtracting && !FOptions.quiet && !FCurrentFailed)
      std::printf(" extracting: %s\n", FCurrent->StoredName().c_str());
    FCurrent = nullptr;
  }

  void showProgress(uint8_t percent) {
    if (!FShowProgress || !FCurrent || percent == FShownPercent) return;
    FShownPercent = percent;
    const int filled = percent >= 100 ? kBarWidth : percent * kBarWidth / 100;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kBarWidth - filled), '.');
    std::string name = FCurrent->StoredName();
    if (name.size() > 40) name = "..." + name.substr(name.size() - 37);
    std::fprintf(stderr, "\r[%s] %3d%% %-40s", bar.c_str(), static_cast<int>(percent), name.c_str());
    std::fflush(stderr);
    FBarShown = true;
  }

  void clearProgress() {
    if (!FBarShown) return;
    std::fprintf(stderr, "\r%*s\r", kBarWidth + 48, "");
    std::fflush(stderr);
    FBarShown = false;
  }

  void itemFailed(TAbArchiveItem* item, TAbErrorClass errorClass, int32_t errorCode) {
    // Called from inside the item loop's handler, so the exception that ended the
    // item (if one did) is still the current one and carries the full message.
    std::string message = messageOf(std::current_exception());
    if (message.empty()) message = errorClass == ecArchive ? MessageForCode(errorCode) : "failed";
    clearProgress();
    if (item == FCurrent) FCurrentFailed = true;
    ++FFailures;
    std::fprintf(stderr, "unzipper: %s: %s\n", item ? item->StoredName().c_str() : "?", message.c_str());
  }

  void askPassword(std::string& newPassword) {
    clearProgress();
    const std::string name = FCurrent ? FCurrent->StoredName() : std::string();
    std::string answer;
    // No answer (no terminal, or an empty line) keeps the password the tool has: the
    // item then fails with "invalid password" on its own. An empty answer would be the
    // user's abort, which ends the whole walk.
    if (!unzipper_tool::ReadSecret("[" + FOptions.archive + "] " + name + " password: ", answer) || answer.empty())
      answer = FUnZipper.Password();
    newPassword = answer;
  }

  const Options& FOptions;
  ToolUnZipper FUnZipper;
  bool FShowProgress;
  bool FBarShown = false;
  bool FExtracting = false;
  bool FCurrentFailed = false;
  int FShownPercent = -1;
  int FFailures = 0;
  TAbArchiveItem* FCurrent = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    if (!parseCommandLine(argc, argv, options)) {
      std::fputs(kUsage, stdout);
      return kExitOk;
    }
  } catch (const CommandLineError& e) {
    std::fprintf(stderr, "unzipper: %s\n\n%s", e.what(), kUsage);
    return kExitFatal;
  }
  Tool tool(options);
  return tool.Run();
}
