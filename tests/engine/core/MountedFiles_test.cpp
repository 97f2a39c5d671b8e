/*
 * Writes real pak archives into a temporary launcher root, mounts them and checks which bytes a
 * project path then yields. Each mount builds a table from the paks in mount order, where a later
 * pak hides the same entry of an earlier one, and files on disk serve what no pak holds. The mount
 * table, the root override and the settings defaults are global state, so the fixture resets them
 * around each test. Paks have to be written before mountProjectPaks is called, because a lookup
 * sees the table of the last mount.
 */
#include "engine/core/MountedFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Config.h"
#include "engine/core/Files.h"
#include "engine/core/Paths.h"
#include "tests/support/PakWriter.h"
#include "tests/support/TempDir.h"

namespace {

constexpr const char* kSection = "/Script/ZelanLauncher.PakTestSettings";

// Binds two ini keys to its fields by address. The section passed to the base is the one
// settingsIni writes, and the name is the one in DefaultPakTestSettings.ini; if either differed,
// the values would stay at 0 and empty.
struct PakTestSettings : eng::SettingsObject {
  int32_t PatchVersion = 0;
  std::string LauncherVersion;
  PakTestSettings() : SettingsObject("PakTestSettings", kSection) {
    property("PatchVersion", &PatchVersion);
    property("LauncherVersion", &LauncherVersion);
  }
};

std::string settingsIni(int patchVersion, const std::string& launcherVersion) {
  return std::string("[") + kSection + "]\nPatchVersion=" + std::to_string(patchVersion) +
         "\nLauncherVersion=" + launcherVersion + "\n";
}

// A launcher root in a temp folder with the project "ZelanLauncher" below it.
class MountedFilesTest : public ::testing::Test {
 protected:
  // The root override has to be in place before a test builds a path with project() or mounts,
  // since both work below that root.
  void SetUp() override {
    eng::paths::setRootOverride(root.path());
    eng::mounted::unmountAll();
  }
  // The settings defaults are dropped as well: the default object would otherwise carry values
  // read from this test's paks into the next test.
  void TearDown() override {
    eng::mounted::unmountAll();
    eng::resetAllSettingsDefaults();
    eng::paths::setRootOverride("");
  }
  std::string project(const std::string& rel) const { return eng::paths::projectDir() + rel; }
  // The name may hold a subfolder, as in "sub/c.pak".
  std::string pak(const std::string& name) const {
    return root.file("ZelanLauncher/Content/Paks/" + name);
  }
  // A failed read is recorded without ending the test, and the text returned then normally fails
  // the caller's comparison as well.
  std::string read(const std::string& rel) const {
    std::string out;
    EXPECT_TRUE(eng::mounted::readBytes(project(rel), out)) << rel;
    return out;
  }

  test::TempDir root;
};

// Only the file name counts, not its folder, so sub/a.pak comes before b.pak. The comparison is by
// byte value: "Base" starts with an upper-case B and so goes ahead of "a". Names ending in _P form
// a second group after all the others, and the lower-case zz_p.pak does not belong to it.
TEST(MountedFilesOrder, NameOrderWithPatchPaksLast) {
  const std::vector<std::string> given = {
      "/r/Paks/pakchunk1_s2_100000300_P.pak",
      "/r/Paks/b.pak",
      "/r/Paks/sub/a.pak",
      "/r/Paks/pakchunk1_s2_100000200_P.pak",
      "/r/Paks/z_P.pak",
      "/r/Paks/Base-WindowsNoEditor.pak",
      "/r/Paks/zz_p.pak",
  };
  const std::vector<std::string> expected = {
      "/r/Paks/Base-WindowsNoEditor.pak",
      "/r/Paks/sub/a.pak",
      "/r/Paks/b.pak",
      "/r/Paks/zz_p.pak",
      "/r/Paks/pakchunk1_s2_100000200_P.pak",
      "/r/Paks/pakchunk1_s2_100000300_P.pak",
      "/r/Paks/z_P.pak",
  };
  EXPECT_EQ(eng::mounted::mountOrder(given), expected);
  EXPECT_TRUE(eng::mounted::isPatchPak("x/pakchunk0_s1_100000100_P.pak"));
  EXPECT_FALSE(eng::mounted::isPatchPak("x/pakchunk0_s1_P1.pak"));
}

TEST_F(MountedFilesTest, ALaterPakOverridesAnEarlierPakAndTheDisk) {
  root.write("ZelanLauncher/Config/A.ini", "disk A");
  root.write("ZelanLauncher/Config/DiskOnly.ini", "disk only");
  // b.pak is written before a.pak, so the order in which the files were made cannot produce the
  // expected result by chance.
  ASSERT_TRUE(test::writePak(pak("b.pak"), {{"Config/A.ini", "b A"}, {"Config/B.ini", "b B"}}));
  ASSERT_TRUE(test::writePak(pak("a.pak"), {{"Config/A.ini", "a A"}, {"Config/B.ini", "a B"}}));
  ASSERT_TRUE(test::writePak(pak("pakchunk0_s1_100000200_P.pak"), {{"Config/A.ini", "patch A"}}));
  ASSERT_TRUE(test::writePak(pak("sub/c.pak"), {{"Content/C.txt", "c"}}));
  root.write("ZelanLauncher/Content/Paks/notes.txt", "not a pak");
  root.write("ZelanLauncher/Content/Paks/broken.pak", "not a zip");

  // Five files end in .pak, but broken.pak is no archive and is left out without stopping the
  // others. notes.txt is not considered at all.
  EXPECT_EQ(eng::mounted::mountProjectPaks(), 4);
  EXPECT_EQ(eng::mounted::mountedPaks(),
            (std::vector<std::string>{pak("a.pak"), pak("b.pak"), pak("sub/c.pak"),
                                      pak("pakchunk0_s1_100000200_P.pak")}));
  // Config/A.ini exists on disk, in a.pak, in b.pak and in the patch pak, and the last mounted one
  // wins. Config/B.ini is only in a.pak and b.pak, so b.pak serves it.
  EXPECT_EQ(read("Config/A.ini"), "patch A");
  EXPECT_EQ(read("Config/B.ini"), "b B");
  EXPECT_EQ(read("Content/C.txt"), "c");
  EXPECT_EQ(read("Config/DiskOnly.ini"), "disk only");
  // Doubled slashes and "." segments are dropped before the lookup, so this finds the entry
  // Config/B.ini.
  EXPECT_EQ(read("Config//./B.ini"), "b B");
  EXPECT_EQ(eng::mounted::pakFor(project("Config/A.ini")), pak("pakchunk0_s1_100000200_P.pak"));
  EXPECT_EQ(eng::mounted::pakFor(project("Config/DiskOnly.ini")), "");
  EXPECT_TRUE(eng::mounted::exists(project("Config/B.ini")));
  // The plain file check looks at the disk alone, which proves that the entry found above came
  // from a pak.
  EXPECT_FALSE(eng::files::exists(project("Config/B.ini")));
  EXPECT_FALSE(eng::mounted::exists(project("Config/Missing.ini")));
  std::string out;
  EXPECT_FALSE(eng::mounted::readBytes(project("Config/Missing.ini"), out));

  // Mounting again replaces the table: a removed pak no longer serves anything.
  ASSERT_TRUE(eng::files::remove(pak("pakchunk0_s1_100000200_P.pak")));
  EXPECT_EQ(eng::mounted::mountProjectPaks(), 3);
  EXPECT_EQ(read("Config/A.ini"), "b A");
}

TEST_F(MountedFilesTest, PathsThatClimbOrLieOutsideTheProjectComeFromDiskOnly) {
  root.write("Outside.ini", "outside on disk");
  ASSERT_TRUE(test::writePak(pak("a.pak"), {{"Config/A.ini", "pak A"}}));
  ASSERT_EQ(eng::mounted::mountProjectPaks(), 1);
  std::string out;
  // If ".." were folded, this path would reach the pak's Config/A.ini. It goes to the disk
  // instead, where no such file exists, and so the read fails.
  EXPECT_FALSE(eng::mounted::readBytes(project("Content/../Config/A.ini"), out));
  // This path lies beside the project folder, not in it, so it must not match the pak entry with
  // the same relative name.
  EXPECT_EQ(eng::mounted::pakFor(root.file("Config/A.ini")), "");
  ASSERT_TRUE(eng::mounted::readBytes(root.file("Outside.ini"), out));
  EXPECT_EQ(out, "outside on disk");
}

TEST_F(MountedFilesTest, DefaultConfigLayerIsReadFromThePaksAndTheSavedCopyStaysOnTop) {
  // The same ini exists three times, with patch versions 1000001 on disk, 1000002 in the base pak
  // and 1000003 in the patch pak, so the value read tells which layer was used.
  root.write("ZelanLauncher/Config/DefaultPakTestSettings.ini", settingsIni(1000001, "1.0.1"));
  ASSERT_TRUE(test::writePak(pak("pakchunk0-Base.pak"), {{"Config/DefaultPakTestSettings.ini",
                                                          settingsIni(1000002, "1.0.2")}}));
  ASSERT_TRUE(
      test::writePak(pak("pakchunk1_s2_100000300_P.pak"),
                     {{"Config/DefaultPakTestSettings.ini", settingsIni(1000003, "1.0.3")}}));
  ASSERT_EQ(eng::mounted::mountProjectPaks(), 2);

  PakTestSettings& s = eng::getMutableDefault<PakTestSettings>();
  EXPECT_EQ(s.PatchVersion, 1000003);
  EXPECT_EQ(s.LauncherVersion, "1.0.3");

  // Saving compares with the mounted Default layer: only the changed value reaches the saved copy.
  s.LauncherVersion = "custom";
  ASSERT_TRUE(s.saveConfig());
  eng::IniFile saved;
  ASSERT_TRUE(saved.load(s.userConfigPath()));
  // PatchVersion still equals the 1000003 of the mounted layer, so it is not written. Were it
  // saved, the user's copy would hide the value of every later patch.
  EXPECT_EQ(saved.get(kSection, "PatchVersion"), nullptr);
  ASSERT_NE(saved.get(kSection, "LauncherVersion"), nullptr);
  EXPECT_EQ(*saved.get(kSection, "LauncherVersion"), "custom");

  // Dropping the defaults forces a fresh load: the version has to come from the pak again and the
  // custom text from the saved file.
  eng::resetAllSettingsDefaults();
  PakTestSettings& again = eng::getMutableDefault<PakTestSettings>();
  EXPECT_EQ(again.PatchVersion, 1000003);
  EXPECT_EQ(again.LauncherVersion, "custom");
}

TEST_F(MountedFilesTest, TextIsDecodedAndFoldersListPakAndDiskFiles) {
  root.write("ZelanLauncher/Content/Localization/en.json", "{}");
  // The bytes FF FE mark little-endian UTF-16, and two units of two bytes follow. The explicit
  // lengths are needed because the text holds NUL bytes.
  const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("{\0}\0", 4);
  ASSERT_TRUE(test::writePak(pak("a.pak"), {{"Content/Localization/zh-Hans.json", utf16},
                                            {"Content/Localization/Deeper/x.json", "{}"},
                                            {"Content/Other.json", "{}"}}));
  ASSERT_EQ(eng::mounted::mountProjectPaks(), 1);
  std::string text;
  ASSERT_TRUE(eng::mounted::loadText(project("Content/Localization/zh-Hans.json"), text));
  EXPECT_EQ(text, "{}");
  // Names from disk and pak are merged and sorted. Deeper/x.json is left out because only files
  // directly in the folder are listed.
  EXPECT_EQ(eng::mounted::listFiles(project("Content/Localization")),
            (std::vector<std::string>{"en.json", "zh-Hans.json"}));
  EXPECT_EQ(eng::mounted::listFiles(project("Content/")), std::vector<std::string>{"Other.json"});
}

// b_P.pak is mounted last, so each read must give "b". A table seen half built could give "a", or
// nothing at all, since no copy lies on disk.
TEST_F(MountedFilesTest, LookupsWhileThePaksAreMountedAgainSeeOneTableOrTheOther) {
  ASSERT_TRUE(test::writePak(pak("a.pak"), {{"Config/A.ini", "a"}}));
  ASSERT_TRUE(test::writePak(pak("b_P.pak"), {{"Config/A.ini", "b"}}));
  ASSERT_EQ(eng::mounted::mountProjectPaks(), 2);
  const std::string path = project("Config/A.ini");
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int i = 0; i < 4; ++i) {
    // Each reader has its own buffer and only counts misses in an atomic; the check itself runs on
    // the test's thread after the readers have ended.
    readers.emplace_back([&] {
      std::string out;
      while (!stop.load()) {
        if (!eng::mounted::readBytes(path, out) || out != "b") ++bad;
      }
    });
  }
  for (int i = 0; i < 50; ++i) eng::mounted::mountProjectPaks();
  stop = true;
  // The readers hold references to locals of this test, so they must be joined before it returns.
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
