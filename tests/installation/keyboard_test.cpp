// The wizard worked with the keyboard alone: keys typed through the input
// queue (not window messages), a whole installation from the start screen to
// "Setup Complete!!!" with an overwrite prompt on the way, and Escape where a
// window has "Cancel".
#include <gtest/gtest.h>

#include "e2e_steps.h"

namespace e2e {
namespace {

const char kCancelQuestion[] = "Installation is not complete! Are you sure you want to cancel?";

// Types a key into the wizard, whose window `window` is brought to the front first.
void Type(HWND window, WORD key, WORD modifier = 0) {
  ASSERT_TRUE(drv::MakeForeground(window)) << drv::GetText(window) << " is not in the foreground";
  ASSERT_TRUE(drv::TypeKey(key, modifier));
}

// A window that opens comes to the front by itself: the user's keys go to it.
void ExpectInFront(HWND window) {
  for (const DWORD start = GetTickCount(); GetForegroundWindow() != window && GetTickCount() - start < 10000;) Sleep(20);
  EXPECT_EQ(GetForegroundWindow(), window) << drv::GetText(window) << " did not come to the front";
}

std::string Describe(HWND control) { return control ? drv::GetText(control) : std::string("<nothing>"); }

void ExpectFocus(HWND control, const char* after) {
  EXPECT_TRUE(drv::WaitForFocus(control, 10000))
      << after << ": the focus is on \"" << Describe(drv::FocusIn(control)) << "\", not on \"" << Describe(control)
      << "\"";
}

// The button of `window` drawn as the default one (Return presses it), or nullptr.
HWND DrawnDefault(HWND window) {
  for (HWND child : drv::ChildWindows(window)) {
    if (drv::GetClassNameOf(child) == "Button" && (GetWindowLongA(child, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON) {
      return child;
    }
  }
  return nullptr;
}

// The focus is on `control`, and the default look on it when it is a button,
// otherwise on the window's `defaultButton`.
void ExpectFocusDrawn(HWND control, HWND defaultButton, const char* after) {
  ExpectFocus(control, after);
  HWND window = GetParent(control);
  HWND expected = drv::GetClassNameOf(control) == "Button" ? control : defaultButton;
  // The look changes just after the focus.
  for (const DWORD start = GetTickCount(); DrawnDefault(window) != expected && GetTickCount() - start < 10000;) Sleep(20);
  EXPECT_EQ(DrawnDefault(window), expected)
      << after << ": \"" << Describe(DrawnDefault(window)) << "\" is drawn as the default";
}

// With the focus on the first of `order`: Tab goes through them all and back
// to the first, Shift+Tab the other way round; the default look follows.
void ExpectTabOrder(HWND window, const std::vector<HWND>& order, HWND defaultButton) {
  for (HWND control : order) ASSERT_TRUE(control) << "a control of " << drv::GetText(window) << " is missing";
  ExpectFocusDrawn(order[0], defaultButton, "at the start");
  for (size_t i = 1; i <= order.size(); ++i) {
    Type(window, VK_TAB);
    ExpectFocusDrawn(order[i % order.size()], defaultButton, "after Tab");
  }
  for (size_t i = order.size(); i > 0; --i) {
    Type(window, VK_TAB, VK_SHIFT);
    ExpectFocusDrawn(order[i - 1], defaultButton, "after Shift+Tab");
  }
}

// Return on the message box with this caption: its default button.
std::optional<drv::MessageBoxInfo> ReturnOnBox(const Session& s, const std::string& caption) {
  std::optional<drv::MessageBoxInfo> box = s.Box(caption);
  if (box) Type(box->hwnd, VK_RETURN);
  return box;
}

TEST(Keyboard, InstallsFromTheStartScreenToSetupComplete) {
  const std::string shared = UniqueSharedName("keys.dll");
  MediumPlan plan;
  plan.setupEntries = {shared};
  plan.sharedFiles = {{shared, "new " + shared}};
  Medium medium(plan);
  medium.PlaceInSystemFolder(shared, "old " + shared);

  auto s = Session::Direct(medium);
  ASSERT_TRUE(s->started());

  // The start screen opens on "Setup"; Space presses it.
  HWND setup = s->Window(kSetupCaption);
  ASSERT_TRUE(setup);
  ExpectInFront(setup);
  HWND setupButton = drv::FindChild(setup, "Button", "Setup");
  ExpectTabOrder(setup, {setupButton, drv::FindChild(setup, "Button", "Cancel")}, setupButton);
  Type(setup, VK_SPACE);

  // The licence opens in its box, and Tab leaves the box for the buttons.
  HWND eula = s->Window(kEulaCaption);
  ASSERT_TRUE(eula);
  ExpectInFront(eula);
  HWND agree = drv::FindChild(eula, "Button", "I Agree");
  HWND agreement = drv::FindChild(eula, "Edit");
  ExpectTabOrder(eula, {agreement, agree, drv::FindChild(eula, "Button", "Cancel")}, agree);
  DWORD from = 1, to = 1;
  SendMessageA(agreement, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, to) << "the focus selected the licence";
  Type(eula, VK_TAB);
  ExpectFocus(agree, "Tab in the licence");
  Type(eula, VK_RETURN);

  // The destination opens in its box.
  HWND browse = s->Window(kBrowseCaption);
  ASSERT_TRUE(browse);
  ExpectInFront(browse);
  HWND dest = DestBox(browse);
  HWND cancel = drv::FindChild(browse, "Button", "Cancel");
  HWND install = drv::FindChild(browse, "Button", "Install!");
  ExpectTabOrder(browse, {dest, drv::FindChild(browse, "Button", "Default"), cancel, install}, install);
  EXPECT_EQ(drv::GetText(dest), medium.defaultDest());

  // Return presses the button with the focus: on "Cancel" it asks, and No
  // (Tab, Return on the question) leaves the window as it was.
  Type(browse, VK_TAB, VK_SHIFT);
  Type(browse, VK_TAB, VK_SHIFT);
  ExpectFocus(cancel, "Shift+Tab twice from the box");
  Type(browse, VK_RETURN);
  std::optional<drv::MessageBoxInfo> question = s->Box("Cancel");
  ASSERT_TRUE(question) << "Return on \"Cancel\" asked nothing";
  EXPECT_EQ(question->text, kCancelQuestion);
  Type(question->hwnd, VK_TAB);
  Type(question->hwnd, VK_RETURN);
  ASSERT_TRUE(drv::WaitForNoWindow({"Cancel", "#32770", s->wizardPid()}));
  EXPECT_TRUE(s->Window(kBrowseCaption, 0)) << "No to the question closed the window";
  ExpectFocus(cancel, "No to the question");

  // Back in the box past "Default", Return is "Install!"; Return answers the
  // confirmation.
  Type(browse, VK_TAB, VK_SHIFT);
  Type(browse, VK_TAB, VK_SHIFT);
  ExpectFocusDrawn(dest, install, "Shift+Tab twice from \"Cancel\"");
  Type(browse, VK_RETURN);
  std::optional<drv::MessageBoxInfo> confirm = ReturnOnBox(*s, "Confirmation");
  ASSERT_TRUE(confirm) << "Return in the destination box did not press \"Install!\"";
  EXPECT_NE(confirm->text.find(medium.defaultDest()), std::string::npos) << confirm->text;

  // The prompt opens on "Yes", and Return answers it.
  HWND prompt = s->Window(kFileExistsCaption);
  ASSERT_TRUE(prompt);
  ExpectInFront(prompt);
  HWND yes = drv::FindChild(prompt, "Button", "Yes");
  ExpectFocusDrawn(yes, yes, "the prompt opened");
  Type(prompt, VK_RETURN);

  std::optional<drv::MessageBoxInfo> done = ReturnOnBox(*s, "SETUP");
  ASSERT_TRUE(done) << "no closing message";
  EXPECT_EQ(done->text, "Setup Complete!!!");
  EXPECT_TRUE(s->WizardEnded()) << "Return on the closing message did not end the wizard";

  EXPECT_EQ(drv::ReadFile(SystemFolder() + shared), "new " + shared) << "the prompt was not answered Yes";
  EXPECT_FALSE(drv::PathExists(medium.defaultDest() + shared));
  ExpectArchiveUnpacked(medium, medium.defaultDest());
}

// Escape is "Cancel": at once on the start screen and the licence, through
// the question on the destination window.
TEST(Keyboard, EscapeIsCancel) {
  enum class Where { StartScreen, Licence, Destination };
  struct Case {
    const char* name;
    Where where;
    const char* caption;
  } cases[] = {
      {"start screen", Where::StartScreen, kSetupCaption},
      {"licence", Where::Licence, kEulaCaption},
      {"destination", Where::Destination, kBrowseCaption},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Medium medium;
    auto s = Session::Direct(medium);
    ASSERT_TRUE(s->started());
    if (c.where == Where::Licence) {
      ASSERT_TRUE(s->ToLicenceWindow());
    }
    if (c.where == Where::Destination) {
      ASSERT_TRUE(s->ToDestinationWindow());
    }
    HWND window = s->Window(c.caption);
    ASSERT_TRUE(window);
    Type(window, VK_ESCAPE);
    if (c.where == Where::Destination) {
      std::optional<drv::MessageBoxInfo> question = ReturnOnBox(*s, "Cancel");
      ASSERT_TRUE(question) << "Escape asked nothing";
      EXPECT_EQ(question->text, kCancelQuestion);
      EXPECT_EQ(question->defaultButton, "Yes");
    }
    EXPECT_TRUE(s->WizardEnded()) << "Escape did not end the wizard";
    // As "Cancel" ends it, with nothing installed.
    EXPECT_EQ(s->WizardExitCode(), std::optional<DWORD>(0));
    EXPECT_FALSE(drv::PathExists(medium.defaultDest())) << "something was installed";
  }
}

// Once "Setup" has been pressed, the start screen's "Cancel" is disabled,
// and Escape there must not end the wizard either.
TEST(Keyboard, EscapeLeavesADisabledCancelAlone) {
  Medium medium;
  auto s = Session::Direct(medium);
  HWND eula = s->ToLicenceWindow();
  ASSERT_TRUE(eula);
  CloseFromTitleBar(eula);
  ASSERT_TRUE(s->NoWindow(kEulaCaption));
  HWND setup = s->Window(kSetupCaption);
  ASSERT_TRUE(setup);
  Type(setup, VK_ESCAPE);
  // Keys are handled in the order typed: once Alt+Space has opened the
  // window menu, Escape has been handled before it.
  Type(setup, VK_SPACE, VK_MENU);
  EXPECT_TRUE(drv::WaitForWindow({"", "#32768", s->wizardPid(), true}, kWaitMs)) << "no window menu";
  EXPECT_FALSE(s->WizardEnded(0)) << "Escape ended the wizard through a disabled \"Cancel\"";
  EXPECT_TRUE(s->Window(kSetupCaption, 0));
}

}  // namespace
}  // namespace e2e
