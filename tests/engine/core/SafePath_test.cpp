/*
 * Runs a table of paths through the check that accepts only relative paths made of plain names,
 * then checks the stricter form for a single file name.
 */
#include "engine/core/SafePath.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  std::string path;
  bool safe;
};

TEST(SafePath, RelativePathsPassOnlyWhenEverySegmentIsAPlainName) {
  // Only whole segments "." and ".." are refused, so "..a/b.." passes. The last row needs its
  // explicit length of 3, or the text would end at the NUL and pass as "a".
  const Case cases[] = {
      {"Config/DefaultGame.ini", true},
      {"Content/Localization/zh-Hans.json", true},
      {"a", true},
      {"..a/b..", true},
      {"档案/图.png", true},
      {"", false},
      {"/etc/passwd", false},
      {"../Zelan.exe", false},
      {"Config/../../x", false},
      {"Config/..", false},
      {"./Config/x", false},
      {"Config//x", false},
      {"Config/", false},
      {"Config\\x", false},
      {"C:/x", false},
      {"a\"b", false},
      {"a/\x1b[0m", false},
      {std::string("a\0b", 3), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(eng::paths::isSafeRelativePath(c.path), c.safe) << c.path;
  }
}

TEST(SafePath, AFileNameIsOneSegment) {
  EXPECT_TRUE(eng::paths::isSafeFileName("pakchunk1_s2_100000200_P.pak"));
  // This would pass as a relative path; the slash alone makes it fail here.
  EXPECT_FALSE(eng::paths::isSafeFileName("Content/x.pak"));
  EXPECT_FALSE(eng::paths::isSafeFileName(".."));
}

}  // namespace
