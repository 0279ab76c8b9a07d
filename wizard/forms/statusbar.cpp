// The progress window: its controls, the texts they show, when they are
// drawn, and the pass over pending events. The bar and the labels paint what
// the form hands them (statusbar_bar.cpp, statusbar_label.cpp).
#include "forms/statusbar.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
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

// Everything the progress window shows belongs to the form: the bar's image
// and the labels' texts, which its controls borrow, and the lock it shares
// with its catch-up drawing. The controls are used on the window's thread
// only; the catch-up thread is handed copies of the texts it draws.
struct State {
  HWND* handle = nullptr;  // the ProgressWindow's, which outlives the window
  const std::function<void()>* cancel = nullptr;  // the ProgressWindow's too
  HWND label1 = nullptr;
  HWND bar = nullptr;
  HWND perc = nullptr;
  LabelText label1Text;
  LabelText percText;
  BarImage barImage;
  std::chrono::steady_clock::time_point eventsHandled{};  // last pass over pending events
  // Between the window's thread and the catch-up drawing: the texts not yet
  // drawn and when the labels were last drawn; held around every drawing
  // onto the labels outside WM_PAINT.
  std::mutex drawing;
  bool label1Behind = false;  // the screen may show an older text
  bool percBehind = false;
  struct Undrawn {            // copies for the catch-up thread
    bool any = false;
    std::string label1, perc;
    HFONT font = nullptr;
  } undrawn;
  std::chrono::steady_clock::time_point drawn{};  // last drawing of the controls
  std::unique_ptr<CatchUpDrawing> catchUp;        // from WM_CREATE to WM_DESTROY
};

// A new text for a label, not drawn yet; false when it was the text already.
bool KeepText(LabelText& label, const std::string& text) {
  if (label.text == text) return false;
  label.text = text;
  return true;
}

// On the window's thread, with `drawing` held: puts what the controls hold
// onto the window, straight through their DCs.
void DrawControls(State& s, std::chrono::steady_clock::time_point now) {
  DrawBarIfBehind(s.bar, s.barImage);
  if (s.percBehind) DrawLabelNow(s.perc, s.percText.text, s.percText.font);
  if (s.label1Behind) DrawLabelNow(s.label1, s.label1Text.text, s.label1Text.font);
  s.percBehind = s.label1Behind = false;
  s.drawn = now;
  s.undrawn = {};
}

// The one place where the wizard draws from a second thread. When a quick
// run of updates leaves a name undrawn and the next entry is a long one, the
// window's own thread is busy unpacking it and cannot draw; the archive
// library does not tell an entry's size beforehand, so the window cannot
// know to draw that name first. Drawing every name at once instead more than
// doubles the time spent in setStatus (38 against 87 microseconds an entry on
// 3,000 small files, benchmarks/archive/run.sh). This thread looks every
// kTextInterval and draws the texts it is handed, through DCs only (no
// message waits for the busy thread), then looks at its own queue, which is
// when Wine puts drawings on the screen.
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
    std::lock_guard<std::mutex> lock(s.drawing);
    const auto now = std::chrono::steady_clock::now();
    if (!s.undrawn.any || now - s.drawn < kTextInterval) return false;
    DrawLabelNow(s.perc, s.undrawn.perc, s.undrawn.font);
    DrawLabelNow(s.label1, s.undrawn.label1, s.undrawn.font);
    s.percBehind = s.label1Behind = false;
    s.drawn = now;
    s.undrawn = {};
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
  s.label1 = form::CreateControl(form, kLabelClass, "", label, 0, kLabel1Rect, kLabel1, font, &s.label1Text);
  s.bar = form::CreateControl(form, kBarClass, "", 0, WS_EX_CLIENTEDGE, kBarRect, kBar, nullptr, &s.barImage);
  s.perc = form::CreateControl(form, kLabelClass, "0 %", label, 0, kPercRect, kPerc, font, &s.percText);
  if (!s.label1 || !s.bar || !s.perc) return -1;
  s.catchUp = std::make_unique<CatchUpDrawing>(s);
  return 0;
}

void OnDestroy(State& s, HWND form) {
  s.catchUp.reset();  // before the controls go
  if (s.handle && *s.handle == form) *s.handle = nullptr;
}

// Escape arrives as IDCANCEL through the pumps' keyboard handling: while
// the installation runs the user can always cancel, also when the progress
// window is the only one left or the one in front.
void OnCommand(const State& s, int id) {
  if (id == IDCANCEL && s.cancel && *s.cancel) (*s.cancel)();
}

// Not one of the forms that keep the wizard running: its end ends nothing.
LRESULT Handle(State& s, HWND form, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: return OnCreate(s, form);
    case WM_DESTROY: OnDestroy(s, form); return 0;
    case WM_COMMAND: OnCommand(s, LOWORD(wParam)); return 0;
  }
  return DefWindowProcA(form, msg, wParam, lParam);
}

using FormWindow = form::Window<State, Handle>;

bool RegisterClasses(HINSTANCE inst) {
  return form::RegisterFormClass(inst, kFormClass, FormWindow::Proc, GetSysColorBrush(COLOR_BTNFACE)) &&
         RegisterBarClass(inst) && RegisterLabelClass(inst);
}

// Creates the form hidden, centred on the screen with its client area sized
// in twips; `handle` is cleared when the window is destroyed.
HWND LoadForm(HWND* handle, const std::function<void()>* cancel) {
  const HINSTANCE inst = GetModuleHandleA(nullptr);
  if (!RegisterClasses(inst)) return nullptr;
  auto state = std::make_unique<State>();
  state->handle = handle;
  state->cancel = cancel;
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
  window_ = LoadForm(&window_, &cancel_);
  if (!window_) return;
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
}

void ProgressWindow::setStatus(int sPercent, const std::string& text) {
  if (!window_) window_ = LoadForm(&window_, &cancel_);  // closed by the user: back, but hidden
  if (State* s = window_ ? FormWindow::Of(window_) : nullptr) {
    // The controls take the new values at once (WM_GETTEXT and WM_PAINT see
    // them); the screen gets them now or at one of the next updates.
    const auto now = std::chrono::steady_clock::now();
    {
      std::lock_guard<std::mutex> lock(s->drawing);
      const bool newValue = KeepBarValue(s->barImage, sPercent);
      const bool newPerc = KeepText(s->percText, PercentText(sPercent));
      const bool newName = KeepText(s->label1Text, text);
      s->percBehind |= newPerc;
      s->label1Behind |= newName;
      if (newValue || sPercent >= 100 || now - s->drawn >= kTextInterval) {
        DrawControls(*s, now);
      } else if (newPerc || newName) {
        s->undrawn = {true, s->label1Text.text, s->percText.text, s->label1Text.font};  // drawn by the next update or the catch-up thread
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
