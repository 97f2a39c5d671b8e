/*
 * Compares the JSON text built for the end of a pre-download character by character, so field
 * order and number formatting count too.
 */
#include "launcher/update/PreDownloadEvent.h"

#include <gtest/gtest.h>

namespace {

TEST(PreDownloadEvent, EndPropertiesCarryTheReasonOnlyOnFailure) {
  FPreDownloadEventInfo info;
  info.GameVersion = "2.1.3.4";
  info.Language = "en";
  info.PackageSize = 123456789012;
  info.DownloadStart = eng::DateTime::fromParts(2026, 12, 19, 4, 0, 0, 0);
  const eng::DateTime now = eng::DateTime::fromParts(2026, 12, 19, 4, 1, 30, 900);
  // Success is written as "0" and failure as "1". From 04:00:00.000 to 04:01:30.900 gives 90, as
  // the fraction of a second is dropped.
  EXPECT_EQ(MakePreDownloadEndProperties(info, true, "ignored", now),
            R"({"game_version":"2.1.3.4","is_success":"0","download_time":90,)"
            R"("package_size":"123456789012","language":"en"})");
  EXPECT_EQ(MakePreDownloadEndProperties(info, false, "PreDownload is closed", now),
            R"({"game_version":"2.1.3.4","is_success":"1","fail_reason":"PreDownload is closed",)"
            R"("download_time":90,"package_size":"123456789012","language":"en"})");
  // With no start time set, the duration is 0 instead of a span counted from the default date.
  info.DownloadStart = eng::DateTime{};
  EXPECT_EQ(MakePreDownloadEndProperties(info, false, "x", now),
            R"({"game_version":"2.1.3.4","is_success":"1","fail_reason":"x",)"
            R"("download_time":0,"package_size":"123456789012","language":"en"})");
}

}  // namespace
