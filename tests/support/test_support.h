// Helpers shared by every test executable: where the committed test data lives and a
// scratch folder that is removed again. Paths come back in Windows form, the only form
// the engine understands; on POSIX the runtime maps Z:\ to /.
#pragma once
#include <string>
#include <vector>
#include <cstdint>

namespace testsupport {

// Windows-form path of a file under tests/data.
std::string DataPath(const std::string& relative);
// Native path of the same file, for reading it with the standard library.
std::string NativeDataPath(const std::string& relative);

std::vector<uint8_t> ReadNativeFile(const std::string& nativePath);
void WriteNativeFile(const std::string& nativePath, const std::vector<uint8_t>& bytes);

// A fresh folder, deleted with its contents when the object goes.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return FPath; }            // Windows form, no trailing backslash
  const std::string& NativePath() const { return FNativePath; }
  std::string Join(const std::string& name) const { return FPath + "\\" + name; }
  std::string NativeJoin(const std::string& name) const;
private:
  std::string FPath;
  std::string FNativePath;
};

}  // namespace testsupport
