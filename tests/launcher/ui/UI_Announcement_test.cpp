#include "launcher/ui/UI_Announcement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "content/WBP_Announcement.h"
#include "engine/core/Log.h"
#include "engine/os/Shell.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextBlock.h"
#include "engine/ui/VerticalBox.h"
#include "launcher/ui/UI_AnnouncementTitle.h"
#include "tests/launcher/ui/OperationsFixture.h"

namespace {

using opstest::kNow;

// Counts the content event and keeps the panel's tree of the default content.
class CountingAnnouncement : public content::WBP_Announcement_C {
 public:
  static constexpr const char* kPath =
      "/Game/Tests/WBP_CountingAnnouncement.WBP_CountingAnnouncement_C";
  void SetAnnouncementInfos() override {
    ++Told;
    content::WBP_Announcement_C::SetAnnouncementInfos();
  }
  int Told = 0;
};

struct Variant {
  std::string language, title, url = "https://ops.example.test/a";
};

std::string Event(const std::string& type, int num, int64_t effective, int64_t expire,
                  const std::vector<Variant>& variants, const std::string& date = "2026-05-30") {
  std::string content;
  for (const Variant& v : variants) {
    if (!content.empty()) content += ",";
    content += R"({"title":")" + v.title + R"(","titleUrl":")" + v.url +
               R"(","titleBody":"body of )" + v.title + R"(","language":")" + v.language + R"("})";
  }
  return R"({"event":{"date":")" + date + R"(","ggType":")" + type + R"(","num":)" +
         std::to_string(num) + R"(,"effectiveTime":")" + std::to_string(effective) +
         R"(","expireTime":")" + std::to_string(expire) + R"(","content":[)" + content + "]}}";
}

std::string Document(const std::vector<std::string>& events) {
  std::string text = "{";
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (i) text += ",";
    text += "\"m" + std::to_string(i) + "\":" + events[i];
  }
  return text + "}";
}

std::vector<std::string> Titles(const FAnnouncementInfoTypeData& d) {
  std::vector<std::string> out;
  for (const FAnnouncementInfo& i : d.Data) out.push_back(i.Contents);
  return out;
}

class AnnouncementTest : public opstest::OperationsFixture {
 protected:
  void SetUp() override {
    OperationsFixture::SetUp();
    if (IsSkipped()) return;
    eng::ui::registerWidgetClass<CountingAnnouncement>(CountingAnnouncement::kPath);
    path = UCommonFunctionLibrary::GetAnnouncementInfoUrl();
  }
  std::shared_ptr<CountingAnnouncement> open(int expectTold = 1) {
    auto panel = create<CountingAnnouncement>(CountingAnnouncement::kPath);
    EXPECT_TRUE(pump([&] { return panel->Told >= expectTold; })) << "never told";
    return panel;
  }
  const FAnnouncementInfoType& lang(const CountingAnnouncement& p, const char* key) {
    const FAnnouncementInfoType* t = p.AnnouncementInfos.find(key);
    EXPECT_NE(t, nullptr) << key;
    static const FAnnouncementInfoType kNone;
    return t ? *t : kNone;
  }
  std::string path;
};

TEST_F(AnnouncementTest, CategoriesOrderAndValidityWindowEdgesForTheCurrentLanguage) {
  publish(path, Document({
                    Event("0", 3, kNow - 1000, kNow + 1000, {{"EN", "third"}, {"CN", "cn third"}}),
                    Event("0", 1, kNow, kNow + 1000, {{"JP", "jp first"}, {"EN", "first"}}),
                    Event("1", 2, kNow - 5000, kNow, {{"EN", "news ends now"}}),
                    Event("1", 1, kNow - 5000, kNow - 1, {{"EN", "expired a ms ago"}}),
                    Event("2", 1, kNow + 1, kNow + 5000, {{"EN", "starts in a ms"}}),
                    Event("2", 0, 0, 0, {{"", "outside its window: not read"}}),
                }));
  eng::LogCapture log;
  auto panel = open();
  EXPECT_EQ(panel->visibility(), eng::ui::Visibility::SelfHitTestInvisible);
  const FAnnouncementInfoType& en = lang(*panel, "EN");
  ASSERT_EQ(en.AnnouncementInfoTypeData.size(), 2u);
  EXPECT_EQ(Titles(*en.AnnouncementInfoTypeData.find("0")),
            (std::vector<std::string>{"first", "third"}));
  EXPECT_EQ(Titles(*en.AnnouncementInfoTypeData.find("1")),
            (std::vector<std::string>{"news ends now"}));
  const FAnnouncementInfo& first = en.AnnouncementInfoTypeData.find("0")->Data[0];
  EXPECT_EQ(first.Urls, "https://ops.example.test/a");
  EXPECT_EQ(first.LongContents, "body of first");
  EXPECT_EQ(first.Dates, "2026-05-30");
  EXPECT_EQ(first.Sequence, 1);
  // Other languages are neither kept nor mentioned.
  EXPECT_TRUE(lang(*panel, "CN").AnnouncementInfoTypeData.empty());
  EXPECT_TRUE(lang(*panel, "JP").AnnouncementInfoTypeData.empty());
  EXPECT_FALSE(log.contains("cn third"));
  EXPECT_FALSE(log.contains("jp first"));
  EXPECT_EQ(log.count("加载公告标题成功:"), 3u);
  EXPECT_TRUE(log.contains("加载公告内容成功:" + path));

  // The content lists a title per category, then its rows in order.
  std::vector<std::string> shown;
  for (std::size_t i = 0; i < panel->VerticalBox_Content->childCount(); ++i) {
    eng::ui::Widget* w = panel->VerticalBox_Content->childAt(i);
    if (auto* title = dynamic_cast<UUI_AnnouncementTitle*>(w)) {
      shown.push_back("[" + title->Text_Selected->getText().toString() + "]");
    } else if (auto* row = dynamic_cast<eng::ui::Button*>(w)) {
      (void)row;
      shown.push_back("row");
    }
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"[Gonggao]", "row", "row", "[zixun]", "row"}));
}

TEST_F(AnnouncementTest, AVariantWithoutLanguageStopsTheParseAndTheContentIsNotTold) {
  publish(path, Document({Event("0", 1, kNow - 1, kNow + 1, {{"EN", "kept"}}),
                          Event("0", 2, kNow - 1, kNow + 1, {{"", "broken"}, {"EN", "lost"}}),
                          Event("0", 3, kNow - 1, kNow + 1, {{"EN", "also lost"}})}));
  eng::LogCapture log;
  auto panel = create<CountingAnnouncement>(CountingAnnouncement::kPath);
  ASSERT_TRUE(pump([&] { return log.contains("读取公告内容语言错误"); }));
  settle();
  EXPECT_EQ(panel->Told, 0);
  EXPECT_EQ(Titles(*lang(*panel, "EN").AnnouncementInfoTypeData.find("0")),
            (std::vector<std::string>{"kept"}));
}

TEST_F(AnnouncementTest, ALanguageChangeFetchesAgainAndAFailureKeepsTheLists) {
  publish(path,
          Document({Event("0", 1, kNow - 1, kNow + 1, {{"EN", "hello"}, {"JP", "konnichiwa"}})}));
  auto panel = open();
  ASSERT_EQ(cdn_.requestsFor("/ops/" + path), 1u);

  instance_->ChangeGameLocatization("ja");
  ASSERT_TRUE(pump([&] { return panel->Told == 2; }));
  EXPECT_EQ(cdn_.requestsFor("/ops/" + path), 2u);
  EXPECT_TRUE(lang(*panel, "EN").AnnouncementInfoTypeData.empty());
  EXPECT_EQ(Titles(*lang(*panel, "JP").AnnouncementInfoTypeData.find("0")),
            (std::vector<std::string>{"konnichiwa"}));

  // A failed fetch leaves what the last one read.
  cdn_.setFault("/ops/" + path, 500);
  eng::LogCapture log;
  panel->RequestAnnouncementInfo();
  ASSERT_TRUE(pump([&] { return log.contains("获取公告信息失败:"); }));
  EXPECT_EQ(panel->Told, 2);
  EXPECT_EQ(lang(*panel, "JP").AnnouncementInfoTypeData.size(), 1u);
}

TEST_F(AnnouncementTest, HostileValuesAreClampedOrReadAsZero) {
  // "num" beyond int32, times that are no numbers, a body that is no object.
  publish(
      path,
      R"({"a":{"event":{"ggType":"0","num":1e300,"effectiveTime":"0","expireTime":"99999999999999999999999","content":[{"language":"EN","title":"huge"}]}},
                    "b":{"event":{"ggType":"0","num":-1e300,"effectiveTime":"soon","expireTime":"99999999999999","content":[{"language":"EN","title":"tiny"}]}},
                    "c":{"event":{"ggType":"0","num":2.9,"effectiveTime":"abc","expireTime":"def","content":[{"language":"EN","title":"never"}]}},
                    "d":{"event":"not an object"},
                    "e":{"event":{"content":{"not":"an array"}}}})");
  auto panel = open();
  EXPECT_EQ(Titles(*lang(*panel, "EN").AnnouncementInfoTypeData.find("0")),
            (std::vector<std::string>{"tiny", "huge"}));
  EXPECT_EQ(lang(*panel, "EN").AnnouncementInfoTypeData.find("0")->Data[0].Sequence, INT32_MIN);

  publish(path, "[1,2,3]");
  panel->RequestAnnouncementInfo();
  ASSERT_TRUE(pump([&] { return panel->Told == 2; }));
  EXPECT_TRUE(lang(*panel, "EN").AnnouncementInfoTypeData.empty());
}

TEST_F(AnnouncementTest, TheVarnelBuildShowsNoPanelAndAsksNothing) {
  GetDownloadSettings()->IsVARNEL = true;
  publish(path, Document({Event("0", 1, kNow - 1, kNow + 1, {{"EN", "hello"}})}));
  auto panel = create<CountingAnnouncement>(CountingAnnouncement::kPath);
  settle();
  EXPECT_EQ(panel->visibility(), eng::ui::Visibility::Collapsed);
  EXPECT_EQ(cdn_.requestCount(), 0u);
  EXPECT_EQ(panel->Told, 0);
}

TEST_F(AnnouncementTest, ARowOpensItsWebLinkOnlyAndTitlesKnowThreeCategories) {
  const std::string record = files_.file("opened.txt");
  const std::string script =
      files_.write("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + record + "\"\n");
  ::chmod(script.c_str(), 0700);
  eng::os::setOpenerProgram(script);
  publish(path, Document({Event("0", 1, kNow - 1, kNow + 1,
                                {{"EN", "web", "https://ops.example.test/news?id=1"}}),
                          Event("0", 2, kNow - 1, kNow + 1, {{"EN", "file", "file:///etc/passwd"}}),
                          Event("0", 3, kNow - 1, kNow + 1, {{"EN", "script", "javascript:x"}})}));
  eng::LogCapture log;
  auto panel = open();
  for (std::size_t i = 0; i < panel->VerticalBox_Content->childCount(); ++i) {
    if (auto* row = dynamic_cast<eng::ui::Button*>(panel->VerticalBox_Content->childAt(i))) {
      row->OnClicked.broadcast();
    }
  }
  ASSERT_TRUE(pump([&] { return files_.exists("opened.txt"); }));
  EXPECT_EQ(test::readFile(record), "https://ops.example.test/news?id=1\n");
  EXPECT_EQ(log.count("Ignored announcement link"), 2u);
  eng::os::setOpenerProgram("");

  eng::ui::Text text;
  EXPECT_TRUE(UUI_AnnouncementTitle::GetCategoryText("2", text));
  EXPECT_EQ(text.toString(), "huodong");
  EXPECT_FALSE(UUI_AnnouncementTitle::GetCategoryText("3", text));
}

}  // namespace
