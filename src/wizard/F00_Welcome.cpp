// The Welcome page and the picture loading the three picture frames share.
#include "F00_Welcome.h"

void LoadPicture(install::THost& host, const char* resource, ui::TImage& image) {
  const std::unique_ptr<runtime::TStream> stream = host.OpenResource(resource);
  image.LoadFromStream(*stream);
}

TFrame_00_Welcome::TFrame_00_Welcome(install::THost& host) {
  Name = "Frame_00_Welcome";
  SetBounds(0, 0, 492, 310);
  SetColor(ui::clWhite);
  Image1.Name = "Image1";
  Image1.SetBounds(0, 0, 492, 310);
  Image1.SetParent(this);
  Image1.SetAlign(ui::TAlign::alLeft);
  Image1.SetAutoSize(true);
  LoadPicture(host, kWelcomePicture, Image1);
}
