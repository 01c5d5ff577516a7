// The running program's folder on POSIX: the link /proc/self/exe, in Windows form.
#include <unistd.h>

#include <string>

#include "AbArcTyp.h"
#include "runtime/file_system.h"

std::string ProgramDirectory() {
  char buffer[4096];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return runtime::fs::CurrentDirectory();
  std::string native(buffer, static_cast<size_t>(length));
  const size_t cut = native.find_last_of('/');
  native = cut == 0 ? "/" : native.substr(0, cut);
  std::string path = runtime::fs::WindowsPath(native);
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}
