// The terminal questions on Windows: the C run time's console functions, so no
// window is ever shown; a program without a console gets false.
#include "terminal.h"

#include <conio.h>
#include <io.h>

#include <cctype>
#include <cstdio>

namespace unzipper_tool {

namespace {

bool consoleAttached() { return _isatty(_fileno(stdin)) != 0 && _isatty(_fileno(stderr)) != 0; }

// Reads typed characters up to Enter; echo only when asked for.
std::string readTyped(bool echo) {
  std::string line;
  for (;;) {
    const int c = _getch();
    if (c == '\r' || c == '\n' || c == EOF || c == 3) break;
    if (c == 8) {
      if (!line.empty()) {
        line.pop_back();
        if (echo) std::fputs("\b \b", stderr);
      }
      continue;
    }
    if (c == 0 || c == 0xE0) {
      _getch();  // the second half of a function or arrow key
      continue;
    }
    line.push_back(static_cast<char>(c));
    if (echo) std::fputc(c, stderr);
  }
  std::fputc('\n', stderr);
  return line;
}

}  // namespace

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

bool ReadSecret(const std::string& prompt, std::string& answer) {
  answer.clear();
  if (!consoleAttached()) return false;
  std::fputs(prompt.c_str(), stderr);
  std::fflush(stderr);
  answer = readTyped(false);
  return true;
}

bool AskOkCancelOnTerminal(const std::string& text, const std::string& caption) {
  if (!consoleAttached()) return false;
  std::fprintf(stderr, "%s: %s [OK/cancel] ", caption.c_str(), text.c_str());
  std::fflush(stderr);
  std::string line = readTyped(true);
  for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return line.empty() || line == "o" || line == "ok" || line == "y" || line == "yes";
}

}  // namespace unzipper_tool
