// The default main window drawn by the Qt backend (offscreen) with operations files on a
// loopback server: the announcements with their category titles, the carousel with its images
// and indicators, and the social links. Every shown text fits its box; a picture is written
// (into the test's folder; also into $ZL_SCREENSHOT_DIR when that is set).
#include <gtest/gtest.h>

#ifdef ZL_HAVE_QT_HOST

#include <filesystem>
#include <string>

#include "content/WBP_Announcement.h"
#include "content/WBP_TurnsImages.h"
#include "engine/ui/HorizontalBox.h"
#include "engine/ui/ListView.h"
#include "engine/ui/TextBlock.h"
#include "engine/ui/VerticalBox.h"
#include "engine/ui/WidgetClass.h"
#include "engine/ui/qt/QtHost.h"
#include "launcher/update/ActiveWindowQuery.h"
#include "tests/launcher/ui/MainWindowFixture.h"
#include "tests/launcher/ui/OperationsFixture.h"

namespace {

// The launcher window is the active one (the social links are asked for only then).
class ActiveLauncherWindow : public IActiveWindowQuery {
 public:
  bool HasActiveWindow() override { return true; }
  bool IsActiveWindowMinimized() override { return false; }
};

class QtOpsHost : public eng::ui::qt::QtHost {
 public:
  // The base constructor runs before non-static members of this class would exist, so the command
  // line it receives is kept in static members.
  QtOpsHost() : QtHost(argc_, argv_) {}

 private:
  static inline int argc_ = 1;
  // A writable array, because argv holds char* and a string literal cannot be converted to that.
  static inline char name_[] = "launcher_ui_tests";
  static inline char* argv_[] = {name_, nullptr};
};

// A w x h picture: a diagonal blend of two colours with a lighter band.
std::string Banner(int w, int h, QColor a, QColor b, const char* format) {
  QImage img(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Runs from 0 at the top left to nearly 1 at the bottom right. In a 624 x 270 picture, pixel
      // (312, 135) gives (0.5 + 0.5) / 2 = 0.5, an even mix of both colours.
      const double t = (double(x) / w + double(y) / h) / 2.0;
      QColor c =
          QColor::fromRgbF(a.redF() * (1 - t) + b.redF() * t, a.greenF() * (1 - t) + b.greenF() * t,
                           a.blueF() * (1 - t) + b.blueF() * t);
      // At a height of 270 the limits are 167.4 and 194.4, so rows 168 to 194 become 1.4 times as
      // bright.
      if (y > h * 0.62 && y < h * 0.72) c = c.lighter(140);
      img.setPixelColor(x, y, c);
    }
  }
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, format);
  return bytes.toStdString();
}

// Adds a loopback server for operations files to the main window fixture. SetUp prepares content
// and settings but does not start the launcher, so a test can publish its files first.
class OperationsWindow : public mwtest::MainWindowFixtureT<QtOpsHost> {
 protected:
  void SetUp() override {
    MainWindowFixtureT::SetUp();
    SetActiveWindowQuery(&active);
    std::filesystem::create_directories(root.path("ZelanLauncher/Content"));
    // Copies the whole content tree into the temporary root and replaces files already there. This
    // must come before the string tables are loaded below.
    std::filesystem::copy(std::string(ZL_SOURCE_DIR) + "/content/Content",
                          root.path("ZelanLauncher/Content"),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    // The shipped string tables, as the program loads them at start.
    eng::ui::Localization::get().loadStringTables();
    ULauncherDownloadSettings* s = GetDownloadSettings();
    // The /ops part matches the ops/ folder below the temp folder, where the test writes its
    // files.
    s->DomesticOperationsUrl = ops.baseUrl() + "/ops";
    s->LauncherName = "Zelan";
    s->LauncherFlag = "Live";
  }

  void TearDown() override {
    MainWindowFixtureT::TearDown();
    // The query is registered as a plain pointer to a member of this fixture, so it is cleared
    // before that member is destroyed.
    SetActiveWindowQuery(nullptr);
  }

  test::TempDir files;
  // Declared after files because its initializer uses the path of that folder.
  opstest::FileServer ops{files.path()};
  ActiveLauncherWindow active;
};

TEST_F(OperationsWindow, AnnouncementsCarouselAndSocialLinksAreShownInTheWindow) {
  // Every entry is valid from one hour before to one hour after this moment (3600000 ms each way),
  // so it stays current while the test runs.
  const int64_t now = eng::DateTime::utcNow().toUnixMillis();
  const std::string from = std::to_string(now - 3600000);
  const std::string until = std::to_string(now + 3600000);
  const std::string img = ops.baseUrl() + "/img/";
  files.write("img/one.png", Banner(624, 270, QColor(40, 70, 140), QColor(200, 120, 60), "PNG"));
  files.write("img/two.jpg", Banner(624, 270, QColor(20, 110, 90), QColor(230, 200, 90), "JPEG"));
  files.write("img/three.bmp", Banner(624, 270, QColor(90, 40, 120), QColor(40, 160, 200), "BMP"));
  // The entries are listed as num 2, 1, 3, and each uses a different image format. The image
  // addresses are spliced in from img, which already ends in a slash.
  files.write("ops/" + UCommonFunctionLibrary::GetTurnsImageInfoUrl(),
              R"({"h":{"effectiveTime":")" + from + R"(","expireTime":")" + until +
                  R"(","content":[{"language":"EN","headImages":[{"image":")" + img +
                  R"(two.jpg","imageURL":"https://ops.example.test/2","num":2},{"image":")" + img +
                  R"(one.png","imageURL":"https://ops.example.test/1","num":1},{"image":")" + img +
                  R"(three.bmp","imageURL":"https://ops.example.test/3","num":3}]}]}})");
  // Builds one announcement as an object with an event member. The times are quoted text while num
  // is a bare number, and the title is inserted without escaping, so it must not contain quotes or
  // backslashes.
  auto event = [&](const char* type, int num, const char* title, const char* date) {
    return std::string(R"({"event":{"date":")") + date + R"(","ggType":")" + type + R"(","num":)" +
           std::to_string(num) + R"(,"effectiveTime":")" + from + R"(","expireTime":")" + until +
           R"(","content":[{"language":"EN","title":")" + title +
           R"(","titleUrl":"https://ops.example.test/news","titleBody":""}]}})";
  };
  files.write("ops/" + UCommonFunctionLibrary::GetAnnouncementInfoUrl(),
              "{\"a\":" + event("0", 2, "Server maintenance on Thursday", "2026-06-03") +
                  ",\"b\":" + event("0", 1, "Version 1.2 is live", "2026-06-01") +
                  ",\"c\":" + event("1", 1, "Developer notes: the new region", "2026-05-28") +
                  ",\"d\":" + event("2", 1, "Summer event: double rewards", "2026-05-25") + "}");
  // Builds one medium with a single English entry that holds one link.
  auto link = [](const char* code, const char* name) {
    return std::string(R"({"medium":{"code":")") + code +
           R"("},"content":[{"language":{"code":"EN"},"body":[{"inletType":"1","inletName":")" +
           name + R"(","inletUrl":"https://sns.example.test"}]}]})";
  };
  files.write("ops/" + UCommonFunctionLibrary::GetSNSInfoCDNUrl(),
              "{\"mediumList\":[" + link("discord", "Discord") + "," + link("x", "X") + "," +
                  link("yt", "YouTube") + "]}");
  // Served as well, so a request for this path gets a status of false instead of the server's 404.
  files.write("ops/" + UCommonFunctionLibrary::GetTestCompletionStatusCDNUrl(),
              R"({"s":{"status":false}})");

  StartLauncher();
  std::shared_ptr<content::WBP_Announcement_C> announcements;
  std::shared_ptr<content::WBP_TurnsImages_C> carousel;
  // The widgets appear only after the launcher has started, so they are looked up again on each
  // round, and the null checks come before their members are read. Seven children are four
  // announcements plus a title for each of the three types 0, 1 and 2. The three links together
  // make one list item.
  ASSERT_TRUE(Pump([&] {
    announcements = eng::ui::findFirstLiveWidget<content::WBP_Announcement_C>();
    carousel = eng::ui::findFirstLiveWidget<content::WBP_TurnsImages_C>();
    return announcements && carousel && announcements->VerticalBox_Content->childCount() == 7 &&
           carousel->HorizontalBox_Turns->childCount() == 3 &&
           FindAs<eng::ui::ListView>("List_SNS")->getNumItems() == 1;
  }));
  EXPECT_EQ(carousel->GetCurrentIndex(), 0);

  // Brings sizes and positions up to date before they are compared below.
  host.viewport().layout();
  eng::ui::forEachWidget(*main, true, [&](eng::ui::Widget& w) {
    auto* text = dynamic_cast<eng::ui::TextBlock*>(&w);
    // Leaves out this widget only; the walk goes on with the others.
    if (!text || !text->isVisibleInTree() || text->getText().isEmpty()) return;
    // Compares widths only, with one unit of slack for rounding.
    EXPECT_LE(text->desiredSize().x, text->geometry().w + 1.f)
        << w.name() << " \"" << text->getText().toString() << "\"";
  });
  const std::string file = root.path("operations-window.png");
  // Stops the test on failure, since the copy below needs this file.
  ASSERT_TRUE(host.saveScreenshot(file));
  // Without the variable nothing is copied. The folder must already exist, as copy_file does not
  // create it and throws on failure.
  if (const char* dir = std::getenv("ZL_SCREENSHOT_DIR")) {
    std::filesystem::copy_file(file, std::string(dir) + "/operations-window.png",
                               std::filesystem::copy_options::overwrite_existing);
  }
}

}  // namespace

#endif
