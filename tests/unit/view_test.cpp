// The view: enlarged and full-screen windows, the control strip below the page, and the
// mouse mapped back to page coordinates, on the headless backend.
#include "view.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "mouse.h"
#include "palette.h"
#include "strip.h"
#include "support/easel_test.h"
#include "text.h"
#include "timectl.h"

namespace easel {
namespace {

// ---- Geometry -------------------------------------------------------------------------------

TEST(ViewGeometry, TheLargestScaleThatFitsTheDesktop) {
  // As the cases show, FittingScale adds 6 to the scaled width and 25 to the scaled height before
  // comparing with the desktop. For example, 800x600 at scale 3 needs 2406x1825, which fits
  // 3840x2160, while scale 4 needs 2425 rows. The result is at least 1 even when nothing fits, and
  // at most 8.
  const struct {
    int contentW, contentH, deskW, deskH, scale;
  } cases[] = {
      {800, 600, 1920, 1080, 1},  // 1200 rows do not fit 1080
      {800, 600, 2560, 1600, 2}, {800, 600, 3840, 2160, 3},
      {800, 640, 3840, 2160, 3},                           // with the strip
      {640, 480, 3840, 2160, 4}, {800, 600, 800, 600, 1},  // not even 1 fits with a frame
      {320, 200, 7680, 4320, 8},                           // never more than 8
  };
  for (const auto& c : cases) {
    EXPECT_EQ(view::FittingScale(c.contentW, c.contentH, 6, 25, c.deskW, c.deskH), c.scale)
        << c.contentW << "x" << c.contentH << " on " << c.deskW << "x" << c.deskH;
  }
}

TEST(ViewGeometry, ContentFitsCentredKeepingItsAspect) {
  // whole asks for an integer scale: in 1920x1080 only scale 1 fits, centred at (1920 - 800) / 2 =
  // 560. Otherwise the smaller ratio is used: 1080 / 640 = 1.6875 gives 1350 columns, centred at
  // 285. A window smaller than the page shows it 1:1 from the corner.
  const struct {
    const char* what;
    int stripH, winW, winH;
    bool whole;
    int x, y, w, h;
  } cases[] = {
      {"scale 2", 0, 1600, 1200, true, 0, 0, 1600, 1200},
      {"scale 2 with the strip", 40, 1600, 1280, true, 0, 0, 1600, 1280},
      {"whole blocks in a larger window", 0, 1920, 1080, true, 560, 240, 800, 600},
      {"full screen 16:9: borders left and right", 0, 1920, 1080, false, 240, 0, 1440, 1080},
      {"full screen with the strip", 40, 1920, 1080, false, 285, 0, 1350, 1080},
      {"full screen portrait: borders above and below", 0, 1080, 1920, false, 0, 555, 1080, 810},
      {"a window smaller than the page: 1:1 from the corner", 0, 400, 300, true, 0, 0, 800, 600},
  };
  for (const auto& c : cases) {
    const view::Geometry g = view::Fit(800, 600, c.stripH, c.winW, c.winH, c.whole);
    EXPECT_EQ(g.x, c.x) << c.what;
    EXPECT_EQ(g.y, c.y) << c.what;
    EXPECT_EQ(g.width, c.w) << c.what;
    EXPECT_EQ(g.height, c.h) << c.what;
  }
  // identity holds only for the page at 1:1 with no strip; a strip makes the window differ from
  // the page.
  EXPECT_TRUE(view::Fit(800, 600, 0, 800, 600, true).identity());
  EXPECT_FALSE(view::Fit(800, 600, 40, 800, 640, true).identity());
}

// Every window pixel shows exactly the content pixel that a click there reports, and the
// borders are black and outside: drawing and the mouse can never disagree.
TEST(ViewGeometry, ComposeAndLocateAgreeOnEveryPixel) {
  // Content holds the page rows, then the strip rows. Each pixel is i + 1, so none is 0 (the
  // border colour), and each value names exactly one source pixel.
  const int pageW = 40, pageH = 30, stripH = 4;
  std::vector<uint32_t> content(static_cast<size_t>(pageW * (pageH + stripH)));
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint32_t>(i + 1);
  // The windows are integer scales 1 to 3, two with fractional ratios, and one wider than its
  // whole-block scale needs.
  const struct {
    int winW, winH;
    bool whole;
  } windows[] = {{40, 34, true},  {80, 68, true},  {120, 102, true},
                 {97, 61, false}, {61, 97, false}, {200, 90, true}};
  for (const auto& win : windows) {
    const view::Geometry g = view::Fit(pageW, pageH, stripH, win.winW, win.winH, win.whole);
    // 0xDEAD is neither 0 nor any content value (the largest is 40 * 34 = 1360), so a pixel
    // Compose leaves unwritten fails every check.
    std::vector<uint32_t> dst(static_cast<size_t>(win.winW * win.winH), 0xDEADu);
    view::Compose(g, content.data(), pageW, dst.data(), win.winW);
    for (int y = 0; y < win.winH; ++y) {
      for (int x = 0; x < win.winW; ++x) {
        const uint32_t shown = dst[static_cast<size_t>(y * win.winW + x)];
        int cx = -1, cy = -1;
        // For the page and the strip, Locate gives coordinates relative to that area: strip rows
        // count from 0 at the strip's top.
        switch (view::Locate(g, x, y, &cx, &cy)) {
          case view::Area::kOutside:
            ASSERT_EQ(shown, 0u) << win.winW << "x" << win.winH << " at " << x << "," << y;
            break;
          case view::Area::kPage:
            ASSERT_TRUE(cx >= 0 && cx < pageW && cy >= 0 && cy < pageH);
            ASSERT_EQ(shown, content[static_cast<size_t>(cy * pageW + cx)])
                << win.winW << "x" << win.winH << " at " << x << "," << y;
            break;
          case view::Area::kStrip:
            ASSERT_TRUE(cx >= 0 && cx < pageW && cy >= 0 && cy < stripH);
            ASSERT_EQ(shown, content[static_cast<size_t>((pageH + cy) * pageW + cx)]);
            break;
        }
      }
    }
  }
}

// ---- In a window ----------------------------------------------------------------------------

Message Mouse(MsgKind kind, int x, int y, int buttons) {
  // Window coordinates, before the view maps them back to the page.
  Message m;
  m.kind = kind;
  m.x = x;
  m.y = y;
  m.buttons = buttons;
  return m;
}

class ViewWindow : public ::testing::Test {
 protected:
  void OpenWith(const timectl::Settings& settings, int deskW, int deskH) {
    // Settings go to the time control before EaselOpen, because window size and placement follow
    // from them at open, as the tests below check.
    timectl::Configure(settings);
    headless::SetDesktop(deskW, deskH, 32);
    int16_t driver = 3, mode = 6;
    EaselOpen(driver, mode, "view");
    ASSERT_EQ(EaselResult(), 0);
  }
  void TearDown() override {
    // Some tests close the window themselves, so it is closed here only if still open. The
    // settings are then reset for the next test.
    if (Lib().open.load()) EaselClose();
    timectl::Configure({});
  }
  // Draws one red pixel at (x, y) on a black page and shows it.
  static void ShowPixel(int x, int y) {
    EaselPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), EaselColors[207]);  // red
    EaselSetShowPage(0);
    headless::Sync();
  }
};

TEST_F(ViewWindow, Scale2ShowsWholeBlocksAndMapsTheMouseBack) {
  // At scale 2 each page pixel is a 2x2 block: (10, 20) fills screen (20..21, 40..41) and nothing
  // beside it. The page limits stay 799 and 599.
  timectl::Settings s;
  s.scale = 2;
  OpenWith(s, 2560, 1600);
  const headless::WindowInfo w = headless::Window();
  EXPECT_EQ(w.width, 1600);
  EXPECT_EQ(w.height, 1200);
  EXPECT_EQ(w.x, (2560 - 1606) / 2) << "centred with its frame";
  EXPECT_EQ(EaselMaxX(), 799);
  EXPECT_EQ(EaselMaxY(), 599);

  ShowPixel(10, 20);
  const uint32_t red = headless::ScreenPixel(20, 40);
  EXPECT_NE(red, 0u);
  for (const auto& [x, y] : {std::pair{21, 40}, {20, 41}, {21, 41}}) {
    EXPECT_EQ(headless::ScreenPixel(x, y), red) << x << "," << y;
  }
  EXPECT_EQ(headless::ScreenPixel(22, 40), 0u);
  EXPECT_EQ(headless::ScreenPixel(19, 40), 0u);

  // A point anywhere in a block maps back by halving: (21, 41) gives (10, 20), and (1599, 1199)
  // gives (799, 599).
  headless::Inject(Mouse(MsgKind::kMouseDown, 21, 41, kMouseLeft));
  headless::Sync();
  EXPECT_EQ(EaselMouseX(), 10);
  EXPECT_EQ(EaselMouseY(), 20);
  EXPECT_EQ(EaselMouseButtons(), 1);
  headless::Inject(Mouse(MsgKind::kMouseMove, 1599, 1199, 0));
  headless::Sync();
  EXPECT_EQ(EaselMouseX(), 799);
  EXPECT_EQ(EaselMouseY(), 599);
}

TEST_F(ViewWindow, AutoScaleTakesTheLargestThatFitsAndATooLargeScaleIsReduced) {
  timectl::Settings s;
  // Scale 0 picks the largest fitting scale, 3 on 3840x2160, so the window is 2400 wide. A fixed
  // scale that does not fit is lowered.
  s.scale = 0;
  OpenWith(s, 3840, 2160);
  EXPECT_EQ(headless::Window().width, 2400);
  EaselClose();
  s.scale = 8;
  OpenWith(s, 1920, 1080);
  EXPECT_EQ(headless::Window().width, 800) << "8 does not fit 1080 rows: scale 1";
}

TEST_F(ViewWindow, FullScreenKeepsTheAspectWithBlackBordersOutsideTheClientArea) {
  timectl::Settings s;
  s.fullscreen = true;
  // 800x600 goes into 1920x1080 at 1080 / 600 = 1.8, so the page spans columns 240 to 1679 with
  // black beyond.
  OpenWith(s, 1920, 1080);
  const headless::WindowInfo w = headless::Window();
  EXPECT_EQ(w.width, 1920);
  EXPECT_EQ(w.height, 1080);
  EXPECT_EQ(EaselMaxX(), 799);

  EaselSetBkColor(EaselColors[250]);  // white
  EaselClear();
  EaselSetShowPage(0);
  headless::Sync();
  EXPECT_EQ(headless::ScreenPixel(239, 500), 0u) << "left border";
  EXPECT_NE(headless::ScreenPixel(240, 500), 0u);
  EXPECT_NE(headless::ScreenPixel(1679, 500), 0u);
  EXPECT_EQ(headless::ScreenPixel(1680, 500), 0u) << "right border";

  // Clicks on the borders are outside the client area; on the page they are mapped back.
  headless::Inject(Mouse(MsgKind::kMouseDown, 100, 500, kMouseLeft));
  headless::Sync();
  // A click on a border is not recorded as a mouse event at all.
  mouse::Event events[16];
  EXPECT_EQ(mouse::Recent(events, 16), 0);
  // x 1140 is 900 columns into the page: 900 / 1.8 = 500, and 540 / 1.8 = 300.
  headless::Inject(Mouse(MsgKind::kMouseDown, 240 + 900, 540, kMouseLeft));
  headless::Sync();
  EXPECT_EQ(EaselMouseX(), 500);  // 900 / 1.8
  EXPECT_EQ(EaselMouseY(), 300);
}

TEST_F(ViewWindow, TheStripSitsBelowThePageAndItsButtonsNeverReachTheProgram) {
  timectl::Settings s;
  // With controls on, the window grows by the strip's height while the program's page stays 600
  // rows.
  s.controls = true;
  OpenWith(s, 1920, 1080);
  EXPECT_EQ(headless::Window().height, 600 + strip::kHeight);
  EXPECT_EQ(EaselMaxY(), 599);
  EaselSetShowPage(0);
  headless::Sync();
  EXPECT_EQ(headless::ScreenPixel(400, 599), 0u) << "the page: black";
  EXPECT_NE(headless::ScreenPixel(400, 600), 0u) << "the strip's top edge";

  // Find the play/pause button and press it.
  int px = -1;
  // Scans the strip's middle row for play/pause; px + 2 lands inside the button.
  for (int x = 0; x < 800 && px < 0; ++x) {
    if (strip::At(x, strip::kHeight / 2, 800) == strip::Button::kPlayPause) px = x;
  }
  ASSERT_GE(px, 0);
  const uint32_t before = headless::ScreenPixel(px + 2, 600 + strip::kHeight / 2);
  // The mouse state before the press, to show the press changed none of it.
  const uint16_t buttons = EaselMouseButtons(), mouseX = EaselMouseX();  // kept from before
  headless::Inject(Mouse(MsgKind::kMouseDown, px + 2, 600 + strip::kHeight / 2, kMouseLeft));
  headless::Inject(Mouse(MsgKind::kMouseUp, px + 2, 600 + strip::kHeight / 2, 0));
  headless::Sync();
  headless::Sync();  // the repaint the press asked for
  EXPECT_TRUE(timectl::State().paused);
  EXPECT_NE(headless::ScreenPixel(px + 2, 600 + strip::kHeight / 2), before)
      << "the button shows the pause";
  EXPECT_EQ(EaselMouseButtons(), buttons);
  EXPECT_EQ(EaselMouseX(), mouseX);
  mouse::Event events[16];
  EXPECT_EQ(mouse::Recent(events, 16), 0);
  EXPECT_FALSE(EaselKeyHit());
}

// The first column of a strip button, -1 when it is not there.
int ButtonX(strip::Button button, int width) {
  for (int x = 0; x < width; ++x) {
    if (strip::At(x, strip::kHeight / 2, width) == button) return x;
  }
  return -1;
}

template <typename F>
void WaitFor(F condition) {
  while (!condition()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Rows of the help panel's frame down the window's middle column (0: no panel shown).
int PanelHeight() {
  // The panel frame's colour is entry 1 of DefaultPalette(2, ...) in screen form. The result
  // counts page rows in column 400 with that colour, so it is 0 with no panel shown.
  palette::Rgb pal[256];
  palette::DefaultPalette(2, pal);
  const uint32_t back = palette::ToScreen(pal[1]);
  int rows = 0;
  for (int y = 0; y < 600; ++y) rows += headless::ScreenPixel(400, y) == back;
  return rows;
}

TEST_F(ViewWindow, TheHelpButtonPausesAndShowsTheControlsOverThePageNotOnIt) {
  // Set before opening, and long enough to wrap, so the panel is taller than with no program text.
  EaselSetHelp(
      "Drag a pole with the left button; any key ends it. Space resets the tracers, and this "
      "sentence is long enough to be wrapped onto a second line.");
  timectl::Settings s;
  s.controls = true;
  OpenWith(s, 1920, 1080);
  // The program's own text style, kept so the test can check later that showing the panel left it
  // unchanged.
  EaselSetTextStyle(1, 0, 24);
  const text::StyleInfo style = text::CurrentStyle();

  // The program: black pages, shown one after the other, on its own thread.
  std::atomic<bool> stop{false};
  std::atomic<int> frames{0};
  // The program clears and flips pages on its own thread. The panel appears only while this thread
  // holds at a boundary.
  std::thread program([&] {
    int16_t page = 0;
    while (!stop.load()) {
      EaselSetDrawPage(page);
      EaselClear();
      page = static_cast<int16_t>(1 - page);
      EaselSetShowPage(page);
      frames.fetch_add(1);
    }
  });
  WaitFor([&] { return frames.load() > 3; });
  // 4 columns into the help button on the strip's middle row. The assert catches a ButtonX of -1.
  const int hx = ButtonX(strip::Button::kHelp, 800) + 4, hy = 600 + strip::kHeight / 2;
  ASSERT_GE(hx, 4);
  auto press = [&](int x) {
    headless::Inject(Mouse(MsgKind::kMouseDown, x, hy, kMouseLeft));
    headless::Inject(Mouse(MsgKind::kMouseUp, x, hy, 0));
    headless::Sync();
  };

  press(hx);
  EXPECT_TRUE(timectl::State().paused) << "help pauses";
  WaitFor([] { return timectl::State().holding; });
  WaitFor([] { return PanelHeight() > 0; });  // drawn by the program thread as it rests
  const int tall = PanelHeight();
  EXPECT_GT(tall, 150) << "the controls, wrapped, above the time control's keys";
  // The panel is only on the screen: both pages, cleared by the program, still have no set pixels.
  EXPECT_EQ(test::CountSet(0, 0, 0, 799, 599), 0) << "the pages are the program's alone";
  EXPECT_EQ(test::CountSet(1, 0, 0, 799, 599), 0);
  mouse::Event events[16];
  EXPECT_EQ(mouse::Recent(events, 16), 0) << "presses on the strip never reach the program";
  const text::StyleInfo after = text::CurrentStyle();
  EXPECT_EQ(after.font, style.font);
  EXPECT_EQ(after.size, style.size);
  EXPECT_EQ(after.cellHeight, style.cellHeight) << "the program's text style is its own";

  press(hx);  // hides it; the pause goes on
  WaitFor([] { return PanelHeight() == 0; });
  EXPECT_TRUE(timectl::State().paused);

  // Without the program's text only the time control's keys are shown: a shorter panel.
  EaselSetHelp(nullptr);
  // With no program text, only the time control's keys are listed, so the panel is shorter than
  // tall.
  press(hx);
  WaitFor([] { return PanelHeight() > 0; });
  EXPECT_LT(PanelHeight(), tall);

  // Play ends the help, and a later pause does not bring it back.
  press(ButtonX(strip::Button::kPlayPause, 800) + 4);
  WaitFor([&] { return !timectl::State().paused; });
  headless::Sync();
  WaitFor([] { return PanelHeight() == 0; });
  const int resumed = frames.load();
  WaitFor([&] { return frames.load() > resumed + 3; });
  timectl::SetPaused(true);
  WaitFor([] { return timectl::State().holding; });
  headless::Sync();
  EXPECT_EQ(PanelHeight(), 0);
  // Resume before stop, or the thread would stay held at a boundary and never see stop.
  timectl::SetPaused(false);
  stop.store(true);
  program.join();
}

TEST_F(ViewWindow, BesideOpensNextToACentredWindowAndStaysOnTheDesktop) {
  // The window with its frame is 806x625. On the widest desktop it goes right of a centred window:
  // 877 + 806 + 8 = 1691. Otherwise it sits against the right edge. If that spot is also the
  // centred one, it moves down by 625 / 8 = 78 rows.
  const struct {
    int deskW, deskH, x, y;
  } cases[] = {
      {2560, 1440, (2560 - 806) / 2 + 806 + 8, (1440 - 625) / 2},  // room on the right
      {1920, 1080, 1920 - 806, (1080 - 625) / 2},                  // no room: against the edge
      {806, 1024, 0, (1024 - 625) / 2 + 625 / 8},                  // nowhere else: lower
  };
  for (const auto& c : cases) {
    timectl::Settings s;
    s.beside = true;
    OpenWith(s, c.deskW, c.deskH);
    const headless::WindowInfo w = headless::Window();
    EXPECT_EQ(w.x, c.x) << c.deskW;
    EXPECT_EQ(w.y, c.y) << c.deskW;
    EXPECT_EQ(w.width, 800);
    EaselClose();
  }
}

TEST(StripLayout, EveryButtonCanBeFoundAndIsBigEnoughForAFinger) {
  // Each button from kPlayPause to kFullscreen must appear on the middle row at both widths and
  // span at least 40 columns. Row 0 is the edge between page and strip, where no button answers.
  for (const int width : {640, 800}) {
    for (int b = static_cast<int>(strip::Button::kPlayPause);
         b <= static_cast<int>(strip::Button::kFullscreen); ++b) {
      int first = -1, last = -1;
      for (int x = 0; x < width; ++x) {
        if (strip::At(x, strip::kHeight / 2, width) == static_cast<strip::Button>(b)) {
          if (first < 0) first = x;
          last = x;
        }
      }
      ASSERT_GE(first, 0) << "button " << b << " in " << width;
      EXPECT_GE(last - first + 1, 40) << "button " << b;
    }
    EXPECT_EQ(strip::At(10, 0, width), strip::Button::kNone) << "the edge between page and strip";
  }
}

}  // namespace
}  // namespace easel
