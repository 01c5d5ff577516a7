// The application object: the main loop, message processing and the platform that
// makes native peers. Headless (no platform) the "messages" are closures posted with
// Post, which lets tests make a close request or a click arrive in the middle of an
// operation exactly where a real one could: inside ProcessMessages.
#pragma once
#include <deque>
#include <functional>
#include <memory>

#include "controls.h"

namespace ui {

class TPlatform {
public:
  virtual ~TPlatform() = default;
  // The peer for this control, or null when it needs none.
  virtual std::unique_ptr<TPeer> CreatePeer(TControl& control) = 0;
  // Dispatches every pending message and returns.
  virtual void ProcessMessages() = 0;
  // Waits for one message and dispatches it (the main loop's step).
  virtual void HandleMessage() = 0;
  // Wakes the main loop so it sees Terminated.
  virtual void Terminate() = 0;
  virtual TColor SystemColor(int index) = 0;
};

class TApplication {
public:
  TPlatform* Platform() const { return FPlatform.get(); }
  void SetPlatform(std::unique_ptr<TPlatform> platform) { FPlatform = std::move(platform); }

  TForm* MainForm() const { return FMainForm; }
  void SetMainForm(TForm* form) { FMainForm = form; }

  // Shows the main form and dispatches messages until Terminate. Headless, it returns
  // as soon as nothing is left to do.
  void Run(TForm& mainForm);
  void ProcessMessages();
  void Terminate();
  bool Terminated() const { return FTerminated; }
  // Starts a fresh run (tests use one application object for many forms).
  void Reset();

  void Post(std::function<void()> message) { FPosted.push_back(std::move(message)); }
  bool HasPosted() const { return !FPosted.empty(); }

private:
  void runPosted();
  std::unique_ptr<TPlatform> FPlatform;
  TForm* FMainForm = nullptr;
  bool FTerminated = false;
  std::deque<std::function<void()>> FPosted;
};

TApplication& Application();

// Installs the native platform where there is one (Win32); elsewhere the application
// stays headless. Returns whether a native platform is now in use.
bool UseNativePlatform();

// Probes of the native peers, for tests that run with the native platform: a click or
// a close request sent to the control's real window (the platform's own messages, so the
// whole way back into the portable control is taken), and the text the window shows.
// Without a peer they fall back to UserClick, Close and Caption.
bool NativeClick(TControl& control);
void NativeClose(TForm& form);
std::string NativeText(const TControl& control);

// Simulates the user's mouse click on a control: refused (false) when a real click could
// not reach it, because it or a parent is hidden or disabled.
bool UserClick(TControl& control);

}  // namespace ui
