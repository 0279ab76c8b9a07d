// The self-drawing label of the progress window.
#include "forms/statusbar_label.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

#include "forms/formkit.h"

namespace wiz::statusbar {
namespace {

struct LabelState {
  bool ownedByWindow = false;
  std::string text;
  HFONT font = nullptr;
  HBRUSH background = nullptr;  // the parent's answer to WM_CTLCOLORSTATIC, last asked
  bool drawn = true;            // false while the screen may show an older text
  std::recursive_mutex* lock = nullptr;  // the form's, once shared: held around every use of this record
};

// Holds the shared lock, if any, while a message is handled.
std::unique_lock<std::recursive_mutex> Hold(const LabelState& state) {
  return state.lock ? std::unique_lock<std::recursive_mutex>(*state.lock) : std::unique_lock<std::recursive_mutex>();
}

// The parent's brush for the label. Asked on the window's own thread only: a
// drawing from another thread must not wait for a window thread that is busy
// (the progress window's catch-up drawing), and uses the brush given last.
HBRUSH Background(HWND label, HDC dc, LabelState& state) {
  if (GetWindowThreadProcessId(label, nullptr) == GetCurrentThreadId()) {
    state.background = reinterpret_cast<HBRUSH>(SendMessageA(
        GetParent(label), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label)));
  }
  return state.background ? state.background : GetSysColorBrush(COLOR_BTNFACE);
}

// Draws the way a left-aligned STATIC does: the parent's static colours,
// tabs expanded, words wrapped.
void DrawLabel(HWND label, HDC dc, LabelState& state) {
  RECT r;
  GetClientRect(label, &r);
  FillRect(dc, &r, Background(label, dc, state));
  form::ScopedSelect font(dc, state.font ? state.font : GetStockObject(SYSTEM_FONT));
  SetBkMode(dc, TRANSPARENT);
  UINT format = DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK;
  if (GetWindowLongA(label, GWL_STYLE) & SS_NOPREFIX) format |= DT_NOPREFIX;
  DrawTextA(dc, state.text.data(), static_cast<int>(state.text.size()), &r, format);
}

LRESULT OnNcCreate(HWND label, const CREATESTRUCTA& create) {
  auto state = std::make_unique<LabelState>();
  if (create.lpszName && !IS_INTRESOURCE(create.lpszName)) state->text = create.lpszName;
  form::GiveState(label, std::move(state));
  return TRUE;  // the text stays in the record, not with the window manager
}

LRESULT OnGetText(const LabelState& state, WPARAM capacity, char* buffer) {
  if (capacity == 0 || !buffer) return 0;
  const size_t n = std::min(state.text.size(), static_cast<size_t>(capacity) - 1);
  state.text.copy(buffer, n);
  buffer[n] = '\0';
  return static_cast<LRESULT>(n);
}

// Draws the text straight onto the window, without a trip through WM_PAINT.
void DrawNow(HWND label, LabelState& state) {
  state.drawn = true;
  if (!IsWindowVisible(label)) return;
  form::WindowDC dc(label);
  if (dc.dc) DrawLabel(label, dc.dc, state);
}

LRESULT OnSetText(HWND label, LabelState& state, const char* text) {
  state.text = text ? text : "";
  DrawNow(label, state);
  return TRUE;
}

void OnSetFont(HWND label, LabelState& state, HFONT font, bool redraw) {
  state.font = font;
  if (redraw) InvalidateRect(label, nullptr, TRUE);
}

// Only the update region reaches the window, so a text still to be drawn
// stays marked so.
void OnPaint(HWND label, LabelState& state) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(label, &ps);
  DrawLabel(label, dc, state);
  EndPaint(label, &ps);
}

LRESULT CALLBACK LabelProc(HWND label, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) return OnNcCreate(label, *reinterpret_cast<const CREATESTRUCTA*>(lParam));
  LabelState* state = form::StateOf<LabelState>(label);
  if (!state) return DefWindowProcA(label, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    form::DeleteState<LabelState>(label);
    return DefWindowProcA(label, msg, wParam, lParam);
  }
  // The record is shared with the form's catch-up drawing: every message
  // holds the lock (recursive, so a message sent from inside one is fine).
  const auto hold = Hold(*state);
  switch (msg) {
    case WM_SETTEXT: return OnSetText(label, *state, reinterpret_cast<const char*>(lParam));
    case WM_GETTEXT: return OnGetText(*state, wParam, reinterpret_cast<char*>(lParam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(state->text.size());
    case WM_SETFONT: OnSetFont(label, *state, reinterpret_cast<HFONT>(wParam), LOWORD(lParam) != 0); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(state->font);
    case WM_ERASEBKGND: return 1;  // drawing fills the whole label
    case WM_PAINT: OnPaint(label, *state); return 0;
  }
  return DefWindowProcA(label, msg, wParam, lParam);
}

}  // namespace

void ShareLabelLock(HWND label, std::recursive_mutex& lock) {
  if (LabelState* state = form::StateOf<LabelState>(label)) state->lock = &lock;
}

bool KeepLabelText(HWND label, const std::string& text) {
  LabelState* state = form::StateOf<LabelState>(label);
  if (!state || state->text == text) return false;
  state->text = text;
  state->drawn = false;
  return true;
}

void DrawLabelIfBehind(HWND label) {
  LabelState* state = form::StateOf<LabelState>(label);
  if (state && !state->drawn) DrawNow(label, *state);
}

bool RegisterLabelClass(HINSTANCE inst) {
  return form::RegisterControlClass(inst, kLabelClass, form::Guarded<LabelProc>);
}

}  // namespace wiz::statusbar
