// The progress window: colour rule, scale, texts, geometry, and the bar's
// pixels read back from the window under Wine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "driver.h"
#include "forms/statusbar.h"
#include "forms/statusbar_bar.h"
#include "modules/archive.h"

namespace archive_test {
namespace {

namespace sb = wiz::statusbar;

constexpr COLORREF kWhite = RGB(255, 255, 255);

std::string Hex(COLORREF c) {
  char text[32];
  snprintf(text, sizeof(text), "RGB(%d,%d,%d)", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

// The pixels of a capture, row by row.
struct Pixels {
  int width = 0, height = 0;
  std::vector<COLORREF> colours;
  COLORREF at(int x, int y) const { return colours[static_cast<size_t>(y * width + x)]; }
};

// The pixels of a capture; none when the capture failed.
Pixels FromImage(const std::optional<drv::Image>& image) {
  Pixels p;
  if (image) {
    p.width = image->width;
    p.height = image->height;
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) p.colours.push_back(image->At(x, y));
    }
  }
  return p;
}

// The window under test, one for the whole program.
sb::ProgressWindow& Progress() {
  static sb::ProgressWindow window;
  return window;
}

HWND Bar() { return GetDlgItem(Progress().Window(), sb::kBar); }

// A control's client area as the window shows it.
Pixels ClientPixels(HWND control) { return FromImage(drv::CapturePainted(control)); }

// The bar's inner area as the window shows it.
Pixels BarPixels() { return ClientPixels(Bar()); }

// The bar's inner area as the screen shows it.
Pixels BarOnScreen() { return FromImage(drv::CaptureClient(Bar())); }

// What the bar must show for sPercent, column by column: the strip between
// positions i - 1 and i carries the colour for i, column 0 the colour for 0,
// white right of the value.
std::vector<COLORREF> ExpectedRow(int sPercent, int width) {
  std::vector<COLORREF> row(static_cast<size_t>(width), kWhite);
  for (int c = 0; c < width; ++c) {
    for (int i = 0; i <= sPercent; ++i) {
      if (sb::ScaleToColumn(i, width) >= c) {
        row[static_cast<size_t>(c)] = sb::GradientColour(i);
        break;
      }
    }
  }
  return row;
}

// Compares every row of `p` with the expected row; reports the first misfit.
::testing::AssertionResult ShowsValue(const Pixels& p, int sPercent) {
  const std::vector<COLORREF> row = ExpectedRow(sPercent, p.width);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (p.at(x, y) != row[static_cast<size_t>(x)]) {
        return ::testing::AssertionFailure() << "value " << sPercent << ": pixel (" << x << "," << y << ") is "
                                             << Hex(p.at(x, y)) << ", expected " << Hex(row[static_cast<size_t>(x)]);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Waits until the screen shows the bar for sPercent. Other test programs
// share the display, so the window is lifted above theirs first, and the
// screen catches up with Wine's window image asynchronously.
// Only window events run meanwhile: no update redraws the bar.
::testing::AssertionResult ScreenShowsValue(int sPercent) {
  SetWindowPos(Progress().Window(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ::testing::AssertionResult shown = ::testing::AssertionFailure();
  for (int attempt = 0; attempt < 40 && !shown; ++attempt) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(50);
    shown = ShowsValue(BarOnScreen(), sPercent);
  }
  return shown;
}

std::string ControlText(int id) {
  char text[256] = {};
  GetDlgItemTextA(Progress().Window(), id, text, sizeof(text));
  return text;
}

class StatusbarWindow : public ::testing::Test {
 protected:
  void SetUp() override { Progress().Show(); ASSERT_NE(Progress().Window(), nullptr); }
  void TearDown() override { Progress().Unload(); }
};

// --- Plain rules --------------------------------------------------------------------

TEST(StatusbarColour, MatchesTheColourTable) {
  struct Case {
    int i, red, blue;
  } cases[] = {{0, 255, 0}, {1, 252, 2},   {2, 250, 5},  {3, 248, 8},
               {5, 242, 12}, {50, 130, 125}, {99, 8, 248}, {100, 5, 250}};
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(sb::GradientColour(c.i)), Hex(RGB(c.red, 0, c.blue))) << "i = " << c.i;
  }
}

TEST(StatusbarScale, MapsZeroAndHundredToTheInnerEdges) {
  struct Case {
    int x, width, column;
  } cases[] = {{0, 301, 0},  {100, 301, 300}, {1, 301, 3}, {50, 301, 150}, {99, 301, 297},
               {0, 1, 0},    {100, 1, 0},     {100, 100, 99}, {1, 100, 0},  {2, 100, 1},
               {0, 0, -1},   {-5, 301, 0},    {130, 301, 300}};
  for (const Case& c : cases) {
    EXPECT_EQ(sb::ScaleToColumn(c.x, c.width), c.column) << c.x << " on " << c.width;
  }
  for (int width : {1, 7, 100, 301, 1000}) {
    for (int x = 1; x <= 100; ++x) EXPECT_GE(sb::ScaleToColumn(x, width), sb::ScaleToColumn(x - 1, width));
  }
}

TEST(StatusbarPercentText, PutsABlankOrTheSignFirst) {
  struct Case {
    int value;
    const char* text;
  } cases[] = {{0, " 0 %"}, {42, " 42 %"}, {100, " 100 %"}, {7, " 7 %"}, {-5, "-5 %"}};
  for (const Case& c : cases) EXPECT_EQ(sb::PercentText(c.value), c.text) << c.value;
}

// --- The window -----------------------------------------------------------------------

TEST_F(StatusbarWindow, FreshWindowLayout) {
  HWND window = Progress().Window();
  char caption[64] = {};
  GetWindowTextA(window, caption, sizeof(caption));
  EXPECT_STREQ(caption, "Status");
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_NE(GetClassLongPtrA(window, GCLP_HICON), 0);
  const LONG style = GetWindowLongA(window, GWL_STYLE);
  for (LONG bit : {WS_THICKFRAME, WS_CAPTION, WS_SYSMENU, WS_MINIMIZEBOX, WS_MAXIMIZEBOX, WS_CLIPCHILDREN}) {
    EXPECT_EQ(style & bit, bit) << std::hex << bit;
  }

  HDC screen = GetDC(nullptr);
  const int dpiX = GetDeviceCaps(screen, LOGPIXELSX), dpiY = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  const auto px = [&](int twips) { return MulDiv(twips, dpiX, 1440); };
  const auto py = [&](int twips) { return MulDiv(twips, dpiY, 1440); };

  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, px(5745));
  EXPECT_EQ(client.bottom, py(750));
  RECT frame;
  GetWindowRect(window, &frame);
  EXPECT_NEAR((frame.left + frame.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((frame.top + frame.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);

  struct Control {
    int id;
    const char* cls;
    const char* text;
    int left, top, width, height;
  } controls[] = {
      {sb::kLabel1, "DravikStatusLabel", "", 240, 0, 5295, 255},
      {sb::kBar, nullptr, nullptr, 240, 240, 4575, 255},
      {sb::kPerc, "DravikStatusLabel", "0 %", 4920, 240, 615, 255},
  };
  for (const Control& c : controls) {
    HWND control = GetDlgItem(window, c.id);
    ASSERT_NE(control, nullptr) << c.id;
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, px(c.left)) << c.id;
    EXPECT_EQ(r.top, py(c.top)) << c.id;
    EXPECT_EQ(r.right - r.left, px(c.width)) << c.id;
    EXPECT_EQ(r.bottom - r.top, py(c.height)) << c.id;
    if (c.cls) {
      char cls[32] = {};
      GetClassNameA(control, cls, sizeof(cls));
      EXPECT_STRCASEEQ(cls, c.cls);
      EXPECT_EQ(ControlText(c.id), c.text);
    }
  }
  EXPECT_TRUE(GetWindowLongA(Bar(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  RECT inner;
  GetClientRect(Bar(), &inner);
  EXPECT_LT(inner.right, px(4575)) << "the scale lies inside the sunken border";
}

TEST_F(StatusbarWindow, ZeroShowsOneRedColumn) {
  Progress().setStatus(0, "Extracting a");
  const Pixels p = BarPixels();
  ASSERT_GT(p.width, 2);
  for (int y : {0, p.height / 2, p.height - 1}) {
    EXPECT_EQ(Hex(p.at(0, y)), Hex(RGB(255, 0, 0)));
    EXPECT_EQ(Hex(p.at(1, y)), Hex(kWhite));
    EXPECT_EQ(Hex(p.at(p.width - 1, y)), Hex(kWhite));
  }
  EXPECT_TRUE(ShowsValue(p, 0));
  EXPECT_EQ(ControlText(sb::kPerc), " 0 %");
  EXPECT_EQ(ControlText(sb::kLabel1), "Extracting a");
}

TEST_F(StatusbarWindow, HundredLeavesNoWhite) {
  Progress().setStatus(100, "Extracting z");
  const Pixels p = BarPixels();
  for (COLORREF c : p.colours) ASSERT_NE(c, kWhite);
  EXPECT_EQ(Hex(p.at(0, 0)), Hex(RGB(255, 0, 0)));
  EXPECT_EQ(Hex(p.at(p.width - 1, p.height - 1)), Hex(RGB(5, 0, 250)));
  EXPECT_TRUE(ShowsValue(p, 100));
  EXPECT_EQ(ControlText(sb::kPerc), " 100 %");
}

TEST_F(StatusbarWindow, EveryValueDrawsItsGradient) {
  for (int value : {1, 2, 3, 5, 42, 50, 99}) {
    Progress().setStatus(value, "item " + std::to_string(value));
    EXPECT_TRUE(ShowsValue(BarPixels(), value));
    EXPECT_EQ(ControlText(sb::kPerc), sb::PercentText(value));
  }
}

TEST_F(StatusbarWindow, SmallerValueWhitensTheRightPart) {
  Progress().setStatus(80, "a");
  Progress().setStatus(30, "b");
  const Pixels p = BarPixels();
  const int edge = sb::ScaleToColumn(30, p.width);
  EXPECT_EQ(Hex(p.at(edge, 0)), Hex(sb::GradientColour(30)));
  EXPECT_EQ(Hex(p.at(edge + 1, 0)), Hex(kWhite));
  EXPECT_TRUE(ShowsValue(p, 30));
  EXPECT_EQ(ControlText(sb::kLabel1), "b");
}

TEST_F(StatusbarWindow, TextUpdatesLeaveTheBarAlone) {
  // The labels repaint on every update; the form must not paint over the bar.
  for (int i = 0; i < 20; ++i) {
    Progress().setStatus(57, "Extracting item " + std::to_string(i));
    Sleep(20);
  }
  EXPECT_TRUE(ShowsValue(BarPixels(), 57));
  EXPECT_TRUE(ScreenShowsValue(57));
}

// What a label has drawn on the window against a STATIC control of the same
// size, style and font showing the text the label answers: every pixel must
// agree, and the text must leave some ink.
::testing::AssertionResult LabelLooksLikeStaticControl(int id) {
  HWND label = GetDlgItem(Progress().Window(), id);
  const Pixels drawn = ClientPixels(label);
  RECT place;
  GetWindowRect(label, &place);
  MapWindowPoints(nullptr, Progress().Window(), reinterpret_cast<POINT*>(&place), 2);
  ShowWindow(label, SW_HIDE);
  const auto style = static_cast<DWORD>(GetWindowLongA(label, GWL_STYLE)) & (SS_TYPEMASK | SS_NOPREFIX);
  HWND twin = CreateWindowExA(0, "STATIC", ControlText(id).c_str(), WS_CHILD | WS_VISIBLE | style, place.left,
                              place.top, place.right - place.left, place.bottom - place.top, Progress().Window(),
                              nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!twin) {
    ShowWindow(label, SW_SHOW);
    return ::testing::AssertionFailure() << "no STATIC control to compare label " << id << " with";
  }
  SendMessageA(twin, WM_SETFONT, SendMessageA(label, WM_GETFONT, 0, 0), FALSE);
  UpdateWindow(twin);
  const Pixels expected = ClientPixels(twin);
  DestroyWindow(twin);
  ShowWindow(label, SW_SHOW);
  if (drawn.width != expected.width || drawn.height != expected.height) {
    return ::testing::AssertionFailure() << "label " << id << " is " << drawn.width << "x" << drawn.height
                                         << ", the STATIC control " << expected.width << "x" << expected.height;
  }
  int differing = 0, inked = 0;
  for (size_t i = 0; i < drawn.colours.size(); ++i) {
    differing += drawn.colours[i] != expected.colours[i];
    inked += expected.colours[i] != expected.colours[0];
  }
  if (differing) return ::testing::AssertionFailure() << "label " << id << ": " << differing << " pixels differ";
  if (!inked) return ::testing::AssertionFailure() << "label " << id << " shows no text at all";
  return ::testing::AssertionSuccess();
}

// The labels draw themselves; on screen they must look exactly like STATIC
// controls of the same size, style and font showing the same text.
TEST_F(StatusbarWindow, LabelsLookLikeStaticControls) {
  Progress().setStatus(42, "Extracting maps\\Tom & Jerry\tlevel one with a name long enough to wrap onto a second line.map");
  for (int id : {sb::kLabel1, sb::kPerc}) EXPECT_TRUE(LabelLooksLikeStaticControl(id));
}

// Thousands of quick updates, as a large archive of small files gives: the
// window need not draw every one, but it must end showing the last name and
// 100 %, in its texts, in what the labels have drawn, on the bar and on the
// screen.
TEST_F(StatusbarWindow, QuickRunEndsShowingTheLastItem) {
  const int count = 3000;
  const auto name = [](int i) { return "Extracting data\\file " + std::to_string(i) + ".dat"; };
  for (int i = 0; i < count; ++i) Progress().setStatus(wiz::ProgressPercent(i + 1, count), name(i));
  EXPECT_EQ(ControlText(sb::kLabel1), name(count - 1));
  EXPECT_EQ(ControlText(sb::kPerc), " 100 %");
  for (int id : {sb::kLabel1, sb::kPerc}) EXPECT_TRUE(LabelLooksLikeStaticControl(id));
  EXPECT_TRUE(ShowsValue(BarPixels(), 100));
  EXPECT_TRUE(ScreenShowsValue(100));
}

// Updates that keep the percentage and change only the name: once the run
// pauses, the next name is drawn, and the percentage that came with it.
TEST_F(StatusbarWindow, AfterAPauseTheNextNameIsDrawn) {
  for (int i = 0; i < 200; ++i) Progress().setStatus(37, "Extracting quick " + std::to_string(i));
  Sleep(100);
  Progress().setStatus(37, "Extracting after the pause");
  EXPECT_EQ(ControlText(sb::kLabel1), "Extracting after the pause");
  for (int id : {sb::kLabel1, sb::kPerc}) EXPECT_TRUE(LabelLooksLikeStaticControl(id));
}

// A quick run of names at one percentage, then a long item: no update comes
// while it is worked on, and the window's thread does not look at its queue
// meanwhile, yet the window and the screen come to show its name.
TEST_F(StatusbarWindow, TheLastNameShowsWhileTheNextItemTakesLong) {
  Progress().setStatus(0, "Extracting the first");
  ASSERT_TRUE(ScreenShowsValue(0)) << "the window is not on top of the screen";
  std::string last;
  for (int i = 0; i < 200; ++i) {
    last = "Extracting quick " + std::to_string(i);
    Progress().setStatus(0, last);
  }
  Progress().setStatus(0, last = "Extracting the long one");
  Sleep(300);  // the long item: no messages are handled here
  EXPECT_EQ(ControlText(sb::kLabel1), last);
  HWND label = GetDlgItem(Progress().Window(), sb::kLabel1);
  const Pixels onWindow = ClientPixels(label);
  std::optional<drv::Image> onScreen = drv::CaptureClient(label);
  ASSERT_TRUE(onScreen);
  int differing = 0;
  for (int y = 0; y < onWindow.height; ++y) {
    for (int x = 0; x < onWindow.width; ++x) differing += onScreen->At(x, y) != onWindow.at(x, y);
  }
  EXPECT_EQ(differing, 0) << "the screen does not show what the label drew";
  EXPECT_TRUE(LabelLooksLikeStaticControl(sb::kLabel1));
}

// Every update that changes the percentage shows it at once on the bar,
// whichever way and however far it moves; the bar redraws only the columns
// between the two values, so each step is checked against the whole picture.
TEST_F(StatusbarWindow, EveryNewPercentageShowsAtOnce) {
  const int steps[] = {0, 1, 2, 37, 38, 100, 99, 64, 12, 13, 0, 100, 50, 51, 49, 0};
  for (int value : steps) {
    Progress().setStatus(value, "Extracting x");
    EXPECT_TRUE(ShowsValue(BarPixels(), value));
    EXPECT_EQ(ControlText(sb::kPerc), sb::PercentText(value));
    EXPECT_TRUE(LabelLooksLikeStaticControl(sb::kPerc)) << "at " << value;
  }
}

TEST_F(StatusbarWindow, TextsAreShownUnchanged) {
  Progress().setStatus(10, "Extracting Tom & Jerry\\a&b.txt");
  EXPECT_EQ(ControlText(sb::kLabel1), "Extracting Tom & Jerry\\a&b.txt");
  EXPECT_TRUE(GetWindowLongA(GetDlgItem(Progress().Window(), sb::kLabel1), GWL_STYLE) & SS_NOPREFIX);
}

TEST_F(StatusbarWindow, RepaintComesFromThePersistentImage) {
  Progress().setStatus(64, "a");
  // Scribble over the bar on screen, then let it repaint itself.
  HWND bar = Bar();
  HDC dc = GetDC(bar);
  RECT inner;
  GetClientRect(bar, &inner);
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  FillRect(dc, &inner, green);
  DeleteObject(green);
  ReleaseDC(bar, dc);
  ASSERT_FALSE(ShowsValue(BarPixels(), 64));
  RedrawWindow(Progress().Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  EXPECT_TRUE(ShowsValue(BarPixels(), 64));
}

TEST_F(StatusbarWindow, CoveringAndUncoveringKeepsTheBar) {
  Progress().setStatus(57, "a");
  RECT frame;
  GetWindowRect(Progress().Window(), &frame);
  HWND cover = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE | SS_BLACKRECT, frame.left,
                               frame.top, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(cover, nullptr);
  bool covered = false;
  for (int attempt = 0; attempt < 40 && !covered; ++attempt) {
    Progress().setStatus(57, "a");  // lets the cover paint
    Sleep(50);
    covered = !ShowsValue(BarOnScreen(), 57);
  }
  EXPECT_TRUE(covered) << "the cover hides the bar";
  DestroyWindow(cover);
  EXPECT_TRUE(ScreenShowsValue(57));
  EXPECT_TRUE(ShowsValue(BarPixels(), 57));
}

TEST_F(StatusbarWindow, ClosedByTheUserComesBackHidden) {
  Progress().setStatus(10, "a");
  SendMessageA(Progress().Window(), WM_CLOSE, 0, 0);
  EXPECT_EQ(Progress().Window(), nullptr);
  Progress().setStatus(20, "b");
  ASSERT_NE(Progress().Window(), nullptr);
  EXPECT_FALSE(IsWindowVisible(Progress().Window()));
  EXPECT_EQ(ControlText(sb::kPerc), " 20 %");
  EXPECT_EQ(ControlText(sb::kLabel1), "b");
  Progress().Unload();
  EXPECT_EQ(Progress().Window(), nullptr);
  Progress().Show();  // the next operation shows a fresh one
  EXPECT_TRUE(IsWindowVisible(Progress().Window()));
  EXPECT_EQ(ControlText(sb::kPerc), "0 %");
  EXPECT_EQ(ControlText(sb::kLabel1), "");
}

TEST_F(StatusbarWindow, PendingEventsReachOtherWindows) {
  struct Seen {
    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
      if (m == WM_APP) ++*reinterpret_cast<int*>(GetWindowLongPtrA(w, GWLP_USERDATA));
      return DefWindowProcA(w, m, wp, lp);
    }
  };
  WNDCLASSA cls{};
  cls.lpfnWndProc = Seen::Proc;
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.lpszClassName = "ArchiveTestOther";
  RegisterClassA(&cls);
  HWND other = CreateWindowA("ArchiveTestOther", "other", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr);
  int seen = 0;
  SetWindowLongPtrA(other, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&seen));
  PostMessageA(other, WM_APP, 0, 0);
  PostMessageA(other, WM_APP, 0, 0);
  Progress().setStatus(5, "a");
  EXPECT_EQ(seen, 2);
  DestroyWindow(other);
}

TEST_F(StatusbarWindow, QuitRequestIsLeftForTheMainLoop) {
  PostQuitMessage(3);
  Progress().setStatus(5, "a");
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
}

}  // namespace
}  // namespace archive_test
