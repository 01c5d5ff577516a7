/*
 * Locates the committed test data and makes scratch folders, giving each path both in native form
 * for the standard library and in Windows form for the engine. DataPath builds on NativeDataPath
 * through toWindows. TempDir picks a random folder under the system temp directory in its
 * constructor and deletes it, with its contents, in its destructor. ReadNativeFile and
 * WriteNativeFile move whole files as byte vectors and throw std::runtime_error when the stream
 * fails.
 */
#include "test_support.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "file_system.h"

namespace testsupport {

namespace {
std::string toWindows(const std::string& native) {
#ifdef _WIN32
  std::string p = native;
  if (!p.empty() && p[0] == '/') p = "Z:" + p;  // Wine maps Z:\ to the native root
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
#else
  return runtime::fs::WindowsPath(native);
#endif
}
}  // namespace

std::string NativeDataPath(const std::string& relative) { return std::string(TM_TEST_DATA_DIR) + "/" + relative; }

std::string DataPath(const std::string& relative) { return toWindows(NativeDataPath(relative)); }

std::vector<uint8_t> ReadNativeFile(const std::string& nativePath) {
  std::ifstream in(std::filesystem::path(nativePath), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + nativePath);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteNativeFile(const std::string& nativePath, const std::vector<uint8_t>& bytes) {
  std::ofstream out(std::filesystem::path(nativePath), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + nativePath);
}

TempDir::TempDir() {
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  // Up to 100 random names are tried; create_directory returns false for a name that already
  // exists, so a clash just moves on to the next draw.
  for (int i = 0; i < 100; ++i) {
    auto candidate = base / ("tmtest-" + std::to_string(rd()));
    if (std::filesystem::create_directory(candidate)) {
      FNativePath = candidate.string();
      break;
    }
  }
  if (FNativePath.empty()) throw std::runtime_error("cannot make a temporary folder");
#ifdef _WIN32
  FPath = FNativePath;
  for (char& c : FPath)
    if (c == '/') c = '\\';
#else
  FPath = toWindows(FNativePath);
#endif
}

TempDir::~TempDir() {
  std::error_code ec;
  // Read-only files must not keep the folder alive.
  for (auto& entry : std::filesystem::recursive_directory_iterator(FNativePath, ec))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ec);
  // Every error lands in ec and is dropped, so the destructor never throws, and a folder that
  // cannot be removed is left behind.
  std::filesystem::remove_all(FNativePath, ec);
}

std::string TempDir::NativeJoin(const std::string& name) const {
  return (std::filesystem::path(FNativePath) / name).string();
}

}  // namespace testsupport
