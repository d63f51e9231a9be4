// Capture: checksums, PNG and GIF read back with libpng and giflib and compared with the pages
// pixel for pixel and colour for colour, and Print Screen staying out of the key queue.
#include "capture.h"

#define XXH_INLINE_ALL
#include <xxhash.h>
//

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/easel_test.h"

namespace {

namespace fs = std::filesystem;
using easel::capture::Picture;
using easel::palette::Rgb;

// Builds a directory named by test, process id and the given name under the test temp dir, and
// empties it first so a later Files call sees only what this run wrote; the pid keeps runs of the
// test binary side by side apart.
fs::path FreshDir(const std::string& name) {
  const fs::path dir =
      fs::path(::testing::TempDir()) / ("capture_test_" + std::to_string(getpid()) + "_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Sorted by full path, so the zero-padded frame numbers in capture names come out in frame order,
// e.g. -000002.png before -000004.png.
std::vector<fs::path> Files(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

// A PNG as libpng reads it back, without any transformation.
struct Png {
  bool ok = false;
  int colorType = -1, bitDepth = 0;
  int width = 0, height = 0;
  std::vector<Rgb> plte;
  // For an 8-bit palette image each row holds one index byte per pixel; for 8-bit RGB it holds
  // three bytes per pixel, so either can be compared directly with a flat byte vector.
  std::vector<uint8_t> data;  // rows of samples
};

// The libpng calls, apart so that the jump back on an error crosses no object with a destructor.
bool DecodePng(std::FILE* f, Png* out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // On a read error libpng jumps back here with a non-zero value; both structs are freed and the
  // caller's ok stays false.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  out->width = static_cast<int>(png_get_image_width(png, info));
  out->height = static_cast<int>(png_get_image_height(png, info));
  out->colorType = png_get_color_type(png, info);
  out->bitDepth = png_get_bit_depth(png, info);
  // Only palette images carry a PLTE chunk, so for RGB files plte stays empty.
  png_colorp plte = nullptr;
  int n = 0;
  if (png_get_PLTE(png, info, &plte, &n)) {
    for (int i = 0; i < n; ++i) out->plte.push_back(Rgb{plte[i].red, plte[i].green, plte[i].blue});
  }
  // Each row pointer aims into one contiguous buffer, so after png_read_image the data vector
  // holds the rows back to back with no gaps between them.
  const size_t rowBytes = png_get_rowbytes(png, info);
  out->data.resize(rowBytes * static_cast<size_t>(out->height));
  std::vector<png_bytep> rows(static_cast<size_t>(out->height));
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = out->data.data() + y * rowBytes;
  png_read_image(png, rows.data());
  // Reads the chunks after the image data, so a truncated or damaged end still reaches the error
  // jump.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// ok stays false when the file cannot be opened or decoding fails; the file is closed here on both
// paths, since DecodePng never closes it.
Png ReadPng(const fs::path& path) {
  Png out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  out.ok = DecodePng(f, &out);
  std::fclose(f);
  return out;
}

// Expects an indexed PNG holding exactly this picture and palette.
void ExpectPngIs(const fs::path& path, const Picture& pic) {
  const Png png = ReadPng(path);
  ASSERT_TRUE(png.ok) << path;
  ASSERT_EQ(png.width, pic.width);
  ASSERT_EQ(png.height, pic.height);
  if (pic.indexed) {
    EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png.bitDepth, 8);
    EXPECT_EQ(png.plte, std::vector<Rgb>(std::begin(pic.palette), std::end(pic.palette)));
    EXPECT_TRUE(png.data == pic.indices) << "pixels differ";
  } else {
    EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_RGB);
    std::vector<uint8_t> rgb;
    for (uint32_t v : pic.pixels) {
      const Rgb c = easel::palette::FromValue(v);
      rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
    EXPECT_TRUE(png.data == rgb) << "pixels differ";
  }
}

// A failed read is recorded as a test failure and yields a default Picture, so later comparisons
// fail too rather than the test stopping here.
Picture Shown() {
  Picture p;
  EXPECT_TRUE(easel::capture::ShownPicture(&p));
  return p;
}

// Draws frame n of a small animation on the draw page and shows it.
void DrawFrame(int16_t n) {
  const int16_t page = static_cast<int16_t>(n % 2);
  EaselSetDrawPage(page);
  EaselClear();
  for (int i = 0; i < 256; i += 1) EaselPixel(static_cast<int16_t>(i), 3, EaselColors[i]);
  EaselSetColor(EaselColors[(n * 37) % 256]);
  EaselCircle(static_cast<int16_t>(100 + 5 * n), 120, 30);
  EaselSetFillStyle(1, EaselColors[253]);
  EaselBar(static_cast<int16_t>(10 + n), 200, static_cast<int16_t>(40 + n), 230);
  EaselSetShowPage(page);
}

class Capture : public easel::test::Window {
 protected:
  // Capture settings are reset before the window closes, so no checksum, PNG or GIF output carries
  // over into the next test.
  void TearDown() override {
    easel::capture::Configure(easel::capture::Settings{});
    Window::TearDown();
  }
};

// The checksum anyone can compute from a PNG of the frame: XXH3-64 of the index bytes followed by
// the palette's r, g, b bytes, or of the pixels' little-endian words. The hash itself is pinned
// by its published test value, so a change of library or seed cannot slip through.
TEST(CaptureHash, IsXxh3OfThePixelsThenThePalette) {
  EXPECT_EQ(XXH3_64bits("", 0), 0x2D06800538D394C2ull);
  Picture p;
  p.width = 3, p.height = 2;
  p.indices = {0, 1, 2, 255, 7, 7};
  for (int i = 0; i < 256; ++i) p.palette[i] = Rgb{uint8_t(i), uint8_t(3 * i), uint8_t(255 - i)};
  // Index bytes first, then r, g, b of all 256 entries: 6 + 768 bytes for this 3 x 2 picture.
  std::vector<uint8_t> bytes = p.indices;
  for (const Rgb& c : p.palette) bytes.insert(bytes.end(), {c.r, c.g, c.b});
  EXPECT_EQ(easel::capture::Checksum(p), XXH3_64bits(bytes.data(), bytes.size()));

  Picture rgb;
  rgb.width = 2, rgb.height = 1, rgb.indexed = false;
  rgb.pixels = {0x00112233u, 0x00A0B0C0u};
  // Each 32-bit pixel hashed as four little-endian bytes, e.g. 0x00112233 gives 33 22 11 00.
  const uint8_t words[] = {0x33, 0x22, 0x11, 0, 0xC0, 0xB0, 0xA0, 0};
  EXPECT_EQ(easel::capture::Checksum(rgb), XXH3_64bits(words, sizeof words));
}

TEST(CaptureFrames, ListsParse) {
  // frames is checked even on failure: values parsed before or after a bad item are kept, e.g.
  // "x,3" gives {3} and false. Duplicates collapse and the list comes out sorted.
  struct Case {
    const char* text;
    bool ok;
    std::vector<uint64_t> frames;
    bool last;
  };
  const Case cases[] = {
      {"10,50,200", true, {10, 50, 200}, false},
      {"200, 10 ,10", true, {10, 200}, false},
      {"last", true, {}, true},
      {"5,last", true, {5}, true},
      {"x,3", false, {3}, false},
      {"0", false, {}, false},
      {"-4", false, {}, false},
      {"7,", false, {7}, false},
      {"99999999999999999999,4", false, {4}, false},  // beyond 64 bits
      {"+3", false, {}, false},
  };
  for (const Case& c : cases) {
    std::vector<uint64_t> frames;
    bool last = false;
    EXPECT_EQ(easel::capture::ParseFrames(c.text, &frames, &last), c.ok) << c.text;
    EXPECT_EQ(frames, c.frames) << c.text;
    EXPECT_EQ(last, c.last) << c.text;
  }
}

TEST_F(Capture, ChecksumsNameEveryShownFrame) {
  const fs::path dir = FreshDir("sums");
  easel::capture::Settings s;
  s.checksums = (dir / "sums").string();
  easel::capture::Configure(s);
  std::vector<uint64_t> expected;
  // Frames 1 and 3 both draw picture 0 on page 0, so their sums must match; each sum is taken
  // right after its frame is shown.
  for (int16_t n : {0, 1, 0, 2}) {  // frames 1 and 3 show the same picture
    DrawFrame(n);
    expected.push_back(easel::capture::Checksum(Shown()));
  }
  EaselUpdate(2);  // shows the page again: a frame too
  expected.push_back(expected.back());
  // Finish writes out the file before it is read back below.
  easel::capture::Finish();

  std::ifstream in(dir / "sums");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    // Each line is the 1-based frame number, a space and 16 lowercase hex digits, e.g. frame 1
    // with sum 0xab gives "1 00000000000000ab".
    char want[64];
    std::snprintf(want, sizeof want, "%zu %016llx", i + 1,
                  static_cast<unsigned long long>(expected[i]));
    EXPECT_EQ(lines[i], want);
  }
  EXPECT_EQ(expected[0], expected[2]);
  EXPECT_NE(expected[0], expected[1]);
  EXPECT_NE(expected[1], expected[3]);
}

TEST_F(Capture, PausesEndTheFramesOfDirectDrawingOnly) {
  const fs::path dir = FreshDir("pauses");
  easel::capture::Settings s;
  s.checksums = (dir / "sums").string();
  easel::capture::Configure(s);
  EaselSetDrawPage(0);
  EaselSetShowPage(0);  // frame 1
  EaselPixel(5, 5, EaselColors[15]);
  EaselSleep(0);  // drawing on the shown page: frame 2
  EaselSleep(0);  // frame 3
  EaselSetDrawPage(1);
  EaselSleep(0);  // drawing off screen: no frame
  easel::capture::Finish();
  std::ifstream in(dir / "sums");
  std::vector<std::string> frames;
  // Reads frame and sum pairs and keeps only the frame numbers.
  for (std::string frame, sum; in >> frame >> sum;) frames.push_back(frame);
  EXPECT_EQ(frames, (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(Capture, ChecksumsCoverThePalette) {
  DrawFrame(0);
  Picture p = Shown();
  const uint64_t before = easel::capture::Checksum(p);
  p.palette[200].g ^= 1;  // an entry no pixel uses still counts
  EXPECT_NE(easel::capture::Checksum(p), before);
}

TEST_F(Capture, PngFramesHoldThePageAndPaletteExactly) {
  const fs::path dir = FreshDir("png");
  easel::capture::Settings s;
  s.pngDir = dir.string();
  // With frames 2 and 4 listed and the last asked for, five shown frames give three files;
  // shown[i] is frame i + 1, so shown[1] is frame 2.
  s.pngFrames = {2, 4};
  s.pngLast = true;
  easel::capture::Configure(s);
  std::vector<Picture> shown;
  for (int16_t n = 1; n <= 5; ++n) {
    DrawFrame(n);
    shown.push_back(Shown());
  }
  easel::capture::Finish();
  const std::vector<fs::path> files = Files(dir);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].filename(), "capture_test-000002.png");
  EXPECT_EQ(files[1].filename(), "capture_test-000004.png");
  EXPECT_EQ(files[2].filename(), "capture_test-000005.png");  // the last frame
  ExpectPngIs(files[0], shown[1]);
  ExpectPngIs(files[1], shown[3]);
  ExpectPngIs(files[2], shown[4]);
}

TEST_F(Capture, TrueColourPagesBecomeRgbPngs) {
  // Reopens the window in another driver and mode so the shown page is not indexed; WritePng is
  // then called directly, without Configure.
  EaselClose();
  Open(9, 4);  // true colour, 640 x 480
  DrawFrame(3);
  const Picture p = Shown();
  ASSERT_FALSE(p.indexed);
  const fs::path dir = FreshDir("rgb");
  std::string error;
  ASSERT_TRUE(easel::capture::WritePng((dir / "a.png").string(), p, &error)) << error;
  ExpectPngIs(dir / "a.png", p);
}

// A GIF decoded as a viewer shows it: after each frame, the canvas of indices and the colours
// on the screen (each frame's pixels coloured by its own table, the rest left as they were).
struct Gif {
  bool ok = false;
  std::vector<Rgb> global;
  std::vector<std::vector<uint8_t>> canvases;
  std::vector<std::vector<Rgb>> screens;
  std::vector<bool> localTable;
  std::vector<int> delays;
};

// What a viewer shows for the whole frame: every index looked up in that picture's own palette.
std::vector<Rgb> Colours(const Picture& p) {
  std::vector<Rgb> out;
  for (uint8_t i : p.indices) out.push_back(p.palette[i]);
  return out;
}

// A null map gives an empty table; any index then fails the bounds-checked lookup in ReadGif.
std::vector<Rgb> Table(const ColorMapObject* map) {
  std::vector<Rgb> out;
  for (int i = 0; map && i < map->ColorCount; ++i) {
    out.push_back(Rgb{map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
  }
  return out;
}

// DGifSlurp loads every frame at once; each frame is then painted onto the running canvas at its
// Left and Top offset, and a snapshot is kept after each one.
Gif ReadGif(const fs::path& path) {
  Gif out;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) return out;
  if (DGifSlurp(gif) != GIF_OK) {
    DGifCloseFile(gif, &error);
    return out;
  }
  out.global = Table(gif->SColorMap);
  const size_t size = static_cast<size_t>(gif->SWidth) * static_cast<size_t>(gif->SHeight);
  std::vector<uint8_t> canvas(size);
  std::vector<Rgb> screen(size);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    const GifImageDesc& d = image.ImageDesc;
    // A frame's local table wins; without one the global table colours it.
    const std::vector<Rgb> table = d.ColorMap ? Table(d.ColorMap) : out.global;
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        const size_t at = static_cast<size_t>(d.Top + y) * static_cast<size_t>(gif->SWidth) +
                          static_cast<size_t>(d.Left + x);
        canvas[at] = image.RasterBits[static_cast<size_t>(y) * static_cast<size_t>(d.Width) +
                                      static_cast<size_t>(x)];
        screen[at] = table.at(canvas[at]);
      }
    }
    out.canvases.push_back(canvas);
    out.screens.push_back(screen);
    out.localTable.push_back(d.ColorMap != nullptr);
    GraphicsControlBlock gcb;
    // The delay comes from the frame's graphics control extension, in hundredths of a second.
    DGifSavedExtensionToGCB(gif, i, &gcb);
    out.delays.push_back(gcb.DelayTime);
  }
  DGifCloseFile(gif, &error);
  out.ok = true;
  return out;
}

TEST_F(Capture, GifFramesAreThePagesInThePalettesOwnColours) {
  const fs::path dir = FreshDir("gif");
  easel::capture::Settings s;
  s.gif = (dir / "a.gif").string();
  // Only the first 12 of the 15 shown frames are kept, all with the same delay because fixedDelay
  // is set.
  s.gifFrames = 12;
  s.fixedDelay = true;
  easel::capture::Configure(s);
  std::vector<Picture> shown;
  for (int16_t n = 0; n < 15; ++n) {
    // With n = 5 the frame redraws picture 4 on page 0, which frame 5 already shows, so the writer
    // gets a frame identical to the one before it.
    DrawFrame(n % 6 == 5 ? int16_t{4} : n);  // frame 6 repeats frame 5: an unchanged frame
    shown.push_back(Shown());
  }
  easel::capture::Finish();

  const Gif gif = ReadGif(dir / "a.gif");
  ASSERT_TRUE(gif.ok);
  // Every frame must use the global table built from the first frame's palette, with no local
  // table.
  const std::vector<Rgb> palette(std::begin(shown[0].palette), std::end(shown[0].palette));
  EXPECT_EQ(gif.global, palette);
  ASSERT_EQ(gif.canvases.size(), 12u);
  for (size_t i = 0; i < gif.canvases.size(); ++i) {
    EXPECT_TRUE(gif.canvases[i] == shown[i].indices) << "frame " << i + 1;
    EXPECT_TRUE(gif.screens[i] == Colours(shown[i])) << "frame " << i + 1;
    EXPECT_FALSE(gif.localTable[i]) << "frame " << i + 1;
    EXPECT_EQ(gif.delays[i], 2) << "frame " << i + 1;
  }
}

// Writer used directly: b differs from a by one pixel, c keeps b's indices but inverts every red,
// and the last b restores the palette, so each frame's screen colours show whether the palette
// change was carried.
TEST_F(Capture, GifFramesOfAChangedPaletteCarryTheirOwnColours) {
  DrawFrame(1);
  const Picture a = Shown();
  Picture b = a;
  b.indices[5] = 9;  // a one-pixel change
  Picture c = b;
  for (Rgb& colour : c.palette) colour.r = static_cast<uint8_t>(255 - colour.r);
  const fs::path path = FreshDir("palette") / "p.gif";
  easel::capture::GifWriter writer;
  std::string error;
  // Open takes a picture before any frame is added; the four frames are then added in order, each
  // with delay 7.
  ASSERT_TRUE(writer.Open(path.string(), a, &error)) << error;
  const Picture* expected[] = {&a, &b, &c, &b};
  for (const Picture* p : expected) ASSERT_TRUE(writer.Add(*p, 7, &error)) << error;
  ASSERT_TRUE(writer.Close(&error)) << error;

  const Gif gif = ReadGif(path);
  ASSERT_TRUE(gif.ok);
  ASSERT_EQ(gif.canvases.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(gif.canvases[i] == expected[i]->indices) << "frame " << i + 1;
    EXPECT_TRUE(gif.screens[i] == Colours(*expected[i])) << "frame " << i + 1;
    EXPECT_EQ(gif.delays[i], 7);
  }
}

// The screenshot directory is set in the environment before Capture::SetUp opens the window, and
// removed only after the window closes.
class PrintScreen : public Capture {
 protected:
  void SetUp() override {
    dir_ = FreshDir("shots");
    setenv("EASEL_SCREENSHOT_DIR", dir_.c_str(), 1);
    Capture::SetUp();
  }
  void TearDown() override {
    Capture::TearDown();
    unsetenv("EASEL_SCREENSHOT_DIR");
  }
  // Hides the shared Key helper: queues a message of any kind with only a virtual key set and
  // waits for the window thread to handle it.
  static void Key(easel::MsgKind kind, int vk) {
    easel::Message m;
    m.kind = kind;
    m.vk = vk;
    easel::headless::Inject(m);
    easel::headless::Sync();
  }
  fs::path dir_;
};

TEST_F(PrintScreen, SavesTheShownPageAndPutsNothingInTheKeyQueue) {
  DrawFrame(1);
  DrawFrame(2);  // page 0 shown, page 1 holds another picture
  const Picture shown = Shown();
  Key(easel::MsgKind::kKeyDown, EaselVkSnapshot);
  // A second key-down with no key-up between counts as auto-repeat.
  Key(easel::MsgKind::kKeyDown, EaselVkSnapshot);  // auto-repeat: no second picture
  EXPECT_FALSE(EaselKeyHit());
  std::vector<fs::path> files = Files(dir_);
  ASSERT_EQ(files.size(), 1u);
  // Screenshot names start with "easel-" and the program name.
  EXPECT_EQ(files[0].filename().string().rfind("easel-capture_test-", 0), 0u) << files[0];
  ExpectPngIs(files[0], shown);

  // The key-up ends the press, so the next key-down saves another picture.
  Key(easel::MsgKind::kKeyUp, EaselVkSnapshot);
  usleep(2000);  // the names differ by the millisecond
  Key(easel::MsgKind::kKeyDown, EaselVkSnapshot);
  EXPECT_EQ(Files(dir_).size(), 2u);
  EXPECT_FALSE(EaselKeyHit());
  // The key-down alone queues nothing readable here; the typed 'z' comes from the separate
  // character message.
  Key(easel::MsgKind::kKeyDown, 'Z');
  easel::Message ch;
  ch.kind = easel::MsgKind::kChar;
  ch.code = 'z';
  easel::headless::Inject(ch);
  easel::headless::Sync();
  ASSERT_TRUE(EaselKeyHit());  // other keys still reach the program
  EXPECT_EQ(EaselReadKey(), 'z');
}

}  // namespace
