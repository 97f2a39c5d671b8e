// Shared pieces of the shell tests.
//
// ShellTestRoot: a temporary launcher root (the folder plays the executable's folder, so the
// project folder is <root>/ZelanLauncher/), with its own private runtime folder (named locks,
// window control sockets) and config home (registry store), fresh settings objects and the
// English culture; everything is restored when it goes away.
//
// FakeWindowHost: a UI host whose window system is the FakeWindowSystem of the engine, with one
// game window, for the window-procedure and tray tests.
//
// TestMainWindow: a main window class for the shell's calls into it, registered under a test
// path; its StartGame runs the function the test sets.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/MainThread.h"
#include "engine/core/Config.h"
#include "engine/core/Paths.h"
#include "engine/os/Process.h"
#include "engine/ui/Localization.h"
#include "engine/ui/UiHost.h"
#include "engine/ui/UserWidget.h"
#include "engine/ui/WidgetClass.h"
#include "engine/ui/testing/FakeWindowSystem.h"
#include "launcher/shell/ZelanMainWindow.h"
#include "tests/support/TempDir.h"

namespace shelltest {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      had_ = true;
      old_ = old;
    }
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

class ShellTestRoot {
 public:
  ShellTestRoot()
      : runtime_(makePrivate(dir_.file("runtime"))),
        config_(makePrivate(dir_.file("config"))),
        runtimeEnv_("XDG_RUNTIME_DIR", runtime_),
        configEnv_("XDG_CONFIG_HOME", config_) {
    eng::paths::setRootOverride(dir_.path());
    eng::resetAllSettingsDefaults();
    eng::ui::Localization::get().reset();
  }
  ~ShellTestRoot() {
    eng::paths::setRootOverride("");
    eng::resetAllSettingsDefaults();
    eng::ui::Localization::get().reset();
  }
  ShellTestRoot(const ShellTestRoot&) = delete;
  ShellTestRoot& operator=(const ShellTestRoot&) = delete;

  const std::string& root() const { return dir_.path(); }
  std::string path(std::string_view rel) const { return dir_.file(rel); }
  const test::TempDir& dir() const { return dir_; }
  const std::string& runtimeDir() const { return runtime_; }
  const std::string& configDir() const { return config_; }

  // Copies a shipped file of content/Config into the project's configuration folder.
  void installShippedConfig(const std::string& name) const {
    dir_.write("ZelanLauncher/Config/" + name,
               test::readFile(std::string(ZL_SOURCE_DIR) + "/content/Config/" + name));
  }

 private:
  static std::string makePrivate(const std::string& path) {
    mkdir(path.c_str(), 0700);
    chmod(path.c_str(), 0700);
    return path;
  }
  test::TempDir dir_;
  std::string runtime_;
  std::string config_;
  ScopedEnv runtimeEnv_;
  ScopedEnv configEnv_;
};

class FakeWindowHost : public eng::ui::UiHost {
 public:
  const char* name() const override { return "fake"; }
  eng::ui::WindowSystem& windows() override { return windows_; }
  eng::ui::FakeWindowSystem& fake() { return windows_; }
  bool openGameWindow(const eng::ui::GameWindowDesc& desc) override {
    if (game_) return false;
    eng::ui::WindowDesc wd;
    wd.title = desc.title;
    wd.width = desc.width;
    wd.height = desc.height;
    game_ = windows_.createWindow(wd);
    return true;
  }
  eng::ui::WindowHandle gameWindow() const override { return game_; }
  int run(eng::App&) override { return 0; }

 private:
  eng::ui::FakeWindowSystem windows_;
  eng::ui::WindowHandle game_ = nullptr;
};

// Installs a host for the test's duration.
class ScopedHost {
 public:
  explicit ScopedHost(eng::ui::UiHost& host) { eng::ui::UiHost::set(&host); }
  ~ScopedHost() {
    eng::ui::UiHost::set(nullptr);
    eng::ui::WindowSystem::set(nullptr);
  }
};

class TestMainWindow : public eng::ui::UserWidget, public IZelanMainWindow {
 public:
  static constexpr const char* kPath = "/Game/Tests/TestMainWindow.TestMainWindow_C";
  static std::function<void()>& onStartGame() {
    static std::function<void()> fn;
    return fn;
  }
  static int& startGameCalls() {
    static int n = 0;
    return n;
  }
  static int& logoUpdates() {
    static int n = 0;
    return n;
  }
  static std::shared_ptr<eng::ui::UserWidget> create() {
    static const eng::ui::WidgetClass& cls = eng::ui::registerWidgetClass<TestMainWindow>(kPath);
    startGameCalls() = 0;
    logoUpdates() = 0;
    closeRequests() = 0;
    onStartGame() = nullptr;
    return eng::ui::createWidget(cls);
  }
  void StartGame() override {
    ++startGameCalls();
    if (onStartGame()) onStartGame()();
  }
  void UpdateGameLogo() override { ++logoUpdates(); }
  void RequestCloseLauncher() override { ++closeRequests(); }
  static int& closeRequests() {
    static int n = 0;
    return n;
  }
};

// Runs main-thread tasks until `done` holds or `seconds` pass; true when it held.
inline bool pumpUntil(const std::function<bool()>& done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (true) {
    eng::runMainThreadTasks();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Runs main-thread tasks for `seconds`.
inline void pumpFor(double seconds) {
  pumpUntil([] { return false; }, seconds);
}

// Kills a still running child when the test lets it go, so a failed test leaves nothing behind
// (and the process-wide reaper has nothing to wait for at exit).
struct KillOnRelease {
  void operator()(eng::os::ChildProcess* child) const {
    if (child->isRunning()) {
      child->sendSignal(9);
      child->wait(5.0);
    }
    delete child;
  }
};
using NamedProcess = std::unique_ptr<eng::os::ChildProcess, KillOnRelease>;

// A real process whose name (argv[0]) is `name`, ending after `seconds`.
inline NamedProcess startNamedProcess(const std::string& name, double seconds) {
  NamedProcess child(new eng::os::ChildProcess);
  std::string error;
  const std::string script = "exec -a '" + name + "' sleep " + std::to_string(seconds);
  if (!child->start({"/bin/bash", "-c", script}, {}, &error)) return nullptr;
  // Wait until the exec has happened, so the process carries its name.
  for (int i = 0; i < 200 && eng::os::processName(child->pid()) != name; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return child;
}

}  // namespace shelltest
