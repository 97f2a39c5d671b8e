/*
 * Works out the user's base folders from the environment, with the password database and fixed
 * paths as fallbacks.
 */
#include "engine/os/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace eng::os {
namespace {

bool absoluteVariable(const char* name, std::string& out) {
  const char* v = std::getenv(name);
  // An empty or relative value counts as unset, and `out` is then left alone.
  if (!v || v[0] != '/') return false;
  out = v;
  return true;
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

}  // namespace eng::os
