// Small shared pieces of the wizard's windows: RAII for GDI objects and DCs,
// twips and points converted with the screen's real pixels per inch, control
// creation, the window template that owns each window's state, the message
// pump and the rule that ends the wizard with its last window.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "modules/MODULE11.h"

namespace wiz::form {

// --- RAII -------------------------------------------------------------------
template <class H>
struct GdiObject {
  H handle = nullptr;
  GdiObject() = default;
  explicit GdiObject(H h) : handle(h) {}
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  GdiObject(GdiObject&& o) noexcept : handle(o.handle) { o.handle = nullptr; }
  GdiObject& operator=(GdiObject&& o) noexcept {
    if (this != &o) {
      Reset();
      handle = o.handle;
      o.handle = nullptr;
    }
    return *this;
  }
  ~GdiObject() { Reset(); }
  void Reset() {
    if (handle) DeleteObject(handle);
    handle = nullptr;
  }
  H get() const { return handle; }
};
using Font = GdiObject<HFONT>;
using Brush = GdiObject<HBRUSH>;
using Bitmap = GdiObject<HBITMAP>;

// A DC from GetDC, released to the window it came from.
struct WindowDC {
  HWND hwnd;
  HDC dc;
  explicit WindowDC(HWND h) : hwnd(h), dc(GetDC(h)) {}
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  ~WindowDC() {
    if (dc) ReleaseDC(hwnd, dc);
  }
};

// A memory DC, deleted on scope exit.
struct MemoryDC {
  HDC dc;
  explicit MemoryDC(HDC like) : dc(CreateCompatibleDC(like)) {}
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;
  ~MemoryDC() {
    if (dc) DeleteDC(dc);
  }
};

// Selects an object into a DC and puts the previous one back on scope exit.
struct ScopedSelect {
  HDC dc;
  HGDIOBJ old;
  ScopedSelect(HDC d, HGDIOBJ obj) : dc(d), old(SelectObject(d, obj)) {}
  ScopedSelect(const ScopedSelect&) = delete;
  ScopedSelect& operator=(const ScopedSelect&) = delete;
  ~ScopedSelect() {
    if (old) SelectObject(dc, old);
  }
};

// --- Units ------------------------------------------------------------------
struct Dpi {
  int x;
  int y;
};
Dpi ScreenDpi();
int TwipsToPixels(int twips, int dpi);
// Font height for CreateFont (negative: character height) from points.
int PointsToFontHeight(double points, int dpi);

// A place in twips: left, top, width, height.
struct TwipsRect {
  int left, top, width, height;
};

Font MakeFont(const char* face, double points, bool bold, bool italic = false);

// --- Windows and controls -------------------------------------------------------
// Registers a form class with the wizard's icon (the stock application icon
// in programs that carry none); true when it is registered, also from before.
bool RegisterFormClass(HINSTANCE inst, const char* className, WNDPROC proc, HBRUSH background);
// Registers a class for a child control of a form: the arrow cursor, no
// background (the control paints every pixel itself).
bool RegisterControlClass(HINSTANCE inst, const char* className, WNDPROC proc);

// A child control; `record` is what a control class of the wizard borrows
// from its form (see Window).
HWND CreateControl(HWND parent, const char* className, const std::string& text, DWORD style,
                   DWORD exStyle, const TwipsRect& place, int id, HFONT font, void* record = nullptr);

// Where a form goes: the size of its client area in twips, and its frame
// either centred on the screen or with its top left at the given twips.
struct FormPlace {
  int clientWidthTwips;
  int clientHeightTwips;
  bool centred;
  int leftTwips = 0;
  int topTwips = 0;
};

// The frame, in screen pixels, of a form with this style placed so.
RECT FrameRect(const FormPlace& place, DWORD style, DWORD exStyle);

// Puts a window in front of the others.
void BringToFront(HWND hwnd);

std::string WindowText(HWND hwnd);

// The first top-level window of this thread with the given class, or nullptr.
HWND FindThreadWindow(const char* className);

// --- Creating forms ----------------------------------------------------------
// Creates a form at its final size and place: one call, no resizing after.
// The window of the class (a Window<State, ...>) takes `state` when it is
// created; when creation fails before that, `state` goes here.
template <class State>
HWND CreateForm(std::unique_ptr<State> state, DWORD exStyle, const char* className,
                const char* caption, DWORD style, const FormPlace& place, HWND owner, HINSTANCE inst) {
  const RECT frame = FrameRect(place, style, exStyle);
  return CreateWindowExA(exStyle, className, caption, style, frame.left, frame.top, frame.right - frame.left,
                         frame.bottom - frame.top, owner, nullptr, inst, &state);
}

// --- The keyboard -----------------------------------------------------------------
// The forms are windows of the dialog kind (their classes carry the dialog's
// window bytes and their handlers end in FormDefault): the system's dialog
// manager then moves the focus on Tab and Shift+Tab in creation order, keeps
// the default button beside the focused push button, puts the focus back
// where it was when a form is activated again and turns Escape into IDCANCEL.
// The pumps hand it every key first.

// What a form does with a message it does not handle itself. Closing from
// the title bar only closes the window, as for any other window.
LRESULT FormDefault(HWND form, UINT msg, WPARAM wp, LPARAM lp);

// Opens a shown form to the keyboard: `defaultId` is the button that Return
// presses while the focus is on no button, `firstId` takes the focus.
void StartKeyboard(HWND form, int defaultId, int firstId);

// The control that Escape (IDCANCEL) presses: `cancelId` while it is
// enabled, otherwise none (0).
int EscapeTarget(HWND form, int cancelId);

// The fixed-size dialog-like forms (a caption, a close box and a minimise
// box, no resizing): registered, created, sized in twips, centred, shown and
// brought to the front. nullptr when any step fails.
// `defaultId` and `firstId` as for StartKeyboard.
template <class State>
HWND ShowFixedForm(std::unique_ptr<State> state, HINSTANCE inst, const char* className, WNDPROC proc,
                   const char* caption, int clientWidthTwips, int clientHeightTwips, int defaultId,
                   int firstId) {
  if (!RegisterFormClass(inst, className, proc, GetSysColorBrush(COLOR_BTNFACE))) return nullptr;
  HWND hwnd = CreateForm(std::move(state), 0, className, caption,
                         WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                         FormPlace{clientWidthTwips, clientHeightTwips, true}, nullptr, inst);
  if (!hwnd) return nullptr;
  ShowWindow(hwnd, SW_SHOW);
  BringToFront(hwnd);
  StartKeyboard(hwnd, defaultId, firstId);
  return hwnd;
}

// --- The boundary to the system ------------------------------------------------
// Window procedures that let no exception out: the system's code that calls
// them cannot pass one on. A handler that threw may have stopped halfway, so
// the user is told and the wizard ends.
template <WNDPROC Proc>
LRESULT CALLBACK Guarded(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  try {
    return Proc(hwnd, msg, wp, lp);
  } catch (...) {
    EndAfterUnexpectedFailure(std::current_exception());
  }
}

template <SUBCLASSPROC Proc>
LRESULT CALLBACK GuardedSubclass(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR data) noexcept {
  try {
    return Proc(hwnd, msg, wp, lp, id, data);
  } catch (...) {
    EndAfterUnexpectedFailure(std::current_exception());
  }
}

// --- A window and its state ---------------------------------------------------
// The windows live on the wizard's one thread; the progress window's
// catch-up drawing (statusbar.cpp) is the one exception, and says why.
// Every window of the wizard keeps what it needs in one record of type
// State, reached from its handle, and its class's procedure is Window::Proc:
// no exception leaves it (see Guarded), and every message that arrives while
// the record is attached goes to Handle, which answers FormDefault (the
// progress window and the controls: DefWindowProcA) for what it does not
// handle itself. Messages before WM_NCCREATE and after WM_NCDESTROY take the
// default.
//   kOwned     a form: CreateForm hands the record over, the window deletes
//              it right after Handle has seen WM_NCDESTROY. A handler that
//              waits (a message box, a modal window) may outlive its window
//              and must not touch the record afterwards.
//   kBorrowed  a control of a form: CreateControl hands it a record that the
//              form owns; a form's controls are destroyed before it.
enum class Holds { kOwned, kBorrowed };

template <class State, LRESULT (*Handle)(State&, HWND, UINT, WPARAM, LPARAM), Holds holds = Holds::kOwned>
class Window {
  static LRESULT CALLBACK Route(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) Attach(hwnd, reinterpret_cast<const CREATESTRUCTA*>(lp)->lpCreateParams);
    State* state = Of(hwnd);
    if (!state) return DefWindowProcA(hwnd, msg, wp, lp);
    const LRESULT result = Handle(*state, hwnd, msg, wp, lp);
    if (msg == WM_NCDESTROY) Detach(hwnd);
    return result;
  }

  static void Attach(HWND hwnd, void* handedOver) {
    State* state = nullptr;
    if constexpr (holds == Holds::kOwned) {
      if (handedOver) state = static_cast<std::unique_ptr<State>*>(handedOver)->release();
    } else {
      state = static_cast<State*>(handedOver);
    }
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
  }

  static void Detach(HWND hwnd) {
    State* state = Of(hwnd);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    if constexpr (holds == Holds::kOwned) delete state;
  }

 public:
  static constexpr WNDPROC Proc = Guarded<Route>;

  // The record of a window of this class; nullptr before and after.
  static State* Of(HWND hwnd) { return reinterpret_cast<State*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)); }
};

// --- The wizard's lifetime -----------------------------------------------------
// Every form marks itself when created and reports its end; once the last
// form has gone, the main pump ends.
void MarkForm(HWND hwnd);
void FormClosed(HWND hwnd);
bool AnyFormOpen();

// While one lives, the last form's end does not end the wizard: an
// installation goes on when its windows are closed, and its closing message
// must not be cut off by the end. The end comes when the last one goes, if
// no form is open by then.
class WizardKeptRunning {
 public:
  WizardKeptRunning();
  ~WizardKeptRunning();
  WizardKeptRunning(const WizardKeptRunning&) = delete;
  WizardKeptRunning& operator=(const WizardKeptRunning&) = delete;
};

// --- The message pump ----------------------------------------------------------
// The three places the wizard handles its queued messages. Each differs in
// when it ends and in the window whose keyboard navigation (Tab, Enter, Esc,
// mnemonics) a message goes through before it is dispatched.
enum class Pump {
  kMain,     // waits for messages until the last form has closed; the active form navigates
  kModal,    // waits for messages while the modal window exists; it navigates
  kPending,  // handles what is queued and returns; the active window navigates
};
// Handles the thread's messages the way `pump` says. A quit request that
// reaches kModal or kPending is put back for kMain. Answers kMain's exit code
// (0, or 1 when the queue fails) and 0 for the others.
int PumpMessages(Pump pump, HWND modal = nullptr);

}  // namespace wiz::form
