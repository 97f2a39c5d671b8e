// FProcessMonitorRunnable: the worker that watches the game's process "Zelan.exe".
//
// Thread: one engine thread named "ProcessMonitorRunnable" runs Run(). Each pass lists the
// running processes (zombies are not listed: an ended game that nobody reaped yet is not
// running; names already known not to be the game are not read again, see
// eng::os::ProcessFinder), takes the first one named "Zelan.exe" (ignoring case, ascending
// pid), and waits for
// it on a pidfd without a time limit. When it ends, HandleGameProcessExit() of the owning game
// instance is posted to the main thread and the next pass starts at once. With no game process,
// a process that cannot be opened or a wait that fails, the thread sleeps one second before the
// next pass, so it never spins.
//
// Ownership: the game instance owns the monitor; the monitor holds its owner weakly, so a task
// posted after the game instance is gone is dropped, and it never touches the game instance, the
// settings or the widgets from its own thread (only the posted task does, on the main thread).
//
// Stop: Stop() (any thread) sets the stop flag and triggers the thread's stop token, which wakes
// both the one-second sleep and the wait for the game at once, so shutting down never waits for
// the game to end. The destructor stops and joins the thread; after Stop() that join is
// immediate.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>

#include "engine/app/Thread.h"
#include "launcher/shell/LauncherShellConstants.h"

class UZelanGameInstance;

// Where the monitor's thread is.
enum class EProcessMonitorPhase {
  NotStarted,      // StartThread() was not called yet
  Scanning,        // listing the processes for the game
  WaitingForGame,  // waiting for a running game to end
  Idle,            // sleeping before the next pass (no game, or its wait failed)
  Ended,           // the thread left its loop
};

class FProcessMonitorRunnable {
 public:
  // `InGameProcessName`: the process to watch ("Zelan.exe"; tests watch a name of their own).
  // `InIdleSeconds`: the sleep between passes that found no game (tests lengthen it).
  explicit FProcessMonitorRunnable(std::weak_ptr<UZelanGameInstance> InOwner,
                                   std::string InGameProcessName = zelan::kGameExecutableName,
                                   double InIdleSeconds = 1.0);
  ~FProcessMonitorRunnable();
  FProcessMonitorRunnable(const FProcessMonitorRunnable&) = delete;
  FProcessMonitorRunnable& operator=(const FProcessMonitorRunnable&) = delete;

  // Starts the thread "ProcessMonitorRunnable" running Init() and Run(). Once.
  void StartThread();

  bool Init() { return true; }
  // The run loop; returns 0 when it ends (after Stop()).
  uint32_t Run(std::stop_token StopToken);
  // Asks the loop to end and wakes it. Any thread.
  void Stop();
  void Exit() {}

  bool IsStopRequested() const { return bStopRequested.load(); }
  // Game exits handled so far (posted to the main thread). Any thread.
  uint64_t GetPostedExitCount() const { return PostedExits.load(); }
  // Where the thread is now. Any thread.
  EProcessMonitorPhase GetPhase() const { return Phase.load(); }

 private:
  std::weak_ptr<UZelanGameInstance> Owner;
  const std::string GameProcessName;
  const double IdleSeconds;
  std::atomic<EProcessMonitorPhase> Phase{EProcessMonitorPhase::NotStarted};
  std::atomic<bool> bStopRequested{false};
  std::atomic<uint64_t> PostedExits{0};
  std::unique_ptr<eng::Thread> Thread;
};
