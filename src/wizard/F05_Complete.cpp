// The Complete page.
#include "F05_Complete.h"

#include "F00_Welcome.h"

TFrame_05_Complete::TFrame_05_Complete(install::THost& host) {
  Name = "Frame_05_Complete";
  SetBounds(0, 0, 492, 310);
  SetColor(ui::clWhite);
  Image1.Name = "Image1";
  // The image starts at the frame's full 492 by 310, the same area the main window leaves its
  // pages above the button bar.
  Image1.SetBounds(0, 0, 492, 310);
  Image1.SetParent(this);
  Image1.SetAlign(ui::TAlign::alLeft);
  Image1.SetAutoSize(true);
  LoadPicture(host, kCompletePicture, Image1);
}
