// autoremove.exe DESTINATION SHOT_FOLDER
// Removes an installation the way a user would: starts the remover in the
// destination as a desktop does, answers its question with Yes, and saves a
// screenshot of each screen (the question, the progress window, the closing
// message) into SHOT_FOLDER as "remove-NN-...". Ends with 0 once the
// remover said "Removal Complete!!!" and its copy has ended.
#include <cstdio>
#include <string>

#include "driver.h"
#include "handles.h"
#include "screens.h"

namespace {

using shots::Fail;
using shots::Shot;

constexpr char kRemover[] = "Uninstall.exe";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::printf("usage: autoremove DESTINATION SHOT_FOLDER\n");
    return 2;
  }
  const std::string dest = shots::WithBackslash(argv[1]);
  shots::Start(argv[2], "autoremove", "remove-");

  drv::ChildProcess started = drv::StartAsFromDesktop(drv::Quote(dest + kRemover), dest);
  if (!started.started()) return Fail("the remover did not start");
  // What the user started hands over to its copy in the temporary folder.
  std::optional<drv::MessageBoxInfo> question = drv::WaitForMessageBox("Remove", 0, 60000);
  if (!question) return Fail("no question from the remover");
  std::printf("autoremove: the remover asks \"%s\"\n", question->text.c_str());
  Shot("question", question->hwnd);
  const DWORD copy = drv::ProcessOf(question->hwnd);
  drv::PressButton(question->hwnd, "Yes");

  bool progressShot = false;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 10 * 60 * 1000) {
    if (std::vector<HWND> status = drv::FindTopLevelWindows({"Status", "", copy, true});
        !progressShot && !status.empty()) {
      Shot("progress", status.front(), 80);
      progressShot = true;
    }
    if (std::optional<drv::MessageBoxInfo> done = drv::WaitForMessageBox("SETUP", copy, 0)) {
      Shot("complete", done->hwnd);
      std::printf("autoremove: %s\n", done->text.c_str());
      drv::PressButton(done->hwnd, "OK");
      winfile::Handle process{OpenProcess(SYNCHRONIZE, FALSE, copy)};
      if (process.valid() && WaitForSingleObject(process.get(), 60000) != WAIT_OBJECT_0) {
        return Fail("the remover did not end");
      }
      if (shots::OtherWasInFront()) return Fail("another window was in front of a screen (see above)");
      return done->text.rfind("Removal Complete!!!", 0) == 0 ? 0 : 1;
    }
    Sleep(20);
  }
  return Fail("no closing message");
}
