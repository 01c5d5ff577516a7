// The few things the unzipper tool asks of the terminal it runs in: whether stderr is
// one (progress bar or not), a password read without echo, and an OK / Cancel answer.
// Each question goes to the controlling terminal, never to redirected input, and
// fails cleanly (false) where there is no terminal to ask.
#pragma once
#include <string>

namespace unzipper_tool {

bool StderrIsTerminal();
// Shows the prompt and reads one line without echo; false without a terminal.
bool ReadSecret(const std::string& prompt, std::string& answer);
// Shows the text and reads one line: true for OK ("o", "ok", "y", "yes" or an empty
// line), false for anything else and without a terminal.
bool AskOkCancelOnTerminal(const std::string& text, const std::string& caption);

}  // namespace unzipper_tool
