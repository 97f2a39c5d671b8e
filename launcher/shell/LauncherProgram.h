// The launcher program's boot and main loop, shared by the executable and the tests.
//
// RunZelanLauncher() runs, in this order: the command line; the log file
// Saved/Logs/ZelanLauncher.log; the UI host (a window or headless) and the content's classes,
// texts and project settings; the string tables and the saved culture; the game instance with
// its subsystems (analytics, then update) and its Init() (which may end the process at once); the
// game window (frameless, 1344 x 642, hidden until play begins); the game mode with its player
// controller; then the host's loop at the fixed frame rate until an exit is requested (the tray
// menu, SIGTERM or SIGINT, or a closed window); then the end of play and the game instance's
// shutdown.
//
// Threads: the calling thread becomes the main thread. Ownership: everything made here lives
// until RunZelanLauncher() returns.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace eng::ui {
class UiHost;
}

class UZelanGameInstance;

struct FLauncherProgram {
  // Makes the UI host for this run (the Qt host, or headless when there is no display).
  std::function<std::unique_ptr<eng::ui::UiHost>(int& argc, char** argv,
                                                 std::string_view commandLine)>
      MakeHost;
  // Registers the content's widget classes and fills the project settings; runs once the host
  // exists (its image decoders are installed).
  std::function<void()> RegisterContent;
  // Called after play began and the window is shown (tests look at the running program here).
  std::function<void(UZelanGameInstance&)> OnPlayStarted;
};

// Runs the launcher; returns the process exit code.
int RunZelanLauncher(int& argc, char** argv, const FLauncherProgram& Program);

// The log file of this run.
std::string GetLauncherLogFilePath();
