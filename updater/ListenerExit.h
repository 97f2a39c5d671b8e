// How the self-updater ends: a forced exit at once (another self-updater runs, the failure
// panel's close button) or an orderly quit of the app loop (the success screen).
//
// ForceExit() flushes the output streams and ends the process with code 0 unless a test installed
// its own handler. RequestQuit() asks the game instance's App (or the live App) to leave its loop
// after the current frame. Main thread.
#pragma once

#include <functional>

namespace eng {
class GameInstance;
}

namespace updater {

void ForceExit();
// Tests: replaces the forced exit (an empty function restores the default).
void SetForceExitHandler(std::function<void()> Handler);
void RequestQuit(eng::GameInstance* Instance);

}  // namespace updater
