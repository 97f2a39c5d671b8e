/*
 * Checks free-space queries, first against the real volume and then against an installed source
 * that replaces it. Folders that do not exist yet must still give an answer.
 */
#include "engine/os/StatvfsDiskSpace.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace eng::os {
namespace {

TEST(StatvfsDiskSpaceTest, MissingFoldersAreMeasuredOnTheirNearestExistingAncestor) {
  test::TempDir dir;
  DiskSpace base;
  ASSERT_TRUE(queryDiskSpace(dir.path(), base));
  EXPECT_GT(base.totalBytes, 0);
  EXPECT_LE(base.availableBytes, base.freeBytes);
  EXPECT_LE(base.freeBytes, base.totalBytes);

  // These are a missing child, a nested path with a trailing slash, and a path below a regular
  // file.
  for (const std::string& path : {dir.path() + "/Marl Game", dir.path() + "/a/b/c/",
                                  dir.write("file.bin", "x") + "/below-a-file"}) {
    SCOPED_TRACE(path);
    DiskSpace s;
    ASSERT_TRUE(queryDiskSpace(path, s));
    EXPECT_EQ(s.totalBytes, base.totalBytes);
    // Free space moves with other writers; the same volume is within a small margin.
    EXPECT_NEAR(double(s.availableBytes), double(base.availableBytes), 64.0 * 1024 * 1024);
  }
  EXPECT_GT(availableDiskSpace("no/such/relative/folder"), 0);
  EXPECT_EQ(availableDiskSpace(""), -1);
}

TEST(DiskSpaceTest, AnInstalledSourceAnswersInsteadOfTheVolume) {
  struct NearlyFull : DiskSpaceSource {
    bool query(const std::string& folder, DiskSpace& out) override {
      // A refusal from the source comes out as -1; the real volume is not asked instead.
      if (folder != "/games") return false;
      out = {2LL << 30, 2LL << 30, 100LL << 30};
      return true;
    }
  } nearlyFull;
  setDiskSpaceSource(&nearlyFull);
  const int64_t games = availableDiskSpace("/games");
  const int64_t other = availableDiskSpace("/tmp");
  // The source is a local object, so it is uninstalled before it goes out of scope.
  setDiskSpaceSource(nullptr);
  EXPECT_EQ(games, 2LL << 30);
  EXPECT_EQ(other, -1);
  EXPECT_GT(availableDiskSpace("/tmp"), 0);
}

}  // namespace
}  // namespace eng::os
