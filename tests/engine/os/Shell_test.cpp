/*
 * Checks handing an address or a path to the desktop's opener program. The fixture installs a
 * small shell script as the opener, which writes down what it was given, and the tests compare
 * that record with the target. The opener runs detached, so accepted targets are awaited by
 * polling for the record, while refused ones are checked after a short pause.
 */
#include "engine/os/Shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/TempDir.h"

namespace eng::os {
namespace {

// A stand-in opener: a real program that records its argument count and arguments.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    record = dir.file("opened.txt");
    // The script writes to a temporary name and renames it, so the record appears only when
    // complete. Its first line is the argument count.
    const std::string script =
        dir.write("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + record +
                                   ".tmp\"\nmv \"" + record + ".tmp\" \"" + record + "\"\n");
    ::chmod(script.c_str(), 0700);
    setOpenerProgram(script);
  }
  // An empty program name brings back the default opener, so later tests are not left with a
  // script that is gone.
  void TearDown() override { setOpenerProgram(""); }

  // What the opener received, waiting for it (it runs detached).
  std::string received() {
    // Gives up after 500 rounds of 10 ms, about 5 seconds. The record is removed after reading so
    // that the next call waits for a new one.
    for (int i = 0; i < 500 && !dir.exists("opened.txt"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::string text = test::readFile(record);
    ::unlink(record.c_str());
    return text;
  }

  test::TempDir dir;
  std::string record;
};

TEST_F(ShellTest, WebAddressesAndExistingPathsGoToTheOpenerAsOneArgument) {
  const std::string file = dir.write("Marl Game/readme.txt", "x");
  struct Case {
    std::string target, argument;
  };
  const Case cases[] = {
      {"https://example.com/a b?c=1;d=$(x)", "https://example.com/a b?c=1;d=$(x)"},
      {"HTTP://example.com/", "HTTP://example.com/"},
      {"file:///tmp", "file:///tmp"},
      {file, file},
      {dir.path() + "/Marl Game/../Marl Game", dir.path() + "/Marl Game"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    ASSERT_TRUE(openWithDefaultHandler(c.target));
    // The leading 1 shows that blanks and shell characters did not split the target.
    EXPECT_EQ(received(), "1\n" + c.argument + "\n");
  }
}

TEST_F(ShellTest, EverythingElseIsRefusedWithoutStartingTheOpener) {
  // Targets that begin with a dash would be taken as options by the opener.
  for (const std::string& target :
       {std::string("ftp://example.com/"), std::string("javascript:alert(1)"),
        std::string("--help"), std::string("-e"), dir.path() + "/missing",
        std::string("https://example.com/\nsecond"), std::string("")}) {
    SCOPED_TRACE(target);
    EXPECT_FALSE(openWithDefaultHandler(target));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(dir.exists("opened.txt"));
}

TEST(ShellOpenerTest, DefaultOpenerIsTheDesktopsOne) {
  setOpenerProgram("");
  EXPECT_EQ(openerProgram(), "xdg-open");
}

}  // namespace
}  // namespace eng::os
