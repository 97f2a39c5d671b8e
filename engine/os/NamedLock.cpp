/*
 * The constructor turns a name into a lock file path once; afterwards only fd_ changes. tryLock()
 * stores a descriptor there after flock() has succeeded, and unlock() resets it to -1, which makes
 * a second unlock() harmless. An object left with an empty path_ never gets the lock.
 */
#include "engine/os/NamedLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "engine/core/Log.h"

namespace eng::os {
namespace {

// A real folder (not a symlink) owned by us that no other user may write into.
bool isPrivateFolder(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  // Group and other bits of every kind count, not just write: 0750 & 077 is 050 and fails, 0700
  // gives 0 and passes.
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

std::string NamedLock::userLockFolder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
    const std::string dir = runtime;
    if (!dir.empty() && dir[0] == '/' && isPrivateFolder(dir)) return dir;
  }
  const std::string dir = "/tmp/zelan-" + std::to_string(::geteuid());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    ZL_LOG(LogEngine, Error, "Cannot create the lock folder %s", dir);
    return {};
  }
  struct stat st {};
  // EEXIST above tells only that the name is taken, so type and owner are checked here; lstat()
  // shows a symlink itself, not its target.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    ZL_LOG(LogEngine, Error, "The lock folder %s is not a folder of ours", dir);
    return {};
  }
  // Ours but opened up by somebody: close it again before trusting it.
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return {};
  return isPrivateFolder(dir) ? dir : std::string{};
}

NamedLock::NamedLock(std::string name, std::string folder) {
  for (char& c : name) {
    // Names may meet after this: "a/b" and "a_b" share one lock file.
    if (c == '/' || c == '\\') c = '_';
  }
  if (name.empty() || name == "." || name == "..") name = "_" + name;
  if (folder.empty()) folder = userLockFolder();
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
