// The view attached to the core (see view.h for what it shows): it sizes the window larger
// than the page at EaselOpen, presents the shown page enlarged with the control strip below
// it, and maps mouse messages back to page coordinates.
//
// The strip's help button pauses the program and shows, over the dimmed page, the program's
// controls (EaselSetHelp) and the time control's keys. The panel's text comes from the font
// cache, which only the program thread may use: the panel is drawn on the program thread
// while the pause holds it (the rest hook) and handed to the window thread as pixels. Neither
// the pages nor anything the program reads changes.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "capture.h"
#include "easel/easel.h"
#include "hooks.h"
#include "palette.h"
#include "raster.h"
#include "strip.h"
#include "text.h"
#include "timectl.h"
#include "view.h"

namespace easel::view {
namespace {

// The view's context. on and the page and strip sizes are set by EaselOpen before the window
// thread starts; the OpenGL frame is handed over under glLock; the rest belongs to the window
// thread.
struct ViewState {
  bool on = false;
  int pageWidth = 0, pageHeight = 0, stripHeight = 0;
  bool fullscreen = false;
  Geometry geometry;
  std::vector<uint32_t> content;  // the page's pixels and the strip's, before enlarging
  std::mutex glLock;
  bool glShown = false;           // the window shows glFrame, not the shown page
  std::vector<uint32_t> glFrame;  // the last OpenGL window frame, 0x00RRGGBB
};

ViewState& View() {
  static ViewState& state = *new ViewState;
  return state;
}

// ---- The help over the page --------------------------------------------------------------

// The help's state. text belongs to the program thread; wanted is set by the window thread
// (the strip's button) and read by the program thread (release/acquire: the panel is drawn
// after the request that asked for it); the panel is handed over under lock.
struct HelpState {
  std::string text;  // the program's controls (EaselSetHelp), Windows-1252
  std::atomic<bool> wanted{false};
  std::mutex lock;
  bool ready = false;  // panel holds the help for the current text and page
  int width = 0, height = 0;
  std::vector<uint32_t> panel;  // 0x00RRGGBB, width x height
};

HelpState& Help() {
  static HelpState& state = *new HelpState;
  return state;
}

constexpr int kHelpFont = 3;  // Arial, as the launcher writes
constexpr int kHelpTitle = 22, kHelpBody = 16, kHelpLine = 20, kHelpMargin = 18;

// Splits text into lines no wider than width pixels, at spaces (a longer word has a line of
// its own); measured in the body's style.
std::vector<std::string> Wrap(const std::string& text, int width) {
  const raster::Surface32 measure{nullptr, 0, 0, 0};
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    const size_t space = text.find(' ', at);
    const size_t end = space == std::string::npos ? text.size() : space;
    const std::string word = text.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    const std::string longer = line.empty() ? word : line + " " + word;
    if (!line.empty() &&
        text::DrawOwn(measure, kHelpFont, false, kHelpBody, 0, 0, longer.c_str(), 0) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = longer;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Draws the help panel for a page of the given width (program thread).
void DrawHelp(HelpState& h, int pageWidth, int pageHeight) {
  palette::Rgb pal[256];
  palette::DefaultPalette(2, pal);
  const uint32_t back = palette::ToScreen(pal[1]), edge = palette::ToScreen(pal[15]),
                 title = palette::ToScreen(pal[14]), body = palette::ToScreen(pal[15]),
                 keys = palette::ToScreen(pal[11]);
  const int width = std::min(pageWidth - 40, 640);
  const int inner = width - 2 * kHelpMargin;
  struct Line {
    std::string text;
    bool bold;
    int size;
    uint32_t colour;
  };
  std::vector<Line> lines;
  auto paragraph = [&](const std::string& text, uint32_t colour) {
    for (std::string& l : Wrap(text, inner))
      lines.push_back({std::move(l), false, kHelpBody, colour});
  };
  if (!h.text.empty()) {
    lines.push_back({"Controls", true, kHelpTitle, title});
    paragraph(h.text, body);
    lines.push_back({"", false, kHelpBody, body});
  }
  lines.push_back({"Time", true, kHelpTitle, title});
  paragraph(
      "Scroll Lock or the first button of the strip pauses and plays; Scroll Lock held "
      "with + or - changes the speed while playing.",
      keys);
  paragraph("While paused: Space or Right runs one frame; + and - change the speed.", keys);
  paragraph(
      "The strip: play or pause, one frame, slower, faster, this help, screenshot, "
      "full screen.",
      keys);
  lines.push_back({"", false, kHelpBody, body});
  paragraph("Press ? again to hide this help.", body);

  int height = 2 * kHelpMargin;
  for (const Line& l : lines) height += l.size == kHelpTitle ? kHelpTitle + 6 : kHelpLine;
  height = std::min(height, pageHeight - 20);
  std::vector<uint32_t> panel(static_cast<size_t>(width) * static_cast<size_t>(height), back);
  const raster::Surface32 s{panel.data(), width, height, width};
  raster::Brush<uint32_t> frame;
  frame.fg = edge;
  raster::FillRect(s, 0, 0, width - 1, 1, frame);
  raster::FillRect(s, 0, height - 2, width - 1, height - 1, frame);
  raster::FillRect(s, 0, 0, 1, height - 1, frame);
  raster::FillRect(s, width - 2, 0, width - 1, height - 1, frame);
  int y = kHelpMargin;
  for (const Line& l : lines) {
    if (!l.text.empty()) {
      text::DrawOwn(s, kHelpFont, l.bold, l.size, kHelpMargin, y, l.text.c_str(), l.colour);
    }
    y += l.size == kHelpTitle ? kHelpTitle + 6 : kHelpLine;
  }
  std::lock_guard guard(h.lock);
  h.panel = std::move(panel);
  h.width = width;
  h.height = height;
  h.ready = true;
}

// Program thread, held in a pause: draws the help when it has been asked for and is not
// drawn yet.
void Rest() {
  const ViewState& v = View();
  HelpState& h = Help();
  if (!v.on || v.stripHeight == 0 || !h.wanted.load(std::memory_order_acquire)) return;
  {
    std::lock_guard guard(h.lock);
    if (h.ready) return;
  }
  DrawHelp(h, v.pageWidth, v.pageHeight);
  RequestRepaint();
}

// Window thread: the page dimmed, and the panel over it once it is drawn.
void ShowHelp(uint32_t* content, int width, int height) {
  for (uint32_t* p = content; p != content + static_cast<size_t>(width) * height; ++p) {
    *p = (*p >> 2) & 0x3F3F3Fu;
  }
  HelpState& h = Help();
  std::lock_guard guard(h.lock);
  if (!h.ready || h.width > width || h.height > height) return;
  const int x0 = (width - h.width) / 2, y0 = (height - h.height) / 2;
  for (int y = 0; y < h.height; ++y) {
    std::copy_n(&h.panel[static_cast<size_t>(y) * static_cast<size_t>(h.width)], h.width,
                &content[static_cast<size_t>(y0 + y) * static_cast<size_t>(width) +
                         static_cast<size_t>(x0)]);
  }
}

// The content's place in a window of the given size.
Geometry WindowGeometry(int windowWidth, int windowHeight) {
  const ViewState& v = View();
  return Fit(v.pageWidth, v.pageHeight, v.stripHeight, windowWidth, windowHeight, !v.fullscreen);
}

// EaselOpen: when a scale, full screen or the strip is asked for, the window is made larger
// than the page. The page's size, the result codes and everything the program sees stay
// those of the mode.
void Plan(WindowDesc* desc, int* outerWidth, int* outerHeight, const DesktopInfo& desk) {
  ViewState& v = View();
  const timectl::Settings& settings = timectl::Current();
  v.on = false;
  v.content.clear();
  {
    std::lock_guard guard(v.glLock);
    v.glShown = false;
  }
  {
    HelpState& h = Help();
    h.wanted.store(false, std::memory_order_relaxed);
    std::lock_guard guard(h.lock);
    h.ready = false;  // drawn again for this window's page
  }
  if (desc->systemPlaced || (settings.scale == 1 && !settings.fullscreen && !settings.controls)) {
    return;
  }
  v.on = true;
  v.pageWidth = desc->width;
  v.pageHeight = desc->height;
  v.stripHeight = settings.controls ? strip::kHeight : 0;
  v.fullscreen = settings.fullscreen;
  const int frameX = desc->framed ? *outerWidth - desc->width : 0;
  const int frameY = desc->framed ? *outerHeight - desc->height : 0;
  const int contentHeight = desc->height + v.stripHeight;
  const int fits =
      FittingScale(desc->width, contentHeight, frameX, frameY, desk.width, desk.height);
  const int scale = settings.scale == 0 ? fits : std::min(settings.scale, fits);
  if (settings.scale > fits) {
    std::fprintf(stderr, "easel: EASEL_SCALE=%d does not fit the %dx%d desktop; scale %d\n",
                 settings.scale, desk.width, desk.height, scale);
  }
  desc->width *= scale;
  desc->height = contentHeight * scale;
  *outerWidth = desc->width + frameX;
  *outerHeight = desc->height + frameY;
  if (settings.fullscreen) {
    // Made at the desktop's size, so it covers the screen even where no window manager acts
    // on the full-screen request.
    desc->fullscreen = true;
    desc->framed = false;
    desc->width = *outerWidth = desk.width;
    desc->height = *outerHeight = desk.height;
  }
}

// EASEL_PLACE=beside (a program started from another one's window, such as the launcher's): the
// window opens to the right of where it would be centred, else to the left; where neither has
// room (two 800-pixel windows on a 1920-pixel screen), against the edge of the desktop on the
// side with more room, where it hides the least of a centred window (and an eighth of its
// height lower when that is no move at all). Always on the desktop.
void Place(WindowDesc* desc, int outerWidth, int outerHeight, const DesktopInfo& desk) {
  if (!timectl::Current().beside || desc->fullscreen || desc->systemPlaced) return;
  constexpr int kGap = 8;
  const int centredX = desc->x;
  if (centredX + 2 * outerWidth + kGap <= desk.width) {
    desc->x = centredX + outerWidth + kGap;
  } else if (centredX - outerWidth - kGap >= 0) {
    desc->x = centredX - outerWidth - kGap;
  } else {
    const int roomRight = desk.width - (centredX + outerWidth);
    desc->x = roomRight >= centredX ? std::max(desk.width - outerWidth, 0) : 0;
    if (desc->x == centredX) {
      desc->y = std::min(desc->y + outerHeight / 8, std::max(desk.height - outerHeight, 0));
    }
  }
}

// The window shows the page enlarged; the program keeps its page size.
void Created(int* clientWidth, int* clientHeight) {
  ViewState& v = View();
  if (!v.on) return;
  v.geometry = WindowGeometry(*clientWidth, *clientHeight);
  *clientWidth = v.pageWidth;
  *clientHeight = v.pageHeight;
}

// Copies the shown page, with the strip below it, enlarged into the window.
bool Paint() {
  ViewState& v = View();
  if (!v.on) return false;
  strip::Look look;
  if (v.stripHeight > 0) {
    const timectl::Snapshot time = timectl::State();
    look.paused = time.paused;
    look.speed = time.speed;
    look.fullscreen = v.fullscreen;
    // The help lasts while the pause it began with does.
    if (!time.paused) Help().wanted.store(false, std::memory_order_relaxed);
    look.help = time.paused && Help().wanted.load(std::memory_order_relaxed);
  }
  const Backend* backend = CurrentBackend();
  Frame frame;
  PageView pages;
  if (!backend->LockFrame(&frame)) return true;
  if (frame.width != v.geometry.windowWidth || frame.height != v.geometry.windowHeight) {
    v.geometry = WindowGeometry(frame.width, frame.height);  // the window changed size
  }
  const int w = pages.width(), h = pages.height();
  const size_t contentSize = static_cast<size_t>(w) * static_cast<size_t>(h + v.stripHeight);
  if (v.content.size() != contentSize) v.content.assign(contentSize, 0);
  const int page = pages.showPage();
  std::unique_lock gl(v.glLock);
  if (v.glShown && v.glFrame.size() == static_cast<size_t>(w) * static_cast<size_t>(h)) {
    std::copy(v.glFrame.begin(), v.glFrame.end(), v.content.begin());
  } else if (pages.indexed()) {
    raster::ToRgb(raster::Surface8{pages.Page8(page).data(), w, h, w}, pages.screenColours(),
                  v.content.data(), w);
  } else {
    raster::ToRgb(raster::Surface32{pages.Page32(page).data(), w, h, w}, v.content.data(), w);
  }
  gl.unlock();
  if (look.help) ShowHelp(v.content.data(), w, h);
  if (v.stripHeight > 0) {
    strip::Draw(v.content.data() + static_cast<size_t>(w) * static_cast<size_t>(h), w, w, look);
  }
  Compose(v.geometry, v.content.data(), w, frame.pixels, frame.pitch);
  backend->UnlockFrame();
  return true;
}

// A press on a button of the strip (window thread).
void StripPress(strip::Button button) {
  ViewState& v = View();
  switch (button) {
    case strip::Button::kPlayPause:
      timectl::TogglePause();
      break;
    case strip::Button::kStep:
      timectl::Step();
      break;
    case strip::Button::kSlower:
      timectl::SetSpeed(timectl::State().speed - 1);
      break;
    case strip::Button::kFaster:
      timectl::SetSpeed(timectl::State().speed + 1);
      break;
    case strip::Button::kHelp: {
      HelpState& h = Help();
      const bool show = !(h.wanted.load(std::memory_order_relaxed) && timectl::State().paused);
      h.wanted.store(show, std::memory_order_release);
      // The pause (or, when already paused, a command) wakes the program thread to draw it.
      timectl::SetPaused(true);
      break;
    }
    case strip::Button::kScreenshot:
      capture::PrintScreen();
      break;
    case strip::Button::kFullscreen: {
      v.fullscreen = !v.fullscreen;
      v.geometry.windowWidth = -1;  // laid out again at the next repaint
      const Backend* backend = CurrentBackend();
      if (backend->SetFullscreen != nullptr) backend->SetFullscreen(v.fullscreen);
      break;
    }
    case strip::Button::kNone:
      return;
  }
  RequestRepaint();
}

// A mouse message in a viewed window: on the page it reaches the mouse module in page
// coordinates; on the borders it is outside the client area, as if beyond the window.
bool Mouse(Message* m) {
  const ViewState& v = View();
  if (!v.on || m->kind == MsgKind::kMouseWheel) return false;  // wheel: screen coordinates
  int x = 0, y = 0;
  const Area area = Locate(v.geometry, m->x, m->y, &x, &y);
  if (area == Area::kStrip && m->kind == MsgKind::kMouseDown) {
    StripPress(strip::At(x, y, v.pageWidth));
  }
  if (area != Area::kPage) return true;
  m->x = x;
  m->y = y;
  return false;
}

// A shown page takes the window back from the OpenGL frames. (The repaint the page asked for
// may already have been made with the OpenGL frame: another one.)
void Frame(const FrameInfo& info) {
  ViewState& v = View();
  if (!v.on || info.kind != FrameKind::kShown) return;
  bool was = false;
  {
    std::lock_guard guard(v.glLock);
    was = v.glShown;
    v.glShown = false;
  }
  if (was) RequestRepaint();
}

}  // namespace

bool Active() {
  return View().on;
}

void ShowWindowFrame(std::vector<uint32_t>* pixels) {
  ViewState& v = View();
  {
    std::lock_guard guard(v.glLock);
    v.glFrame.swap(*pixels);
    v.glShown = true;
  }
  RequestRepaint();
}

extern const Feature kFeature = {
    .name = "view",
    .plan = Plan,
    .place = Place,
    .frame = Frame,
    .rest = Rest,
    .created = Created,
    .paint = Paint,
    .mouse = Mouse,
};

}  // namespace easel::view

void EaselSetHelp(const char* text) {
  easel::view::HelpState& h = easel::view::Help();
  h.text = text != nullptr ? text : "";
  if (h.text.size() > 1000) h.text.resize(1000);
  std::lock_guard guard(h.lock);
  h.ready = false;
}
