// Without a windowing system the application stays headless.
#include "application.h"

namespace ui {

bool UseNativePlatform() { return false; }

}  // namespace ui
