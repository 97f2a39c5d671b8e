/*
 * Tests a named lock that is a file in a folder, and the choice of the per-user folder it uses by
 * default. Exclusion is checked between two processes, with a forked child as the holder, and
 * between two objects in one process. The folder test changes an environment variable through a
 * scoped helper, so each case starts from the restored value.
 */
#include "engine/os/NamedLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/os/UserFolders.h"
#include "tests/support/TempDir.h"

namespace eng::os {
namespace {

// Sets an environment variable for the scope, restoring the old value afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // Copied before setenv, which may invalidate the pointer from getenv.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    // An empty optional means the variable was unset, which differs from set but empty.
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Not copied, so the name must outlive the object; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(NamedLockTest, LockHeldByAnotherProcessBlocksUntilThatProcessDies) {
  test::TempDir dir;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    NamedLock lock("ZelanLauncher", dir.path());
    const char ok = lock.tryLock() ? '1' : '0';
    // The byte tells the parent that the attempt is over. The child leaves through _exit, so it
    // runs neither the destructor of its copy of dir nor the remaining tests.
    if (::write(ready[1], &ok, 1) != 1) ::_exit(2);
    ::pause();  // held until killed
    ::_exit(0);
  }
  ::close(ready[1]);
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(ok, '1');

  NamedLock second("ZelanLauncher", dir.path());
  EXPECT_EQ(second.path(), dir.path() + "/ZelanLauncher.lock");
  EXPECT_FALSE(second.tryLock());  // zero wait: returns at once
  EXPECT_FALSE(second.isLocked());

  // The holder dies without unlocking; the kernel frees the lock.
  ::kill(child, SIGKILL);
  int status = 0;
  // kill only sends the signal; waiting for the child ensures it has ended before the lock is
  // tried again.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(second.tryLock());
  EXPECT_TRUE(second.isLocked());
}

TEST(NamedLockTest, TwoObjectsOfOneNameExcludeEachOtherUntilUnlockOrDestruction) {
  test::TempDir dir;
  auto first = std::make_unique<NamedLock>("Name/With\\Separators", dir.path());
  EXPECT_EQ(first->path(), dir.path() + "/Name_With_Separators.lock");
  ASSERT_TRUE(first->tryLock());
  EXPECT_TRUE(first->tryLock());  // holding it already
  NamedLock other("Name/With\\Separators", dir.path());
  EXPECT_FALSE(other.tryLock());
  first->unlock();
  EXPECT_TRUE(other.tryLock());
  other.unlock();
  ASSERT_TRUE(first->tryLock());
  // Destruction while holding the lock must free it just as unlock does.
  first.reset();
  EXPECT_TRUE(other.tryLock());
}

TEST(NamedLockTest, LockFolderIsPrivateToTheUser) {
  test::TempDir dir;
  const std::string open = dir.path() + "/open";
  const std::string closed = dir.path() + "/closed";
  ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
  // mkdir applies the umask, so 0777 under 022 would give 0755; chmod sets the exact mode.
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  ASSERT_EQ(::mkdir(closed.c_str(), 0700), 0);
  const std::string fallback = "/tmp/zelan-" + std::to_string(::geteuid());
  struct Case {
    std::string runtimeDir;
    std::string expected;
  };
  const Case cases[] = {
      {closed, closed},
      {open, fallback},  // others could write there
      {dir.path() + "/missing", fallback},
      {"relative/dir", fallback},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.runtimeDir);
    ScopedEnv env("XDG_RUNTIME_DIR", c.runtimeDir);
    EXPECT_EQ(runtimeFolder(), c.expected);
  }
  struct stat st {};
  // lstat does not follow a symbolic link, so a link to a folder would fail the check.
  ASSERT_EQ(::lstat(fallback.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  ScopedEnv env("XDG_RUNTIME_DIR", closed);
  NamedLock lock("ZelanLauncher");
  EXPECT_EQ(lock.path(), closed + "/ZelanLauncher.lock");
  ASSERT_TRUE(lock.tryLock());
  ASSERT_EQ(::stat(lock.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace eng::os
