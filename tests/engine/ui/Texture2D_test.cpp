// Textures of content assets, loaded from the disk or from a mounted pak.
#include "engine/ui/Texture2D.h"

#include <gtest/gtest.h>

#include "engine/core/Files.h"
#include "engine/core/MountedFiles.h"
#include "engine/core/Paths.h"
#include "engine/ui/ImageDecoder.h"
#include "tests/engine/ui/UiTestSupport.h"
#include "tests/support/PakWriter.h"

namespace eng::ui {
namespace {

// Decodes any data into a one-row image as wide as the data is long, so a texture tells which
// bytes it was made from.
class LengthDecoder : public ImageDecoder {
 public:
  bool readSize(std::string_view bytes, ImageFormat, int& width, int& height) override {
    width = int(bytes.size());
    height = 1;
    return true;
  }
  bool decode(std::string_view bytes, ImageFormat format, int& width, int& height,
              std::vector<uint8_t>& bgra) override {
    readSize(bytes, format, width, height);
    // Four bytes for each pixel of the single row.
    bgra.assign(std::size_t(width) * 4, 0xFF);
    return true;
  }
};

TEST(Texture2D, AContentImageInAMountedPakWinsOverTheLooseFile) {
  test::TempRoot root;
  LengthDecoder decoder;
  // The decoder is installed by address for the whole process, so it must be taken out again
  // before this local dies.
  setImageDecoder(&decoder);
  const std::string signature("\x89PNG\r\n\x1a\n", 8);
  // With the 8-byte signature the three contents are 108, 18 and 28 bytes long, and LengthDecoder
  // turns these into widths, so each width names its source.
  const std::string inPak = signature + std::string(100, 'p');
  const std::string looseSame = signature + std::string(10, 'l');
  const std::string looseOther = signature + std::string(20, 'o');
  ASSERT_TRUE(files::writeAtomic(paths::projectContentDir() + "Icons/TrayIcon.png", looseSame));
  ASSERT_TRUE(files::writeAtomic(paths::projectContentDir() + "Icons/Loose.png", looseOther));
  ASSERT_TRUE(::test::writePak(
      paths::projectContentDir() + "Paks/pakchunk0-Base.pak",
      {{"Content/Icons/TrayIcon.png", inPak}, {"Content/Icons/OnlyInPak.png", inPak}}));

  ASSERT_EQ(mounted::mountProjectPaks(), 1);
  // TrayIcon exists in both places; width 108 means the pak was read, 18 would mean the loose
  // file.
  auto fromPak = loadTexture("/Game/Icons/TrayIcon.TrayIcon");
  auto onlyInPak = loadTexture("/Game/Icons/OnlyInPak.OnlyInPak");
  auto loose = loadTexture("/Game/Icons/Loose.Loose");
  mounted::unmountAll();
  // The same path is loaded again while fromPak is still held, and must now give the loose file's
  // 18, not the earlier texture.
  auto afterUnmount = loadTexture("/Game/Icons/TrayIcon.TrayIcon");
  // Done ahead of the checks, so that a failing ASSERT_TRUE below cannot return with the local
  // decoder still installed.
  setImageDecoder(nullptr);

  ASSERT_TRUE(fromPak && onlyInPak && loose && afterUnmount);
  EXPECT_EQ(fromPak->width(), int(inPak.size()));
  EXPECT_EQ(onlyInPak->width(), int(inPak.size()));
  EXPECT_EQ(loose->width(), int(looseOther.size()));
  EXPECT_EQ(afterUnmount->width(), int(looseSame.size()));
}

}  // namespace
}  // namespace eng::ui
