// The one place where the engine asks its host a question (insert the next disk,
// name the next image). The engine never shows a window itself: a GUI host leaves
// the default (a task-modal message box on Windows), a console tool asks on its
// terminal, tests script the answers.
#pragma once
#include <functional>
#include <string>

namespace runtime {

// Returns true for OK, false for Cancel.
using TOkCancelHook = std::function<bool(const std::string& text, const std::string& caption)>;

// An empty hook restores the platform default (Windows: message box; POSIX: Cancel).
void SetOkCancelHook(TOkCancelHook hook);
bool AskOkCancel(const std::string& text, const std::string& caption);

}  // namespace runtime
