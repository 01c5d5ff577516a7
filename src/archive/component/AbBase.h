// The root of the archive component family. A component is a non-visual object a
// form holds: it has a name and a tag like any other part of a form, tells its
// version, and is told when the form has finished reading its description and when a
// component it refers to goes away.
#pragma once
#include <cstdint>
#include <string>

#include "controls.h"

enum TAbOperation { opInsert, opRemove };

class TAbBaseComponent : public ui::TObject {
public:
  TAbBaseComponent() = default;
  ~TAbBaseComponent() override = default;
  TAbBaseComponent(const TAbBaseComponent&) = delete;
  TAbBaseComponent& operator=(const TAbBaseComponent&) = delete;

  std::string Version() const { return "3.03"; }
  // The version is a constant of the build: assignments from a form description or
  // elsewhere are ignored, and it is never written back.
  void SetVersion(const std::string&) {}

  // Called once the values of the form description have been applied.
  virtual void Loaded() {}
  // A component that the host inserts or removes; a component that refers to it by
  // a property clears the reference on opRemove.
  virtual void Notification(const void* component, TAbOperation operation) {
    (void)component;
    (void)operation;
  }

  std::string Name;
  intptr_t Tag = 0;
};
