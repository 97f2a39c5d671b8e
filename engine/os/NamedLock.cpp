#include "engine/os/NamedLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/os/UserFolders.h"

namespace eng::os {
NamedLock::NamedLock(std::string name, std::string folder) {
  for (char& c : name) {
    if (c == '/' || c == '\\') c = '_';
  }
  if (name.empty() || name == "." || name == "..") name = "_" + name;
  if (folder.empty()) folder = runtimeFolder();
  if (!folder.empty()) path_ = folder + "/" + name + ".lock";
}

NamedLock::~NamedLock() {
  unlock();
}

bool NamedLock::tryLock() {
  if (fd_ >= 0) return true;
  if (path_.empty()) return false;
  const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    ZL_LOG(LogEngine, Error, "Cannot open the lock file %s", path_);
    return false;
  }
  int rc;
  do {
    // With LOCK_NB a lock held elsewhere fails at once, so only an interrupting signal repeats the
    // call.
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void NamedLock::unlock() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

}  // namespace eng::os
