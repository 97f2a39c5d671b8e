#include "launcher/update/DeleteFilesVisitor.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace {

TEST(DeleteFilesVisitor, DeletesMatchingFilesDirectlyInTheFolderOnly) {
  test::TempDir dir;
  dir.write("Saved/a.ushaderprecache", "x");
  dir.write("Saved/B.USHADERPRECACHE", "x");
  dir.write("Saved/keep.ini", "x");
  dir.write("Saved/ushaderprecache", "x");  // the name alone is no extension match
  dir.write("Saved/Sub/c.ushaderprecache", "x");
  dir.write("Saved/dir.ushaderprecache/inner", "x");  // a folder is never deleted

  EXPECT_EQ(DeleteFilesWithExtension(dir.file("Saved"), ".ushaderprecache"), 2);
  EXPECT_FALSE(dir.exists("Saved/a.ushaderprecache"));
  EXPECT_FALSE(dir.exists("Saved/B.USHADERPRECACHE"));
  EXPECT_TRUE(dir.exists("Saved/keep.ini"));
  EXPECT_TRUE(dir.exists("Saved/ushaderprecache"));
  EXPECT_TRUE(dir.exists("Saved/Sub/c.ushaderprecache"));
  EXPECT_TRUE(dir.exists("Saved/dir.ushaderprecache/inner"));

  // An empty extension matches every file, still not entering sub-folders.
  EXPECT_EQ(DeleteFilesWithExtension(dir.file("Saved"), ""), 2);
  EXPECT_TRUE(dir.exists("Saved/Sub/c.ushaderprecache"));
  EXPECT_EQ(DeleteFilesWithExtension(dir.file("Missing"), ".x"), 0);
}

}  // namespace
