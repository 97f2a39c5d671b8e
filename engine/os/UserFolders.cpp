#include "engine/os/UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "engine/core/Log.h"

namespace eng::os {
namespace {

bool absoluteVariable(const char* name, std::string& out) {
  const char* v = std::getenv(name);
  // An empty or relative value counts as unset, and `out` is then left alone.
  if (!v || v[0] != '/') return false;
  out = v;
  return true;
}

// A real folder (not a symlink) owned by us that no other user may write into.
bool isPrivateFolder(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

std::string homeFolder() {
  std::string home;
  if (absoluteVariable("HOME", home)) return home;
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
    return pw->pw_dir;
  }
  return "/";
}

std::string configHome() {
  std::string dir;
  if (absoluteVariable("XDG_CONFIG_HOME", dir)) return dir;
  const std::string home = homeFolder();
  // A home of "/" is dropped to avoid "//.config"; the result is "/.config".
  return (home == "/" ? std::string() : home) + "/.config";
}

std::string dataHome() {
  std::string dir;
  if (absoluteVariable("XDG_DATA_HOME", dir)) return dir;
  const std::string home = homeFolder();
  return (home == "/" ? std::string() : home) + "/.local/share";
}

std::string runtimeFolder() {
  std::string runtime;
  if (absoluteVariable("XDG_RUNTIME_DIR", runtime) && isPrivateFolder(runtime)) {
    while (runtime.size() > 1 && runtime.back() == '/') runtime.pop_back();
    return runtime;
  }
  const std::string dir = "/tmp/zelan-" + std::to_string(::geteuid());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    ZL_LOG(LogEngine, Error, "Cannot create the runtime folder %s", dir);
    return {};
  }
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    ZL_LOG(LogEngine, Error, "The runtime folder %s is not a folder of ours", dir);
    return {};
  }
  // Ours but opened up by somebody: close it again before trusting it.
  if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return {};
  return isPrivateFolder(dir) ? dir : std::string{};
}

}  // namespace eng::os
