// The terminal questions on POSIX: through /dev/tty, so redirected standard input
// is never read as a password, with echo switched off while a secret is typed.
#include "terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

namespace unzipper_tool {

namespace {

// Owns one read-write descriptor on /dev/tty, opened without making it the controlling terminal
// and closed on destruction, which is why copying is deleted.
class TerminalHandle {
public:
  TerminalHandle() : FFd(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
  ~TerminalHandle() {
    if (FFd >= 0) ::close(FFd);
  }
  TerminalHandle(const TerminalHandle&) = delete;
  TerminalHandle& operator=(const TerminalHandle&) = delete;
  bool Open() const { return FFd >= 0; }
  void Write(const std::string& text) const {
    size_t done = 0;
    while (done < text.size()) {
      // Loops over partial writes; an error or zero-byte write drops the rest silently.
      const ssize_t n = ::write(FFd, text.data() + done, text.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  bool ReadLine(std::string& line) const {
    line.clear();
    char c = 0;
    for (;;) {
      const ssize_t n = ::read(FFd, &c, 1);
      // End of input keeps a last unterminated line (true) but fails when nothing was read;
      // reading one byte at a time leaves anything after the newline unread.
      if (n <= 0) return !line.empty();
      if (c == '\n' || c == '\r') return true;
      line.push_back(c);
    }
  }
  int Fd() const { return FFd; }

private:
  int FFd;
};

}  // namespace

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

bool ReadSecret(const std::string& prompt, std::string& answer) {
  answer.clear();
  TerminalHandle tty;
  if (!tty.Open()) return false;
  termios saved{};
  // Where the attributes cannot be read, the prompt still runs but the answer is echoed.
  const bool canHide = ::tcgetattr(tty.Fd(), &saved) == 0;
  if (canHide) {
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
    ::tcsetattr(tty.Fd(), TCSAFLUSH, &quiet);
  }
  tty.Write(prompt);
  const bool ok = tty.ReadLine(answer);
  // Restored before the newline is written, since ECHONL was cleared and Enter itself left no line
  // break.
  if (canHide) ::tcsetattr(tty.Fd(), TCSAFLUSH, &saved);
  tty.Write("\n");
  return ok;
}

bool AskOkCancelOnTerminal(const std::string& text, const std::string& caption) {
  TerminalHandle tty;
  if (!tty.Open()) return false;
  tty.Write(caption + ": " + text + " [OK/cancel] ");
  std::string line;
  // End of input with nothing typed counts as cancel, while an empty line counts as OK.
  if (!tty.ReadLine(line)) return false;
  for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return line.empty() || line == "o" || line == "ok" || line == "y" || line == "yes";
}

}  // namespace unzipper_tool
