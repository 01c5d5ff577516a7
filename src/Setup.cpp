// The Win32 entry point of Setup.exe. It prepares what the wizard needs from the
// process before any window exists, in the start-up order the program keeps: COM as a
// single-threaded apartment for the GUI thread (the shell link and the folder dialog
// need it; released at exit when it was initialised here), the themed common controls,
// the inflate engine's two fixed-code trees; then the wizard runs on a Win32Host until
// its window closes. Everything else, windows and message loop included, is portable
// code behind RunSetup.
// The portable headers come first: <windows.h> defines macros (RGB, MessageBox, ...)
// that would rewrite their declarations.
#include <exception>

#include "AbDfHufD.h"
#include "F_Program.h"
#include "install_sequence.h"

#include "install/win32/win32_api.h"
#include "install/win32/win32_host.h"

namespace {

// Releases COM at exit only if this thread's initialisation succeeded.
class ComApartment {
public:
  ComApartment() : FInitialised(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComApartment() {
    if (FInitialised) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
private:
  bool FInitialised;
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  ComApartment com;

  INITCOMMONCONTROLSEX controls = {};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);

  StaticLiteralTree();
  StaticDistanceTree();

  install::Win32Host host;
  try {
    return RunSetup(host, MakeSetupInstall);
  } catch (const std::exception& error) {
    // Only a build fault gets here (a missing resource while the pages are built).
    MessageBoxA(nullptr, error.what(), "Error", MB_OK | MB_ICONERROR);
    return 1;
  }
}
