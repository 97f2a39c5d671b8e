/*
 * Downloads pictures from the loopback server and checks which ones become textures. Each case
 * goes through fetch, which starts one download and then pumps the launcher until its callback has
 * run. Failures reach that callback as a null texture, so success and error cases share one path.
 */
#include "launcher/ui/RemoteImageDownload.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/ui/Texture2D.h"
#include "tests/launcher/ui/OperationsFixture.h"

namespace {

using eng::ui::ImageFormat;

class RemoteImageTest : public opstest::OperationsFixture {
 protected:
  // Downloads and waits for the one callback.
  std::shared_ptr<eng::ui::Texture2D> fetch(const std::string& url,
                                            std::initializer_list<ImageFormat> formats) {
    bool done = false;
    std::shared_ptr<eng::ui::Texture2D> result;
    operations::DownloadRemoteImage(url, formats, [&](std::shared_ptr<eng::ui::Texture2D> t) {
      EXPECT_FALSE(done) << "called twice";
      done = true;
      result = std::move(t);
    });
    // The result may arrive only while pump runs, even for an address that can be refused at once.
    EXPECT_FALSE(done) << "called inside the call";
    EXPECT_TRUE(pump([&] { return done; }));
    return result;
  }
};

TEST_F(RemoteImageTest, FormatsAreTriedInOrderAndOnlyTheGivenOnesDecode) {
  const std::string jpeg = image("a.jpg", opstest::encodeImage(9, 7, "JPEG"));
  auto any = fetch(jpeg, {ImageFormat::Png, ImageFormat::Jpeg, ImageFormat::Bmp, ImageFormat::Ico});
  ASSERT_NE(any, nullptr);
  EXPECT_EQ(any->width(), 9);
  EXPECT_EQ(any->height(), 7);
  // Four bytes per pixel without row padding: 9 x 7 x 4 = 252.
  EXPECT_EQ(any->bgra().size(), 9u * 7u * 4u);
  // The social links accept PNG only.
  EXPECT_EQ(fetch(jpeg, {ImageFormat::Png}), nullptr);
  EXPECT_NE(fetch(image("b.png", opstest::encodeImage(3, 3, "PNG")), {ImageFormat::Png}), nullptr);
}

TEST_F(RemoteImageTest, ErrorsAndOversizedBodiesGiveNoTexture) {
  const std::string png = opstest::encodeImage(4, 4, "PNG");
  // A valid picture behind more than 32 MiB of trailing bytes: refused as it arrives.
  const std::string big = image("big.png", png + std::string(33u << 20, '\0'));
  // The file exists and is a valid picture, so only the 503 status can make this download fail.
  cdn_.setFault("/img/gone.png", 503);
  eng::LogCapture log;
  EXPECT_EQ(fetch(big, {ImageFormat::Png}), nullptr);
  // The limit is 32 x 1048576 bytes; the padding alone is 34603008.
  EXPECT_TRUE(log.contains("is larger than 33554432 bytes"));
  EXPECT_EQ(fetch(image("gone.png", png), {ImageFormat::Png}), nullptr);
  EXPECT_EQ(fetch(cdn_.url("/img/none.png"), {ImageFormat::Png}), nullptr);
  EXPECT_EQ(fetch("file:///etc/hostname", {ImageFormat::Png}), nullptr);
  EXPECT_EQ(fetch("http://127.0.0.1:1/closed.png", {ImageFormat::Png}), nullptr);
  // Hands an oversized body straight to the decoder, without a download.
  EXPECT_EQ(operations::DecodeRemoteImage(std::string(33u << 20, 'x'), {ImageFormat::Png}),
            nullptr);
}

}  // namespace
