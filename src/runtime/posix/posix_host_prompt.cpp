// Without a window system there is nobody to ask: a request the host did not answer
// through a hook is cancelled.
#include "host_prompt.h"

namespace runtime::detail {
bool platformAskOkCancel(const std::string&, const std::string&) { return false; }
}  // namespace runtime::detail
