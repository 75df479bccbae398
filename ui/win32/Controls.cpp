#include <algorithm>
#include <string>

#include "bridge/TextBridge.h"
#include "ui/StdControls.h"
#include "ui/win32/Peer.h"

using ui::detail::Peer;
using ui::detail::PeerKind;
using ui::win32::Attach;
using ui::win32::Holder;
using ui::win32::Instance;

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the system's wide text is UTF-16");

namespace {

// The most that the edit window takes from typing; what SetText gives it is not limited.
constexpr LPARAM kEditLimit = 0x7FFFFFFE;

HWND CreateChild(DWORD exStyle, const char* className, DWORD style) {
  return CreateWindowExA(exStyle, className, "", style | WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                         Holder(), nullptr, Instance(), nullptr);
}

// While it lives, the window's own change notifications are the back end's, not the user's.
class Quiet {
 public:
  explicit Quiet(Peer& peer) : peer_(peer) { peer_.quiet = true; }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;
  ~Quiet() { peer_.quiet = false; }

 private:
  Peer& peer_;
};

bool IsKeyDown(LPARAM lParam, WPARAM key) {
  const auto* message = reinterpret_cast<const MSG*>(lParam);
  return message && message->message == WM_KEYDOWN && message->wParam == key;
}

// Enter presses a button only while it has the focus, as Space does; no button is a default
// button, so the dialog keys never press one that has no focus.
bool ButtonKeys(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_GETDLGCODE:
      result = DefSubclassProc(hwnd, message, wParam, lParam);
      if (IsKeyDown(lParam, VK_RETURN)) result |= DLGC_WANTMESSAGE;
      return true;
    case WM_KEYDOWN:
      if (wParam != VK_RETURN) return false;
      // A held key presses once.
      if (!(lParam & (1 << 30)) && IsWindowEnabled(hwnd)) SendMessageA(hwnd, BM_CLICK, 0, 0);
      result = 0;
      return true;
    case WM_CHAR:
      if (wParam != '\r') return false;
      result = 0;
      return true;
    default:
      return false;
  }
}

// Tab types a tab when the text area wants tabs; Ctrl+Tab always does (but read-only), as in
// the system's multi-line edits inside a dialog, where Tab moves the focus.
bool TabTypes(const Peer& peer, HWND hwnd) {
  return peer.wantTabs ||
         (GetKeyState(VK_CONTROL) < 0 && !(GetWindowLongPtrW(hwnd, GWL_STYLE) & ES_READONLY));
}

// The keys that the dialog keys leave to the text area, and those that they take from it.
bool MemoKeys(Peer& peer, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_GETDLGCODE:
      // Tabbing in keeps the caret where it was instead of selecting the whole text.
      result = DefSubclassProc(hwnd, message, wParam, lParam) & ~DLGC_HASSETSEL;
      // Escape never reaches the edit, which would close its parent inside a dialog.
      if ((IsKeyDown(lParam, VK_TAB) && !TabTypes(peer, hwnd)) ||
          (IsKeyDown(lParam, VK_RETURN) && !peer.wantReturns) || IsKeyDown(lParam, VK_ESCAPE)) {
        result &= ~(DLGC_WANTALLKEYS | DLGC_WANTTAB);
      } else if (IsKeyDown(lParam, VK_TAB)) {
        result |= DLGC_WANTTAB;
      }
      return true;
    case WM_KEYDOWN:
      if (wParam != VK_TAB || !TabTypes(peer, hwnd)) return false;
      SendMessageW(hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"\t"));
      result = 0;
      return true;
    case WM_CHAR:
      // The key itself put the tab in (Ctrl+I, with no Tab key down, is left to the edit).
      if (wParam != '\t' || !(peer.wantTabs || (GetKeyState(VK_TAB) < 0 && TabTypes(peer, hwnd))))
        return false;
      result = 0;
      return true;
    default:
      return false;
  }
}

DWORD MemoStyle(const Peer& peer, bool readOnly) {
  const bool h =
      peer.scrollBars == TScrollStyle::ssHorizontal || peer.scrollBars == TScrollStyle::ssBoth;
  const bool v =
      peer.scrollBars == TScrollStyle::ssVertical || peer.scrollBars == TScrollStyle::ssBoth;
  DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL;
  // Without horizontal scrolling the edit wraps its lines on screen; the text keeps its own.
  if (!peer.wordWrap) style |= ES_AUTOHSCROLL;
  // A wrapped text has nothing to scroll sideways.
  if (h && !peer.wordWrap) style |= WS_HSCROLL;
  if (v) style |= WS_VSCROLL;
  if (readOnly) style |= ES_READONLY;
  return style;
}

HWND CreateMemoWindow(const Peer& peer, HWND parent, bool readOnly) {
  HWND window = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", MemoStyle(peer, readOnly), 0, 0, 0,
                                0, parent, nullptr, Instance(), nullptr);
  if (window) SendMessageW(window, EM_SETLIMITTEXT, kEditLimit, 0);
  return window;
}

// The edit window takes wrapping and scroll bars only when it is created: a new one takes the
// old one's place, text, state and focus.
void RecreateMemo(TMemo& memo) {
  Peer& peer = memo.peer();
  const HWND old = peer.hwnd;
  if (!old) return;
  const bool readOnly = GetWindowLongPtrW(old, GWL_STYLE) & ES_READONLY;
  const HWND fresh = CreateMemoWindow(peer, GetParent(old), readOnly);
  if (!fresh) return;
  const std::wstring text = ui::win32::WindowTextW(old);
  const bool focused = GetFocus() == old;
  SetWindowPos(fresh, old, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowLongPtrW(old, GWLP_USERDATA, 0);
  Attach(memo, fresh);
  {
    Quiet quiet(peer);
    SetWindowTextW(fresh, text.c_str());
  }
  EnableWindow(fresh, IsWindowEnabled(old));
  if (!peer.redraw) SendMessageW(fresh, WM_SETREDRAW, FALSE, 0);
  if (TForm* form = ui::win32::FormOf(GetAncestor(fresh, GA_ROOT));
      form && form->peer().focus == old) {
    form->peer().focus = fresh;
  }
  if (focused) SetFocus(fresh);
  DestroyWindow(old);
}

// The bridge's display text breaks lines at CR LF, as the edit window does.
std::wstring ToWindow(std::string_view bytes, const text::CodePage& page) {
  const std::u16string display = bridge::ToDisplay(bytes, page);
  return std::wstring(display.begin(), display.end());
}

std::string FromWindow(const std::wstring& shown, const text::CodePage& page) {
  return bridge::FromDisplay(std::u16string(shown.begin(), shown.end()), page);
}

}  // namespace

TGroupBox::TGroupBox() : TWinControl(ui::detail::PeerPtr(new Peer(PeerKind::Container))) {
  // Its controls take part in the keyboard order of the window around it.
  Attach(*this, CreateChild(WS_EX_CONTROLPARENT, "BUTTON",
                            BS_GROUPBOX | WS_CLIPCHILDREN | WS_CLIPSIBLINGS));
}

std::string TGroupBox::Caption() const { return ui::win32::WindowTextA(peer().hwnd); }

void TGroupBox::SetCaption(std::string_view caption) {
  if (peer().hwnd) SetWindowTextA(peer().hwnd, std::string(caption).c_str());
}

TEdit::TEdit() : TWinControl(ui::detail::PeerPtr(new Peer(PeerKind::Edit))) {
  Attach(*this, CreateChild(WS_EX_CLIENTEDGE, "EDIT", WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL));
}

std::string TEdit::Text() const { return ui::win32::WindowTextA(peer().hwnd); }

void TEdit::SetText(std::string_view text) {
  if (peer().hwnd) SetWindowTextA(peer().hwnd, std::string(text).c_str());
}

namespace ui::backend {

int FontTextHeight(const TControl& control) {
  const Peer& peer = control.peer();
  if (!peer.hwnd) return 0;
  HDC dc = GetDC(peer.hwnd);
  if (!dc) return 0;
  HGDIOBJ previous = SelectObject(dc, peer.font ? peer.font : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICA metrics{};
  const BOOL measured = GetTextMetricsA(dc, &metrics);
  SelectObject(dc, previous);
  ReleaseDC(peer.hwnd, dc);
  return measured ? ui::win32::Unscale(metrics.tmHeight) : 0;
}

// As a click of the user's: the button's own notification, without moving the focus.
void PressButton(TButton& button) {
  const auto notify = button.peer().notify;
  if (notify) notify(BN_CLICKED);
}

}  // namespace ui::backend

TButton::TButton() : TWinControl(ui::detail::PeerPtr(new Peer(PeerKind::Button))) {
  peer().notify = [this](WORD code) {
    if (code == BN_CLICKED) Pressed();
  };
  peer().filter = ButtonKeys;
  Attach(*this, CreateChild(0, "BUTTON", WS_TABSTOP | BS_PUSHBUTTON));
}

std::string TButton::Caption() const { return ui::win32::WindowTextA(peer().hwnd); }

void TButton::SetCaption(std::string_view caption) {
  if (peer().hwnd) SetWindowTextA(peer().hwnd, std::string(caption).c_str());
}

TMemo::TMemo() : TWinControl(ui::detail::PeerPtr(new Peer(PeerKind::Memo))) {
  Peer& memo = peer();
  memo.notify = [this](WORD code) {
    if (code == EN_CHANGE && !peer().quiet) Change();
  };
  memo.filter = [&memo](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    return MemoKeys(memo, hwnd, message, wParam, lParam, result);
  };
  Attach(*this, CreateMemoWindow(memo, Holder(), false));
}

std::string TMemo::Text() const {
  return FromWindow(ui::win32::WindowTextW(peer().hwnd), *peer().page);
}

// The edit window gives its text only as a copy; the memo keeps it for the views.
std::vector<std::string_view> TMemo::TextPieces() const {
  Peer& memo = peer();
  memo.textPieces = Text();
  if (memo.textPieces.empty()) return {};
  return {memo.textPieces};
}

// The edit window numbers its characters with an int, and no byte becomes more than one of
// them; one position is kept for the end of the text.
constexpr std::size_t kWindowCapacity = 2147483647 - 1;

bool TMemo::SetText(std::string&& text, const text::CodePage& page) {
  if (text.size() > std::min(capacity_, kWindowCapacity)) return false;
  Peer& memo = peer();
  memo.page = &page.Resolved();
  if (memo.hwnd) {
    // The window's own change notifications are one replacement here, reported once below.
    const std::wstring shown = ToWindow(text, *memo.page);
    Quiet quiet(memo);
    SetWindowTextW(memo.hwnd, shown.c_str());
  }
  Change();
  return true;
}

const text::CodePage& TMemo::Page() const { return *peer().page; }

bool TMemo::IsEmpty() const { return !peer().hwnd || GetWindowTextLengthW(peer().hwnd) == 0; }

bool TMemo::WordWrap() const { return peer().wordWrap; }

void TMemo::SetWordWrap(bool wrap) {
  if (peer().wordWrap == wrap) return;
  peer().wordWrap = wrap;
  RecreateMemo(*this);
}

TScrollStyle TMemo::ScrollBars() const { return peer().scrollBars; }

void TMemo::SetScrollBars(TScrollStyle style) {
  if (peer().scrollBars == style) return;
  peer().scrollBars = style;
  RecreateMemo(*this);
}

// Enter is left to the dialog keys, which do nothing with it, when returns are not wanted.
void TMemo::SetWantReturns(bool want) {
  wantReturns_ = want;
  peer().wantReturns = want;
}

bool TMemo::WantTabs() const { return peer().wantTabs; }
void TMemo::SetWantTabs(bool want) { peer().wantTabs = want; }

bool TMemo::ReadOnly() const {
  return peer().hwnd && (GetWindowLongPtrW(peer().hwnd, GWL_STYLE) & ES_READONLY);
}

void TMemo::SetReadOnly(bool readOnly) {
  if (peer().hwnd) SendMessageW(peer().hwnd, EM_SETREADONLY, readOnly, 0);
}
