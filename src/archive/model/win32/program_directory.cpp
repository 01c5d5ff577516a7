// The running program's folder on Windows: the module file name without its name.
#include <windows.h>

#include <string>

#include "AbArcTyp.h"

std::string ProgramDirectory() {
  char buffer[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  std::string path(buffer, length);
  const size_t cut = path.find_last_of('\\');
  if (cut == std::string::npos) return std::string();
  // A program in a drive root keeps its backslash ("C:\").
  return cut > 0 && path[cut - 1] == ':' ? path.substr(0, cut + 1) : path.substr(0, cut);
}
