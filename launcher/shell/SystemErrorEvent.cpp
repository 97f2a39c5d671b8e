/*
 * Turns std::terminate into a single broadcast for the shell's release handlers; the broadcast has
 * to come before the abort, which never returns.
 */
#include "launcher/shell/SystemErrorEvent.h"

#include <atomic>
#include <cstdlib>
#include <exception>

#include "engine/core/Log.h"

namespace zelan {
namespace {

std::atomic<bool> gRaised{false};

[[noreturn]] void onTerminate() {
  ZL_LOG(LogTemp, Error, "Fatal error: the launcher ends");
  RaiseSystemError();
  std::abort();
}

}  // namespace

eng::MulticastDelegate<>& OnSystemError() {
  static eng::MulticastDelegate<> event;
  return event;
}

void InstallSystemErrorHandler() {
  static std::atomic<bool> installed{false};
  if (!installed.exchange(true)) std::set_terminate(&onTerminate);
}

bool RaiseSystemError() {
  // The exchange lets one caller through, even when two threads fail together.
  if (gRaised.exchange(true)) return false;
  OnSystemError().broadcast();
  return true;
}

}  // namespace zelan
