// Disk requests on Windows: a task-modal OK / Cancel box, owned by no window.
#include <windows.h>

#include "host_prompt.h"

namespace runtime::detail {
bool platformAskOkCancel(const std::string& text, const std::string& caption) {
  return MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OKCANCEL | MB_TASKMODAL) == IDOK;
}
}  // namespace runtime::detail
