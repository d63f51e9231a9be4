// The view attached to the core (see view.h for what it shows): it sizes the window larger
// than the page at EaselOpen, presents the shown page enlarged with the control strip below
// it, and maps mouse messages back to page coordinates.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "capture.h"
#include "hooks.h"
#include "raster.h"
#include "strip.h"
#include "timectl.h"
#include "view.h"

namespace easel::view {
namespace {

// The view's context. on and the page and strip sizes are set by EaselOpen before the window
// thread starts; the rest belongs to the window thread.
struct ViewState {
  bool on = false;
  int pageWidth = 0, pageHeight = 0, stripHeight = 0;
  bool fullscreen = false;
  Geometry geometry;
  std::vector<uint32_t> content;  // the page's pixels and the strip's, before enlarging
};

ViewState& View() {
  static ViewState& state = *new ViewState;
  return state;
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
// window opens to the right of where it would be centred, else to the left, else a quarter of
// its size to the right and an eighth down, always on the desktop.
void Place(WindowDesc* desc, int outerWidth, int outerHeight, const DesktopInfo& desk) {
  if (!timectl::Current().beside || desc->fullscreen || desc->systemPlaced) return;
  constexpr int kGap = 8;
  const int centredX = desc->x;
  if (centredX + 2 * outerWidth + kGap <= desk.width) {
    desc->x = centredX + outerWidth + kGap;
  } else if (centredX - outerWidth - kGap >= 0) {
    desc->x = centredX - outerWidth - kGap;
  } else {
    desc->x = std::min(centredX + outerWidth / 4, std::max(desk.width - outerWidth, 0));
    desc->y = std::min(desc->y + outerHeight / 8, std::max(desk.height - outerHeight, 0));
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
  if (pages.indexed()) {
    raster::ToRgb(raster::Surface8{pages.Page8(page).data(), w, h, w}, pages.screenColours(),
                  v.content.data(), w);
  } else {
    raster::ToRgb(raster::Surface32{pages.Page32(page).data(), w, h, w}, v.content.data(), w);
  }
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

}  // namespace

extern const Feature kFeature = {
    .name = "view",
    .plan = Plan,
    .place = Place,
    .created = Created,
    .paint = Paint,
    .mouse = Mouse,
};

}  // namespace easel::view
