// The progress window: its controls, the texts they show and the pass over
// pending events. The bar and the labels paint themselves
// (statusbar_bar.cpp, statusbar_label.cpp).
#include "forms/statusbar.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "forms/formkit.h"
#include "forms/statusbar_bar.h"
#include "forms/statusbar_label.h"

namespace wiz::statusbar {
namespace {

constexpr char kFormClass[] = "DravikStatusForm";
constexpr char kCaption[] = "Status";

// Pending events are handled at most this often during a run of quick
// updates: often enough that nobody can tell, rare enough that thousands of
// small items do not each pay for a trip through the message queue. (Under
// Wine a pass over an empty queue costs one trip, the same as asking first
// whether anything is queued, so the pass is not preceded by such a question.)
constexpr std::chrono::milliseconds kEventInterval{25};

// A new status text alone is drawn at most this often during a run of quick
// updates; the screen could not show more, and every drawing costs. A new
// percentage, and every update at 100 %, is drawn at once together with the
// newest text, so the bar and the percentage are never behind and the last
// item always shows. A text left undrawn is drawn at most this long after the
// last drawing, by the next update or, when none comes, by CatchUpDrawing.
constexpr std::chrono::milliseconds kTextInterval{20};

// Geometry in twips from the top left of the client area.
using form::TwipsRect;
constexpr int kClientWidth = 5745;
constexpr int kClientHeight = 750;
constexpr TwipsRect kLabel1Rect{240, 0, 5295, 255};
constexpr TwipsRect kBarRect{240, 240, 4575, 255};
constexpr TwipsRect kPercRect{4920, 240, 615, 255};

class CatchUpDrawing;

// The controls keep the newest texts and bar value themselves; the form
// only remembers when the screen and the queue last caught up.
struct State {
  bool ownedByWindow = false;
  HWND* handle = nullptr;  // the ProgressWindow's, which outlives the window
  HWND label1 = nullptr;
  HWND bar = nullptr;
  HWND perc = nullptr;
  // Held around the controls' values and their drawing, which the catch-up
  // thread shares with the window's own; the controls' own messages hold it
  // too. Recursive: a control's message may arrive while the window's thread
  // holds it.
  std::recursive_mutex drawing;
  bool behind = false;                                    // a kept value is not drawn yet
  std::chrono::steady_clock::time_point drawn{};          // last drawing of the controls
  std::chrono::steady_clock::time_point eventsHandled{};  // last pass over pending events
  std::unique_ptr<CatchUpDrawing> catchUp;                // from WM_CREATE to WM_DESTROY
};

// Puts what the controls hold onto the window, straight through their DCs.
void DrawControls(State& s, std::chrono::steady_clock::time_point now) {
  DrawBarIfBehind(s.bar);
  DrawLabelIfBehind(s.perc);
  DrawLabelIfBehind(s.label1);
  s.drawn = now;
  s.behind = false;
}

// Draws what a quick run of updates left undrawn once the run pauses: the
// name of a long entry must show while the window's own thread is busy
// unpacking it. A thread of its own looks every kTextInterval, draws through
// DCs only (no message waits for the busy thread) and then looks at its own
// queue, which is when Wine puts drawings on the screen.
class CatchUpDrawing {
 public:
  explicit CatchUpDrawing(State& s) : thread_([this, &s] { Run(s); }) {}
  ~CatchUpDrawing() {
    {
      std::lock_guard<std::mutex> lock(stopLock_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  CatchUpDrawing(const CatchUpDrawing&) = delete;
  CatchUpDrawing& operator=(const CatchUpDrawing&) = delete;

 private:
  void Run(State& s) {
    std::unique_lock<std::mutex> lock(stopLock_);
    while (!wake_.wait_for(lock, kTextInterval, [this] { return stop_; })) {
      if (DrawIfDue(s)) {
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
      }
    }
  }

  static bool DrawIfDue(State& s) {
    std::lock_guard<std::recursive_mutex> lock(s.drawing);
    const auto now = std::chrono::steady_clock::now();
    if (!s.behind || now - s.drawn < kTextInterval) return false;
    DrawControls(s, now);
    return true;
  }

  std::mutex stopLock_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;  // last: starts once the members it uses exist
};

LRESULT OnCreate(State& s, HWND form) {
  const DWORD label = SS_LEFT | SS_NOPREFIX;  // names are shown as they are, "&" included
  const auto font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  s.label1 = form::CreateControl(form, kLabelClass, "", label, 0, kLabel1Rect, kLabel1, font);
  s.bar = form::CreateControl(form, kBarClass, "", 0, WS_EX_CLIENTEDGE, kBarRect, kBar, nullptr);
  s.perc = form::CreateControl(form, kLabelClass, "0 %", label, 0, kPercRect, kPerc, font);
  if (!s.label1 || !s.bar || !s.perc) return -1;
  ShareLabelLock(s.label1, s.drawing);
  ShareLabelLock(s.perc, s.drawing);
  ShareBarLock(s.bar, s.drawing);
  s.catchUp = std::make_unique<CatchUpDrawing>(s);
  return 0;
}

void OnDestroy(State& s, HWND form) {
  s.catchUp.reset();  // before the controls go
  if (s.handle && *s.handle == form) *s.handle = nullptr;
}

LRESULT CALLBACK FormProc(HWND form, UINT msg, WPARAM wParam, LPARAM lParam) {
  State* s = form::StateFor<State>(form, msg, lParam);
  if (!s) return DefWindowProcA(form, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE: return OnCreate(*s, form);
    case WM_DESTROY: OnDestroy(*s, form); return 0;
    // Not one of the forms that keep the wizard running: its end ends nothing.
    case WM_NCDESTROY: form::DeleteState<State>(form); break;
  }
  return DefWindowProcA(form, msg, wParam, lParam);
}

bool RegisterClasses(HINSTANCE inst) {
  return form::RegisterFormClass(inst, kFormClass, form::Guarded<FormProc>, GetSysColorBrush(COLOR_BTNFACE)) &&
         RegisterBarClass(inst) && RegisterLabelClass(inst);
}

// Creates the form hidden, centred on the screen with its client area sized
// in twips; `handle` is cleared when the window is destroyed.
HWND LoadForm(HWND* handle) {
  const HINSTANCE inst = GetModuleHandleA(nullptr);
  if (!RegisterClasses(inst)) return nullptr;
  auto state = std::make_unique<State>();
  state->handle = handle;
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;  // the form never paints over the bar
  return form::CreateForm(std::move(state), 0, kFormClass, kCaption, style,
                          form::FormPlace{kClientWidth, kClientHeight, true}, nullptr, inst);
}

}  // namespace

std::string PercentText(int sPercent) {
  const std::string digits = std::to_string(sPercent);
  return (sPercent < 0 ? digits : " " + digits) + " %";
}

ProgressWindow::~ProgressWindow() { Unload(); }

void ProgressWindow::Show() {
  Unload();
  window_ = LoadForm(&window_);
  if (!window_) return;
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
}

void ProgressWindow::setStatus(int sPercent, const std::string& text) {
  if (!window_) window_ = LoadForm(&window_);  // closed by the user: back, but hidden
  if (State* s = window_ ? form::StateOf<State>(window_) : nullptr) {
    // The controls take the new values at once (WM_GETTEXT and WM_PAINT see
    // them); the screen gets them now or at one of the next updates.
    const auto now = std::chrono::steady_clock::now();
    {
      std::lock_guard<std::recursive_mutex> lock(s->drawing);
      const bool newValue = KeepBarValue(s->bar, sPercent);
      const bool newText = KeepLabelText(s->perc, PercentText(sPercent)) | KeepLabelText(s->label1, text);
      if (newValue || sPercent >= 100 || now - s->drawn >= kTextInterval) {
        DrawControls(*s, now);
      } else if (newText) {
        s->behind = true;  // drawn by the next update or by the catch-up thread
      }
    }
    if (sPercent < 100 && now - s->eventsHandled < kEventInterval) return;
    s->eventsHandled = now;
  }
  // Lets every window of the thread handle what is pending, so the wizard
  // stays live between two items.
  form::PumpMessages(form::Pump::kPending);
}

void ProgressWindow::Unload() {
  if (window_) DestroyWindow(window_);  // WM_DESTROY clears window_
  window_ = nullptr;
}

}  // namespace wiz::statusbar
