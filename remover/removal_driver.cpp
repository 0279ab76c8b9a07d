/*
 * Takes one removal from the question to the closing message. CancelClicked arrives while Run is
 * still inside remove, and the two meet in removing_ and cancelRequested_.
 */
#include "removal_driver.h"

#include "removal_text.h"

namespace rem {

RemovalEnd RemovalDriver::Run(const std::string& title, const RemoveAll& remove, const LogWriter& writeLog,
                              const std::string& when, const std::string& destination) {
  if (!user_.Confirm(QuestionFor(title), kQuestionCaption)) return RemovalEnd::kNotAsked;
  const std::string status = "Removing " + title;
  user_.Show();
  user_.setStatus(0, status);
  removing_ = true;
  const steps::Removal removal = remove(
      [&](size_t done, size_t total) {
        // setStatus lets the window's events through, Escape included.
        user_.setStatus(wiz::ProgressPercent(static_cast<int>(done), static_cast<int>(total)), status);
      },
      [&] { return cancelRequested_; });
  removing_ = false;
  user_.Unload();
  // Written before the message, which names the log's path.
  const std::string logPath = writeLog(RemovalLog(removal, when, destination));
  user_.Tell(ClosingMessage(removal, logPath), kCaption);
  return removal.untouched.empty() && removal.left.empty() ? RemovalEnd::kDone : RemovalEnd::kLeft;
}

void RemovalDriver::CancelClicked() {
  // Ignored outside the removal and after a Yes; a No leaves the flag unset, so a later click asks
  // again.
  if (!removing_ || cancelRequested_ || !user_.Confirm(kCancelQuestion, kCancelCaption)) return;
  cancelRequested_ = true;
}

}  // namespace rem
