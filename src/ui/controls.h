// The widget layer: the controls the wizard is built from, each holding its own state
// (place, size, alignment, visibility, enabling, caption or text, font, colour, tab
// order). A control may have a native peer that mirrors this state on screen and
// reports the user's clicks back through the same methods a test calls (Click, Toggle,
// Close). Without a platform no peer is made and everything runs headless.
//
// Ownership: a control never owns its children; the form (or frame) that declares the
// controls as members owns them, and the parent link only lays them out and shows them.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "canvas.h"
#include "exceptions.h"
#include "streams.h"
#include "ui_types.h"

namespace ui {

class TObject {
public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TControl;
class TWinControl;

// What changed in a control, so a peer updates only that.
enum class TChange { chBounds, chVisible, chEnabled, chText, chChecked, chColor, chFont, chTabOrder, chContent };

class TPeer {
public:
  virtual ~TPeer() = default;
  virtual void Changed(TChange what) = 0;
  virtual void Repaint() = 0;     // paint now, before returning
  virtual void Invalidate() = 0;  // paint when the platform gets round to it
};

class TControl : public TObject {
public:
  TControl();
  ~TControl() override;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  std::string Name;

  TWinControl* Parent() const { return FParent; }
  void SetParent(TWinControl* parent);

  int32_t Left() const { return FLeft; }
  int32_t Top() const { return FTop; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  void SetLeft(int32_t v) { SetBounds(v, FTop, FWidth, FHeight); }
  void SetTop(int32_t v) { SetBounds(FLeft, v, FWidth, FHeight); }
  void SetWidth(int32_t v) { SetBounds(FLeft, FTop, v, FHeight); }
  void SetHeight(int32_t v) { SetBounds(FLeft, FTop, FWidth, v); }
  virtual void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
  TRect BoundsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  TRect ClientRect() const { return {0, 0, FWidth, FHeight}; }

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign align);

  bool Visible() const { return FVisible; }
  void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible itself and every parent up to the top-level form.
  bool Showing() const;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  // What a real mouse click needs: showing, and enabled up to the top.
  bool CanBeClicked() const;

  // Caption of labels, buttons, check boxes and forms; the text of an edit.
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& caption);
  const std::string& Text() const { return FCaption; }
  void SetText(const std::string& text) { SetCaption(text); }

  TColor Color() const { return FColor; }
  void SetColor(TColor color);  // also clears ParentColor
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool parentColor);
  TColor EffectiveColor() const;

  const TFont& Font() const { return FFont; }
  void SetFont(const TFont& font);  // also clears ParentFont
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool parentFont);
  TFont EffectiveFont() const;

  int32_t TabOrder() const { return FTabOrder; }
  void SetTabOrder(int32_t tabOrder);
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool tabStop) { FTabStop = tabStop; }

  TNotifyEvent OnClick;
  // Fires OnClick; the path a real click takes once the control has accepted it.
  virtual void Click();

  // Self-painting controls draw their whole client rectangle here.
  virtual void Paint(TCanvas& canvas);
  void Repaint();     // at once
  void Invalidate();  // later
  int32_t RepaintCount() const { return FRepaintCount; }

  TPeer* Peer() const { return FPeer.get(); }
  // Makes the native peers of this control and its children (parent first).
  void CreatePeers();
  void DestroyPeers();

protected:
  void NotifyPeer(TChange what);
  virtual void ParentStyleChanged();  // a parent's colour or font changed
  friend class TWinControl;

private:
  TWinControl* FParent = nullptr;
  int32_t FLeft = 0;
  int32_t FTop = 0;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  TAlign FAlign = TAlign::alNone;
  bool FVisible = true;
  bool FEnabled = true;
  std::string FCaption;
  TColor FColor = clBtnFace;
  bool FParentColor = true;
  TFont FFont;
  bool FParentFont = true;
  int32_t FTabOrder = -1;
  bool FTabStop = false;
  int32_t FRepaintCount = 0;
  std::unique_ptr<TPeer> FPeer;
};

// A control that holds others and lays out the aligned ones.
class TWinControl : public TControl {
public:
  ~TWinControl() override;
  const std::vector<TControl*>& Controls() const { return FControls; }
  // The area aligned children share; panels give up their bevels.
  virtual TRect AlignRect() const { return ClientRect(); }
  void Realign();
  // Children in tab order (those with a tab order of their own), for keyboard navigation.
  std::vector<TControl*> TabList() const;
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;

protected:
  void ParentStyleChanged() override;
  friend class TControl;

private:
  void insertControl(TControl* control);
  void removeControl(TControl* control);
  std::vector<TControl*> FControls;
  bool FAligning = false;
};

// Drawn on its parent's surface, no keyboard focus.
class TGraphicControl : public TControl {};

class TForm : public TWinControl {
public:
  TForm();
  ~TForm() override;
  TCloseQueryEvent OnCloseQuery;
  // The close box, Close buttons and Yes in a cancel box all come here: asks
  // OnCloseQuery, then ends the program when this is the main form (hides it otherwise).
  void Close();
  bool Closed() const { return FCloseCount > 0; }
  int32_t CloseCount() const { return FCloseCount; }
  // The form is a fixed dialog-style window centred on the screen when first shown;
  // Width and Height are its client size.
  void ShowForm();  // makes the peers if a platform is present, then shows
private:
  int32_t FCloseCount = 0;
};

class TFrame : public TWinControl {};

enum class TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public TWinControl {
public:
  TPanel();
  TBevelCut BevelInner() const { return FBevelInner; }
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelInner(TBevelCut cut);
  void SetBevelOuter(TBevelCut cut);
  TRect AlignRect() const override;
  void Paint(TCanvas& canvas) override;
private:
  TBevelCut FBevelInner = TBevelCut::bvNone;
  TBevelCut FBevelOuter = TBevelCut::bvRaised;
};

enum class TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum class TBevelStyle { bsLowered, bsRaised };

class TBevel : public TGraphicControl {
public:
  TBevelShape Shape() const { return FShape; }
  void SetShape(TBevelShape shape);
  TBevelStyle Style() const { return FStyle; }
  void SetStyle(TBevelStyle style);
  void Paint(TCanvas& canvas) override;
private:
  TBevelShape FShape = TBevelShape::bsBox;
  TBevelStyle FStyle = TBevelStyle::bsLowered;
};

class TLabel : public TGraphicControl {};

class TButton : public TWinControl {
public:
  TButton() { SetTabStop(true); SetParentColor(false); }
};

class TCheckBox : public TWinControl {
public:
  TCheckBox() { SetTabStop(true); }
  bool Checked() const { return FChecked; }
  // A change of state fires OnClick, whoever makes it.
  void SetChecked(bool checked);
  // The user's click: flips the state.
  void Toggle() { SetChecked(!FChecked); }
private:
  bool FChecked = false;
};

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TEdit : public TWinControl {
public:
  TEdit() { SetTabStop(true); SetParentColor(false); SetColor(RGB(255, 255, 255)); }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool readOnly) { FReadOnly = readOnly; NotifyPeer(TChange::chContent); }
private:
  bool FReadOnly = false;
};

// Multi-line text; Text() is the lines joined with CR LF.
class TMemo : public TWinControl {
public:
  TMemo() { SetTabStop(true); SetParentColor(false); SetColor(RGB(255, 255, 255)); }
  const std::vector<std::string>& Lines() const { return FLines; }
  void Clear();
  void Append(const std::string& line);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle s) { FScrollBars = s; }
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool wrap) { FWordWrap = wrap; }
private:
  void syncText();
  std::vector<std::string> FLines;
  bool FReadOnly = false;
  TScrollStyle FScrollBars = TScrollStyle::ssNone;
  bool FWordWrap = true;
};

// Holds an RTF document; the native peer renders it.
class TRichEdit : public TWinControl {
public:
  TRichEdit() { SetTabStop(true); SetParentColor(false); SetColor(RGB(255, 255, 255)); }
  // The whole stream from its beginning replaces the content.
  void LoadFromStream(runtime::TStream& stream);
  const std::string& RichText() const { return FRichText; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle s) { FScrollBars = s; }
private:
  std::string FRichText;
  bool FReadOnly = false;
  TScrollStyle FScrollBars = TScrollStyle::ssNone;
};

// A picture that is not a plain 24-bit bitmap file.
class EInvalidGraphic : public runtime::Exception {
public:
  using runtime::Exception::Exception;
};

// A 24-bit bitmap, kept bottom-up with rows padded to 4 bytes as a DIB expects.
class TBitmap {
public:
  // Reads a .bmp file image (file header, info header, 24-bit uncompressed pixels).
  void LoadFromStream(runtime::TStream& stream);
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  bool Empty() const { return FWidth == 0; }
  TColor Pixel(int32_t x, int32_t y) const;  // y counted from the top
  const std::vector<uint8_t>& Bits() const { return FBits; }
  int32_t RowBytes() const { return ((FWidth * 3) + 3) & ~3; }
private:
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  std::vector<uint8_t> FBits;
};

class TImage : public TGraphicControl {
public:
  const TBitmap& Picture() const { return FPicture; }
  // With AutoSize the image takes the picture's size.
  void LoadFromStream(runtime::TStream& stream);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool autoSize);
private:
  TBitmap FPicture;
  bool FAutoSize = false;
};

}  // namespace ui
