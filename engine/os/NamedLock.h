// A system-wide named lock: at most one holder among all processes of the user.
//
// The lock is an exclusive flock() on "<folder>/<name>.lock". The folder is the user's runtime
// folder (runtimeFolder() of UserFolders.h: private to the user, never a shared world-writable
// place), so another user cannot create or hold the lock file first.
//
// tryLock() never waits. The lock is held until unlock() or the object's destruction; when the
// process dies in any way the kernel closes the descriptor and frees the lock. The lock file
// stays in place (deleting it would let two processes lock two different files of one name).
//
// Threads: one object per thread; flock locks belong to the open file, so two NamedLock objects
// of one name exclude each other even inside one process.
#pragma once

#include <string>

namespace eng::os {

class NamedLock {
 public:
  // `folder` empty: the per-user folder above. `name` is used as a file name; "/" and "\" in it
  // become "_".
  explicit NamedLock(std::string name, std::string folder = {});
  ~NamedLock();
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

  // Takes the lock without waiting. True when this object holds it (also when it already did).
  bool tryLock();
  void unlock();
  bool isLocked() const { return fd_ >= 0; }

  // The lock file's path (empty when no safe folder could be had).
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace eng::os
