// Social links and test status of the main window, against a loopback
// operations server.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "content/WBP_SnsBtn.h"
#include "content/WBP_SnsRow.h"
#include "engine/core/Log.h"
#include "engine/os/Shell.h"
#include "engine/ui/HorizontalBox.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Texture2D.h"
#include "launcher/update/ActiveWindowQuery.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "tests/launcher/ui/MainWindowFixture.h"
#include "tests/launcher/ui/OperationsFixture.h"

namespace {

// The launcher window is the active one (the social links are asked for only then).
class ActiveLauncherWindow : public IActiveWindowQuery {
 public:
  bool HasActiveWindow() override { return true; }
  bool IsActiveWindowMinimized() override { return false; }
};

std::vector<std::string> Codes(const FSNSInfos* infos) {
  std::vector<std::string> out;
  if (!infos) return out;
  for (const FSNSInfo& i : infos->Data) {
    out.push_back(i.PlatformCode + "/" + std::to_string(i.Sequence) + "/" + i.InletName + "/" +
                  (i.Image ? std::to_string(i.Image->width()) : std::string("-")));
  }
  return out;
}

std::string Link(const std::string& name, const std::string& url) {
  return R"({"inletType":"1","inletName":")" + name + R"(","inletUrl":")" + url + R"("})";
}
std::string Picture(const std::string& text, const std::string& url) {
  return R"({"inletType":"0","imageText":")" + text + R"(","image":")" + url + R"("})";
}
std::string Content(const std::string& language, const std::vector<std::string>& body) {
  std::string list;
  for (const std::string& b : body) list += (list.empty() ? "" : ",") + b;
  return R"({"language":{"code":")" + language + R"("},"body":[)" + list + "]}";
}
std::string Medium(const std::string& code, const std::vector<std::string>& contents) {
  std::string list;
  for (const std::string& c : contents) list += (list.empty() ? "" : ",") + c;
  return R"({"medium":{"code":")" + code + R"("},"content":[)" + list + "]}";
}
std::string MediumList(const std::vector<std::string>& media) {
  std::string list;
  for (const std::string& m : media) list += (list.empty() ? "" : ",") + m;
  return R"({"mediumList":[)" + list + "]}";
}

class SocialLinksTest : public mwtest::MainWindowFixture {
 protected:
  void SetUp() override {
#ifndef ZL_HAVE_QT_HOST
    GTEST_SKIP() << "images need the Qt decoders";
#else
    eng::ui::setImageDecoder(&decoder);
#endif
    mwtest::MainWindowFixture::SetUp();
    SetActiveWindowQuery(&active);
    ULauncherDownloadSettings* s = GetDownloadSettings();
    s->DomesticOperationsUrl = ops.baseUrl() + "/ops";
    s->GlobalOperationsUrl = ops.baseUrl() + "/global";
    s->LauncherName = "Zelan";
    s->LauncherFlag = "Live";
    snsPath = UCommonFunctionLibrary::GetSNSInfoCDNUrl();
    statusPath = UCommonFunctionLibrary::GetTestCompletionStatusCDNUrl();
    files.write("ops/" + statusPath, R"({"switch":{"status":false}})");
    files.write("global/" + statusPath, R"({"switch":{"status":false}})");
  }
  void TearDown() override {
    mwtest::MainWindowFixture::TearDown();
    SetActiveWindowQuery(nullptr);
    eng::ui::setImageDecoder(nullptr);
  }
  std::string image(const std::string& name, const std::string& bytes) {
    files.write("img/" + name, bytes);
    return ops.url("/img/" + name);
  }
  // The captions of the social buttons the content shows, row by row.
  std::vector<std::string> Shown() {
    std::vector<std::string> out;
    auto* list = FindAs<eng::ui::ListView>("List_SNS");
    for (int i = 0; i < list->getNumItems(); ++i) {
      auto* row = dynamic_cast<content::WBP_SnsRow_C*>(list->getEntryWidget(i));
      if (!row) continue;
      for (std::size_t j = 0; j < row->HB_SnsRow->childCount(); ++j) {
        if (auto* b = dynamic_cast<content::WBP_SnsBtn_C*>(row->HB_SnsRow->childAt(j))) {
          out.push_back(b->Text_Sns->getText().toString());
        }
      }
    }
    return out;
  }

  test::TempDir files;
  opstest::FileServer ops{files.path()};
#ifdef ZL_HAVE_QT_HOST
  eng::ui::qt::QtImageDecoder decoder;
#endif
  std::string snsPath, statusPath;
  ActiveLauncherWindow active;
};

TEST_F(SocialLinksTest,
       OverseasLinksTakeTheirSequenceFromTheLanguagePositionAndAreNotDeduplicated) {
  GetDownloadSettings()->bGlobalPak = true;
  files.write("global/" + snsPath,
              MediumList({
                  Medium("discord", {Content("CN", {Link("Discord CN", "https://d.cn")}),
                                     Content("EN", {Link("old", "https://old"),
                                                    R"({"inletType":"0","inletName":"img"})",
                                                    Link("Discord", "https://discord.example")})}),
                  Medium("x", {Content("EN", {Link("X", "https://x.example")})}),
                  Medium("x", {Content("EN", {Link("X again", "https://x.example")}),
                               Content("XX", {Link("unknown language", "https://u")})}),
              }));
  eng::LogCapture log;
  StartLauncher();
  ASSERT_TRUE(Pump([&] { return log.contains("SNS加载海外信息成功:" + snsPath); }));
  ASSERT_TRUE(Pump([&] { return Shown().size() == 3; }));
  EXPECT_EQ(Codes(main->GetSNSInfos().find("EN")),
            (std::vector<std::string>{"x/0/X/-", "x/0/X again/-", "discord/1/Discord/-"}));
  EXPECT_EQ(Codes(main->GetSNSInfos().find("CN")),
            (std::vector<std::string>{"discord/0/Discord CN/-"}));
  EXPECT_EQ(log.count("SNS未找到对应的语言:"), 1u);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"X", "X again", "Discord"}));
  EXPECT_EQ(main->GetSNSInfos().find("EN")->Data[2].InletUrl, "https://discord.example");
}

TEST_F(SocialLinksTest, DomesticImagesAreFetchedAndEveryAnswerCountsAsAnswered) {
  const std::string qr = image("qr.png", opstest::encodeImage(24, 24, "PNG"));
  const std::string jpeg = image("qr.jpg", opstest::encodeImage(25, 25, "JPEG"));
  files.write("ops/" + snsPath,
              MediumList({
                  Medium("weibo", {Content("EN", {Picture("Weibo QR", qr),
                                                  Link("Weibo", "https://weibo.example")})}),
                  Medium("bili", {Content("EN", {Link("Bili", "https://bili.example")})}),
                  Medium("wechat", {Content("EN", {Picture("WeChat (jpeg)", jpeg)})}),
                  Medium("qq", {Content("EN", {Picture("QQ (missing)", ops.url("/img/no.png"))})}),
                  Medium("tieba", {Content("EN", {Picture("file", "file:///etc/hostname")})}),
              }));
  eng::LogCapture log;
  StartLauncher();
  ASSERT_TRUE(Pump([&] { return log.contains("SNS图片全部下载成功，开始加载SNS信息"); }));
  EXPECT_EQ(main->GetSNSInfoLength(), 4);
  EXPECT_EQ(main->GetSNSInfoCount(), 4);
  EXPECT_EQ(log.count("SNS下载图片失败"), 3u);
  // The image entry came before the link entry: it carries no link of its own.
  EXPECT_EQ(Codes(main->GetSNSInfos().find("EN")),
            (std::vector<std::string>{"weibo/0//24", "bili/1/Bili/-"}));
  EXPECT_EQ(main->GetSNSInfos().find("EN")->Data[0].ImageText, "Weibo QR");
  ASSERT_TRUE(Pump([&] { return Shown().size() == 2; }));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Weibo QR", "Bili"}));
}

TEST_F(SocialLinksTest, DomesticLinksWithoutImagesAreShownAtOnceAndOpenTheirWebLink) {
  const std::string record = files.file("opened.txt");
  const std::string script =
      files.write("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + record + "\"\n");
  ::chmod(script.c_str(), 0700);
  eng::os::setOpenerProgram(script);
  files.write(
      "ops/" + snsPath,
      MediumList({Medium("a", {Content("EN", {Link("Site", "https://site.example/p?q=1")})}),
                  Medium("b", {Content("EN", {Link("Bad", "javascript:alert(1)")})})}));
  StartLauncher();
  ASSERT_TRUE(Pump([&] { return Shown().size() == 2; }));
  auto* list = FindAs<eng::ui::ListView>("List_SNS");
  auto* row = dynamic_cast<content::WBP_SnsRow_C*>(list->getEntryWidget(0));
  ASSERT_NE(row, nullptr);
  auto* site = dynamic_cast<content::WBP_SnsBtn_C*>(row->HB_SnsRow->childAt(0));
  auto* bad = dynamic_cast<content::WBP_SnsBtn_C*>(row->HB_SnsRow->childAt(1));
  ASSERT_TRUE(site && bad);
  EXPECT_TRUE(site->Button_Sns->isEnabled());
  EXPECT_FALSE(bad->Button_Sns->isEnabled());
  // A click where a user would click, through the viewport's hit-testing.
  host.viewport().layout();
  const eng::ui::Rect r = site->Button_Sns->geometry();
  ASSERT_GT(r.w, 0.f);
  host.viewport().click({r.x + r.w / 2, r.y + r.h / 2});
  ASSERT_TRUE(Pump([&] { return files.exists("opened.txt"); }));
  EXPECT_EQ(test::readFile(record), "https://site.example/p?q=1\n");
  eng::os::setOpenerProgram("");
}

TEST_F(SocialLinksTest, AnEndedTestShowsTheNoticeWhoseButtonEndsTheLauncher) {
  files.write("ops/" + snsPath, MediumList({}));
  files.write("ops/" + statusPath,
              R"({"first":{"status":true},"odd":"not an object","last":{"status":"yes"}})");
  eng::LogCapture log;
  StartLauncher();
  ASSERT_TRUE(Pump([&] { return log.contains("bTestCompletion: false"); }));
  EXPECT_EQ(log.count("bTestCompletion: true"), 1u);
  EXPECT_FALSE(main->IsTestCompletion());
  EXPECT_TRUE(TipsShown());

  // A status that turns true is seen the next time the window is activated.
  files.write("ops/" + statusPath, R"({"s":{"status":true}})");
  log.clear();
  host.OnWindowActivated.broadcast();
  ASSERT_TRUE(Pump([&] { return log.contains("bTestCompletion: true"); }));
  EXPECT_TRUE(main->IsTestCompletion());
  ASSERT_TRUE(TipsShown());
  ASSERT_TRUE(Click("Button_Ensure"));
  EXPECT_TRUE(Pump([&] { return gi->exitRequested() || app.exitRequested(); }, 5));

  files.write("ops/" + statusPath, "not json");
  log.clear();
  host.OnWindowActivated.broadcast();
  ASSERT_TRUE(Pump([&] { return log.contains("拦截弹窗配置 JSON deserialization failed."); }));
}

}  // namespace
