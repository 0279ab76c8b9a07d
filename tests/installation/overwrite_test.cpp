// The "File Exists" window over shared files that are already in the system
// folder: each answer, the "to All" answers across three files, and closing
// the window from its title bar.
#include <gtest/gtest.h>

#include "e2e_steps.h"

namespace e2e {
namespace {

enum class Reply { Yes, YesToAll, No, NoToAll, TitleBar };

const char* ButtonFor(Reply r) {
  switch (r) {
    case Reply::Yes: return "Yes";
    case Reply::YesToAll: return "Yes to All";
    case Reply::No: return "No";
    case Reply::NoToAll: return "No to All";
    case Reply::TitleBar: return nullptr;
  }
  return nullptr;
}

std::string PromptFor(const std::string& name) {
  return "The file " + name +
         " already exists on your system.  It may be an outdated version.  You may choose not to "
         "re-install the file.  If you do not re-install, and the software produces strange errors, "
         "run setup again and choose to overwrite this file.  Setup will automatically reloacte the "
         "file into your installation folder if you select No.";
}

// Checks one open prompt for `name` and answers it.
void AnswerPrompt(const Session& s, HWND browse, const std::string& name, Reply reply) {
  HWND prompt = s.Window(kFileExistsCaption);
  ASSERT_TRUE(prompt) << "no prompt for " << name;
  HWND label1 = drv::FindChild(prompt, "Static", PromptFor(name));
  EXPECT_TRUE(label1) << "prompt text for " << name;
  EXPECT_TRUE(drv::FindChild(prompt, "Static", "Do you wish to overwrite it?"));
  EXPECT_FALSE(IsWindowEnabled(browse)) << "the destination window takes input during the prompt";

  // Four buttons in tab order, "Yes" with the focus.
  std::vector<std::string> tabOrder;
  for (HWND child : drv::ChildWindows(prompt)) {
    if (drv::GetClassNameOf(child) == "Button" && (GetWindowLongA(child, GWL_STYLE) & WS_TABSTOP)) {
      tabOrder.push_back(drv::GetText(child));
    }
  }
  EXPECT_EQ(tabOrder, (std::vector<std::string>{"Yes", "Yes to All", "No", "No to All"}));
  // The focus moves to "Yes" just after the window appears.
  HWND yes = drv::FindChild(prompt, "Button", "Yes");
  EXPECT_TRUE(drv::WaitForFocus(yes, 5000)) << "\"Yes\" does not have the focus";

  if (const char* button = ButtonFor(reply)) {
    ASSERT_TRUE(drv::PressButton(prompt, button));
  } else {
    CloseFromTitleBar(prompt);
  }
  const DWORD start = GetTickCount();
  while (IsWindow(prompt) && GetTickCount() - start < kWaitMs) Sleep(20);
  ASSERT_FALSE(IsWindow(prompt)) << "the prompt stayed open";
}

TEST(OverwritePrompt, AnswersDecideWhereExistingSharedFilesGo) {
  struct Case {
    const char* name;
    std::vector<Reply> replies;  // one per prompt that must appear
    bool overwritten[3];         // the system copy was replaced
  } cases[] = {
      {"Yes each time", {Reply::Yes, Reply::Yes, Reply::Yes}, {true, true, true}},
      {"No each time", {Reply::No, Reply::No, Reply::No}, {false, false, false}},
      {"Yes to All on the first", {Reply::YesToAll}, {true, true, true}},
      {"No to All on the first", {Reply::NoToAll}, {false, false, false}},
      {"closed from the title bar", {Reply::TitleBar, Reply::TitleBar, Reply::TitleBar}, {false, false, false}},
      {"Yes, then No to All", {Reply::Yes, Reply::NoToAll}, {true, false, false}},
      {"No, then Yes to All", {Reply::No, Reply::YesToAll}, {false, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> names;
    MediumPlan plan;
    for (const char* stem : {"one.dll", "two.dll", "three.ocx"}) {
      names.push_back(UniqueSharedName(stem));
      plan.setupEntries.push_back(names.back());
      plan.sharedFiles.push_back({names.back(), "new " + names.back()});
    }
    Medium medium(plan);
    for (const std::string& n : names) medium.PlaceInSystemFolder(n, "old " + n);

    auto s = Session::Direct(medium);
    HWND browse = s->ToDestinationWindow();
    ASSERT_TRUE(browse);
    ASSERT_TRUE(s->InstallConfirmed(browse));
    for (size_t i = 0; i < c.replies.size(); ++i) {
      AnswerPrompt(*s, browse, names[i], c.replies[i]);
      if (HasFatalFailure()) return;
    }
    FinishInstallation(*s);  // no further prompt came first

    const std::string dest = medium.defaultDest();
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string& n = names[i];
      if (c.overwritten[i]) {
        EXPECT_EQ(drv::ReadFile(SystemFolder() + n), "new " + n) << n;
        EXPECT_FALSE(drv::PathExists(dest + n)) << n;
      } else {
        EXPECT_EQ(drv::ReadFile(SystemFolder() + n), "old " + n) << n;
        EXPECT_EQ(drv::ReadFile(dest + n), "new " + n) << n;
      }
    }
    ExpectArchiveUnpacked(medium, dest);
  }
}

// The destination typed as the folder that holds the medium's copy of the
// shared file itself. "No" leaves the user's file as it was and the copy
// onto itself is none; the runtime installer and the shared file after it
// still go in, and the ending says "Setup Complete!!!" because everything is
// in place. (The system folder itself is refused as a destination.)
TEST(OverwritePrompt, DestinationThatHoldsTheFileItself) {
  struct Case {
    const char* name;
    Reply reply;
    bool overwritten;  // the user's file in the system folder was replaced
  } cases[] = {
      {"medium folder, No", Reply::No, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string kept = UniqueSharedName("kept.dll");
    const std::string later = UniqueSharedName("later.dll");
    const std::string entry = UniqueSharedName("unpacked.txt");
    MediumPlan plan;
    plan.setupEntries = {kept, "VBRun60.exe", later};
    plan.sharedFiles = {{kept, "new " + kept}, {later, "new " + later}};
    plan.archive = {{entry, "unpacked " + entry}};
    Medium medium(plan);
    medium.PlaceInSystemFolder(kept, "old " + kept);
    for (const std::string& n : {later, entry, std::string("VBRun60.exe")}) medium.CleanUpSystemFile(n);
    const std::optional<std::string> runtime = drv::ReadFile(medium / "VBRun60.exe");
    ASSERT_TRUE(runtime);

    const std::string dest = medium.folder();
    auto s = Session::Direct(medium);
    HWND browse = s->ToDestinationWindow();
    ASSERT_TRUE(browse);
    TypeInto(DestBox(browse), dest);
    ASSERT_TRUE(s->InstallConfirmed(browse));
    AnswerPrompt(*s, browse, kept, c.reply);
    if (HasFatalFailure()) return;
    FinishInstallation(*s, "Setup Complete!!!");

    EXPECT_EQ(drv::ReadFile(SystemFolder() + kept), (c.overwritten ? "new " : "old ") + kept);
    EXPECT_EQ(drv::ReadFile(medium / kept), "new " + kept) << "the medium's copy was changed";
    EXPECT_EQ(drv::ReadFile(SystemFolder() + later), "new " + later);
    EXPECT_EQ(drv::ReadFile(dest + "VBRun60.exe"), runtime);
    EXPECT_EQ(drv::ReadFile(dest + entry), "unpacked " + entry);
    const std::string temporaries = "~dv" + std::to_string(s->wizardPid()) + "_";
    for (const std::string& n : drv::ListFolder(dest)) EXPECT_NE(n.rfind(temporaries, 0), 0u) << "left behind: " << n;
  }
}

}  // namespace
}  // namespace e2e
