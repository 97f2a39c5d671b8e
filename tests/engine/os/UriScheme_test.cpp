/*
 * Checks registering a program as the handler of an address scheme. One call writes a class key to
 * the registry, writes a desktop entry and makes that entry the default handler, and the result
 * has a flag for each step. The fixture redirects the data and config folders to a temporary one,
 * so the user's own associations stay as they are.
 */
#include "engine/os/UriScheme.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "engine/core/Strings.h"
#include "engine/os/Process.h"
#include "tests/support/TempDir.h"

namespace {

namespace uri = eng::os::urischeme;

class UriSchemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
      const char* old = std::getenv(name);
      // The flag keeps an unset variable apart from one set to empty text, so that TearDown can
      // restore either.
      saved_.push_back({name, old ? old : "", old != nullptr});
    }
    setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
  }
  void TearDown() override {
    for (auto& s : saved_) {
      if (s.had) {
        setenv(s.name, s.value.c_str(), 1);
      } else {
        unsetenv(s.name);
      }
    }
  }
  struct Saved {
    const char* name;
    std::string value;
    bool had;
  };
  test::TempDir dir;
  std::vector<Saved> saved_;
};

TEST(UriSchemeNames, OnlyAddressSchemesAreAccepted) {
  // A scheme starts with a letter and goes on with letters, digits, plus, dot or minus.
  for (const char* ok : {"eos.abc123", "eos.0a1b", "a", "web+zelan", "x-y"}) {
    EXPECT_TRUE(uri::isValidScheme(ok)) << ok;
  }
  for (const char* bad : {"", "1eos", "eos abc", "eos/../x", "eos;rm", "eös", "a\nb"}) {
    EXPECT_FALSE(uri::isValidScheme(bad)) << bad;
  }
}

TEST_F(UriSchemeTest, RegistersTheRegistryClassTheHandlerEntryAndTheDefaultHandler) {
  eng::os::Registry registry(dir.file("registry.json"));
  const std::string program = "/opt/Zelan Games/ZelanLauncher.exe";
  const uri::Result result = uri::registerUriScheme(registry, "eos.abc123", program);

  EXPECT_TRUE(result.registry);
  std::string value;
  // The assertion proves that the value exists, which its empty text alone would not show.
  ASSERT_TRUE(registry.getString("Software\\Classes\\eos.abc123", "URL Protocol", value));
  EXPECT_EQ(value, "");
  // An empty value name addresses the default value of the key.
  ASSERT_TRUE(registry.getString("Software\\Classes\\eos.abc123", "", value));
  EXPECT_EQ(value, "URL:eos.abc123 Protocol");
  ASSERT_TRUE(
      registry.getString("HKCU\\Software\\Classes\\eos.abc123\\shell\\open\\command", "", value));
  // Both parts are quoted, so a blank in the program path or in the address does not split the
  // command line.
  EXPECT_EQ(value, "\"/opt/Zelan Games/ZelanLauncher.exe\" \"%1\"");

  EXPECT_TRUE(result.handlerEntry);
  EXPECT_EQ(dir.read("data/applications/zelan-eos.abc123.desktop"),
            "[Desktop Entry]\nType=Application\nName=ZelanLauncher\n"
            "Exec=\"/opt/Zelan Games/ZelanLauncher.exe\" %u\n"
            "MimeType=x-scheme-handler/eos.abc123;\nNoDisplay=true\nTerminal=false\n");

  // Asking xdg-mime itself shows that the desktop's own lookup finds the entry. Without the tool
  // the default handler cannot be checked, and the test is skipped here.
  const auto query = eng::os::runToCompletion(
      {"xdg-mime", "query", "default", "x-scheme-handler/eos.abc123"}, 10.0);
  if (!query.started) GTEST_SKIP() << "xdg-mime is not installed";
  EXPECT_TRUE(result.defaultHandler);
  EXPECT_EQ(eng::trim(query.output), "zelan-eos.abc123.desktop");
}

TEST_F(UriSchemeTest, ARefusedSchemeWritesNothing) {
  eng::os::Registry registry(dir.file("registry.json"));
  // The scheme becomes part of the entry's file name, so slashes and dots in it could lead out of
  // the applications folder.
  const uri::Result result = uri::registerUriScheme(registry, "eos/../../x", "/opt/L.exe");
  EXPECT_FALSE(result.registry);
  EXPECT_FALSE(result.handlerEntry);
  EXPECT_FALSE(registry.keyExists("Software\\Classes"));
  EXPECT_FALSE(dir.exists("data/applications"));
}

}  // namespace
