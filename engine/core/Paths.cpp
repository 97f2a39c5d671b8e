/*
 * Builds folder names by plain concatenation from two lock-guarded settings, a root override and a
 * project name, and takes path strings apart as text. The project folder getters lead back to
 * projectDir(), which asks executableDir() and projectName() afresh, so a changed setting shows in
 * the next call while strings already returned keep their text. Those accessors hold the lock only
 * inside their own body, so the getters can call one another without locking the mutex twice.
 */
#include "engine/core/Paths.h"

#include <unistd.h>

#include <climits>
#include <mutex>

namespace eng::paths {

namespace {

struct State {
  std::mutex mutex;
  std::string rootOverride;
  std::string projectName = "ZelanLauncher";
};

// The function-local static is built on first use with thread-safe initialisation, so even a
// caller running during start-up of other globals gets a finished State.
State& state() {
  static State s;
  return s;
}

bool isSeparator(char c) {
  return c == '/' || c == '\\';
}

// Folder of /proc/self/exe with a trailing "/", read once.
const std::string& realExecutableDir() {
  static const std::string dir = [] {
    std::string buf(PATH_MAX, '\0');
    // readlink writes no terminator and returns the byte count, so the buffer is cut to n before
    // the search for the last slash. An error or empty result falls back to "./".
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n <= 0) return std::string("./");
    buf.resize(std::size_t(n));
    const std::size_t slash = buf.rfind('/');
    return slash == std::string::npos ? std::string("./") : buf.substr(0, slash + 1);
  }();
  return dir;
}

std::size_t lastSeparator(std::string_view path) {
  return path.find_last_of("/\\");
}

}  // namespace

void detail::appendSegment(std::string& out, std::string_view segment) {
  const bool endsInSeparator = !out.empty() && isSeparator(out.back());
  if (segment.empty()) {
    if (!out.empty() && !endsInSeparator) out += '/';
    return;
  }
  // Nothing is merged here: "a" plus "/b" gives "a/b", but "a/" plus "/b" gives "a//b".
  if (!out.empty() && !endsInSeparator && segment.front() != '/') out += '/';
  out += segment;
}

std::string joinList(const std::vector<std::string>& segments) {
  std::string out;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i == 0) {
      out = segments[0];
    } else {
      detail::appendSegment(out, segments[i]);
    }
  }
  return out;
}

std::string executableDir() {
  {
    // The block copies the override under the lock and releases it before the fallback, whose text
    // never changes once read.
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.rootOverride.empty()) return s.rootOverride;
  }
  return realExecutableDir();
}

void setRootOverride(const std::string& dir) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.rootOverride = dir;
  // An empty override must stay empty, because executableDir() takes that as no override; adding
  // "/" would make the file system root the launcher root.
  if (!s.rootOverride.empty() && !isSeparator(s.rootOverride.back())) s.rootOverride += '/';
}

std::string projectName() {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.projectName;
}

void setProjectName(const std::string& name) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.projectName = name;
}

std::string projectDir() {
  return executableDir() + projectName() + "/";
}
std::string projectConfigDir() {
  return projectDir() + "Config/";
}
std::string projectContentDir() {
  return projectDir() + "Content/";
}
std::string projectSavedDir() {
  return projectDir() + "Saved/";
}
std::string projectLogDir() {
  return projectSavedDir() + "Logs/";
}
std::string persistentDownloadDir() {
  return join(projectSavedDir(), "PersistentDownloadDir");
}
std::string userConfigDir() {
  return projectSavedDir() + "Config/Linux/";
}

bool isRelative(std::string_view path) {
  return path.empty() || !isSeparator(path.front());
}

std::string convertRelativeToFull(std::string_view path) {
  return convertRelativeToFull(path, executableDir());
}

std::string convertRelativeToFull(std::string_view path, std::string_view base) {
  // An empty path counts as relative and gives the base with a trailing "/".
  std::string full = isRelative(path) ? join(base, path) : std::string(path);
  for (char& c : full) {
    if (c == '\\') c = '/';
  }
  const bool absolute = !full.empty() && full.front() == '/';
  const bool trailing = full.size() > 1 && full.back() == '/';
  std::vector<std::string_view> parts;
  // The parts are views into full, so full must not change until out is built.
  const std::string_view v(full);
  std::size_t pos = 0;
  while (pos <= v.size()) {
    std::size_t next = v.find('/', pos);
    if (next == std::string_view::npos) next = v.size();
    const std::string_view seg = v.substr(pos, next - pos);
    if (seg.empty() || seg == ".") {
      // merged separator or current folder
    } else if (seg == "..") {
      // With base "/a/b/", the path "../x//y/./" drops "b" and ends as "/a/x/y/". With base "a",
      // "../../b" becomes "../b"; a kept ".." is not removed by the next one.
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!absolute) {
        parts.push_back(seg);  // a relative base that climbs above itself keeps its ".."
      }
    } else {
      parts.push_back(seg);
    }
    pos = next + 1;
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  // The parts check keeps "/a/../" at "/" instead of "//".
  if (trailing && !parts.empty()) out += '/';
  return out;
}

std::string getCleanFilename(std::string_view path) {
  const std::size_t sep = lastSeparator(path);
  return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::string getPath(std::string_view path) {
  const std::size_t sep = lastSeparator(path);
  return sep == std::string_view::npos ? std::string() : std::string(path.substr(0, sep));
}

// Only the last dot counts: "a/b.tar.gz" gives "b.tar", and ".profile" gives an empty name.
std::string getBaseFilename(std::string_view path) {
  std::string name = getCleanFilename(path);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

std::string getExtension(std::string_view path, bool includeDot) {
  // Cutting the folder off first keeps a dot in it from counting, so "v1.2/readme" has no
  // extension.
  const std::string name = getCleanFilename(path);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return std::string();
  return name.substr(includeDot ? dot : dot + 1);
}

}  // namespace eng::paths
