// The first page: one picture filling the page area.
#pragma once
#include "controls.h"
#include "host.h"

// The picture resources of the two picture pages and of the header band.
inline constexpr const char* kWelcomePicture = "WELCOME";
inline constexpr const char* kCompletePicture = "COMPLETE";
inline constexpr const char* kHeaderPicture = "HEADER";

class TFrame_00_Welcome : public ui::TFrame {
public:
  explicit TFrame_00_Welcome(install::THost& host);
  ui::TImage Image1;
};

// Loads a 24-bit picture resource into an image; a missing one is a build fault and raises.
void LoadPicture(install::THost& host, const char* resource, ui::TImage& image);
