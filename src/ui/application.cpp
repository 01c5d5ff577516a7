// The application object and the headless message queue.
#include "application.h"

namespace ui {

TApplication& Application() {
  static TApplication application;
  return application;
}

TColor ColorToRGB(TColor c) {
  if (!IsSystemColor(c)) return c & 0x00FFFFFFu;
  const int index = static_cast<int>(c & 0xFF);
  if (TPlatform* platform = Application().Platform()) return platform->SystemColor(index);
  // The classic palette, for painting without a display.
  switch (index) {
    case 8: return RGB(0, 0, 0);
    case 15: return RGB(240, 240, 240);
    case 16: return RGB(160, 160, 160);
    case 20: return RGB(255, 255, 255);
    default: return RGB(0, 0, 0);
  }
}

void TApplication::runPosted() {
  // Messages posted while these run wait for the next round, as on a real queue.
  std::deque<std::function<void()>> batch;
  batch.swap(FPosted);
  for (auto& message : batch) message();
}

void TApplication::ProcessMessages() {
  runPosted();
  if (FPlatform) FPlatform->ProcessMessages();
}

void TApplication::Run(TForm& mainForm) {
  FMainForm = &mainForm;
  FTerminated = false;
  mainForm.ShowForm();
  while (!FTerminated) {
    if (HasPosted()) {
      runPosted();
    } else if (FPlatform) {
      FPlatform->HandleMessage();
    } else {
      break;
    }
  }
}

void TApplication::Terminate() {
  FTerminated = true;
  if (FPlatform) FPlatform->Terminate();
}

void TApplication::Reset() {
  FTerminated = false;
  FMainForm = nullptr;
  FPosted.clear();
}

bool UserClick(TControl& control) {
  if (!control.CanBeClicked()) return false;
  if (auto* box = dynamic_cast<TCheckBox*>(&control))
    box->Toggle();
  else
    control.Click();
  return true;
}

}  // namespace ui
