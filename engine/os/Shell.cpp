/*
 * Checks a target, turns a local path into an absolute one and starts the opener program on it.
 * The opener's name is process-wide state behind a mutex; openWithDefaultHandler() fetches it anew
 * for each start.
 */
#include "engine/os/Shell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/core/Strings.h"
#include "engine/os/Process.h"

namespace eng::os {
namespace {

std::mutex gMutex;
std::string gOpener;

}  // namespace

void setOpenerProgram(std::string program) {
  std::lock_guard lock(gMutex);
  gOpener = std::move(program);
}

std::string openerProgram() {
  std::lock_guard lock(gMutex);
  // Returns a copy made under the lock, so the caller can use it while another thread sets a new
  // name.
  return gOpener.empty() ? std::string("xdg-open") : gOpener;
}

bool openWithDefaultHandler(const std::string& target) {
  if (target.empty() || target[0] == '-' || eng::hasControlCharacter(target)) {
    ZL_LOG(LogEngine, Warning, "Refused to open \"%s\"", target);
    return false;
  }
  std::string what;
  if (istartsWith(target, "http://") || istartsWith(target, "https://") ||
      istartsWith(target, "file://")) {
    what = target;
  } else {
    struct stat st {};
    char full[PATH_MAX];
    // Text with another scheme, such as "mailto:x", also lands here and is refused unless a file
    // of that name exists.
    if (::stat(target.c_str(), &st) != 0 || !::realpath(target.c_str(), full)) {
      ZL_LOG(LogEngine, Warning, "Refused to open \"%s\": not a web address or existing path",
             target);
      return false;
    }
    what = full;
  }
  std::string error;
  if (startDetached({openerProgram(), what}, {}, &error) < 0) {
    ZL_LOG(LogEngine, Error, "Cannot open %s: %s", what, error);
    return false;
  }
  return true;
}

}  // namespace eng::os
