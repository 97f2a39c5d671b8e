// The self-updater program's boot and main loop, shared by the executable and the tests.
//
// RunZelanLauncherListener() runs, in this order: the command line; the project name
// "ZelanLauncherListener" and the log file Saved/Logs/ZelanLauncherListener.log; the UI host (a
// window or headless) and the content's classes; the string tables and the saved culture; the
// game instance with its analytics subsystem; the window (678 x 485, hidden until play begins);
// the game mode's BeginPlay (which may end the process at once when another self-updater runs);
// then the host's loop until an exit is requested (the success screen, SIGTERM or SIGINT, or a
// closed window); then the end of play and the game instance's shutdown.
//
// Threads: the calling thread becomes the main thread. Ownership: everything made here lives
// until RunZelanLauncherListener() returns.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace eng::ui {
class UiHost;
}

namespace updater {

class AZelanLauncherListenerGameModeBase;

struct FListenerProgram {
  std::function<std::unique_ptr<eng::ui::UiHost>(int& argc, char** argv,
                                                 std::string_view commandLine)>
      MakeHost;
  // Registers the content's widget classes; runs once the host exists.
  std::function<void()> RegisterContent;
  // Called after play began (tests look at the running program here).
  std::function<void(AZelanLauncherListenerGameModeBase&)> OnPlayStarted;
};

int RunZelanLauncherListener(int& argc, char** argv, const FListenerProgram& Program);

}  // namespace updater
