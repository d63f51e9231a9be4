// The browser build's pure parts, checked on the desktop: the frames' conversion to the
// canvas's bytes, the characters keys type, and the packaged faces against fontconfig's choice.
#include "backend/web/web.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "easel/easel.h"
#include "text_faces.h"
#include "text_fonts.h"

namespace easel {
namespace {

// Two rows of two pixels, a pitch of three (the third pixel of a row is not part of the frame).
constexpr uint32_t kXrgb[] = {0x00112233, 0x00445566, 0x00DEAD00,  // top row
                              0x00778899, 0x00AABBCC, 0x00BEEF00};
const std::vector<uint8_t> kTopRow = {0x11, 0x22, 0x33, 255, 0x44, 0x55, 0x66, 255};
const std::vector<uint8_t> kBottomRow = {0x77, 0x88, 0x99, 255, 0xAA, 0xBB, 0xCC, 255};

std::vector<uint8_t> Rows(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  std::vector<uint8_t> out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

TEST(WebCanvas, CoreFramesBecomeOpaqueRgbaRowsInOrderOrFlipped) {
  std::vector<uint8_t> rgba(16, 0);
  web::ToCanvas(kXrgb, 2, 2, 3, false, rgba.data());
  EXPECT_EQ(rgba, Rows(kTopRow, kBottomRow));
  web::ToCanvas(kXrgb, 2, 2, 3, true, rgba.data());
  EXPECT_EQ(rgba, Rows(kBottomRow, kTopRow));
}

TEST(WebCanvas, OpenGlReadBackKeepsItsByteOrderAndIgnoresAlpha) {
  // glReadPixels' bytes R, G, B, A with alpha 0, bottom row first, pitch 3.
  const uint8_t bytes[] = {1, 2, 3, 0, 4,  5,  6,  0, 9, 9, 9, 9,  // bottom row in memory
                           7, 8, 9, 0, 10, 11, 12, 0, 9, 9, 9, 9};
  uint32_t pixels[6];
  std::memcpy(pixels, bytes, sizeof bytes);
  std::vector<uint8_t> rgba(16, 0);
  web::RgbaToCanvas(pixels, 2, 2, 3, true, rgba.data());
  EXPECT_EQ(rgba,
            (std::vector<uint8_t>{7, 8, 9, 255, 10, 11, 12, 255, 1, 2, 3, 255, 4, 5, 6, 255}));
}

TEST(WebKeys, CodePointsBecomeWindows1252OrNothing) {
  const struct {
    uint32_t codePoint;
    int expected;
  } cases[] = {
      {'a', 'a'},   {' ', ' '},   {'~', '~'},     {0x7F, -1},     {0x1B, -1},
      {0xE9, 0xE9}, {0xA0, 0xA0}, {0x20AC, 0x80}, {0x0178, 0x9F}, {0x2122, 0x99},
      {0x0081, -1}, {0x0090, -1}, {0x0103, -1},   {0x4E2D, -1},   {0x1F600, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(web::Cp1252Of(c.codePoint), c.expected) << "U+" << std::hex << c.codePoint;
  }
}

// Without fontconfig the browser takes its faces from the packaged table. Every family the
// library installs, in every weight and slant a style can ask for, must get the face file
// fontconfig gives on the desktop, or the pages would differ.
TEST(WebFonts, PackagedFacesAreTheOnesFontconfigChooses) {
  int compared = 0, slot = 0;
  for (const char* family : {"Courier New", "MS Sans Serif", "Times New Roman", "Arial"}) {
    ++slot;  // styles are cached by slot: one per family
    std::string face;
    ASSERT_TRUE(text::ResolveFamily(family, &face)) << family;
    for (int weightStep = -1; weightStep <= 2; ++weightStep) {
      for (bool italic : {false, true}) {
        text::StyleKey key;
        key.slot = slot;
        key.weightStep = weightStep;
        key.italic = italic;
        key.height = 16;
        const text::Style* style = text::FindStyle(key, face, nullptr);
        ASSERT_NE(style, nullptr) << family;
        const std::string desktop = style->faceFile.substr(style->faceFile.rfind('/') + 1);
        const text::PackagedFace* packaged =
            text::ChoosePackagedFace(face.c_str(), 400 + 300 * weightStep, italic);
        ASSERT_NE(packaged, nullptr) << face;
        // A machine with more fonts than the packages the project installs (an oblique DejaVu
        // Sans, say) may choose one the browser does not have: only packaged files compare.
        bool known = false;
        for (const text::PackagedFace& f : text::PackagedFaces()) known |= desktop == f.file;
        if (!known) continue;
        EXPECT_EQ(packaged->file, desktop) << family << " (" << face << ") weight "
                                           << 400 + 300 * weightStep << (italic ? " italic" : "");
        ++compared;
      }
    }
  }
  EXPECT_GE(compared, 24);  // the Liberation families at least, in every weight and slant
  text::ReleaseFonts();
  // No window was opened, so the text feature's exit hook never runs: free fontconfig's
  // configuration here, or the leak checker reports it (its pointers are offset-encoded).
  text::ReleaseConfig();
}

}  // namespace
}  // namespace easel
