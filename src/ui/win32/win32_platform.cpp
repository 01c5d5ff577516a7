// The native peers: each portable control gets a real window that mirrors its state,
// and the window procedures send clicks and close requests back into the portable
// controls through the same calls a test makes (UserClick, TForm::Close). Buttons,
// check boxes, edits and labels are the system's classes; forms, frames and panels are
// one container class that paints through the portable Paint; bevels, images and the
// meter are one paint class. The main loop is GetMessage / IsDialogMessage, so the Tab
// key walks the controls in their tab order (kept as the z-order of siblings).
//
// The portable headers come first: <windows.h> defines macros (RGB, GetRValue) that
// would rewrite their declarations.
#include <map>
#include <tuple>

#include "application.h"
#include "controls.h"

#include <windows.h>
#include <richedit.h>

namespace ui {
namespace {

// Window class names for the three classes this file registers: one for forms, one shared by
// frames and panels, and one that create() falls back to for every control it does not match to a
// system class.
constexpr char kFormClass[] = "TallymarSetupForm";
constexpr char kContainerClass[] = "TallymarSetupContainer";
constexpr char kPaintClass[] = "TallymarSetupPaint";

// With a null name this returns the handle of the running executable, so class registration,
// window creation and the MAINICON lookup all use the same module.
HINSTANCE moduleInstance() { return GetModuleHandleA(nullptr); }

class Win32Peer;
// Reads back the peer pointer that create() stores in GWLP_USERDATA. During CreateWindowEx, before
// that store, and after the destructor clears it, this gives null and windowProc falls back to
// DefWindowProcA.
Win32Peer* peerOf(HWND window) { return reinterpret_cast<Win32Peer*>(GetWindowLongPtrA(window, GWLP_USERDATA)); }

// Canvas handed to the portable Paint during WM_PAINT; it only draws on the device context it is
// given and neither owns nor releases it.
class GdiCanvas : public TCanvas {
public:
  explicit GdiCanvas(HDC dc) : FDC(dc) {}
  // Makes and deletes a brush on every call instead of using the cache, so a fill leaves no GDI
  // object behind.
  void FillRect(const TRect& rect, TColor color) override {
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(color)));
    RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom};
    ::FillRect(FDC, &r, brush);
    DeleteObject(brush);
  }
private:
  HDC FDC;
};

// Fonts and brushes live as long as the platform; the wizard uses a handful.
class GdiCache {
public:
  // Runs at process exit because the only instance is the function-local static in gdi(), so every
  // handle it returned stays valid for as long as any window can use it.
  ~GdiCache() {
    for (auto& [key, font] : FFonts) DeleteObject(font);
    for (auto& [key, brush] : FBrushes) DeleteObject(brush);
  }
  // Fonts are keyed on name, height and bold only, so two TFonts that differ in other fields, such
  // as Color, share one HFONT. Text colour is set separately in the WM_CTLCOLOR handling. Height
  // goes straight to CreateFontA, where by GDI rules a positive value is a cell height and a
  // negative one is a character height.
  HFONT Font(const TFont& font) {
    auto key = std::make_tuple(font.Name, font.Height, font.Bold);
    auto it = FFonts.find(key);
    if (it != FFonts.end()) return it->second;
    HFONT made = CreateFontA(font.Height, 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, font.Name.c_str());
    FFonts.emplace(key, made);
    return made;
  }
  // Brushes are keyed on the RGB value that ColorToRGB gives, so two TColor values that map to the
  // same RGB share one brush.
  HBRUSH Brush(TColor color) {
    const COLORREF rgb = static_cast<COLORREF>(ColorToRGB(color));
    auto it = FBrushes.find(rgb);
    if (it != FBrushes.end()) return it->second;
    HBRUSH made = CreateSolidBrush(rgb);
    FBrushes.emplace(rgb, made);
    return made;
  }
private:
  std::map<std::tuple<std::string, int32_t, bool>, HFONT> FFonts;
  std::map<COLORREF, HBRUSH> FBrushes;
};

// Built on first use and destroyed at exit, after every peer window that could still hold one of
// its handles.
GdiCache& gdi() {
  static GdiCache cache;
  return cache;
}

// Declared ahead because Win32Peer's methods need it, while its body needs the complete Win32Peer
// for the cast.
HWND windowOf(const TControl* control);

// One per portable control: the constructor creates the native window, Changed pushes each later
// property change into it, and the destructor destroys it.
class Win32Peer : public TPeer {
public:
  // Public so that windowOf can read it. It stays null when CreateWindowExA fails, and later calls
  // then pass a null handle.
  HWND FWindow = nullptr;

  // The window is created inside the constructor from windowOf(Parent()), so a child window is
  // created inside its parent only if the parent's peer already exists.
  explicit Win32Peer(TControl& control) : FControl(control) { create(); }
  // The back-pointer is cleared before DestroyWindow, so messages sent while the window is torn
  // down reach DefWindowProcA instead of a peer that is being destroyed.
  ~Win32Peer() override {
    if (FWindow != nullptr) {
      SetWindowLongPtrA(FWindow, GWLP_USERDATA, 0);
      DestroyWindow(FWindow);
    }
  }

  TControl& Control() { return FControl; }

  void Changed(TChange what) override {
    switch (what) {
      case TChange::chBounds: applyBounds(); break;
      case TChange::chVisible: applyVisible(); break;
      case TChange::chEnabled: EnableWindow(FWindow, FControl.Enabled() ? TRUE : FALSE); break;
      case TChange::chText:
        // A rich edit's text arrives as RTF through chContent, so its caption is not written over
        // the document as plain text.
        if (dynamic_cast<TRichEdit*>(&FControl) == nullptr) SetWindowTextA(FWindow, FControl.Caption().c_str());
        break;
      case TChange::chChecked:
        if (auto* box = dynamic_cast<TCheckBox*>(&FControl))
          SendMessageA(FWindow, BM_SETCHECK, box->Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
      case TChange::chColor:
      // A colour change resends the font and erases the window. The repaint then picks up the new
      // colours through WM_CTLCOLOR* for system controls and through EffectiveColor in
      // paintControl for the others.
      case TChange::chFont:
        SendMessageA(FWindow, WM_SETFONT, reinterpret_cast<WPARAM>(gdi().Font(FControl.EffectiveFont())), FALSE);
        InvalidateRect(FWindow, nullptr, TRUE);
        break;
      // A tab-order change can affect both the control's own children, when it is a container, and
      // its position among its siblings, so both lists are reordered.
      case TChange::chTabOrder:
        orderChildren(dynamic_cast<TWinControl*>(&FControl));
        orderChildren(FControl.Parent());
        break;
      case TChange::chContent: applyContent(); break;
    }
  }
  // Repaint redraws at once (RDW_UPDATENOW), while Invalidate only queues a WM_PAINT for a later
  // turn of the message loop.
  void Repaint() override { RedrawWindow(FWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }
  void Invalidate() override { InvalidateRect(FWindow, nullptr, TRUE); }

private:
  // Picks the class and styles from the control's dynamic type. The first test that matches
  // decides, and anything unmatched keeps kPaintClass.
  void create() {
    HWND parent = windowOf(FControl.Parent());
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    DWORD exStyle = 0;
    const char* windowClass = kPaintClass;
    // Forms are top-level popups with no parent. WS_EX_CONTROLPARENT here and on containers lets
    // the dialog manager's Tab key descend into frames and panels.
    if (dynamic_cast<TForm*>(&FControl)) {
      windowClass = kFormClass;
      style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
      exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
      parent = nullptr;
    } else if (dynamic_cast<TFrame*>(&FControl) || dynamic_cast<TPanel*>(&FControl)) {
      windowClass = kContainerClass;
      style |= WS_CLIPCHILDREN;
      exStyle = WS_EX_CONTROLPARENT;
    } else if (dynamic_cast<TButton*>(&FControl)) {
      windowClass = "BUTTON";
      style |= BS_PUSHBUTTON | WS_TABSTOP;
    } else if (dynamic_cast<TCheckBox*>(&FControl)) {
      windowClass = "BUTTON";
      style |= BS_CHECKBOX | WS_TABSTOP;
    } else if (auto* edit = dynamic_cast<TEdit*>(&FControl)) {
      windowClass = "EDIT";
      // ES_READONLY is only fixed at creation. For a TEdit, a later change to ReadOnly reaches the
      // window through chContent and EM_SETREADONLY.
      style |= ES_AUTOHSCROLL | WS_TABSTOP | (edit->ReadOnly() ? ES_READONLY : 0);
      exStyle = WS_EX_CLIENTEDGE;
    } else if (auto* memo = dynamic_cast<TMemo*>(&FControl)) {
      windowClass = "EDIT";
      style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_TABSTOP | (memo->ReadOnly() ? ES_READONLY : 0);
      if (memo->ScrollBars() == TScrollStyle::ssVertical || memo->ScrollBars() == TScrollStyle::ssBoth)
        style |= WS_VSCROLL;
      exStyle = WS_EX_CLIENTEDGE;
    } else if (auto* rich = dynamic_cast<TRichEdit*>(&FControl)) {
      // RICHEDIT_CLASSA names the class provided by riched20.dll. The platform constructor loads
      // that library so this class exists by the time peers are created.
      windowClass = RICHEDIT_CLASSA;
      style |= ES_MULTILINE | ES_AUTOVSCROLL | WS_TABSTOP | (rich->ReadOnly() ? ES_READONLY : 0);
      if (rich->ScrollBars() == TScrollStyle::ssVertical || rich->ScrollBars() == TScrollStyle::ssBoth)
        style |= WS_VSCROLL;
      exStyle = WS_EX_CLIENTEDGE;
    } else if (dynamic_cast<TLabel*>(&FControl)) {
      windowClass = "STATIC";
      // SS_NOPREFIX keeps '&' in label captions literal instead of turning it into an accelerator
      // underline.
      style |= SS_LEFT | SS_NOPREFIX;
    }
    // Visibility and enabled state go into the creation style, so the window starts in the right
    // state without a Changed call.
    if (FControl.Visible()) style |= WS_VISIBLE;
    if (!FControl.Enabled()) style |= WS_DISABLED;
    FWindow = CreateWindowExA(exStyle, windowClass, FControl.Caption().c_str(), style, FControl.Left(),
                              FControl.Top(), FControl.Width(), FControl.Height(), parent, nullptr,
                              moduleInstance(), nullptr);
    // If creation fails, the peer lives on without a window.
    if (FWindow == nullptr) return;
    // The pointer is stored only after creation, so messages sent during CreateWindowExA find no
    // peer.
    SetWindowLongPtrA(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SendMessageA(FWindow, WM_SETFONT, reinterpret_cast<WPARAM>(gdi().Font(FControl.EffectiveFont())), FALSE);
    // CreateWindowExA gave the form an outer size of Width by Height. applyBounds then grows it so
    // that the client area has that size.
    if (dynamic_cast<TForm*>(&FControl)) applyBounds();
    // Pushes the initial check state. For anything but a check box, this case does nothing.
    Changed(TChange::chChecked);
    if (dynamic_cast<TRichEdit*>(&FControl)) {
      // A rich edit's background is set once here from the effective colour, and its RTF is then
      // streamed in.
      SendMessageA(FWindow, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(ColorToRGB(FControl.EffectiveColor())));
      applyContent();
    }
  }

  // For a form, AdjustWindowRectEx grows the client rectangle by the caption and frame of the
  // current styles. For example, 0,0,492,310 becomes a rectangle with negative left and top and a
  // larger right and bottom, and right minus left is the outer width. SWP_NOMOVE means a form's
  // portable Left and Top are not applied here.
  void applyBounds() {
    if (dynamic_cast<TForm*>(&FControl)) {
      // The portable size is the client area; the frame is the window's business.
      RECT r{0, 0, FControl.Width(), FControl.Height()};
      AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongA(FWindow, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(GetWindowLongA(FWindow, GWL_EXSTYLE)));
      SetWindowPos(FWindow, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      return;
    }
    // A child's Left and Top are relative to its parent's client area.
    SetWindowPos(FWindow, nullptr, FControl.Left(), FControl.Top(), FControl.Width(), FControl.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }

  // A form is centred in the work area on its first show only, so later shows keep wherever the
  // user moved it. For example, with a 1920 by 1040 work area at 0,0 and a 508 by 349 window, the
  // form goes to x = 1412/2 = 706 and y = 691/2 = 345 (integer division).
  void applyVisible() {
    if (FControl.Visible() && dynamic_cast<TForm*>(&FControl) && !FShownOnce) {
      FShownOnce = true;
      RECT window;
      GetWindowRect(FWindow, &window);
      RECT work;
      SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
      const int w = window.right - window.left;
      const int h = window.bottom - window.top;
      SetWindowPos(FWindow, nullptr, work.left + (work.right - work.left - w) / 2,
                   work.top + (work.bottom - work.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowWindow(FWindow, FControl.Visible() ? SW_SHOW : SW_HIDE);
  }

  // Read position in the RTF string for one EM_STREAMIN. It lives on applyContent's stack, which
  // is enough because SendMessageA returns only after streaming ends.
  struct RtfCursor {
    const std::string* text;
    size_t at;
  };
  // The rich edit calls this repeatedly, asking for up to wanted bytes each time. Returning 0
  // means no error, and a call that gives 0 bytes ends the stream. For example, 10000 bytes with
  // wanted 4096 arrive as 4096, 4096 and 1808, then 0.
  static DWORD CALLBACK readRtf(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given) {
    auto* cursor = reinterpret_cast<RtfCursor*>(cookie);
    const size_t left = cursor->text->size() - cursor->at;
    const size_t n = left < static_cast<size_t>(wanted) ? left : static_cast<size_t>(wanted);
    cursor->text->copy(reinterpret_cast<char*>(buffer), n, cursor->at);
    cursor->at += n;
    *given = static_cast<LONG>(n);
    return 0;
  }

  void applyContent() {
    if (auto* rich = dynamic_cast<TRichEdit*>(&FControl)) {
      RtfCursor cursor{&rich->RichText(), 0};
      EDITSTREAM stream{};
      stream.dwCookie = reinterpret_cast<DWORD_PTR>(&cursor);
      stream.pfnCallback = &Win32Peer::readRtf;
      // SF_RTF without SFF_SELECTION replaces the whole content rather than inserting at the
      // caret.
      SendMessageA(FWindow, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    } else if (auto* edit = dynamic_cast<TEdit*>(&FControl)) {
      // For a TEdit, the content change is its read-only flag, applied after creation with
      // EM_SETREADONLY.
      SendMessageA(FWindow, EM_SETREADONLY, edit->ReadOnly() ? TRUE : FALSE, 0);
    } else {
      // Images, bevels and the other painted controls simply redraw from their portable state.
      InvalidateRect(FWindow, nullptr, TRUE);
    }
  }

  // Siblings in tab order from the top of the z-order down, which is the order the
  // dialog manager's Tab key follows.
  static void orderChildren(TWinControl* container) {
    // Skips a container that has no peer yet, since its children cannot have windows either.
    if (container == nullptr || container->Peer() == nullptr) return;
    // Each child is sent to the bottom in turn, so the first in TabList ends highest. For example,
    // tab list A, B, C gives A above B above C. Children not in the list stay above all of them.
    for (TControl* child : container->TabList())
      if (HWND window = windowOf(child))
        SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }

  // Held by reference, so the control must outlive its peer.
  TControl& FControl;
  // Set on the first visible show of a form, so centring happens only once.
  bool FShownOnce = false;
};

// Every peer is a Win32Peer once this platform is in use.
HWND windowOf(const TControl* control) {
  // A null control, or one whose peer has not been created, has no native window. The Native*
  // functions below then fall back to the portable calls.
  if (control == nullptr || control->Peer() == nullptr) return nullptr;
  return static_cast<Win32Peer*>(control->Peer())->FWindow;
}

// Fills the whole client rectangle with the effective colour before drawing. That full fill is
// what lets windowProc skip WM_ERASEBKGND without leaving stale pixels.
void paintControl(HWND window, TControl& control) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  GdiCanvas canvas(dc);
  canvas.FillRect(control.ClientRect(), control.EffectiveColor());
  // Images are drawn unscaled at the top-left, and any area beyond the bitmap keeps the fill
  // colour.
  if (auto* image = dynamic_cast<TImage*>(&control)) {
    const TBitmap& picture = image->Picture();
    if (!picture.Empty()) {
      BITMAPINFO info{};
      info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      info.bmiHeader.biWidth = picture.Width();
      info.bmiHeader.biHeight = picture.Height();  // bottom-up
      info.bmiHeader.biPlanes = 1;
      // At 24 bits a DIB row is three bytes per pixel, padded to a multiple of four, so Bits()
      // must use that layout. For example, a 10-pixel row takes 30 bytes plus 2 bytes of padding.
      info.bmiHeader.biBitCount = 24;
      info.bmiHeader.biCompression = BI_RGB;
      SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(picture.Width()), static_cast<DWORD>(picture.Height()), 0, 0,
                        0, static_cast<UINT>(picture.Height()), picture.Bits().data(), &info, DIB_RGB_COLORS);
    }
  } else {
    control.Paint(canvas);
  }
  EndPaint(window, &ps);
}

// Shared by the three registered classes. System controls keep their own procedures, so their
// clicks and colour requests arrive here at their parent as WM_COMMAND and WM_CTLCOLOR*.
LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Win32Peer* peer = peerOf(window);
  if (peer == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  TControl& control = peer->Control();
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers every pixel
    case WM_PAINT:
      paintControl(window, control);
      return 0;
    case WM_CLOSE:
      // The close box and Alt+F4 go through TForm::Close instead of DefWindowProcA, whose default
      // would destroy the window behind the peer's back.
      if (auto* form = dynamic_cast<TForm*>(&control)) form->Close();
      return 0;
    case WM_COMMAND:
      // A nonzero lParam marks a notification from a child control rather than from a menu or
      // accelerator. BS_CHECKBOX does not toggle itself, so the box's tick changes only when the
      // portable side sends chChecked back.
      if (HIWORD(wParam) == BN_CLICKED && lParam != 0) {
        if (Win32Peer* child = peerOf(reinterpret_cast<HWND>(lParam))) UserClick(child->Control());
        return 0;
      }
      break;
    // Labels, buttons and check boxes ask their parent for colours, and here lParam is the child's
    // window. The brush returned must stay alive while the child uses it, which the cache ensures.
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      if (Win32Peer* child = peerOf(reinterpret_cast<HWND>(lParam))) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(child->Control().EffectiveFont().Color)));
        SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(child->Control().EffectiveColor())));
        return reinterpret_cast<LRESULT>(gdi().Brush(child->Control().EffectiveColor()));
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// No background brush is set, because WM_PAINT fills every pixel. The result of RegisterClassA is
// not checked.
void registerClass(const char* name, HICON icon) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = windowProc;
  wc.hInstance = moduleInstance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hIcon = icon;
  wc.lpszClassName = name;
  RegisterClassA(&wc);
}

class Win32Platform : public TPlatform {
public:
  Win32Platform() {
    // Loads the library that registers RICHEDIT_CLASSA; it stays loaded for the life of the
    // process.
    LoadLibraryA("riched20.dll");
    // Only the form class gets an icon: the MAINICON resource of the executable.
    registerClass(kFormClass, LoadIconA(moduleInstance(), "MAINICON"));
    registerClass(kContainerClass, nullptr);
    registerClass(kPaintClass, nullptr);
  }
  std::unique_ptr<TPeer> CreatePeer(TControl& control) override { return std::make_unique<Win32Peer>(control); }
  // Drains the queue without blocking. On WM_QUIT, which Terminate posts, it marks the application
  // terminated and returns, leaving any later messages queued.
  void ProcessMessages() override {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        if (!Application().Terminated()) Application().Terminate();
        return;
      }
      dispatch(msg);
    }
  }
  // Blocks for one message. GetMessageA returns 0 for WM_QUIT and -1 on error, and both end the
  // application.
  void HandleMessage() override {
    MSG msg;
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) {
      // Terminated is checked first, so a termination the application already began is not started
      // again.
      if (!Application().Terminated()) Application().Terminate();
      return;
    }
    dispatch(msg);
  }
  void Terminate() override { PostQuitMessage(0); }
  TColor SystemColor(int index) override { return static_cast<TColor>(GetSysColor(index)); }

private:
  // Only the main form's window is passed to IsDialogMessageA, so Tab and the other dialog keys
  // work only inside that form. A message it handles is neither translated nor dispatched again.
  static void dispatch(MSG& msg) {
    HWND dialog = windowOf(Application().MainForm());
    if (dialog != nullptr && IsDialogMessageA(dialog, &msg)) return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
};

}  // namespace

// Clicks through the real window, so the click takes the same BM_CLICK, BN_CLICKED, windowProc and
// UserClick path a mouse click does. A hidden or disabled window refuses the click and returns
// false, and a control without a window is clicked through the portable call.
bool NativeClick(TControl& control) {
  HWND window = windowOf(&control);
  if (window == nullptr) return UserClick(control);
  if (!IsWindowVisible(window) || !IsWindowEnabled(window)) return false;
  SendMessageA(window, BM_CLICK, 0, 0);
  return true;
}

// WM_CLOSE reaches windowProc and then TForm::Close, just as the title-bar close box does.
void NativeClose(TForm& form) {
  HWND window = windowOf(&form);
  if (window == nullptr) {
    form.Close();
    return;
  }
  SendMessageA(window, WM_CLOSE, 0, 0);
}

// Returns what the window shows rather than the portable caption. The buffer has room for the
// terminator and is then cut to the count copied: for "abc", 4 bytes are allocated and 3 are kept.
std::string NativeText(const TControl& control) {
  HWND window = windowOf(&control);
  if (window == nullptr) return control.Caption();
  std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// Installs the Win32 platform only when none is set, so a platform set earlier is kept. It returns
// true in both cases.
bool UseNativePlatform() {
  if (Application().Platform() == nullptr) Application().SetPlatform(std::make_unique<Win32Platform>());
  return true;
}

}  // namespace ui
