// The header band.
#include "F99_Header.h"

#include "F00_Welcome.h"

TFrame_99_Header::TFrame_99_Header(install::THost& host) {
  Name = "Frame_99_Header";
  SetBounds(0, 0, 443, 64);
  SetColor(ui::clWhite);

  TopPanel.Name = "TopPanel";
  // The panel fills the whole 443 by 64 frame, and the frame is top-aligned on the form, so the
  // white band spans the window.
  TopPanel.SetBounds(0, 0, 443, 64);
  TopPanel.SetParent(this);
  TopPanel.SetAlign(ui::TAlign::alTop);
  TopPanel.SetBevelOuter(ui::TBevelCut::bvNone);
  TopPanel.SetColor(ui::clWhite);

  TitleLabel.Name = "TitleLabel";
  TitleLabel.SetBounds(16, 24, 360, 16);  // wide enough for the longest title: labels do not size themselves
  TitleLabel.SetParent(&TopPanel);
  TitleLabel.SetCaption("Title");
  ui::TFont title;
  title.Height = -13;
  title.Bold = true;
  title.Color = ui::clWindowText;
  TitleLabel.SetFont(title);

  Image1.Name = "Image1";
  // Left 379 is 443 minus 64, so the picture starts flush with the band's right edge; alRight
  // keeps it there when the band widens.
  Image1.SetBounds(379, 0, 64, 64);
  Image1.SetParent(&TopPanel);
  Image1.SetAlign(ui::TAlign::alRight);
  Image1.SetAutoSize(true);
  LoadPicture(host, kHeaderPicture, Image1);
}
