// The self-drawing label of the progress window.
#include "forms/statusbar_label.h"

#include <algorithm>

#include "forms/formkit.h"

namespace wiz::statusbar {
namespace {

// Painting and immediate drawing both end here. The fill comes first because the text is drawn
// transparently: without it, a shorter text would leave the end of a longer one visible.
void DrawLabel(HWND label, HDC dc, const std::string& text, HFONT font) {
  RECT r;
  GetClientRect(label, &r);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  form::ScopedSelect selected(dc, font ? font : GetStockObject(SYSTEM_FONT));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkMode(dc, TRANSPARENT);
  UINT format = DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK;
  // Without DT_NOPREFIX, DrawTextA takes "&" as a mnemonic mark and underlines the next character
  // instead of showing the "&".
  if (GetWindowLongA(label, GWL_STYLE) & SS_NOPREFIX) format |= DT_NOPREFIX;
  DrawTextA(dc, text.data(), static_cast<int>(text.size()), &r, format);
}

// The capacity includes the terminator: with "Hello" and a capacity of 5, the buffer gets "Hell"
// plus the null and the result is 4.
LRESULT OnGetText(const LabelText& label, WPARAM capacity, char* buffer) {
  if (capacity == 0 || !buffer) return 0;
  const size_t n = std::min(label.text.size(), static_cast<size_t>(capacity) - 1);
  label.text.copy(buffer, n);
  buffer[n] = '\0';
  return static_cast<LRESULT>(n);
}

// Only the update region reaches the window.
void OnPaint(HWND hwnd, const LabelText& label) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  DrawLabel(hwnd, dc, label.text, label.font);
  EndPaint(hwnd, &ps);
}

LRESULT Handle(LabelText& label, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    // The window name may be a resource ordinal instead of a pointer, which must not be read as a
    // string; the text then stays empty.
    case WM_NCCREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lp);
      if (create->lpszName && !IS_INTRESOURCE(create->lpszName)) label.text = create->lpszName;
      return TRUE;  // the text stays in the record, not with the window manager
    }
    // The record changes before drawing, so a hidden label, which DrawLabelNow skips, shows the
    // new text at its next WM_PAINT. A null pointer empties the text.
    case WM_SETTEXT:
      label.text = lp ? reinterpret_cast<const char*>(lp) : "";
      DrawLabelNow(hwnd, label.text, label.font);
      return TRUE;
    case WM_GETTEXT: return OnGetText(label, wp, reinterpret_cast<char*>(lp));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(label.text.size());
    case WM_SETFONT:
      label.font = reinterpret_cast<HFONT>(wp);
      // The low word of lp is the sender's redraw flag.
      if (LOWORD(lp)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(label.font);
    case WM_ERASEBKGND: return 1;  // drawing fills the whole label
    case WM_PAINT: OnPaint(hwnd, label); return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

using LabelWindow = form::Window<LabelText, Handle, form::Holds::kBorrowed>;

}  // namespace

void DrawLabelNow(HWND label, const std::string& text, HFONT font) {
  if (!IsWindowVisible(label)) return;
  form::WindowDC dc(label);
  if (dc.dc) DrawLabel(label, dc.dc, text, font);
}

bool RegisterLabelClass(HINSTANCE inst) { return form::RegisterControlClass(inst, kLabelClass, LabelWindow::Proc); }

}  // namespace wiz::statusbar
