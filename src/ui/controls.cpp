// Control state, alignment and the parent/child links. Every setter stores the value
// first and then tells the peer, so the portable state is always the truth and a peer
// only mirrors it.
#include "controls.h"

#include <algorithm>
#include <cstring>

#include "application.h"

namespace ui {

TControl::TControl() = default;

// The peer goes first. Then the control leaves its parent's list, which realigns the siblings when
// this control was docked.
TControl::~TControl() {
  FPeer.reset();
  if (FParent != nullptr) FParent->removeControl(this);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == FParent) return;
  // Old peers are torn down before the control leaves the old parent. New ones are made only when
  // the new parent already has a peer, so attaching to a form not yet shown makes none until
  // ShowForm.
  if (FParent != nullptr) {
    DestroyPeers();
    FParent->removeControl(this);
  }
  FParent = parent;
  if (FParent != nullptr) {
    FParent->insertControl(this);
    if (FParent->Peer() != nullptr) CreatePeers();
  }
}

void TControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  // Negative sizes become 0, and a call that changes nothing returns before the peer hears of it.
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  NotifyPeer(TChange::chBounds);
  // A docked child that changes size moves its siblings, so the parent lays them out again. When
  // this call comes from the parent's own Realign, the FAligning guard makes it return at once.
  if (FParent != nullptr && FAlign != TAlign::alNone) FParent->Realign();
}

void TControl::SetAlign(TAlign align) {
  if (align == FAlign) return;
  FAlign = align;
  if (FParent != nullptr) FParent->Realign();
}

void TControl::SetVisible(bool visible) {
  if (visible == FVisible) return;
  FVisible = visible;
  NotifyPeer(TChange::chVisible);
  if (FParent != nullptr && FAlign != TAlign::alNone) FParent->Realign();
}

bool TControl::Showing() const {
  for (const TControl* c = this; c != nullptr; c = c->FParent)
    if (!c->FVisible) return false;
  return true;
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == FEnabled) return;
  FEnabled = enabled;
  NotifyPeer(TChange::chEnabled);
}

bool TControl::CanBeClicked() const {
  for (const TControl* c = this; c != nullptr; c = c->FParent)
    if (!c->FVisible || !c->FEnabled) return false;
  return true;
}

void TControl::SetCaption(const std::string& caption) {
  if (caption == FCaption) return;
  FCaption = caption;
  NotifyPeer(TChange::chText);
}

void TControl::SetColor(TColor color) {
  // Setting a colour also stops inheritance, so even the same value counts as a change when
  // ParentColor was on.
  const bool changed = color != FColor || FParentColor;
  FColor = color;
  FParentColor = false;
  if (changed) ParentStyleChanged();
}

void TControl::SetParentColor(bool parentColor) {
  if (parentColor == FParentColor) return;
  FParentColor = parentColor;
  ParentStyleChanged();
}

TColor TControl::EffectiveColor() const {
  const TControl* c = this;
  while (c->FParentColor && c->FParent != nullptr) c = c->FParent;
  return c->FColor;
}

void TControl::SetFont(const TFont& font) {
  const bool changed = !(font == FFont) || FParentFont;
  FFont = font;
  FParentFont = false;
  if (changed) ParentStyleChanged();
}

void TControl::SetParentFont(bool parentFont) {
  if (parentFont == FParentFont) return;
  FParentFont = parentFont;
  ParentStyleChanged();
}

TFont TControl::EffectiveFont() const {
  const TControl* c = this;
  while (c->FParentFont && c->FParent != nullptr) c = c->FParent;
  return c->FFont;
}

void TControl::ParentStyleChanged() {
  // Both are reported whichever of the two changed; TWinControl passes this on to its inheriting
  // children.
  NotifyPeer(TChange::chColor);
  NotifyPeer(TChange::chFont);
}

void TControl::SetTabOrder(int32_t tabOrder) {
  if (tabOrder == FTabOrder) return;
  FTabOrder = tabOrder;
  NotifyPeer(TChange::chTabOrder);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::Paint(TCanvas& canvas) { canvas.FillRect(ClientRect(), EffectiveColor()); }

void TControl::Repaint() {
  // The count rises even without a peer, so headless tests can check that a repaint was asked for.
  ++FRepaintCount;
  if (FPeer) FPeer->Repaint();
}

void TControl::Invalidate() {
  if (FPeer) FPeer->Invalidate();
}

void TControl::CreatePeers() {
  TPlatform* platform = Application().Platform();
  // Headless there is no platform, and no peer is made at any level.
  if (platform == nullptr) return;
  if (!FPeer) FPeer = platform->CreatePeer(*this);
  if (auto* container = dynamic_cast<TWinControl*>(this)) {
    // The parent's peer is made first, then the children's. Once every child has its peer, the
    // container's peer is told the tab order again.
    for (TControl* child : container->Controls()) child->CreatePeers();
    if (FPeer) FPeer->Changed(TChange::chTabOrder);
  }
}

void TControl::DestroyPeers() {
  if (auto* container = dynamic_cast<TWinControl*>(this))
    for (TControl* child : container->Controls()) child->DestroyPeers();
  FPeer.reset();
}

void TControl::NotifyPeer(TChange what) {
  if (FPeer) FPeer->Changed(what);
}

// ---------------------------------------------------------------------------------

TWinControl::~TWinControl() {
  // Children outlive nothing here: they are members of a form or frame declared after
  // this base, so by now they are gone; any stragglers are only unlinked.
  for (TControl* child : FControls) {
    // Children are only unlinked here, not passed to removeControl, so the vector being walked is
    // not changed and no Realign runs.
    child->DestroyPeers();
    child->FParent = nullptr;
  }
  FControls.clear();
}

void TWinControl::insertControl(TControl* control) {
  FControls.push_back(control);
  // A docked newcomer takes its edge at once, and every newcomer is told of the style it may now
  // inherit.
  if (control->Align() != TAlign::alNone) Realign();
  control->ParentStyleChanged();
}

void TWinControl::removeControl(TControl* control) {
  // Erase-remove drops every entry for the control; a control not in the list leaves the list
  // unchanged.
  FControls.erase(std::remove(FControls.begin(), FControls.end(), control), FControls.end());
  if (control->Align() != TAlign::alNone) Realign();
}

void TWinControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  // The size is compared before the base call updates it. Only a resize realigns; a move alone
  // leaves children in place, since they are laid out inside ClientRect, which starts at 0, 0.
  const bool resized = width != Width() || height != Height();
  TControl::SetBounds(left, top, width, height);
  if (resized) Realign();
}

// Docked children take their edge in the order they were added: tops, bottoms, lefts,
// rights, then the client-aligned ones fill what is left. Hidden children take no room.
void TWinControl::Realign() {
  // A child's SetBounds calls back into Realign, and this guard makes those nested calls return so
  // only one layout pass runs.
  if (FAligning) return;
  FAligning = true;
  TRect r = AlignRect();
  // Each pass shrinks r by the edge it takes. Example: a 200 x 100 client with a top child 20
  // high, a bottom child 10 high and a left child 50 wide places the client child at (50, 20),
  // sized 150 x 70.
  auto place = [&](TAlign align) {
    for (TControl* c : FControls) {
      if (c->Align() != align || !c->Visible()) continue;
      switch (align) {
        case TAlign::alTop:
          c->SetBounds(r.Left, r.Top, r.Width(), c->Height());
          r.Top += c->Height();
          break;
        case TAlign::alBottom:
          c->SetBounds(r.Left, r.Bottom - c->Height(), r.Width(), c->Height());
          r.Bottom -= c->Height();
          break;
        case TAlign::alLeft:
          c->SetBounds(r.Left, r.Top, c->Width(), r.Height());
          r.Left += c->Width();
          break;
        case TAlign::alRight:
          c->SetBounds(r.Right - c->Width(), r.Top, c->Width(), r.Height());
          r.Right -= c->Width();
          break;
        case TAlign::alClient:
          c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
          break;
        case TAlign::alNone:
          break;
      }
    }
  };
  place(TAlign::alTop);
  place(TAlign::alBottom);
  place(TAlign::alLeft);
  place(TAlign::alRight);
  place(TAlign::alClient);
  FAligning = false;
}

std::vector<TControl*> TWinControl::TabList() const {
  std::vector<TControl*> list;
  for (TControl* c : FControls)
    if (c->TabOrder() >= 0) list.push_back(c);
  // Negative tab orders are left out. stable_sort keeps equal tab orders in the order the children
  // were added.
  std::stable_sort(list.begin(), list.end(),
                   [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
  return list;
}

void TWinControl::ParentStyleChanged() {
  TControl::ParentStyleChanged();
  // Only children that inherit colour or font are told, and each of them passes the change further
  // down the same way.
  for (TControl* child : FControls)
    if (child->ParentColor() || child->ParentFont()) child->ParentStyleChanged();
}

// ---------------------------------------------------------------------------------

TForm::TForm() {
  // Forms start hidden until ShowForm, and they keep their own colour and font instead of
  // inheriting.
  SetVisible(false);
  SetParentColor(false);
  SetParentFont(false);
}

TForm::~TForm() {
  if (Application().MainForm() == this) Application().SetMainForm(nullptr);
}

void TForm::Close() {
  // OnCloseQuery may clear canClose to veto the close; a vetoed close neither counts nor hides.
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  if (!canClose) return;
  ++FCloseCount;
  // Closing the main form ends the run instead of hiding the form.
  if (Application().MainForm() == this)
    Application().Terminate();
  else
    Hide();
}

void TForm::ShowForm() {
  CreatePeers();
  Show();
}

// ---------------------------------------------------------------------------------

TPanel::TPanel() { SetTabOrder(-1); }

void TPanel::SetBevelInner(TBevelCut cut) {
  if (cut == FBevelInner) return;
  FBevelInner = cut;
  // A bevel change moves the inset of the area that docked children share, so they are laid out
  // again and the panel is repainted later.
  Realign();
  Invalidate();
}

void TPanel::SetBevelOuter(TBevelCut cut) {
  if (cut == FBevelOuter) return;
  FBevelOuter = cut;
  Realign();
  Invalidate();
}

TRect TPanel::AlignRect() const {
  TRect r = ClientRect();
  // The inset is one pixel per bevel drawn. With both bevels, a 100 x 50 panel gives docked
  // children {2, 2, 98, 48}.
  const int32_t inset = (FBevelOuter != TBevelCut::bvNone ? 1 : 0) + (FBevelInner != TBevelCut::bvNone ? 1 : 0);
  r.Left += inset;
  r.Top += inset;
  r.Right -= inset;
  r.Bottom -= inset;
  return r;
}

namespace {

// A one-pixel frame, top and left in one colour, bottom and right in the other
// (those two also take the top-right and bottom-left corners).
void frame3D(TCanvas& canvas, const TRect& r, TColor topLeft, TColor bottomRight) {
  canvas.FillRect({r.Left, r.Top, r.Right, r.Top + 1}, topLeft);
  canvas.FillRect({r.Left, r.Top, r.Left + 1, r.Bottom}, topLeft);
  canvas.FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom}, bottomRight);
  canvas.FillRect({r.Right - 1, r.Top, r.Right, r.Bottom}, bottomRight);
}

void paintCut(TCanvas& canvas, const TRect& r, TBevelCut cut) {
  if (cut == TBevelCut::bvRaised) frame3D(canvas, r, clBtnHighlight, clBtnShadow);
  if (cut == TBevelCut::bvLowered) frame3D(canvas, r, clBtnShadow, clBtnHighlight);
}

}  // namespace

void TPanel::Paint(TCanvas& canvas) {
  TRect r = ClientRect();
  canvas.FillRect(r, EffectiveColor());
  paintCut(canvas, r, FBevelOuter);
  // The inner bevel sits one pixel inside the outer one, or on the edge itself when there is no
  // outer bevel.
  if (FBevelOuter != TBevelCut::bvNone) r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
  paintCut(canvas, r, FBevelInner);
}

// ---------------------------------------------------------------------------------

void TBevel::SetShape(TBevelShape shape) {
  if (shape == FShape) return;
  FShape = shape;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle style) {
  if (style == FStyle) return;
  FStyle = style;
  Invalidate();
}

// A bevel is transparent: it draws only its lines. A lowered line is a shadow line
// with a highlight line beside it; a raised one the reverse.
void TBevel::Paint(TCanvas& canvas) {
  const TRect r = ClientRect();
  const TColor first = FStyle == TBevelStyle::bsLowered ? clBtnShadow : clBtnHighlight;
  const TColor second = FStyle == TBevelStyle::bsLowered ? clBtnHighlight : clBtnShadow;
  switch (FShape) {
    case TBevelShape::bsBox:
      frame3D(canvas, r, first, second);
      break;
    case TBevelShape::bsFrame:
      // Two frames offset by one pixel: the first colour's frame stops one short at right and
      // bottom, and the second colour's starts one in at left and top, giving a double line.
      frame3D(canvas, {r.Left, r.Top, r.Right - 1, r.Bottom - 1}, first, first);
      frame3D(canvas, {r.Left + 1, r.Top + 1, r.Right, r.Bottom}, second, second);
      break;
    case TBevelShape::bsTopLine:
      canvas.FillRect({r.Left, r.Top, r.Right, r.Top + 1}, first);
      canvas.FillRect({r.Left, r.Top + 1, r.Right, r.Top + 2}, second);
      break;
    case TBevelShape::bsBottomLine:
      canvas.FillRect({r.Left, r.Bottom - 2, r.Right, r.Bottom - 1}, first);
      canvas.FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom}, second);
      break;
    case TBevelShape::bsLeftLine:
      canvas.FillRect({r.Left, r.Top, r.Left + 1, r.Bottom}, first);
      canvas.FillRect({r.Left + 1, r.Top, r.Left + 2, r.Bottom}, second);
      break;
    case TBevelShape::bsRightLine:
      canvas.FillRect({r.Right - 2, r.Top, r.Right - 1, r.Bottom}, first);
      canvas.FillRect({r.Right - 1, r.Top, r.Right, r.Bottom}, second);
      break;
    case TBevelShape::bsSpacer:
      break;
  }
}

// ---------------------------------------------------------------------------------

void TCheckBox::SetChecked(bool checked) {
  if (checked == FChecked) return;
  FChecked = checked;
  NotifyPeer(TChange::chChecked);
  // The event fires after the state is stored, so OnClick sees the new Checked value. An unchanged
  // value has already returned and fires nothing.
  Click();
}

void TMemo::Clear() {
  FLines.clear();
  syncText();
}

void TMemo::Append(const std::string& line) {
  FLines.push_back(line);
  syncText();
}

// Lines are joined with CR LF and no trailing break: {"a", "b"} gives "a\r\nb", and no lines give
// an empty text.
void TMemo::syncText() {
  std::string text;
  for (size_t i = 0; i < FLines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += FLines[i];
  }
  SetCaption(text);
}

void TRichEdit::LoadFromStream(runtime::TStream& stream) {
  // The stream is rewound first, so the whole stream is read whatever its current position.
  stream.SetPosition(0);
  std::string text(static_cast<size_t>(stream.Size()), '\0');
  stream.ReadBuffer(text.data(), static_cast<int32_t>(text.size()));
  FRichText = std::move(text);
  NotifyPeer(TChange::chContent);
}

// ---------------------------------------------------------------------------------

namespace {

uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr int32_t kFileHeaderSize = 14;
constexpr int32_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER
constexpr int32_t kMaxPictureSide = 4096;

}  // namespace

// Layout of a .bmp file: BITMAPFILEHEADER (14 bytes: "BM", size, reserved, offset of the
// pixels), then BITMAPINFOHEADER or a later, larger version of it.
void TBitmap::LoadFromStream(runtime::TStream& stream) {
  // Only the bytes from the current position to the end are read. The smallest accepted image is
  // the two headers, 54 bytes.
  const int32_t size = stream.Size() - stream.Position();
  if (size < kFileHeaderSize + kInfoHeaderSize) throw EInvalidGraphic("Bitmap image is not valid");
  std::vector<uint8_t> file(static_cast<size_t>(size));
  stream.ReadBuffer(file.data(), size);
  const uint8_t* info = file.data() + kFileHeaderSize;
  // All header fields are little-endian. The minimum size checked above keeps these reads inside
  // the buffer.
  const uint32_t offBits = le32(file.data() + 10);
  const uint32_t infoSize = le32(info);
  const int32_t width = static_cast<int32_t>(le32(info + 4));
  const int32_t rawHeight = static_cast<int32_t>(le32(info + 8));
  const uint16_t bitCount = le16(info + 14);
  const uint32_t compression = le32(info + 16);
  // Only uncompressed 24-bit images with sides of at most 4096 pixels pass. A negative height
  // marks top-down row order, and a height of zero is refused.
  if (file[0] != 'B' || file[1] != 'M' || infoSize < kInfoHeaderSize || bitCount != 24 || compression != 0 ||
      width <= 0 || width > kMaxPictureSide || rawHeight == 0 || rawHeight < -kMaxPictureSide ||
      rawHeight > kMaxPictureSide)
    throw EInvalidGraphic("Bitmap image is not valid");
  const int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
  // Rows pad to a multiple of 4 bytes: width 5 needs 15 bytes, and (15 + 3) & ~3 is 16.
  const int32_t rowBytes = ((width * 3) + 3) & ~3;
  const int64_t needed = static_cast<int64_t>(rowBytes) * height;
  // The pixels must start after both headers, and all rows must fit in what follows, so every row
  // copy below stays inside the file.
  if (offBits < static_cast<uint32_t>(kFileHeaderSize) + infoSize || offBits > static_cast<uint32_t>(size) ||
      static_cast<int64_t>(size) - offBits < needed)
    throw EInvalidGraphic("Bitmap image is not valid");
  std::vector<uint8_t> bits(static_cast<size_t>(needed));
  for (int32_t row = 0; row < height; ++row) {
    // Stored bottom-up unless the height is negative.
    const int32_t from = rawHeight > 0 ? row : height - 1 - row;
    std::memcpy(bits.data() + static_cast<size_t>(row) * static_cast<size_t>(rowBytes),
                file.data() + offBits + static_cast<size_t>(from) * static_cast<size_t>(rowBytes),
                static_cast<size_t>(rowBytes));
  }
  // The fields are assigned only after every check and copy, so a load that throws keeps the
  // previous picture.
  FWidth = width;
  FHeight = height;
  FBits = std::move(bits);
}

TColor TBitmap::Pixel(int32_t x, int32_t y) const {
  // FBits is bottom-up, so the top row y = 0 is the last stored row. Each pixel's bytes come in
  // blue, green, red order.
  const int32_t row = FHeight - 1 - y;
  const uint8_t* p = FBits.data() + static_cast<size_t>(row) * static_cast<size_t>(RowBytes()) + static_cast<size_t>(x) * 3;
  return RGB(p[2], p[1], p[0]);
}

void TImage::LoadFromStream(runtime::TStream& stream) {
  FPicture.LoadFromStream(stream);
  if (FAutoSize) SetBounds(Left(), Top(), FPicture.Width(), FPicture.Height());
  NotifyPeer(TChange::chContent);
}

void TImage::SetAutoSize(bool autoSize) {
  FAutoSize = autoSize;
  // Turning AutoSize on adopts the picture's size only once a picture is loaded; turning it off
  // keeps the current bounds.
  if (FAutoSize && !FPicture.Empty()) SetBounds(Left(), Top(), FPicture.Width(), FPicture.Height());
}

}  // namespace ui
