// The progress window `statusbar`: a status line, a red-to-blue bar and a
// percentage, updated once per item of a long archive operation. It is the
// archive module's progress display.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "modules/archive.h"

namespace wiz::statusbar {

// Child control ids, so that the controls can be found from outside.
enum ControlId { kLabel1 = 501, kBar = 502, kPerc = 503 };

// The percentage label: " 42 %" (a minus sign instead of the blank when
// negative).
std::string PercentText(int sPercent);

// One progress window at a time, loaded fresh by every Show. The window goes
// with this object at the latest.
class ProgressWindow final : public ProgressDisplay {
 public:
  ProgressWindow() = default;
  ~ProgressWindow() override;
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  // Loads a fresh window ("0 %", empty text, empty bar) and shows it without
  // waiting.
  void Show() override;
  // Redraws the bar for sPercent, sets the texts, then processes pending
  // window events. Loads the window hidden when the user closed it meanwhile.
  void setStatus(int sPercent, const std::string& text) override;
  // Destroys the window if it exists.
  void Unload() override;

  // What Escape in the window does: the installation's "Cancel". Nothing
  // until one is given.
  void CancelWith(std::function<void()> cancel) { cancel_ = std::move(cancel); }

  // The current window, or nullptr when none is loaded.
  HWND Window() const { return window_; }

 private:
  HWND window_ = nullptr;  // cleared by the window itself when it is destroyed
  std::function<void()> cancel_;
};

}  // namespace wiz::statusbar
