// The download progress of a batch: nothing is shown until every download has reported once,
// sizes beyond 4 GiB count in full, and the share never leaves [0, 1].
#include <gtest/gtest.h>

#include "tests/updater/ListenerFixture.h"

namespace {

class ProgressProbe : public updater::AZelanLauncherListenerGameModeBase {
 public:
  void Report(int32_t Number, int64_t Received, int64_t Total) {
    OnDownloadProgress(Number, Received, Total, false, 0);
  }
};

TEST(ListenerDownloadProgress, ThePercentWaitsForEveryDownloadAndStaysWithinZeroAndOne) {
  ProgressProbe Mode;
  Mode.FilesNotReporting = 2;
  Mode.DownLoadPercent = 0.f;
  Mode.Report(0, 50, 100);
  EXPECT_EQ(Mode.DownLoadPercent, 0.f);  // download 1 has not reported yet
  Mode.Report(1, 0, 300);
  EXPECT_FLOAT_EQ(Mode.DownLoadPercent, 50.f / 400.f);
  EXPECT_EQ(Mode.TotalBytes, 400);
  Mode.Report(0, 100, 100);
  EXPECT_FLOAT_EQ(Mode.DownLoadPercent, 100.f / 400.f);
  // A range asks for one byte more than its chunk: a report may run past the size.
  Mode.Report(1, 301, 300);
  EXPECT_EQ(Mode.DownLoadPercent, 1.f);
  EXPECT_EQ(Mode.TotalBytes, 400);  // a number seen before adds nothing
}

TEST(ListenerDownloadProgress, SizesBeyondFourGibibytesCountInFull) {
  ProgressProbe Mode;
  Mode.FilesNotReporting = 1;
  const int64_t Six = int64_t{6} << 30;
  Mode.Report(0, int64_t{5} << 30, Six);
  EXPECT_EQ(Mode.TotalBytes, Six);
  EXPECT_NEAR(Mode.DownLoadPercent, 5.0 / 6.0, 1e-6);
}

}  // namespace
