/*
 * Tests the demo game by running a copy of it in a temporary game folder and reading what it
 * leaves there. GameFolder sets up the copy and parses the record file, while runGame() starts the
 * copy and waits for its end. The test of a running game uses a ChildProcess instead, because it
 * has to query and signal the game before it exits. Option parsing is also tested directly, inside
 * the test process.
 */
#include "tools/demo-game/DemoGame.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "engine/os/Process.h"
#include "engine/ui/WindowControl.h"
#include "tests/support/TempDir.h"

namespace {

// A game folder with a copy of the demo game as "Zelan.exe", as the launcher installs it.
struct GameFolder {
  test::TempDir dir;
  // Initialized from dir, so dir must stay declared above it.
  std::string exe = dir.file("Zelan.exe");
  GameFolder() {
    std::filesystem::copy_file(ZL_DEMO_GAME_EXE, exe);
    std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
  }
  // Returns one JSON object per start, oldest first. A missing file reads as empty text and gives
  // no records; a line that is not valid JSON throws and fails the test.
  std::vector<nlohmann::json> records() const {
    std::vector<nlohmann::json> out;
    std::istringstream in(dir.read("Zelan/Saved/DemoGameArgs.jsonl"));
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
  }
};

eng::os::RunResult runGame(const GameFolder& g, std::vector<std::string> args) {
  // The program's path goes in front as argv[0], so the caller's first argument is argv[1] and
  // "two words" below is argv[3].
  args.insert(args.begin(), g.exe);
  return eng::os::runToCompletion(args, 60);
}

TEST(DemoGame, RecordsItsArgvExactlyAndExitsAfterTheGivenSeconds) {
  GameFolder g;
  // The inner space of "two words" and the leading space of " clickid=7" show whether arguments
  // pass through without being split or trimmed.
  auto r = runGame(g, {"--headless", "-seconds=0", "two words", "-AUTH_PASSWORD=x", " clickid=7"});
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("argv[3]=two words\n"), std::string::npos) << r.output;
  auto lines = g.records();
  ASSERT_EQ(lines.size(), 1u);
  std::vector<std::string> expected = {g.exe,       "--headless",       "-seconds=0",
                                       "two words", "-AUTH_PASSWORD=x", " clickid=7"};
  EXPECT_EQ(lines[0]["argv"].get<std::vector<std::string>>(), expected);
  EXPECT_FALSE(lines[0]["window"].get<bool>());
  EXPECT_FALSE(g.dir.exists("Zelan/Saved/AutoRestart.tmp"));
}

TEST(DemoGame, RestartRequestIsLeftOnlyForTheFirstNStarts) {
  GameFolder g;
  // Every round is a new process in the same folder. With two restarts asked for, starts 1 and 2
  // leave the request and start 3 does not.
  for (int start = 1; start <= 3; ++start) {
    auto r = runGame(g, {"--headless", "--seconds", "0", "--restarts", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(g.dir.exists("Zelan/Saved/AutoRestart.tmp"), start <= 2) << "start " << start;
    // Cleared so that the next round sees only its own request. Removing a file that does not
    // exist, as after the third start, is no error.
    std::filesystem::remove(g.dir.file("Zelan/Saved/AutoRestart.tmp"));
  }
  EXPECT_EQ(g.records().size(), 3u);
}

TEST(DemoGame, EnvironmentPicksTheRecordFileAndRunTime) {
  GameFolder g;
  test::TempDir elsewhere;
  const std::string record = elsewhere.file("runs/args.jsonl");
  // The child inherits these variables. They are unset as soon as it has ended, before an
  // assertion can leave the test and pass them on to later ones.
  setenv("ZL_DEMO_GAME_RECORD", record.c_str(), 1);
  setenv("ZL_DEMO_GAME_SECONDS", "0", 1);
  auto r = runGame(g, {"--headless", "-Windowed"});
  unsetenv("ZL_DEMO_GAME_RECORD");
  unsetenv("ZL_DEMO_GAME_SECONDS");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(test::readFile(record).find("\"-Windowed\""), std::string::npos);
  EXPECT_FALSE(g.dir.exists("Zelan/Saved/DemoGameArgs.jsonl"));
}

TEST(DemoGame, RunningGameAnswersTheWindowQueryAndEndsOnSigterm) {
  GameFolder g;
  eng::os::ChildProcess child;
  ASSERT_TRUE(child.start({g.exe, "--headless"}));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  eng::ui::windowcontrol::Result answer = eng::ui::windowcontrol::Result::Unreachable;
  // A process that has just started may not answer yet, so the query is repeated until it says Yes
  // or 20 seconds have passed.
  while (std::chrono::steady_clock::now() < deadline) {
    answer = eng::ui::windowcontrol::queryWindow(child.pid(), 500);
    if (answer == eng::ui::windowcontrol::Result::Yes) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(answer, eng::ui::windowcontrol::Result::Yes);
  EXPECT_TRUE(child.isRunning());
  ASSERT_TRUE(child.sendSignal(SIGTERM));
  ASSERT_EQ(child.wait(20), eng::os::WaitResult::Exited);
  EXPECT_EQ(child.exitCode(), 0);
  EXPECT_EQ(g.records().size(), 1u);
}

TEST(DemoGame, OptionsFromArgvWinOverTheEnvironment) {
  setenv("ZL_DEMO_GAME_SECONDS", "9", 1);
  setenv("ZL_DEMO_GAME_RESTARTS", "4", 1);
  auto fromEnv = demogame::parseOptions({});
  // Names match in any case and with one or two dashes, and "-NullRHI" counts as headless.
  auto fromArgs = demogame::parseOptions({"--SECONDS=1.5", "-restarts=1", "-NullRHI"});
  unsetenv("ZL_DEMO_GAME_SECONDS");
  unsetenv("ZL_DEMO_GAME_RESTARTS");
  EXPECT_EQ(fromEnv.seconds, 9.0);
  EXPECT_EQ(fromEnv.restarts, 4);
  EXPECT_FALSE(fromEnv.headless);
  EXPECT_EQ(fromArgs.seconds, 1.5);
  EXPECT_EQ(fromArgs.restarts, 1);
  EXPECT_TRUE(fromArgs.headless);
}

}  // namespace
