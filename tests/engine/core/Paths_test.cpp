/*
 * Checks how path text is joined, made absolute and split, mostly through tables of inputs and
 * expected results, then checks the folders derived from the program's location. Those folders
 * depend on a root override and a project name that stay set after a test ends. The folder tests
 * therefore set the root they need first, and changed values are put back. The final test changes
 * the root while other threads read a folder.
 */
#include "engine/core/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(PathsJoin, SegmentsMeetWithOneSlash) {
  const struct {
    std::vector<std::string> segments;
    const char* joined;
  } cases[] = {
      {{"a"}, "a"},
      {{"a", "b"}, "a/b"},
      {{"a/", "b"}, "a/b"},
      {{"a", "/b"}, "a/b"},
      {{"a/", "/b"}, "a//b"},   // both sides bring a "/": both stay
      {{"a\\", "b"}, "a\\b"},   // a "\" ending counts as a separator
      {{"a", "\\b"}, "a/\\b"},  // only "/" at the start of a segment does
      {{"a", "", "b"}, "a/b"},  // empty middle segment adds nothing
      {{"a", ""}, "a/"},        // empty last segment leaves a trailing "/"
      {{"a/", ""}, "a/"},
      {{"a\\", ""}, "a\\"},
      {{"a", "", ""}, "a/"},
      {{"", "b"}, "b"},  // nothing to separate from
      {{"", "", "b"}, "b"},
      {{"", ""}, ""},
      {{"a", "/"}, "a/"},
      {{"a/", "/"}, "a//"},
      {{"/", "b"}, "/b"},
      {{"Packages", "Global", "WindowsNoEditor", "Trunk", "/"},
       "Packages/Global/WindowsNoEditor/Trunk/"},
      {{"Trunk", "/", "NetSpeedTestFile.txt"}, "Trunk/NetSpeedTestFile.txt"},
      {{"", "TempPath", "TempGameFiles"}, "TempPath/TempGameFiles"},  // empty game folder
      {{"/pd/Launcher/Patch/", "VersionList.json"}, "/pd/Launcher/Patch/VersionList.json"},
      {{"https://cdn.example/base/", "Patches/x.pak"}, "https://cdn.example/base/Patches/x.pak"},
      {{"/root/ZelanLauncher/Saved/", "PersistentDownloadDir"},
       "/root/ZelanLauncher/Saved/PersistentDownloadDir"},
  };
  for (const auto& c : cases) {
    std::string shown;
    // Brackets keep empty segments visible in a failure message: {"a", "", "b"} shows as [a][][b].
    for (const auto& s : c.segments) shown += "[" + s + "]";
    EXPECT_EQ(eng::paths::joinList(c.segments), c.joined) << shown;
  }
  EXPECT_EQ(eng::paths::joinList({}), "");
  // The variadic form takes any text type and follows the same rule.
  const std::string a = "a";
  const std::string_view b = "b/";
  // "a" gets a "/", the empty text adds nothing, and "b/" already ends in a separator, so "c.txt"
  // follows it directly.
  EXPECT_EQ(eng::paths::join(a, "", b, std::string(""), "c.txt"), "a/b/c.txt");
  EXPECT_EQ(eng::paths::join(a, ""), "a/");
}

// An absolute path ignores the base, and "\" is read as a separator but written as "/". A ".."
// removes the folder before it. At the root it is dropped, while under a relative base a surplus
// one stays: "rel/../../a" loses "rel" to the first ".." and keeps the second, giving "../a".
TEST(PathsConvert, RelativeIsJoinedToBaseAndCollapsed) {
  const struct {
    const char* path;
    const char* base;
    const char* full;
  } cases[] = {
      {"Marl Game", "/opt/l/", "/opt/l/Marl Game"},
      {"Marl Game", "/opt/l", "/opt/l/Marl Game"},
      {"../Marl Game", "/opt/l/", "/opt/Marl Game"},
      {"./a/./b/../c/", "/opt/l/", "/opt/l/a/c/"},
      {"a\\b\\..\\c", "/opt/l/", "/opt/l/a/c"},
      {"/abs/x/../y", "/opt/l/", "/abs/y"},
      {"\\abs\\y", "/opt/l/", "/abs/y"},
      {"//abs///y", "/opt/l/", "/abs/y"},
      {"../../../../x", "/opt/l/", "/x"},  // never above the root
      {"..", "/", "/"},
      {"", "/opt/l/", "/opt/l/"},
      {"a", "rel/base", "rel/base/a"},
      {"../../a", "rel", "../a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(eng::paths::convertRelativeToFull(c.path, c.base), c.full)
        << c.path << " on " << c.base;
  }
}

// The name starts after the last "/" or "\", and the extension after the last dot in that name, so
// "Game.7z.001" splits into "Game.7z" and "001". A dot in a folder, as in "/x.y/noext", does not
// count. A leading dot does: ".hidden" has an empty base and the extension "hidden".
TEST(PathsNames, FileNameParts) {
  const struct {
    const char* path;
    const char* clean;
    const char* folder;
    const char* base;
    const char* ext;
  } cases[] = {
      {"/a/b/Game.7z.001", "Game.7z.001", "/a/b", "Game.7z", "001"},
      {"C:\\Games\\Zelan.exe", "Zelan.exe", "C:\\Games", "Zelan", "exe"},
      {"dir/", "", "dir", "", ""},
      {"noext", "noext", "", "noext", ""},
      {"/x.y/noext", "noext", "/x.y", "noext", ""},
      {".hidden", ".hidden", "", "", "hidden"},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(eng::paths::getCleanFilename(c.path), c.clean);
    EXPECT_EQ(eng::paths::getPath(c.path), c.folder);
    EXPECT_EQ(eng::paths::getBaseFilename(c.path), c.base);
    EXPECT_EQ(eng::paths::getExtension(c.path), c.ext);
  }
  EXPECT_EQ(eng::paths::getExtension("a/b.json", true), ".json");
  EXPECT_TRUE(eng::paths::isRelative("a/b"));
  EXPECT_TRUE(eng::paths::isRelative("../a"));
  EXPECT_TRUE(eng::paths::isRelative(""));
  EXPECT_FALSE(eng::paths::isRelative("/a"));
  EXPECT_FALSE(eng::paths::isRelative("\\a"));
}

TEST(PathsFolders, RealExecutableFolderHoldsThisTest) {
  eng::paths::setRootOverride("");
  const std::string dir = eng::paths::executableDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  EXPECT_FALSE(eng::paths::isRelative(dir));
  // The file name is that of the test program itself, so renaming the program means changing it
  // here too.
  EXPECT_TRUE(std::filesystem::exists(dir + "engine_core_tests"));
}

TEST(PathsFolders, ProjectFoldersHangOffTheRootOverride) {
  eng::paths::setRootOverride("/tmp/launcher-root");
  EXPECT_EQ(eng::paths::executableDir(), "/tmp/launcher-root/");
  EXPECT_EQ(eng::paths::projectName(), "ZelanLauncher");
  EXPECT_EQ(eng::paths::projectDir(), "/tmp/launcher-root/ZelanLauncher/");
  EXPECT_EQ(eng::paths::projectConfigDir(), "/tmp/launcher-root/ZelanLauncher/Config/");
  EXPECT_EQ(eng::paths::projectContentDir(), "/tmp/launcher-root/ZelanLauncher/Content/");
  EXPECT_EQ(eng::paths::projectSavedDir(), "/tmp/launcher-root/ZelanLauncher/Saved/");
  EXPECT_EQ(eng::paths::projectLogDir(), "/tmp/launcher-root/ZelanLauncher/Saved/Logs/");
  // Unlike the folders above, this one comes without a trailing "/".
  EXPECT_EQ(eng::paths::persistentDownloadDir(),
            "/tmp/launcher-root/ZelanLauncher/Saved/PersistentDownloadDir");
  EXPECT_EQ(eng::paths::userConfigDir(), "/tmp/launcher-root/ZelanLauncher/Saved/Config/Linux/");
  // The default base is the executable folder. From the project folder, ".." would give
  // "/tmp/launcher-root/Marl Game" instead.
  EXPECT_EQ(eng::paths::convertRelativeToFull("../Marl Game"), "/tmp/Marl Game");

  eng::paths::setProjectName("ZelanLauncherListener");
  EXPECT_EQ(eng::paths::projectDir(), "/tmp/launcher-root/ZelanLauncherListener/");
  eng::paths::setProjectName("ZelanLauncher");

  eng::paths::setRootOverride("/tmp/other/");
  EXPECT_EQ(eng::paths::projectDir(), "/tmp/other/ZelanLauncher/");
  eng::paths::setRootOverride("");
  EXPECT_NE(eng::paths::executableDir(), "/tmp/other/");
}

TEST(PathsFolders, WorkersReadWhileTheRootChanges) {
  // Run under a race detector this shows the folders are safe to read from workers.
  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i) {
    workers.emplace_back([&] {
      while (!stop) {
        const std::string d = eng::paths::projectSavedDir();
        // Only the ending is checked, because either root may be in force at the moment of the
        // call. A failed ASSERT returns from the lambda, so it ends this worker alone.
        ASSERT_TRUE(d.ends_with("/ZelanLauncher/Saved/")) << d;
      }
    });
  }
  for (int i = 0; i < 2000; ++i) eng::paths::setRootOverride(i % 2 ? "/tmp/r1" : "/tmp/r2/");
  // The workers loop until this is set, so it must come before the joins. They also hold `stop` by
  // reference and must be joined before it goes out of scope.
  stop = true;
  for (auto& t : workers) t.join();
  eng::paths::setRootOverride("");
}

}  // namespace
