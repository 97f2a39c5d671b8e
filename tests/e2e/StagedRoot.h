// A launcher root staged from the build for end-to-end tests.
//
// StagedRoot runs `cmake --install <build> --prefix <temp>/root`, the same staging as a release,
// so the programs, base paks, the log-service stand-in, 7-Zip and ExtractListener.bat are those
// a user gets. It gives the programs a private runtime folder, config home and home folder
// (through the environment, restored when the object goes) and an offscreen display, starts
// programs as real child processes and kills those still running when it goes.
//
// Threads: one test thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/os/Process.h"
#include "tests/support/TempDir.h"

namespace e2e {

// Sanitizer builds start programs several times slower; waits scale with it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double kSlow = 5.0;
#else
constexpr double kSlow = 1.0;
#endif

// The launcher's Default developer settings, and where they lie in its paks.
inline constexpr const char* kLauncherSettingsEntry = "Config/DefaultLauncherDeveloperSettings.ini";
// `ini` (the shipped settings text) with PatchVersion and LauncherVersion set to these values.
std::string withVersionSettings(const std::string& ini, int patchVersion,
                                const std::string& launcherVersion);

class StagedRoot {
 public:
  StagedRoot();
  ~StagedRoot();
  StagedRoot(const StagedRoot&) = delete;
  StagedRoot& operator=(const StagedRoot&) = delete;

  // False (with the installer's output in installOutput()) when staging failed.
  bool ok() const { return ok_; }
  const std::string& installOutput() const { return installOutput_; }

  // The root folder, and a path below it.
  const std::string& root() const { return root_; }
  std::string path(const std::string& rel) const { return root_ + "/" + rel; }
  // Scratch folder beside the root, for archives and CDN trees.
  const test::TempDir& scratch() const { return dir_; }

  // The launcher's settings text as its base pak ships it (empty when it cannot be read).
  std::string shippedLauncherSettings() const;
  // Runs the staged launcher until it has logged its version settings, ends it and returns that
  // line ("Launcher version <v>, patch version <n>"); empty when it did not log it.
  std::string launcherVersionLine();
  // Runs the staged launcher (-ForceOpen) until its log holds `needle`, ends it and returns its
  // log of that run (a test failure when the needle did not come).
  std::string runLauncherUntil(const std::string& needle);

  // Starts a program of the root with arguments; nullptr (and a test failure) when it cannot.
  std::shared_ptr<eng::os::ChildProcess> start(std::vector<std::string> argv);
  // Waits until the file holds `needle` (deadline in seconds, scaled by kSlow).
  bool waitForText(const std::string& file, const std::string& needle, double seconds) const;

 private:
  test::TempDir dir_;
  std::string root_;
  bool ok_ = false;
  std::string installOutput_;
  std::vector<std::pair<std::string, std::string>> savedEnv_;  // name, old value ("\0" unset)
  std::vector<std::shared_ptr<eng::os::ChildProcess>> children_;
};

}  // namespace e2e
