/*
 * Routes each OK/Cancel question to the hook set with SetOkCancelHook, or to the platform's prompt
 * while the stored hook is empty.
 */
#include "host_prompt.h"

namespace runtime {

namespace detail {
bool platformAskOkCancel(const std::string& text, const std::string& caption);
}

namespace {
TOkCancelHook& currentHook() {
  static TOkCancelHook hook;
  return hook;
}
}  // namespace

void SetOkCancelHook(TOkCancelHook hook) { currentHook() = std::move(hook); }

bool AskOkCancel(const std::string& text, const std::string& caption) {
  if (currentHook()) return currentHook()(text, caption);
  return detail::platformAskOkCancel(text, caption);
}

}  // namespace runtime
