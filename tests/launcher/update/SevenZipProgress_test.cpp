/*
 * Checks how the archiver's console output becomes one percentage for the whole unpacking. The
 * figure starts at 20, and the archives share the remaining 80 points equally. Feed() moves it
 * within the current archive's share and FinishArchive() completes that share, so the number of
 * archives must be known at construction. The figure never falls in these runs.
 */
#include "launcher/update/SevenZipProgress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

// Output of "7zz x big.7z -o<dir> -y -bsp2" with stdout and stderr on one pipe, as captured from
// a real run of the archiver (progress tokens 0%, 34%, 72% with their backspaces).
std::string CapturedOutput() {
  return test::readFile(std::string(ZL_SOURCE_DIR) +
                        "/tests/launcher/update/data/7zz_x_bsp2_two_files.txt");
}

TEST(SevenZipProgress, LastPercentToken) {
  struct Case {
    const char* text;
    int32_t expected;
  };
  const Case cases[] = {
      {"", -1},
      {"Extracting archive: a.7z\n", -1},
      {" 5%\b\b\b", 5},
      {" 5% 30%\b\b\b 80% - file", 80},
      {"80% then x%", 80},  // a "%" without digits in front does not count
      {"%", -1},
      {"100%", 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FSevenZipProgress::LastPercentToken(c.text), c.expected) << c.text;
  }
}

TEST(SevenZipProgress, OneArchiveRisesWithTheArchiverFigure) {
  FSevenZipProgress progress(1);
  EXPECT_EQ(progress.Percentage(), 20);
  struct Step {
    const char* read;
    int32_t shown;
  };
  // One archive owns all 80 points: 5% gives 20 + 80 * 5 / 100 = 24, and 30% gives 44. The later
  // 12% would give 29, so 44 stays.
  const Step steps[] = {
      {"  5%\b\b\b\b", 24}, {"no token here", 24}, {" 30% - a.bin", 44},
      {" x% ", 44},         {" 12%", 44},          {" 80%", 84},
  };
  for (const Step& s : steps) {
    progress.Feed(s.read);
    EXPECT_EQ(progress.Percentage(), s.shown) << s.read;
  }
  progress.FinishArchive();
  EXPECT_EQ(progress.Percentage(), 100);
}

TEST(SevenZipProgress, ArchivesShareTheRangeAfterTheDigest) {
  FSevenZipProgress progress(2);
  // With two archives each share is 40 points, so 50% of the first gives 20 + 20 = 40.
  progress.Feed("50%");
  EXPECT_EQ(progress.Percentage(), 40);
  progress.Feed("100%");
  EXPECT_EQ(progress.Percentage(), 60);
  progress.FinishArchive();
  // The first archive had already reached its full share, so finishing it adds nothing; it only
  // makes the next tokens count from 60.
  EXPECT_EQ(progress.Percentage(), 60);
  progress.Feed(" 0%");
  EXPECT_EQ(progress.Percentage(), 60);
  progress.Feed(" 50%");
  EXPECT_EQ(progress.Percentage(), 80);
  progress.FinishArchive();
  EXPECT_EQ(progress.Percentage(), 100);
}

TEST(SevenZipProgress, CapturedOutputGivesTheSameFigureWhateverTheReadSizes) {
  const std::string output = CapturedOutput();
  ASSERT_FALSE(output.empty());
  ASSERT_EQ(FSevenZipProgress::LastPercentToken(output), 72);
  // Small reads split a token such as "72%" over several Feed() calls, so its digits must be
  // remembered until the "%" arrives.
  for (std::size_t readSize : {1u, 2u, 3u, 7u, 64u, 4096u}) {
    FSevenZipProgress progress(1);
    int32_t last = progress.Percentage();
    for (std::size_t pos = 0; pos < output.size(); pos += readSize) {
      progress.Feed(std::string_view(output).substr(pos, readSize));
      EXPECT_GE(progress.Percentage(), last) << "read size " << readSize;
      last = progress.Percentage();
    }
    // Integer division makes this 20 + 57 = 77. The capture ends at 72%, and only FinishArchive(),
    // not called here, would bring it to 100.
    EXPECT_EQ(last, 20 + 80 * 72 / 100) << "read size " << readSize;
  }
}

}  // namespace
