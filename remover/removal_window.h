// The remover's dialogue with the user in windows: the wizard's message
// boxes and its progress window, Escape there being "Cancel".
#pragma once

#include <functional>
#include <string>

#include "forms/statusbar.h"
#include "removal_driver.h"

namespace rem {

class WindowDialogue final : public RemovalDialogue {
 public:
  void CancelWith(std::function<void()> cancel) { progress_.CancelWith(std::move(cancel)); }

  bool Confirm(const std::string& text, const std::string& caption) override;
  void Tell(const std::string& text, const std::string& caption) override;
  void Show() override { progress_.Show(); }
  void setStatus(int percent, const std::string& text) override { progress_.setStatus(percent, text); }
  void Unload() override { progress_.Unload(); }

 private:
  wiz::statusbar::ProgressWindow progress_;
};

}  // namespace rem
