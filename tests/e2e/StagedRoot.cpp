/*
 * Installs the built program into a temporary root and runs it there under a private environment,
 * so that end-to-end tests work on the installed layout. Construction installs first, then
 * redirects the home, config and runtime folders in the test process's own environment. Children
 * that start successfully are recorded, and destruction kills those still running before it
 * restores the environment. The log helpers start a launcher, poll its log for a text and end the
 * launcher before they return the log.
 */
#include "tests/e2e/StagedRoot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "engine/core/Files.h"
#include "engine/core/PakFile.h"
#include "engine/core/Strings.h"

namespace e2e {

namespace {
// Marks a variable that was not set, as opposed to one set to empty text. getenv returns a C
// string, which cannot contain a NUL, so no real value equals this one-character text.
const std::string kUnset("\0", 1);
}

// Only lines that begin with one of the two keys are rewritten: with 1000002, "PatchVersion=0"
// becomes "PatchVersion=1000002". A missing key is not added, and empty lines are dropped.
std::string withVersionSettings(const std::string& ini, int patchVersion,
                                const std::string& launcherVersion) {
  std::string out;
  for (const std::string& line : eng::split(ini, "\n", true)) {
    if (line.starts_with("PatchVersion=")) {
      out += "PatchVersion=" + std::to_string(patchVersion) + "\n";
    } else if (line.starts_with("LauncherVersion=")) {
      out += "LauncherVersion=" + launcherVersion + "\n";
    } else if (!line.empty()) {
      out += line + "\n";
    }
  }
  return out;
}

StagedRoot::StagedRoot() : root_(dir_.file("root")) {
  eng::os::SpawnOptions capture;
  capture.captureOutput = true;
  const eng::os::RunResult install = eng::os::runToCompletion(
      {ZL_CMAKE_COMMAND, "--install", ZL_BINARY_DIR, "--prefix", root_}, 120.0, capture);
  installOutput_ = install.output + install.error;
  ok_ = install.started && !install.timedOut && install.exitCode == 0;

  const std::string runtime = dir_.file("runtime");
  eng::files::makeDirs(runtime);
  ::chmod(runtime.c_str(), 0700);
  eng::files::makeDirs(dir_.file("home"));
  const std::pair<const char*, std::string> env[] = {{"XDG_RUNTIME_DIR", runtime},
                                                     {"XDG_CONFIG_HOME", dir_.file("config")},
                                                     {"HOME", dir_.file("home")},
                                                     {"QT_QPA_PLATFORM", "offscreen"}};
  for (const auto& [name, value] : env) {
    const char* old = std::getenv(name);
    savedEnv_.emplace_back(name, old ? std::string(old) : kUnset);
    ::setenv(name, value.c_str(), 1);
  }
}

StagedRoot::~StagedRoot() {
  for (const auto& child : children_) {
    if (child->isRunning()) {
      child->sendSignal(SIGKILL);
      child->wait(10.0);
    }
  }
  for (const auto& [name, value] : savedEnv_) {
    if (value == kUnset) {
      ::unsetenv(name.c_str());
    } else {
      ::setenv(name.c_str(), value.c_str(), 1);
    }
  }
}

std::string StagedRoot::shippedLauncherSettings() const {
  auto pak =
      eng::PakFile::open(path("ZelanLauncher/Content/Paks/ZelanLauncher-WindowsNoEditor.pak"));
  std::string text;
  if (!pak || !pak->read(kLauncherSettingsEntry, text)) return {};
  return text;
}

std::string StagedRoot::runLauncherUntil(const std::string& needle) {
  const std::string log = path("ZelanLauncher/Saved/Logs/ZelanLauncher.log");
  // Text left by an earlier run would otherwise satisfy the wait at once.
  eng::files::remove(log);
  auto launcher = start({path("ZelanLauncher.exe"), "-ForceOpen"});
  if (!launcher) return {};
  EXPECT_TRUE(waitForText(log, needle, 30.0)) << test::readFile(log);
  launcher->sendSignal(SIGTERM);
  EXPECT_EQ(launcher->wait(20.0 * kSlow), eng::os::WaitResult::Exited);
  return test::readFile(log);
}

std::string StagedRoot::launcherVersionLine() {
  const std::string text = runLauncherUntil("Launcher version");
  const std::size_t at = text.find("Launcher version");
  // When no newline follows, find returns npos and substr cuts the oversized length down to the
  // rest of the text.
  return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
}

std::shared_ptr<eng::os::ChildProcess> StagedRoot::start(std::vector<std::string> argv) {
  auto child = std::make_shared<eng::os::ChildProcess>();
  std::string error;
  if (!child->start(argv, {}, &error)) {
    ADD_FAILURE() << "cannot start " << argv.front() << ": " << error;
    return nullptr;
  }
  // Ownership is shared with the caller, so a child is still killed by the destructor when a test
  // leaves early through an ASSERT.
  children_.push_back(child);
  return child;
}

bool StagedRoot::waitForText(const std::string& file, const std::string& needle,
                             double seconds) const {
  // kSlow is applied here, so callers pass plain seconds, whereas they scale the time for a
  // child's wait themselves.
  const auto end =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * kSlow);
  while (std::chrono::steady_clock::now() < end) {
    if (test::readFile(file).find(needle) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace e2e
