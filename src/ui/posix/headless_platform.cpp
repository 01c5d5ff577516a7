// Without a windowing system the application stays headless.
#include "application.h"

namespace ui {

bool UseNativePlatform() { return false; }

bool NativeClick(TControl& control) { return UserClick(control); }
void NativeClose(TForm& form) { form.Close(); }
std::string NativeText(const TControl& control) { return control.Caption(); }

}  // namespace ui
