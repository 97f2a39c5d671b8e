/*
 * Moves a folder's files into another folder on disk and checks the two outcomes: full success
 * removes the source, while a failed move leaves the unmoved file where it was.
 */
#include "launcher/update/MoveFolderFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/core/Files.h"
#include "tests/support/TempDir.h"

namespace {

TEST(MoveFolderFiles, MovesTopLevelFilesAndRemovesTheSource) {
  test::TempDir dir;
  dir.write("pre/PreGameFiles/A.7z", "aaa");
  dir.write("pre/PreGameFiles/B.7z", "bbb");
  dir.write("pre/PreGameFiles/sub/C.7z", "ccc");
  // An older file of the same name is already in the destination; the move has to replace it.
  dir.write("stage/B.7z", "old");
  EXPECT_TRUE(MoveFolderFiles(dir.file("pre/PreGameFiles"), dir.file("stage")));
  EXPECT_EQ(dir.read("stage/A.7z"), "aaa");
  EXPECT_EQ(dir.read("stage/B.7z"), "bbb");
  EXPECT_FALSE(dir.exists("stage/sub/C.7z"));  // sub-folders are not moved
  EXPECT_FALSE(eng::files::dirExists(dir.file("pre/PreGameFiles")));
}

TEST(MoveFolderFiles, KeepsTheSourceWhenAMoveFails) {
  test::TempDir dir;
  dir.write("src/A.7z", "aaa");
  dir.write("src/B.7z", "bbb");
  // A folder named like a file in the destination makes that one move fail.
  ASSERT_TRUE(eng::files::makeDirs(dir.file("dst/B.7z")));
  // The blocking folder gets content so that it cannot be replaced as an empty folder could.
  dir.write("dst/B.7z/keep", "x");
  EXPECT_FALSE(MoveFolderFiles(dir.file("src"), dir.file("dst")));
  EXPECT_EQ(dir.read("dst/A.7z"), "aaa");
  EXPECT_EQ(dir.read("src/B.7z"), "bbb");  // not lost
}

}  // namespace
