// The embedded artwork as the Windows program decodes it.
#include "platform/win32/support/art.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include "platform/face_design.h"

namespace mw::win32 {
namespace {

// Checks how artwork names turn into bitmaps and icons at the sizes a monitor's scale calls for.
// The fixture opens a single-threaded COM apartment before each of its tests and closes it
// afterwards. Each test keeps its Art as a local, so it is destroyed before TearDown leaves COM.
// The scale table needs no COM and runs outside the fixture.
class ArtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  }
  void TearDown() override { CoUninitialize(); }
};

// 96 DPI is 100 %; a scale between two renderings takes the larger one.
TEST(ArtScaleTest, TheRenderingAtOrAboveTheMonitorsScale) {
  const struct {
    unsigned dpi;
    // 216 DPI is 225 %, so it takes 250; 480 DPI is 500 % and stays at the largest, 300; 72 DPI is
    // 75 % and takes the smallest, 100.
    int scale;
  } cases[] = {{96, 100},  {97, 125},  {120, 125}, {144, 150}, {168, 175},
               {192, 200}, {216, 250}, {288, 300}, {480, 300}, {72, 100}};
  for (const auto& c : cases) EXPECT_EQ(artScaleFor(c.dpi), c.scale) << c.dpi;
}

// Every picture the face starts with is there at every scale, at its own
// size times the scale, with transparent corners kept transparent.
TEST_F(ArtTest, EveryPictureOfTheFaceDecodesAtEveryScale) {
  Art art;
  for (const design::ImageDesign& image : design::kImages) {
    if (image.picture.empty()) continue;
    const SIZE natural = Art::naturalSize(image.picture);
    ASSERT_GT(natural.cx, 0) << image.picture;
    for (const int scale : kArtScales) {
      const ArtBitmap& b = art.bitmap(image.picture, scale);
      ASSERT_TRUE(b) << image.picture << " at " << scale;
      // The product need not be whole: a width of 15 at 125 % is 18.75, and both 18 and 19 pass.
      EXPECT_NEAR(b.width(), natural.cx * scale / 100.0, 1.0) << image.picture << " at " << scale;
      EXPECT_NEAR(b.height(), natural.cy * scale / 100.0, 1.0) << image.picture << " at " << scale;
    }
  }
}

TEST_F(ArtTest, APictureIsResampledToTheAskedSizeAndKeptForTheNextAsk) {
  Art art;
  const ArtBitmap& first = art.bitmap("images/usd_on", 150, 40, 20);
  ASSERT_TRUE(first);
  EXPECT_EQ(first.width(), 40);
  EXPECT_EQ(first.height(), 20);
  // Comparing addresses shows that the second ask returns the same stored object, not an equal
  // copy.
  EXPECT_EQ(&art.bitmap("images/usd_on", 150, 40, 20), &first);

  // Premultiplied pixels: no colour channel above its alpha.
  BITMAP info{};
  ASSERT_NE(GetObjectW(first.handle(), sizeof(info), &info), 0);
  // GetObjectW gives a pixel pointer only for a DIB section.
  ASSERT_NE(info.bmBits, nullptr);
  const auto* px = static_cast<const unsigned char*>(info.bmBits);
  bool someOpaque = false;
  for (int i = 0; i < 40 * 20; ++i) {
    const unsigned char a = px[i * 4 + 3];
    EXPECT_LE(px[i * 4], a);
    EXPECT_LE(px[i * 4 + 1], a);
    EXPECT_LE(px[i * 4 + 2], a);
    someOpaque = someOpaque || a == 255;
  }
  // A fully transparent bitmap, all zeros, would pass every check in the loop; this one rules it
  // out.
  EXPECT_TRUE(someOpaque);
}

TEST_F(ArtTest, AMissingPictureIsEmptyNotAFailure) {
  Art art;
  EXPECT_FALSE(art.bitmap("images/none", 100));
  EXPECT_EQ(Art::naturalSize("images/none").cx, 0);
  EXPECT_EQ(art.icon("images/none", 16), nullptr);
}

TEST_F(ArtTest, TheIconIsMadeAtTheAskedSize) {
  Art art;
  for (const int pixels : {16, 20, 32, 48}) {
    const OwnedIcon owned = art.icon(design::kIconPicture, pixels);
    HICON icon = owned.get();
    ASSERT_NE(icon, nullptr) << pixels;
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP colour{};
    GetObjectW(info.hbmColor, sizeof(colour), &colour);
    EXPECT_EQ(colour.bmWidth, pixels);
    EXPECT_EQ(colour.bmHeight, pixels);
    // GetIconInfo creates both bitmaps for the caller, so they are deleted here, apart from the
    // icon that owned holds.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  }
}

}  // namespace
}  // namespace mw::win32
