/*
 * Checks a registry kept in a JSON file: strings and 32-bit numbers are stored under
 * backslash-separated keys and found again whatever the case. Each test works on its own file in a
 * temporary folder, apart from the one on the default path, which only looks at how environment
 * variables choose it. Between them they cover the round trip through a second object, deletion,
 * recovery from a damaged file and the file permissions.
 */
#include "engine/os/Registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Json.h"
#include "tests/support/TempDir.h"

namespace eng::os {
namespace {

constexpr const char* kRun = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Returns 0 when the path cannot be read, so a missing file fails the mode comparisons below.
unsigned modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
}

TEST(RegistryTest, ValuesRoundTripThroughAPrivateFileIgnoringCase) {
  test::TempDir dir;
  // Neither folder exists yet, so the first write has to create them as well as the file.
  const std::string path = dir.path() + "/cfg/ZelanLauncher/registry.json";
  {
    Registry reg(path);
    ASSERT_TRUE(reg.setString(kRun, "ZelanLauncher", "/opt/Zelan Launcher/ZelanLauncher.exe"));
    // The largest 32-bit value shows that nothing is lost to a signed type on the way through the
    // file.
    ASSERT_TRUE(reg.setDword("Software\\Zelan\\Layers", "Flags", 0xFFFFFFFFu));
    ASSERT_TRUE(reg.setString("Zelan-Win64-Shipping", "EosToken", "t\xc3\xa9st"));
  }
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_EQ(modeOf(dir.path() + "/cfg/ZelanLauncher"), 0700u);

  // Another object on the same file (as another process would) reads the stored values.
  Registry reg(path);
  std::string s;
  uint32_t d = 0;
  // The value was stored with the HKEY_CURRENT_USER prefix and is read without it, so both
  // spellings mean the same key.
  ASSERT_TRUE(
      reg.getString("software\\MICROSOFT\\windows\\currentversion\\run", "zelanlauncher", s));
  EXPECT_EQ(s, "/opt/Zelan Launcher/ZelanLauncher.exe");
  // The reverse case: stored without a prefix, read with the short HKCU form and a trailing
  // backslash.
  ASSERT_TRUE(reg.getDword("HKCU\\Software\\Zelan\\Layers\\", "FLAGS", d));
  EXPECT_EQ(d, 0xFFFFFFFFu);
  ASSERT_TRUE(reg.getString("zelan-win64-shipping", "eostoken", s));
  EXPECT_EQ(s, "t\xc3\xa9st");
  // Wrong type or missing: nothing read.
  EXPECT_FALSE(reg.getDword(kRun, "ZelanLauncher", d));
  EXPECT_FALSE(reg.getString(kRun, "Missing", s));
  EXPECT_FALSE(reg.getString("Software\\Nothing", "ZelanLauncher", s));

  // Replacing keeps the first spelling of the name and may change the type.
  ASSERT_TRUE(reg.setDword(kRun, "ZELANLAUNCHER", 7));
  EXPECT_EQ(reg.valueNames(kRun), std::vector<std::string>{"ZelanLauncher"});
  ASSERT_TRUE(reg.getDword(kRun, "ZelanLauncher", d));
  EXPECT_EQ(d, 7u);

  // The file is JSON of our own layout, still private after the rewrite.
  Json stored;
  ASSERT_TRUE(parseJson(test::readFile(path), stored));
  // The stored key has no hive prefix and keeps the spelling of the first write.
  EXPECT_EQ(stored["Software\\Microsoft\\Windows\\CurrentVersion\\Run"]["ZelanLauncher"]["type"],
            "REG_DWORD");
  EXPECT_EQ(modeOf(path), 0600u);
}

TEST(RegistryTest, DeletingValuesAndKeys) {
  test::TempDir dir;
  Registry reg(dir.path() + "/registry.json");
  ASSERT_TRUE(reg.setString("Software\\Run", "A", "1"));
  ASSERT_TRUE(reg.setString("Software\\Run", "B", "2"));
  ASSERT_TRUE(reg.setString("Software\\Run\\Sub", "C", "3"));
  ASSERT_TRUE(reg.setString("Software\\RunOnce", "D", "4"));

  EXPECT_TRUE(reg.deleteValue("software\\run", "a"));
  EXPECT_TRUE(reg.deleteValue("Software\\Run", "A"));  // gone already: still true
  EXPECT_EQ(reg.valueNames("Software\\Run"), std::vector<std::string>{"B"});

  // Deleting a key takes its subkeys along. Matching has to stop at a backslash, since a plain
  // prefix test for Software\Run would also take Software\RunOnce.
  EXPECT_TRUE(reg.deleteKey("SOFTWARE\\RUN"));
  EXPECT_FALSE(reg.keyExists("Software\\Run"));
  EXPECT_FALSE(reg.keyExists("Software\\Run\\Sub"));
  // A sibling that only shares the beginning of the name stays.
  EXPECT_TRUE(reg.keyExists("Software\\RunOnce"));
  EXPECT_TRUE(reg.keyExists("Software"));            // a parent of a remaining key
  EXPECT_FALSE(reg.deleteKey("HKEY_CURRENT_USER"));  // never the whole store
  std::string s;
  EXPECT_TRUE(reg.getString("Software\\RunOnce", "D", s));
}

TEST(RegistryTest, UnreadableFileReadsAsEmptyAndIsSetAsideByTheNextChange) {
  test::TempDir dir;
  const std::string path = dir.write("registry.json", "{ not json");
  Registry reg(path);
  std::string s;
  EXPECT_FALSE(reg.getString("Software", "X", s));
  // Reading left the damaged file alone; this first write moves it to the .corrupt name and starts
  // a new store.
  ASSERT_TRUE(reg.setString("Software", "X", "y"));
  EXPECT_TRUE(reg.getString("Software", "X", s));
  EXPECT_EQ(test::readFile(path + ".corrupt"), "{ not json");
}

TEST(RegistryTest, DefaultPathFollowsTheConfigFolderOfTheUser) {
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  const std::optional<std::string> saved =
      oldXdg ? std::optional<std::string>(oldXdg) : std::nullopt;
  // The getenv result is tested first because building a string from a null pointer is undefined.
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("XDG_CONFIG_HOME", "/x/cfg", 1);
  EXPECT_EQ(Registry::defaultPath(), "/x/cfg/ZelanLauncher/registry.json");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
  EXPECT_EQ(Registry::defaultPath(), home + "/.config/ZelanLauncher/registry.json");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(Registry::defaultPath(), home + "/.config/ZelanLauncher/registry.json");
  // If the variable was unset at the start, the unsetenv above has already restored that state.
  if (saved) ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
}

}  // namespace
}  // namespace eng::os
