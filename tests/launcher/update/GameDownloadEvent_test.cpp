/*
 * Compares the JSON text and the names of the download start and end events with exact strings, so
 * a change in field order, quoting or number format fails here.
 */
#include "launcher/update/GameDownloadEvent.h"

#include <gtest/gtest.h>

namespace {

TEST(GameDownloadEvent, EndPropertiesInTheirOrder) {
  const eng::DateTime start = eng::DateTime::fromParts(2024, 5, 1, 10, 0, 0);
  // 83999 ms is reported as 83: the duration is cut to whole seconds, not rounded.
  const eng::DateTime now = start + eng::Timespan::fromMilliseconds(83999);
  FGameDownloadEventInfo update{true, "2.1.3", "2.1.3.4", "ja", 5368709120LL, start};
  // The flag true is written as the string "0", and false as "1" further down.
  EXPECT_EQ(MakeGameDownloadEndProperties(update, true, "UnzipFailed : ", now),
            R"({"package_id":"2.1.3","game_version":"2.1.3.4","is_success":"0",)"
            R"("fail_reason":"UnzipFailed : ","download_time":83,"package_size":"5368709120",)"
            R"("language":"ja"})");
  // Without the update flag package_id is left out, and an unset start time gives a download_time
  // of 0.
  FGameDownloadEventInfo fresh{false, "ignored", "", "en", 0, eng::DateTime{}};
  EXPECT_EQ(MakeGameDownloadEndProperties(fresh, false, "x", now),
            R"({"game_version":"","is_success":"1","fail_reason":"x","download_time":0,)"
            R"("package_size":"0","language":"en"})");
}

TEST(GameDownloadEvent, StartPropertiesAndNames) {
  FGameDownloadEventInfo info{true, "2.1.3", "2.1.3", "fr", 77, eng::DateTime{}};
  EXPECT_EQ(MakeGameDownloadStartProperties(info, true),
            R"({"package_id":"2.1.3","package_size":"77","game_version":"2.1.3","language":"fr"})");
  // The record still has its update flag set; the argument alone drops package_id.
  EXPECT_EQ(MakeGameDownloadStartProperties(info, false),
            R"({"package_size":"77","game_version":"2.1.3","language":"fr"})");
  EXPECT_EQ(GameDownloadStartEventName(true), "gamehall_update_start");
  EXPECT_EQ(GameDownloadStartEventName(false), "game_download_start");
  EXPECT_EQ(GameDownloadEndEventName(true), "gamehall_update_end");
  EXPECT_EQ(GameDownloadEndEventName(false), "game_download_end");
}

}  // namespace
