// What the three screens show: captions, control texts, sizes in twips,
// the start screen's pixels, the read-only licence, and windows closed from
// their title bars.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e_steps.h"
#include "resource_ids.h"

namespace e2e {
namespace {

// The gradient's colour at pixel row y: band y / 3, the last band reaching row 768.
COLORREF BandAt(int y) { return RGB(0, 0, 255 - std::min(y / 3, 255)); }

using Controls_ = std::vector<std::pair<std::string, std::string>>;

// Takes its list by value, so the caller's stays as it was. Pairs sort by class, then by text, so
// comparing two sorted lists ignores the order of the child windows but still fails on a missing,
// extra or repeated control.
Controls_ Sorted(Controls_ c) {
  std::sort(c.begin(), c.end());
  return c;
}

const char kNote[] =
    "Please Note:  If you do not use the default directory, icons will not be placed on your desktop!";

// One control, found by its text, and where it belongs. At 96 dpi a pixel is 15 twips, so a button
// of 1815 by 375 twips is 121 by 25 pixels.
struct Place {
  const char* text;
  int left, top, width, height;  // twips
};

// Finds each control by text alone, with the class left empty. A missing control ends this helper
// at the ASSERT, so the places after it go unchecked while the calling test runs on. Width and
// height are converted by themselves, not as differences of converted edges.
void ExpectPlaces(HWND window, const std::vector<Place>& places) {
  for (const Place& p : places) {
    HWND child = drv::FindChild(window, "", p.text);
    ASSERT_TRUE(child) << p.text;
    const RECT r = ChildRect(child);
    EXPECT_EQ(r.left, TwipsX(p.left)) << p.text;
    EXPECT_EQ(r.top, TwipsY(p.top)) << p.text;
    EXPECT_EQ(r.right - r.left, TwipsX(p.width)) << p.text;
    EXPECT_EQ(r.bottom - r.top, TwipsY(p.height)) << p.text;
  }
}

// Walks one wizard through its three windows, checking each before pressing the button that opens
// the next.
TEST(Screens, CaptionsControlsAndPlaces) {
  MediumPlan plan;
  plan.title = "Sample Product 7";
  plan.eula = "First line\r\nSecond line";
  Medium medium(plan);
  auto s = Session::Direct(medium);

  HWND setup = s->Window(kSetupCaption);
  ASSERT_TRUE(setup);
  EXPECT_TRUE(IsZoomed(setup)) << "the start screen is not maximised";
  EXPECT_EQ(Sorted(Controls(setup)),
            Sorted({{"Static", "Sample Product 7"}, {"Button", "Setup"}, {"Button", "Cancel"}}));
  ExpectPlaces(setup, {{"Sample Product 7", 240, 240, 4815, 1095},
                       {"Setup", 0, 960, 1815, 375},
                       {"Cancel", 0, 1320, 1815, 375}});

  ASSERT_TRUE(drv::PressButton(setup, "Setup"));
  HWND eula = s->Window(kEulaCaption);
  ASSERT_TRUE(eula);
  // The start screen stays open behind the licence with both buttons disabled, so its handle is
  // still good here.
  EXPECT_FALSE(IsWindowEnabled(drv::FindChild(setup, "Button", "Setup")));
  EXPECT_FALSE(IsWindowEnabled(drv::FindChild(setup, "Button", "Cancel")));
  // The plan's text has no line break after "Second line", yet the box must show one. A text that
  // already ends in one gets no second, as TypingCannotChangeTheLicence expects.
  EXPECT_EQ(Sorted(Controls(eula)), Sorted({{"Edit", "First line\r\nSecond line\r\n"},
                                            {"Button", "I Agree"},
                                            {"Button", "Cancel"}}));
  EXPECT_EQ(ClientSize(eula).cx, TwipsX(6660));
  EXPECT_EQ(ClientSize(eula).cy, TwipsY(4740));
  ExpectPlaces(eula, {{"I Agree", 1320, 3960, 1455, 375}, {"Cancel", 3720, 3960, 1575, 375}});
  HWND agreement = drv::FindChild(eula, "Edit");
  const LONG style = GetWindowLongA(agreement, GWL_STYLE);
  EXPECT_TRUE(style & ES_MULTILINE);
  EXPECT_TRUE(style & WS_VSCROLL);
  const RECT box = ChildRect(agreement);
  EXPECT_EQ(box.left, TwipsX(240));
  EXPECT_EQ(box.top, TwipsY(120));

  ASSERT_TRUE(drv::PressButton(eula, "I Agree"));
  HWND browse = s->Window(kBrowseCaption);
  ASSERT_TRUE(browse);
  EXPECT_TRUE(s->NoWindow(kEulaCaption)) << "the licence window stays after I Agree";
  EXPECT_EQ(Sorted(Controls(browse)), Sorted({{"Static", "Setup Information"},
                                              {"Static", "Install Into:"},
                                              {"Edit", medium.defaultDest()},
                                              {"Button", "Default"},
                                              {"Static", kNote},
                                              {"Button", "Cancel"},
                                              {"Button", "Install!"}}));
  EXPECT_EQ(ClientSize(browse).cx, TwipsX(3810));
  EXPECT_EQ(ClientSize(browse).cy, TwipsY(3075));
  ExpectPlaces(browse, {{"Setup Information", 1080, 120, 1815, 255},
                        {"Install Into:", 120, 600, 975, 255},
                        {"Default", 2760, 960, 855, 255},
                        {kNote, 720, 1440, 2535, 615},
                        {"Cancel", 120, 2520, 1575, 375},
                        {"Install!", 2040, 2520, 1575, 375}});
  // The box's text is a path that depends on the medium, so it is found through DestBox and its
  // corner checked separately.
  const RECT dest = ChildRect(DestBox(browse));
  EXPECT_EQ(dest.left, TwipsX(960));
  EXPECT_EQ(dest.top, TwipsY(600));

  // "Install Into:" sits on light grey.
  HWND label1 = drv::FindChild(browse, "Static", "Install Into:");
  const RECT l1 = ChildRect(label1);
  // The bottom of a RECT is exclusive, so this is the second column and the second row from the
  // bottom: a corner of the label where its background shows, not its letters.
  EXPECT_EQ(drv::ClientPixel(browse, l1.left + 1, l1.bottom - 2), std::optional<COLORREF>(RGB(192, 192, 192)));
}

std::string VersionString(const std::vector<char>& info, const char* name) {
  char* value = nullptr;
  UINT size = 0;
  const std::string key = std::string("\\StringFileInfo\\040904b0\\") + name;
  if (!VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &size) || !value) return "<none>";
  return std::string(value);
}

TEST(Screens, ProgramCarriesItsVersionAndIcon) {
  Medium medium;
  const std::string program = medium / "instwiz.exe";
  DWORD ignored = 0;
  // The size is 0 when the program has no version resource; the empty vector then stops the test
  // before anything is read into it.
  std::vector<char> info(GetFileVersionInfoSizeA(program.c_str(), &ignored));
  ASSERT_FALSE(info.empty());
  ASSERT_TRUE(GetFileVersionInfoA(program.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
  const std::pair<const char*, const char*> expected[] = {
      {"ProductName", "SETUP"},        {"FileVersion", "2.00"},
      {"ProductVersion", "2.00"},      {"InternalName", "instwiz"},
      {"OriginalFilename", "instwiz.exe"},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(VersionString(info, name), value) << name;

  // The program's icon, 32 x 32, which every window class carries.
  HMODULE image = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(image);
  HICON icon = static_cast<HICON>(LoadImageA(image, MAKEINTRESOURCEA(IDI_WIZARD), IMAGE_ICON, 32, 32, 0));
  // An EXPECT and not an ASSERT, so that a missing icon still lets FreeLibrary run. The icon was
  // loaded without LR_SHARED, so it has to be destroyed here.
  EXPECT_TRUE(icon);
  if (icon) DestroyIcon(icon);
  FreeLibrary(image);
}

TEST(Screens, StartScreenDrawsTheGradientBehindTheTitle) {
  Medium medium;
  auto s = Session::Direct(medium);
  HWND setup = s->Window(kSetupCaption);
  ASSERT_TRUE(setup);
  Sleep(300);  // let the first paint finish
  std::optional<drv::Image> image = drv::CaptureClient(setup);
  ASSERT_TRUE(image);
  // Row 768 is sampled below, and rows count from 0, so 769 of them are needed.
  ASSERT_GE(image->height, 769) << "the screen is too small for the whole gradient";
  // A column to the right of the title and the buttons, or the last one on a narrower screen.
  const int x = std::min(image->width - 1, 1500);
  // Rows on both sides of band edges, with colours written out instead of taken from BandAt. Row 2
  // is still band 0 (blue 255) and row 3 is band 1 (254); row 301 is band 100 (155). Row 764 is
  // band 254 (1), 765 is band 255 (0), and 768 would be band 256 but is held at 255.
  struct Pixel {
    int y;
    COLORREF colour;
  } rows[] = {
      {0, RGB(0, 0, 255)},   {2, RGB(0, 0, 255)},   {3, RGB(0, 0, 254)}, {301, RGB(0, 0, 155)},
      {764, RGB(0, 0, 1)},   {765, RGB(0, 0, 0)},   {768, RGB(0, 0, 0)},
  };
  for (const Pixel& p : rows) EXPECT_EQ(image->At(x, p.y), p.colour) << "row " << p.y;
  if (image->height > 800) {
    EXPECT_EQ(image->At(x, 800), RGB(0, 0, 0));
  }

  // Inside the title's box: white letters over the gradient, no background
  // of the label's own.
  const RECT title = ChildRect(drv::FindChild(setup, "Static"));
  // Each pixel is compared with the gradient colour of its own row. Blended pixels at the edges of
  // letters count as `other` and fail nothing. A label painting its own background would leave
  // hardly any gradient pixels, so the last check would fail.
  int white = 0, gradient = 0, other = 0;
  for (int y = title.top; y < title.top + TwipsY(400); ++y) {
    for (int xx = title.left; xx < title.left + TwipsX(3000); ++xx) {
      const COLORREF c = image->At(xx, y);
      if (c == RGB(255, 255, 255)) ++white;
      else if (c == BandAt(y)) ++gradient;
      else ++other;
    }
  }
  EXPECT_GT(white, 50) << "no white title text";
  EXPECT_GT(gradient, white) << "the title hides the gradient";
}

TEST(Screens, TypingCannotChangeTheLicence) {
  MediumPlan plan;
  plan.eula = "Line one\r\nLine two\r\n";
  Medium medium(plan);
  auto s = Session::Direct(medium);
  HWND eula = s->ToLicenceWindow();
  ASSERT_TRUE(eula);
  HWND agreement = drv::FindChild(eula, "Edit");
  const std::string text = drv::GetText(agreement);
  // An ASSERT, because an empty box would pass the "unchanged" check below without proving
  // anything.
  ASSERT_EQ(text, "Line one\r\nLine two\r\n");

  // Selects "ne o" in "Line one", so that every edit that follows has something to replace or
  // delete. SendMessage returns once the box has handled the message, so no waiting is needed.
  SendMessageA(agreement, EM_SETSEL, 2, 6);
  SendMessageA(agreement, WM_CHAR, 'x', 0);
  SendMessageA(agreement, WM_CHAR, VK_BACK, 0);
  SendMessageA(agreement, WM_CHAR, VK_RETURN, 0);
  // Delete produces no character, so it goes in as a key press, unlike Backspace and Return above.
  SendMessageA(agreement, WM_KEYDOWN, VK_DELETE, 0);
  SendMessageA(agreement, WM_KEYUP, VK_DELETE, 0);
  SendMessageA(agreement, WM_CUT, 0, 0);
  SendMessageA(agreement, WM_CLEAR, 0, 0);
  SendMessageA(agreement, WM_PASTE, 0, 0);
  EXPECT_EQ(drv::GetText(agreement), text);
  // Selecting still works.
  DWORD from = 0, to = 0;
  SendMessageA(agreement, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  // The selection is still the one set above: the refused edits neither moved nor collapsed it.
  EXPECT_EQ(from, 2u);
  EXPECT_EQ(to, 6u);
}

// In both cases the start screen is the one window left after the first close, since "I Agree" has
// already closed the licence on the way to the destination.
TEST(Screens, TitleBarClosesOneWindowAndTheLastEndsTheWizard) {
  struct Case {
    const char* name;
    bool toDestination;
  } cases[] = {{"licence closed", false}, {"destination closed", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Medium medium;
    auto s = Session::Direct(medium);
    HWND setup = s->Window(kSetupCaption);
    ASSERT_TRUE(setup);
    ASSERT_TRUE(drv::PressButton(setup, "Setup"));
    HWND eula = s->Window(kEulaCaption);
    ASSERT_TRUE(eula);
    const char* caption = kEulaCaption;
    if (c.toDestination) {
      ASSERT_TRUE(drv::PressButton(eula, "I Agree"));
      ASSERT_TRUE(s->Window(kBrowseCaption));
      caption = kBrowseCaption;
    }
    CloseFromTitleBar(s->Window(caption));
    ASSERT_TRUE(s->NoWindow(caption));
    // Nothing signals that the wizard will stay, so it gets half a second in which it could end
    // wrongly.
    EXPECT_FALSE(s->WizardEnded(500)) << "closing one window ended the wizard";
    // The question box has the caption "Cancel". The destination window's "Cancel" button asks it;
    // its title bar must not.
    EXPECT_TRUE(s->WindowsNow("Cancel").empty()) << "closing asked a question";
    EXPECT_FALSE(IsWindowEnabled(drv::FindChild(setup, "Button", "Setup")));
    CloseFromTitleBar(setup);
    EXPECT_TRUE(s->WizardEnded()) << "the wizard outlived its last window";
    EXPECT_FALSE(drv::PathExists(medium.defaultDest()));
  }
}

}  // namespace
}  // namespace e2e
