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

// The window is drawn at most this often during a run of quick updates, by
// the window's drawing thread, with the newest values: the screen could not
// show more, and drawing and putting the drawing on the screen cost more
// than all the rest of an update. The caller's thread only keeps the values,
// except at 100 %, which it draws itself so that the last item shows before
// the operation goes on.
constexpr std::chrono::milliseconds kFrameInterval{20};

// Geometry in twips from the top left of the client area.
using form::TwipsRect;
constexpr int kClientWidth = 5745;
constexpr int kClientHeight = 750;
constexpr TwipsRect kLabel1Rect{240, 0, 5295, 255};
constexpr TwipsRect kBarRect{240, 240, 4575, 255};
constexpr TwipsRect kPercRect{4920, 240, 615, 255};

class FrameDrawing;

// The controls keep the newest texts and bar value themselves; the form
// only remembers whether the screen shows them and when the queue was last
// looked at.
struct State {
  bool ownedByWindow = false;
  HWND* handle = nullptr;  // the ProgressWindow's, which outlives the window
  HWND label1 = nullptr;
  HWND bar = nullptr;
  HWND perc = nullptr;
  // Held around the controls' values and their drawing, which the drawing
  // thread shares with the window's own; the controls' own messages hold it
  // too. Recursive: a control's message may arrive while the window's thread
  // holds it.
  std::recursive_mutex drawing;
  bool behind = false;                                    // a kept value is not drawn yet
  std::chrono::steady_clock::time_point eventsHandled{};  // last pass over pending events
  std::unique_ptr<FrameDrawing> frames;                   // from WM_CREATE to WM_DESTROY
};

// Puts what the controls hold onto the window, straight through their DCs.
void DrawControls(State& s) {
  DrawBarIfBehind(s.bar);
  DrawLabelIfBehind(s.perc);
  DrawLabelIfBehind(s.label1);
  s.behind = false;
}

// Draws what the updates left undrawn, every kFrameInterval, on a thread of
// the window's own: the caller's thread goes on unpacking meanwhile, on the
// other processor, and the name of a long entry shows while it is busy
// with it. It draws through DCs only (no message waits for the busy thread)
// and then looks at its own queue, which is when Wine puts drawings on the
// screen.
class FrameDrawing {
 public:
  explicit FrameDrawing(State& s) : thread_([this, &s] { Run(s); }) {}
  ~FrameDrawing() {
    {
      std::lock_guard<std::mutex> lock(stopLock_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  FrameDrawing(const FrameDrawing&) = delete;
  FrameDrawing& operator=(const FrameDrawing&) = delete;

 private:
  void Run(State& s) {
    std::unique_lock<std::mutex> lock(stopLock_);
    while (!wake_.wait_for(lock, kFrameInterval, [this] { return stop_; })) {
      if (DrawIfBehind(s)) {
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
      }
    }
  }

  static bool DrawIfBehind(State& s) {
    std::lock_guard<std::recursive_mutex> lock(s.drawing);
    if (!s.behind) return false;
    DrawControls(s);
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
  s.frames = std::make_unique<FrameDrawing>(s);
  return 0;
}

void OnDestroy(State& s, HWND form) {
  s.frames.reset();  // before the controls go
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
    // them); the screen gets them with the next frame, or now at 100 %.
    const auto now = std::chrono::steady_clock::now();
    {
      std::lock_guard<std::recursive_mutex> lock(s->drawing);
      const bool changed = KeepBarValue(s->bar, sPercent) | KeepLabelText(s->perc, PercentText(sPercent)) |
                           KeepLabelText(s->label1, text);
      if (changed) s->behind = true;
      if (sPercent >= 100) DrawControls(*s);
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
