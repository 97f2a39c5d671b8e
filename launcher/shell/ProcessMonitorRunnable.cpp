/*
 * Runs a loop on its own thread that finds the game process, waits for it to end and posts the
 * exit to the main thread. Stopping uses both an atomic flag and the thread's stop token: the flag
 * ends the loop, the token also wakes a sleep or wait in progress. Phase and PostedExits are
 * atomics, so other threads can read the progress.
 */
#include "launcher/shell/ProcessMonitorRunnable.h"

#include <utility>

#include "engine/app/MainThread.h"
#include "engine/os/Process.h"
#include "engine/os/ProcessFinder.h"
#include "launcher/shell/ZelanGameInstance.h"

FProcessMonitorRunnable::FProcessMonitorRunnable(std::weak_ptr<UZelanGameInstance> InOwner,
                                                 std::string InGameProcessName,
                                                 double InIdleSeconds)
    : Owner(std::move(InOwner)),
      GameProcessName(std::move(InGameProcessName)),
      IdleSeconds(InIdleSeconds) {}

FProcessMonitorRunnable::~FProcessMonitorRunnable() {
  // Stop must precede the join, or the join could last as long as the game. The thread uses this
  // object's members, so it has to be gone before they are.
  Stop();
  Thread.reset();  // joins; the stop token has woken any wait
}

void FProcessMonitorRunnable::StartThread() {
  if (Thread) return;
  Thread = std::make_unique<eng::Thread>("ProcessMonitorRunnable", [this](std::stop_token Token) {
    if (Init()) Run(std::move(Token));
    Exit();
    Phase.store(EProcessMonitorPhase::Ended);
  });
}

void FProcessMonitorRunnable::Stop() {
  // The flag is set even without a thread, so a Stop() before StartThread() makes Run() leave at
  // its first check.
  bStopRequested.store(true);
  if (Thread) Thread->requestStop();
}

uint32_t FProcessMonitorRunnable::Run(std::stop_token StopToken) {
  // While no game runs, a pass reads only the names of processes it has not seen before.
  eng::os::ProcessFinder Finder(GameProcessName);
  while (!bStopRequested.load() && !StopToken.stop_requested()) {
    Phase.store(EProcessMonitorPhase::Scanning);
    const auto Games = Finder.find();
    eng::os::ProcessHandle Game;
    if (!Games.empty()) {
      // The game can end between listing and opening, so the handle is checked below and an
      // invalid one counts as no game.
      Game = eng::os::ProcessHandle::openNamed(Games.front().pid, GameProcessName);
    }
    if (!Game.valid()) {
      Phase.store(EProcessMonitorPhase::Idle);
      eng::sleepFor(StopToken, IdleSeconds);
      continue;
    }
    Phase.store(EProcessMonitorPhase::WaitingForGame);
    const eng::os::WaitResult Result = Game.wait(StopToken);
    // Checked before the result, so a wait cut short by Stop() is not reported as a game exit.
    if (bStopRequested.load() || StopToken.stop_requested()) break;
    if (Result == eng::os::WaitResult::Exited) {
      PostedExits.fetch_add(1);
      // The task captures a copy of the weak pointer and not this, because it may run after the
      // monitor is destroyed.
      std::weak_ptr<UZelanGameInstance> WeakOwner = Owner;
      eng::postToMainThread(WeakOwner, [WeakOwner] {
        if (auto GameInstance = WeakOwner.lock()) GameInstance->HandleGameProcessExit();
      });
      continue;
    }
    // The wait could not watch the process: try again later instead of spinning.
    Phase.store(EProcessMonitorPhase::Idle);
    eng::sleepFor(StopToken, IdleSeconds);
  }
  return 0;
}
