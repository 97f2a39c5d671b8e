#include "engine/os/StatvfsDiskSpace.h"

#include <sys/statvfs.h>

#include <cerrno>

namespace eng::os {

bool StatvfsDiskSpace::query(const std::string& folder, DiskSpace& out) {
  if (folder.empty()) return false;
  std::string path = folder;
  for (;;) {
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) == 0) {
      const auto unit = int64_t(st.f_frsize ? st.f_frsize : st.f_bsize);
      out.availableBytes = int64_t(st.f_bavail) * unit;
      out.freeBytes = int64_t(st.f_bfree) * unit;
      out.totalBytes = int64_t(st.f_blocks) * unit;
      return true;
    }
    if (errno != ENOENT && errno != ENOTDIR) return false;
    // Up one level: drop trailing separators, then the last component.
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t cut = path.find_last_of('/');
    if (cut == std::string::npos) {
      if (path == ".") return false;
      path.assign(1, '.');  // a relative path: its first component lies in the current folder
    } else {
      path = cut == 0 ? "/" : path.substr(0, cut);
    }
  }
}

}  // namespace eng::os
