/*
 * Checks the ZL_LOG macro from two sides: through a LogCapture that holds the lines logged while
 * it exists, and through a real log file read back as bytes. The log file, the stderr switch and
 * the frame counter are set through free functions and outlast the test that sets them, so a test
 * that changes them also puts them back. The file tests work in a fresh folder below /tmp and
 * remove it at the end.
 */
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

TEST(Log, FormatsArgumentsOfEveryKind) {
  eng::LogCapture cap;
  const std::string url = "Packages/A.7z";
  // The four-character piece taken from this view has no NUL after it, so %s must honour the
  // view's length; reading on would print the rest of the text.
  std::string_view view = "view-not-terminated-xyz";
  ZL_LOG(LogTemp, Log, "RequestUrl: %s %s %d %lld", url, view.substr(0, 4), 7, 8LL);
  ASSERT_EQ(cap.lines().size(), 1u);
  EXPECT_EQ(cap.lines()[0].text, "RequestUrl: Packages/A.7z view 7 8");
  EXPECT_EQ(cap.lines()[0].category, "LogTemp");
}

TEST(Log, CutsOverlongTextArgumentWithMarker) {
  eng::LogCapture cap;
  const std::string big(10000, 'x');
  ZL_LOG(LogTemp, Warning, "Body %s end", big);
  const std::string text = cap.lines().at(0).text;
  // The marker gives the full length of the argument, 10000, not the 5904 bytes that were cut, and
  // the format text after the argument survives.
  EXPECT_EQ(text, "Body " + std::string(4096, 'x') + " ...(10000 bytes) end");
  EXPECT_EQ(cap.lines()[0].level, eng::LogLevel::Warning);
}

namespace {

std::string readAll(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return {};
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
  std::fclose(f);
  return out;
}

}  // namespace

TEST(Log, FileLinesCarryTheUtcTimeAndTheFrameCounterModuloAThousand) {
  char dir[] = "/tmp/zl-log-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/Logs/Run.log";
  eng::setLogToStderr(false);
  ASSERT_TRUE(eng::setLogFile(path));
  eng::setLogFrameCounter(1234);
  ZL_LOG(LogTemp, Warning, "first %d", 1);
  eng::setLogFrameCounter(7);
  ZL_LOG(LogHttp, Log, "second");
  // The settings go back before the file is read and checked, so a mismatch below cannot leave
  // later tests logging into this folder.
  eng::setLogFile("");
  eng::setLogToStderr(true);
  eng::setLogFrameCounter(0);

  const std::string text = readAll(path);
  // regex_match must cover the whole file, so a third line would fail too. Counter 1234 prints as
  // 234, and 7 is padded with blanks to three places.
  const std::regex line(
      R"(\[20[0-9]{2}\.[01][0-9]\.[0-3][0-9]-[0-2][0-9]\.[0-5][0-9]\.[0-6][0-9]:[0-9]{3}\])"
      R"(\[234\]LogTemp: Warning: first 1\n)"
      R"(\[20[0-9]{2}\.[^\]]*\]\[  7\]LogHttp: Display: second\n)");
  EXPECT_TRUE(std::regex_match(text, line)) << text;
  std::filesystem::remove_all(dir);
}

TEST(Log, ALogFileThatCannotBeOpenedGivesOneWarningAndLinesGoOn) {
  char dir[] = "/tmp/zl-log-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // A plain file where the log's folder should be: no user can open a file below it.
  const std::string blocker = std::string(dir) + "/Logs";
  std::FILE* f = std::fopen(blocker.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);

  eng::LogCapture cap;
  EXPECT_FALSE(eng::setLogFile(blocker + "/ZelanLauncher.log"));
  ASSERT_EQ(cap.lines().size(), 1u);
  EXPECT_EQ(cap.lines()[0].level, eng::LogLevel::Warning);
  EXPECT_NE(cap.lines()[0].text.find(blocker + "/ZelanLauncher.log"), std::string::npos);
  ZL_LOG(LogTemp, Log, "still logged");
  EXPECT_TRUE(cap.contains("still logged"));
  EXPECT_TRUE(eng::setLogFile(""));
  std::filesystem::remove_all(dir);
}
