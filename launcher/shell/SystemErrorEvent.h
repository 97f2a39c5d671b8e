// The launcher's system-error event: raised once when the process meets a fatal error it cannot
// continue from (an unhandled exception reaching std::terminate), before the process ends.
//
// Handlers release what must not outlive the process in a bad state (the single-instance lock,
// the monitor thread, the tray icon). They run on the thread that failed, at most once per
// process; handlers are added and removed on the main thread. A crash by a signal raises nothing:
// the kernel then frees the lock and the desktop drops the tray icon with the process.
#pragma once

#include "engine/core/Delegate.h"

namespace zelan {

eng::MulticastDelegate<>& OnSystemError();
// Installs the terminate handler that raises OnSystemError() and then aborts. Idempotent.
void InstallSystemErrorHandler();
// Raises OnSystemError() unless it was raised before; true when this call raised it.
bool RaiseSystemError();

}  // namespace zelan
