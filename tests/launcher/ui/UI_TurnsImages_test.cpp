/*
 * Drives the image carousel against a CDN that serves a JSON document of timed announcements and
 * the images it names. Member and Document build that JSON, image and publish put the files on the
 * CDN, and the created widget fetches them without a further call. The tests pump until the
 * counting subclass has seen an image set, call settle, and then compare widths, request counts
 * and log lines. Images with different content differ in width within a test, so a width tells
 * which one is shown.
 */
#include "launcher/ui/UI_TurnsImages.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "content/WBP_TurnsCheckBox.h"
#include "content/WBP_TurnsImages.h"
#include "engine/core/Log.h"
#include "engine/os/Shell.h"
#include "engine/ui/Button.h"
#include "engine/ui/HorizontalBox.h"
#include "engine/ui/Image.h"
#include "engine/ui/Texture2D.h"
#include "launcher/ui/UI_TurnsCheckBox.h"
#include "tests/launcher/ui/OperationsFixture.h"

namespace {

using opstest::kNow;

// Counts the calls that set the current image and passes them on, so the widget otherwise behaves
// like the default content. Downloads finish in the background; the tests pump on `Told == 1` to
// learn that a fetch has produced an image to show.
class CountingTurns : public content::WBP_TurnsImages_C {
 public:
  static constexpr const char* kPath = "/Game/Tests/WBP_CountingTurns.WBP_CountingTurns_C";
  void SetCurrentTurnsImage(const std::shared_ptr<eng::ui::UserWidget>& CheckBox) override {
    ++Told;
    content::WBP_TurnsImages_C::SetCurrentTurnsImage(CheckBox);
  }
  int Told = 0;
};

// One headImages entry: the address to download, the link a click opens and the number that sets
// its place in the row, lowest first.
struct Head {
  std::string image, link;
  int num;
};

// Writes one announcement with its validity window. The times go out as JSON strings, num as a
// bare number. Nothing is escaped, so the texts passed in must hold no quote or backslash. The
// variants keep the order given, which matters where a faulty variant has to follow a good one.
std::string Member(int64_t effective, int64_t expire,
                   const std::vector<std::pair<std::string, std::vector<Head>>>& variants) {
  std::string content;
  for (const auto& [language, heads] : variants) {
    std::string list;
    for (const Head& h : heads) {
      if (!list.empty()) list += ",";
      list += R"({"image":")" + h.image + R"(","imageURL":")" + h.link + R"(","num":)" +
              std::to_string(h.num) + "}";
    }
    if (!content.empty()) content += ",";
    content += R"({"language":")" + language + R"(","headImages":[)" + list + "]}";
  }
  return R"({"effectiveTime":")" + std::to_string(effective) + R"(","expireTime":")" +
         std::to_string(expire) + R"(","content":[)" + content + "]}";
}

// Keys the members h0, h1 and so on: members a and b give {"h0":a,"h1":b}, and an empty vector
// gives {}.
std::string Document(const std::vector<std::string>& members) {
  std::string text = "{";
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i) text += ",";
    text += "\"h" + std::to_string(i) + "\":" + members[i];
  }
  return text + "}";
}

// A PNG whose header claims `w` x `h` pixels (and nothing else).
std::string PngHeaderOnly(uint32_t w, uint32_t h) {
  // The bitwise CRC-32 that PNG chunks carry. `0u - (c & 1u)` is all ones when the low bit is set
  // and zero otherwise, so the polynomial is applied without a branch.
  auto crc32 = [](const std::string& bytes) {
    uint32_t c = 0xffffffffu;
    for (unsigned char b : bytes) {
      c ^= b;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c ^ 0xffffffffu;
  };
  // PNG stores numbers with the high byte first: 60000 becomes 00 00 EA 60.
  auto be = [](uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  // The data is 4 + 4 + 5 = 13 bytes, the length written before it. The CRC covers the chunk type
  // as well but not the length, hence "IHDR" in the same string. With 8 bits per channel and RGBA,
  // 60000 x 60000 pixels would decode to 14.4 GB.
  std::string ihdr = "IHDR" + be(w) + be(h) + std::string{8, 6, 0, 0, 0};
  return std::string("\x89PNG\r\n\x1a\n", 8) + be(13) + ihdr + be(crc32(ihdr));
}

class TurnsImagesTest : public opstest::OperationsFixture {
 protected:
  void SetUp() override {
    OperationsFixture::SetUp();
    // A skip in the base SetUp returns from that function alone, so this one has to stop by
    // itself.
    if (IsSkipped()) return;
    eng::ui::registerWidgetClass<CountingTurns>(CountingTurns::kPath);
    path = UCommonFunctionLibrary::GetTurnsImageInfoUrl();
  }
  // Widths of the images shown, in indicator order.
  static std::vector<int> Widths(const UUI_TurnsImages& t) {
    std::vector<int> out;
    if (const FTurnsImages* images = t.GetCurrentTurnsImages()) {
      // -1 marks an entry without a decoded image, so it shows up in a comparison instead of being
      // left out.
      for (const FTurnsImage& i : images->Datas) out.push_back(i.Image ? i.Image->width() : -1);
    }
    return out;
  }
  std::string path;
};

TEST_F(TurnsImagesTest, EveryDecodableFormatGivesAnIndicatorInOrderAndBadImagesAreDropped) {
  const std::string png = image("a.png", opstest::encodeImage(40, 10, "PNG"));
  const std::string jpeg = image("b.jpg", opstest::encodeImage(30, 10, "JPEG"));
  const std::string bmp = image("c.bmp", opstest::encodeImage(20, 10, "BMP"));
  const std::string ico = image("d.ico", opstest::encodeImage(16, 16, "ICO"));
  const std::string garbage = image("e.png", "this is not an image at all");
  const std::string missing = cdn_.url("/img/missing.png");
  const std::string huge = image("f.png", PngHeaderOnly(60000, 60000));
  // The numbers are out of order on purpose. Garbage has the lowest, 0, so a failed image that
  // kept its place would be the first one shown.
  publish(path, Document({Member(kNow - 10, kNow + 10,
                                 {{"CN", {{png, "https://cn.example.test", 1}}},
                                  {"EN",
                                   {{png, "https://l/png", 4},
                                    {garbage, "https://l/garbage", 0},
                                    {jpeg, "https://l/jpeg", 1},
                                    {missing, "https://l/missing", 5},
                                    {bmp, "https://l/bmp", 3},
                                    {huge, "https://l/huge", 6},
                                    {"file:///etc/hostname", "https://l/file", 7},
                                    {ico, "https://l/ico", 2}}}})}));
  eng::LogCapture log;
  auto turns = create<CountingTurns>(CountingTurns::kPath);
  ASSERT_TRUE(pump([&] { return turns->Told == 1; }));
  settle();

  // Sorted by number, the four good images are JPEG 1, ICO 2, BMP 3 and PNG 4, which gives the
  // widths 30, 16, 20, 40.
  EXPECT_EQ(Widths(*turns), (std::vector<int>{30, 16, 20, 40}));
  ASSERT_EQ(turns->HorizontalBox_Turns->childCount(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    auto* dot = dynamic_cast<UUI_TurnsCheckBox*>(turns->HorizontalBox_Turns->childAt(i));
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->Parent.lock().get(), turns.get());
  }
  EXPECT_EQ(turns->GetCurrentIndex(), 0);
  EXPECT_EQ(turns->Image_Turns->brush().texture->width(), 30);
  EXPECT_EQ(turns->GetOutstandingDownloads(), 0);
  // Four successes and four failures account for the eight EN entries; the file address counts as
  // a failure too.
  EXPECT_EQ(log.count("下载公告图片成功:"), 4u);
  EXPECT_EQ(log.count("下载公告图片失败:"), 4u);
  EXPECT_EQ(log.count("开始加载公告图片信息"), 1u);
  EXPECT_TRUE(log.contains("Ignored image address"));
  // The other language's image was never fetched; each EN image once.
  EXPECT_EQ(cdn_.requestsFor("/img/a.png"), 1u);
  EXPECT_TRUE(TurnsImagesTest::Widths(*turns).size() == 4);
  // The CN set exists but stays empty. It names the same a.png as EN, so the single request above
  // rules out a download for CN.
  EXPECT_TRUE(turns->TurnsImages.find("CN")->Datas.empty());
  EXPECT_EQ(turns->visibility(), eng::ui::Visibility::Visible);
}

// Both ends of the window count: a member that starts and ends at kNow is shown. One that ended a
// unit earlier or starts a unit later is not, nor is "en", because the language is compared with
// its case.
TEST_F(TurnsImagesTest, WindowEdgesAndLanguagesDecideWhatIsFetched) {
  const std::string a = image("a.png", opstest::encodeImage(11, 5, "PNG"));
  const std::string b = image("b.png", opstest::encodeImage(12, 5, "PNG"));
  const std::string c = image("c.png", opstest::encodeImage(13, 5, "PNG"));
  const std::string d = image("d.png", opstest::encodeImage(14, 5, "PNG"));
  publish(path, Document({
                    Member(kNow, kNow, {{"EN", {{a, "https://l/a", 2}}}}),
                    Member(kNow - 5, kNow - 1, {{"EN", {{b, "https://l/b", 1}}}}),
                    Member(kNow + 1, kNow + 5, {{"EN", {{c, "https://l/c", 1}}}}),
                    Member(kNow - 5, kNow + 5, {{"en", {{d, "https://l/d", 1}}}}),
                }));
  eng::LogCapture log;
  auto turns = create<CountingTurns>(CountingTurns::kPath);
  ASSERT_TRUE(pump([&] { return turns->Told == 1; }));
  settle();
  EXPECT_EQ(Widths(*turns), (std::vector<int>{11}));
  EXPECT_EQ(cdn_.requestsFor("/img/b.png"), 0u);
  EXPECT_EQ(cdn_.requestsFor("/img/c.png"), 0u);
  EXPECT_EQ(cdn_.requestsFor("/img/d.png"), 0u);

  // No image for the language: nothing is fetched, no indicator.
  instance_->ChangeGameLocatization("ko");
  // With no image to show, Told cannot signal the end. The second "loaded" line can: the first
  // came from the start, this one from the language change.
  ASSERT_TRUE(pump(
      [&] { return log.contains("加载公告图片成功:") && log.count("加载公告图片成功:") == 2; }));
  settle();
  EXPECT_EQ(turns->HorizontalBox_Turns->childCount(), 0u);
  EXPECT_EQ(turns->Told, 1);
  EXPECT_EQ(cdn_.requestsFor("/img/a.png"), 1u);

  // A variant without a language stops the parse before any download.
  publish(path,
          Document({Member(kNow - 5, kNow + 5, {{"KR", {{a, "https://l/a", 1}}}, {"", {}}})}));
  // The KR variant is valid and comes before the faulty one. That a.png is still at one request
  // shows the whole document is checked before a download starts.
  turns->RequestTurnsImageInfo();
  ASSERT_TRUE(pump([&] { return log.contains("公告图片语言配置错误"); }));
  settle();
  EXPECT_EQ(cdn_.requestsFor("/img/a.png"), 1u);
  EXPECT_EQ(turns->GetOutstandingDownloads(), 0);
}

TEST_F(TurnsImagesTest, ImagesOfAnEarlierFetchAreDroppedAfterAQuickLanguageChange) {
  const std::string slow = image("slow.png", opstest::encodeImage(50, 5, "PNG"));
  const std::string fast = image("fast.png", opstest::encodeImage(60, 5, "PNG"));
  cdn_.setFault("/img/slow.png", 0, std::chrono::milliseconds(800));
  publish(path, Document({Member(kNow - 5, kNow + 5,
                                 {{"EN", {{slow, "https://l/en", 1}, {slow, "https://l/en2", 2}}},
                                  {"JP", {{fast, "https://l/jp", 1}}}})}));
  eng::LogCapture log;
  auto turns = create<CountingTurns>(CountingTurns::kPath);
  // Both slow downloads must be under way before the language changes, or there would be no late
  // answers to drop. The address is listed twice and is requested twice.
  ASSERT_TRUE(pump([&] { return turns->GetOutstandingDownloads() == 2; }));
  const uint64_t first = turns->GetFetchNumber();

  instance_->ChangeGameLocatization("ja");
  ASSERT_TRUE(pump([&] { return turns->Told == 1; }));
  EXPECT_EQ(turns->GetFetchNumber(), first + 1);
  EXPECT_EQ(Widths(*turns), (std::vector<int>{60}));
  // The slow answers of the first fetch arrive now and change nothing.
  ASSERT_TRUE(pump([&] { return cdn_.requestsFor("/img/slow.png") == 2; }));
  settle();
  // Late answers must not disturb the count of the newer fetch, which has to end at exactly zero.
  EXPECT_EQ(turns->GetOutstandingDownloads(), 0);
  EXPECT_EQ(Widths(*turns), (std::vector<int>{60}));
  EXPECT_EQ(turns->HorizontalBox_Turns->childCount(), 1u);
  EXPECT_EQ(turns->Told, 1);
  EXPECT_FALSE(log.contains("下载公告图片成功:" + slow));
  EXPECT_TRUE(turns->TurnsImages.find("EN")->Datas.empty());
}

TEST_F(TurnsImagesTest, TheCarouselRotatesAndItsImageOpensItsWebLink) {
  const std::string record = files_.file("opened.txt");
  const std::string script =
      files_.write("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + record + "\"\n");
  ::chmod(script.c_str(), 0700);
  // The script takes the place of the web browser and appends each argument as a line, so the
  // record shows the exact address and the number of calls. The setting does not belong to the
  // fixture, so the test sets it again at its end.
  eng::os::setOpenerProgram(script);
  const std::string a = image("a.png", opstest::encodeImage(21, 5, "PNG"));
  const std::string b = image("b.png", opstest::encodeImage(22, 5, "PNG"));
  publish(
      path,
      Document({Member(
          kNow - 5, kNow + 5,
          {{"EN", {{a, "javascript:alert(1)", 1}, {b, "https://ops.example.test/event", 2}}}})}));
  eng::LogCapture log;
  auto turns = create<CountingTurns>(CountingTurns::kPath);
  ASSERT_TRUE(pump([&] { return turns->Told == 1; }));
  settle();
  ASSERT_EQ(turns->GetCurrentIndex(), 0);
  turns->Button_TurnsImage->OnClicked.broadcast();
  EXPECT_EQ(log.count("Ignored carousel link"), 1u);

  // Stops 0.1 s short of the rotation; the next tick of 0.2 s passes it by 0.1 s.
  turns->tick(content::WBP_TurnsImages_C::kRotateSeconds - 0.1f);
  EXPECT_EQ(turns->GetCurrentIndex(), 0);
  turns->tick(0.2f);
  EXPECT_EQ(turns->GetCurrentIndex(), 1);
  EXPECT_EQ(turns->Image_Turns->brush().texture->width(), 22);
  turns->Button_TurnsImage->OnClicked.broadcast();
  // The opener is a process of its own, so its file appears some time after the click. One line in
  // it also proves that the javascript link never got there.
  ASSERT_TRUE(pump([&] { return files_.exists("opened.txt"); }));
  EXPECT_EQ(test::readFile(record), "https://ops.example.test/event\n");
  // From the last of two images a full period wraps round to index 0.
  turns->tick(content::WBP_TurnsImages_C::kRotateSeconds);
  EXPECT_EQ(turns->GetCurrentIndex(), 0);

  // A click on the second indicator shows its image.
  auto* dot = dynamic_cast<content::WBP_TurnsCheckBox_C*>(turns->HorizontalBox_Turns->childAt(1));
  ASSERT_NE(dot, nullptr);
  dot->Button_Turns->OnClicked.broadcast();
  EXPECT_EQ(turns->GetCurrentIndex(), 1);
  EXPECT_TRUE(dot->IsSelected());
  eng::os::setOpenerProgram("");
}

TEST_F(TurnsImagesTest, TheVarnelBuildShowsNoCarouselAndAsksNothing) {
  // Set before the widget is created, since creation is what starts the fetch. The request count
  // covers the whole CDN, so not even the JSON document may be asked for.
  GetDownloadSettings()->IsVARNEL = true;
  auto turns = create<CountingTurns>(CountingTurns::kPath);
  settle();
  EXPECT_EQ(turns->visibility(), eng::ui::Visibility::Collapsed);
  EXPECT_EQ(cdn_.requestCount(), 0u);
}

}  // namespace
