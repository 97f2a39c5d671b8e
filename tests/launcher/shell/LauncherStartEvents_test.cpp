#include "launcher/shell/LauncherStartEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(LauncherStartEvents, ClickIdOfTheInstallerName) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"Setup_clickid_ab12.exe", "ab12"},
      {"Setup_clickid_ab.12.exe", ""},  // the group stops at the first dot, ".exe" must follow
      {"Setup_clickid_A-b_9.exe", "A-b_9"},
      {"ZelanSetup_clickid_x1.exe.exe", "x1"},
      {"Setup.exe", ""},
      {"Setup_clickid_.exe", ""},
      {"Setup_clickid_a b.exe", ""},                // a blank
      {"Setup_clickid_a\"$(x).exe", ""},            // quote and shell characters
      {"Setup_clickid_\xC3\xA9t\xC3\xA9.exe", ""},  // not ASCII
  };
  for (const auto& [name, id] : rows) {
    SCOPED_TRACE(name);
    EXPECT_EQ(GetInstallerClickId(name), id);
  }
}

TEST(LauncherStartEvents, ChannelIdsByDistributionChannelIgnoringCase) {
  struct Row {
    std::string channel, id, app, img;
  };
  const std::vector<Row> rows = {
      {"Epic", "295", "10539", ""},
      {"EPIC", "295", "10539", ""},
      {"osdelivery", "240", "10549", "307"},
      {"OSDelivery", "240", "10549", "307"},
      {"google", "315", "10559", ""},
      {"Steam", "240", "10377", ""},
      {"", "240", "10377", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.channel);
    const FLauncherChannelIds ids = GetLauncherChannelIds(row.channel);
    EXPECT_EQ(ids.ChannelId, row.id);
    EXPECT_EQ(ids.AppChannelId, row.app);
    EXPECT_EQ(ids.ImgChannelId, row.img);
  }
}

TEST(LauncherStartEvents, InstallTimeIsTheWrittenTimeInWholeSeconds) {
  const std::vector<std::pair<std::string, int64_t>> rows = {
      {"2024-01-02 03:04:05", 1704164645},
      {"2024.01.02-03.04.05.999", 1704164645},  // the fraction is dropped
      {"1970-01-01 00:00:00", 0},
      {"1969-12-31 23:59:59.500", 0},  // toward zero, also before 1970
      {"1969-12-31 23:59:58", -2},
      {"not a date", 0},
  };
  for (const auto& [text, seconds] : rows) {
    SCOPED_TRACE(text);
    EXPECT_EQ(GetInstallTimeSeconds(&text), seconds);
  }
  EXPECT_EQ(GetInstallTimeSeconds(nullptr), 0);
}

TEST(LauncherStartEvents, PropertyObjectsAreCondensedInTheirKeyOrder) {
  EXPECT_EQ(MakeUpdateStarterOpenProperties("1.2.4", "en"),
            R"({"starter_version":"1.2.4","language":"en"})");
  EXPECT_EQ(MakeStarterInstallEndProperties("1.2.3", 1704164645, "ja"),
            R"({"is_success":"0","fail_reason":"","starter_version":"1.2.3",)"
            R"("install_time":1704164645,"language":"ja"})");
  EXPECT_EQ(MakeStarterOpenProperties(true, "1.2.3", "fr"),
            R"({"is_first":"1","starter_version":"1.2.3","language":"fr"})");
  EXPECT_EQ(MakeStarterOpenProperties(false, "1.2.3", "en"),
            R"({"is_first":"0","starter_version":"1.2.3","language":"en"})");
  EXPECT_EQ(MakeAllEventAttribute("ab12"), R"({"#click_id":"ab12"})");
  EXPECT_EQ(MakePublicAttribute("key-1", "ab12"), R"({"#device_key":"key-1","#click_id":"ab12"})");
  EXPECT_EQ(MakePublicAttribute("key-1", ""), R"({"#device_key":"key-1"})");
  // Texts are escaped by the JSON writer, never pasted in.
  EXPECT_EQ(MakeStarterOpenProperties(false, "1\"2", "en"),
            R"({"is_first":"0","starter_version":"1\"2","language":"en"})");
}

}  // namespace
