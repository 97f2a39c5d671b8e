/*
 * Checks starting a program at login, which is kept in two places at once: a string value under
 * the registry's Run key and a desktop entry in the autostart folder. The fixture points
 * XDG_CONFIG_HOME at a temporary folder before a test body runs, so the entry lands there and not
 * in the user's own settings. The tests then write, read back and delete through both places and
 * expect them to change together.
 */
#include "engine/os/Autostart.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "engine/core/Files.h"
#include "tests/support/TempDir.h"

namespace {

namespace autostart = eng::os::autostart;

class AutostartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The text is copied before setenv, because the pointer from getenv may stop being valid once
    // the variable is changed.
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) saved_ = old;
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  }
  void TearDown() override {
    if (saved_.empty()) {
      unsetenv("XDG_CONFIG_HOME");
    } else {
      setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    }
  }
  test::TempDir dir;
  std::string saved_;
};

TEST(AutostartQuoting, ExecArgumentsFollowTheDesktopEntryRules) {
  struct Row {
    const char* path;
    const char* exec;  // as written in the file
  };
  // Two escaping layers add up here. Quoting puts one backslash before a quote, dollar sign,
  // backtick or backslash, and the file's string escaping then doubles every backslash, so a
  // dollar sign ends up behind two. A percent sign is doubled because a single one starts a field
  // code.
  const Row rows[] = {
      {"/opt/Zelan/ZelanLauncher.exe", "/opt/Zelan/ZelanLauncher.exe"},
      {"/home/a b/ZelanLauncher.exe", "\"/home/a b/ZelanLauncher.exe\""},
      {"/x/\"q\"$HOME`id`", "\"/x/\\\\\"q\\\\\"\\\\$HOME\\\\`id\\\\`\""},
      {"/x\\y", "\"/x\\\\\\\\y\""},  // a literal backslash is four in the file
      {"/100%/L", "/100%%/L"},
      {"/a;rm -rf ~", "\"/a;rm -rf ~\""},
      {"", "\"\""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(autostart::quoteExecArgument(row.path), row.exec) << row.path;
  }
}

TEST_F(AutostartTest, TheRunValueWritesAndRemovesTheRegistryValueAndTheDesktopEntry) {
  eng::os::Registry registry(dir.file("registry.json"));
  const std::string program = "/opt/Zelan Games/ZelanLauncher.exe";
  ASSERT_TRUE(autostart::setRunValue(registry, "ZelanLauncher", program));

  std::string value;
  // The key is spelled out in full here, so the test pins where the value really goes and not just
  // that kRunKey agrees with itself.
  ASSERT_TRUE(
      registry.getString("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                         "ZelanLauncher", value));
  EXPECT_EQ(value, program);
  EXPECT_EQ(autostart::desktopFilePath("ZelanLauncher"),
            dir.path() + "/autostart/ZelanLauncher.desktop");
  EXPECT_EQ(dir.read("autostart/ZelanLauncher.desktop"),
            "[Desktop Entry]\nType=Application\nName=ZelanLauncher\n"
            "Exec=\"/opt/Zelan Games/ZelanLauncher.exe\"\nTerminal=false\n"
            "X-GNOME-Autostart-enabled=true\n");

  ASSERT_TRUE(autostart::deleteRunValue(registry, "ZelanLauncher"));
  EXPECT_FALSE(registry.getString(autostart::kRunKey, "ZelanLauncher", value));
  EXPECT_FALSE(dir.exists("autostart/ZelanLauncher.desktop"));
  EXPECT_TRUE(autostart::deleteRunValue(registry, "ZelanLauncher")) << "nothing left is success";
}

TEST_F(AutostartTest, APathThatCannotBeOneLineIsRefusedAndChangesNothing) {
  eng::os::Registry registry(dir.file("registry.json"));
  // A line break would let the rest of the path become a second Exec line in the desktop entry.
  for (const char* bad : {"/a\nExec=/bin/evil", "/a\rb", ""}) {
    EXPECT_FALSE(autostart::setRunValue(registry, "ZelanLauncher", bad));
  }
  std::string value;
  EXPECT_FALSE(registry.getString(autostart::kRunKey, "ZelanLauncher", value));
  EXPECT_FALSE(dir.exists("autostart/ZelanLauncher.desktop"));
}

}  // namespace
