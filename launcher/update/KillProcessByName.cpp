/*
 * Walks the processes found under a name, opens a handle matched against that name again, and
 * stops at the first one that accepts SIGKILL.
 */
#include "launcher/update/KillProcessByName.h"

#include <signal.h>

#include "engine/core/Log.h"
#include "engine/os/Process.h"

bool KillProcessByName(const FString& ExecutableName) {
  for (const eng::os::ProcessInfo& info : eng::os::findProcesses(ExecutableName)) {
    const unsigned pid = unsigned(info.pid);
    eng::os::ProcessHandle handle = eng::os::ProcessHandle::openNamed(info.pid, ExecutableName);
    if (!handle.valid()) {
      ZL_LOG(LogTemp, Error, "无法打开进程句柄：%s (PID: %u)", info.name, pid);
      continue;
    }
    if (handle.sendSignal(SIGKILL)) {
      ZL_LOG(LogTemp, Warning, "成功关闭进程：%s (PID: %u)", info.name, pid);
      return true;
    }
    ZL_LOG(LogTemp, Error, "尝试关闭进程 %s 失败 (PID: %u)", info.name, pid);
  }
  // Also the result when no process matched, so false does not prove that one is still running.
  return false;
}
