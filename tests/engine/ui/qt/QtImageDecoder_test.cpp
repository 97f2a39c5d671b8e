// Image decoding through the Qt decoders: each format from tiny files made here, the signature
// check between formats, and the size caps.
#include "engine/ui/qt/QtImageDecoder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/ui/Texture2D.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace eng::ui {
namespace {

// A 3x2 grid of cells of `cell` pixels: red, green, blue / white, black, half-transparent grey.
// Lossy formats get larger cells, so their colour blocks do not bleed into each other.
QImage sample(int cell = 1) {
  const QColor colors[2][3] = {
      {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)},
      {QColor(255, 255, 255), QColor(0, 0, 0), QColor(128, 128, 128, 128)}};
  QImage img(3 * cell, 2 * cell, QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y) {
    // Whole-number division finds the cell of a pixel: with cells of 16, x = 40 and y = 20 give
    // column 2, row 1.
    for (int x = 0; x < img.width(); ++x) img.setPixelColor(x, y, colors[y / cell][x / cell]);
  }
  return img;
}

// Returns the bytes of an image file built in memory. A quality of -1 leaves the choice to Qt.
// EXPECT is used because gtest's ASSERT macros work only in functions that return void.
std::string encode(const QImage& img, const char* format, int quality = -1) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  EXPECT_TRUE(img.save(&buf, format, quality)) << format;
  return bytes.toStdString();
}

class ImageDecodingTest : public ::testing::Test {
 protected:
  // The global decoder points to a member of the fixture, so TearDown has to clear it before that
  // member is destroyed.
  void SetUp() override { setImageDecoder(&decoder); }
  void TearDown() override { setImageDecoder(nullptr); }
  qt::QtImageDecoder decoder;
};

TEST_F(ImageDecodingTest, EveryFormatDecodesToBgraRows) {
  struct Case {
    const char* qtFormat;
    ImageFormat format;
    bool lossless;
    bool alpha;
  };
  // The alpha flag marks the formats whose half-transparent cell is checked.
  const Case cases[] = {{"png", ImageFormat::Png, true, true},
                        {"bmp", ImageFormat::Bmp, true, false},
                        {"ico", ImageFormat::Ico, true, true},
                        {"jpeg", ImageFormat::Jpeg, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.qtFormat);
    const int cell = c.lossless ? 1 : 16;
    std::string error;
    auto t = decodeImage(encode(sample(cell), c.qtFormat, 100), c.format, &error);
    ASSERT_TRUE(t) << error;
    ASSERT_EQ(t->width(), 3 * cell);
    ASSERT_EQ(t->height(), 2 * cell);
    // Six cells of four-byte pixels with no padding between rows: 24 bytes for the 3x2 image, 6144
    // for the 48x32 JPEG.
    ASSERT_EQ(t->bgra().size(), 6u * cell * cell * 4u);
    // B, G, R, A of the middle of cell (cx, cy).
    auto at = [&](int cx, int cy) {
      // With cells of 16, cell (2, 1) gives x = 40 and y = 24, so the offset is (24 * 48 + 40) * 4
      // = 4768. With cells of 1 the half is 0, which is the pixel itself.
      const int x = cx * cell + cell / 2, y = cy * cell + cell / 2;
      return t->bgra().data() + (static_cast<std::size_t>(y) * t->width() + x) * 4;
    };
    const int tol = c.lossless ? 0 : 8;
    EXPECT_NEAR(at(0, 0)[0], 0, tol);  // red
    EXPECT_NEAR(at(0, 0)[1], 0, tol);
    EXPECT_NEAR(at(0, 0)[2], 255, tol);
    EXPECT_EQ(at(0, 0)[3], 255);
    EXPECT_NEAR(at(2, 0)[0], 255, tol);  // blue
    EXPECT_NEAR(at(2, 0)[2], 0, tol);
    EXPECT_NEAR(at(0, 1)[1], 255, tol);  // white
    if (c.alpha) {
      EXPECT_EQ(at(2, 1)[3], 128);  // the half-transparent cell keeps its alpha
    }
  }
}

TEST_F(ImageDecodingTest, DataIsDecodedOnlyAsItsOwnFormatAndTriedInOrder) {
  const std::string jpeg = encode(sample(), "jpeg");
  const std::string png = encode(sample(), "png");
  std::string error;
  // The JPEG is intact and its decoder is available, yet it is refused because the caller asked
  // for PNG.
  EXPECT_EQ(decodeImage(jpeg, ImageFormat::Png, &error), nullptr);
  EXPECT_EQ(error, "not PNG data");
  EXPECT_EQ(decodeImage(png, ImageFormat::Bmp), nullptr);
  // PNG is tried first and fails on the signature, then JPEG succeeds: one refusal does not end
  // the search.
  EXPECT_TRUE(decodeImageAny(
      jpeg, {ImageFormat::Png, ImageFormat::Jpeg, ImageFormat::Bmp, ImageFormat::Ico}));
  EXPECT_EQ(decodeImageAny("<html>not found</html>", {ImageFormat::Png, ImageFormat::Jpeg,
                                                      ImageFormat::Bmp, ImageFormat::Ico}),
            nullptr);

  // A valid signature followed by garbage.
  std::string broken = png.substr(0, 8) + std::string(40, '\x07');
  // The first 8 bytes are the PNG signature, so this data passes the format check and has to fail
  // in the decoding itself.
  EXPECT_EQ(decodeImage(broken, ImageFormat::Png, &error), nullptr);

  setImageDecoder(nullptr);
  EXPECT_EQ(decodeImage(png, ImageFormat::Png, &error), nullptr);
  EXPECT_EQ(error, "no image decoder");
}

TEST_F(ImageDecodingTest, ImagesBeyondTheSizeCapAreRefusedBeforeDecoding) {
  std::string error;
  QImage wide(kMaxImageDimension + 1, 1, QImage::Format_ARGB32);
  wide.fill(Qt::black);
  EXPECT_EQ(decodeImage(encode(wide, "png"), ImageFormat::Png, &error), nullptr);
  // The side limit is 8192 and is itself allowed, as the edge image below shows.
  EXPECT_EQ(error, "image too large: 8193x1");

  QImage edge(kMaxImageDimension, 1, QImage::Format_ARGB32);
  edge.fill(Qt::black);
  EXPECT_TRUE(decodeImage(encode(edge, "png"), ImageFormat::Png));

  // A forged PNG header claiming 60000 x 60000 pixels: refused from the header alone.
  std::string forged = encode(sample(), "png");
  // Writes the number with its highest byte first, as PNG stores integers: 60000 becomes 00 00 EA
  // 60.
  auto put32 = [&](std::size_t at, uint32_t v) {
    forged[at] = char(v >> 24);
    forged[at + 1] = char(v >> 16);
    forged[at + 2] = char(v >> 8);
    forged[at + 3] = char(v);
  };
  // Width and height are at bytes 16 and 20, after the 8-byte signature and the length and type of
  // the header chunk, 4 bytes each. The pixel data stays that of the 3x2 sample, so the size in
  // the message can only come from the header.
  put32(16, 60000);
  put32(20, 60000);
  EXPECT_EQ(decodeImage(forged, ImageFormat::Png, &error), nullptr);
  EXPECT_NE(error.find("too large"), std::string::npos) << error;

  // Within each side's limit but too many pixels in all.
  put32(16, 8000);
  put32(20, 8000);
  // 8000 is under the 8192 side limit, but 8000 x 8000 is 64 million pixels, which is over the cap
  // on the total.
  EXPECT_EQ(decodeImage(forged, ImageFormat::Png, &error), nullptr);
  EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

TEST_F(ImageDecodingTest, ContentTexturesResolveUnderTheProjectContentFolder) {
  test::TempRoot root;
  ASSERT_TRUE(files::writeAtomic(
      paths::projectContentDir() + "Blueprints/Common/Art/Lang/EN/BG_GameLogo.png",
      encode(sample(), "png")));
  // "/Game/" stands for the content folder and the object name after the dot is dropped, which
  // leads to the PNG written above.
  auto t = loadTexture("/Game/Blueprints/Common/Art/Lang/EN/BG_GameLogo.BG_GameLogo");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->width(), 3);
  // The type name and quotes around a reference are removed too. The result has no extension.
  EXPECT_EQ(resolveContentPath("Texture2D'/Game/A/B.B'"), paths::projectContentDir() + "A/B");
  // A path that climbs out of the content folder gives an empty string, as does one that does not
  // start at /Game/.
  EXPECT_EQ(resolveContentPath("/Game/../../etc/passwd"), "");
  EXPECT_EQ(resolveContentPath("/Engine/X.X"), "");
  // Must exist before the load, so that the message about the missing file is caught.
  LogCapture cap;
  EXPECT_EQ(loadTexture("/Game/Blueprints/Common/Art/Lang/KR/BG_GameLogo.BG_GameLogo"), nullptr);
  EXPECT_TRUE(cap.contains("Texture not found"));
}

}  // namespace
}  // namespace eng::ui
