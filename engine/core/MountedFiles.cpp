/*
 * Serves file lookups from mounted paks first and from loose files on disk second. The mounts live
 * in a table behind a shared pointer; a change builds a new table and swaps the pointer under the
 * mutex, so a published table is not modified. A path is matched by cutting off the mount point
 * and looking up the rest as an entry name, from the newest mount to the oldest, so later mounts
 * override earlier ones.
 */
#include "engine/core/MountedFiles.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/PakFile.h"
#include "engine/core/Paths.h"
#include "engine/core/Strings.h"

namespace eng::mounted {

namespace {

struct Mount {
  std::shared_ptr<const PakFile> pak;
  std::string mountPoint;  // ends in "/"
};
using Table = std::vector<Mount>;

std::mutex gMutex;
std::shared_ptr<const Table> gTable = std::make_shared<const Table>();

std::shared_ptr<const Table> table() {
  // The lock covers only the copy of the pointer; the search itself runs without it.
  std::lock_guard lock(gMutex);
  return gTable;
}

std::string asFolder(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir.push_back('/');
  return dir;
}

// The entry name that `path` has below `mountPoint`: repeated "/" and "." segments are dropped;
// empty when the path is not below the mount point or climbs with "..".
std::string entryBelow(std::string_view path, const std::string& mountPoint) {
  // A plain prefix test that relies on the trailing "/": "/game/" does not match "/game2/a". Below
  // "/game/", the path "/game/Content//./a.txt" gives "Content/a.txt".
  if (!path.starts_with(mountPoint)) return {};
  std::string out;
  for (const std::string& segment : eng::split(path.substr(mountPoint.size()), "/", false)) {
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") return {};
    if (!out.empty()) out.push_back('/');
    out += segment;
  }
  return out;
}

// The last mounted pak holding `path`, and its entry name.
std::pair<std::shared_ptr<const PakFile>, std::string> find(const std::string& path) {
  const std::shared_ptr<const Table> mounts = table();
  for (auto it = mounts->rbegin(); it != mounts->rend(); ++it) {
    std::string name = entryBelow(path, it->mountPoint);
    // An empty name means the path is outside the mount point or is the mount point itself. The
    // returned pointer keeps the pak alive even if it is unmounted meanwhile.
    if (!name.empty() && it->pak->contains(name)) return {it->pak, std::move(name)};
  }
  return {nullptr, {}};
}

}  // namespace

bool isPatchPak(std::string_view path) {
  return eng::paths::getBaseFilename(path).ends_with("_P");
}

std::vector<std::string> mountOrder(std::vector<std::string> pakPaths) {
  std::sort(pakPaths.begin(), pakPaths.end(), [](const std::string& a, const std::string& b) {
    const bool patchA = isPatchPak(a);
    const bool patchB = isPatchPak(b);
    // Exactly one is a patch: a goes first when b is the patch, so patches are mounted last and
    // win.
    if (patchA != patchB) return patchB;
    const std::string nameA = eng::paths::getCleanFilename(a);
    const std::string nameB = eng::paths::getCleanFilename(b);
    if (nameA != nameB) return nameA < nameB;
    // Equal file names in different folders: the full path fixes the order, since std::sort does
    // not keep the input order of equal items.
    return a < b;
  });
  return pakPaths;
}

int mountProjectPaks() {
  const std::string folder = eng::paths::projectContentDir() + "Paks/";
  const std::string mountPoint = eng::paths::projectDir();
  std::vector<std::string> paths;
  for (const std::string& rel : eng::files::listFilesRecursive(folder)) {
    if (eng::iendsWith(rel, ".pak")) paths.push_back(folder + rel);
  }
  // Filled without the lock, so lookups go on with the old table while paks are opened.
  auto next = std::make_shared<Table>();
  for (const std::string& path : mountOrder(std::move(paths))) {
    std::shared_ptr<const PakFile> pak = PakFile::open(path);
    if (!pak) continue;
    ZL_LOG(LogEngine, Log, "Mounted pak %s (%d files) at %s", path,
           static_cast<int64_t>(pak->entries().size()), mountPoint);
    next->push_back(Mount{std::move(pak), mountPoint});
  }
  const int count = static_cast<int>(next->size());
  std::lock_guard lock(gMutex);
  // Replaces the whole table, so paks added by mount() are dropped as well.
  gTable = std::move(next);
  return count;
}

bool mount(const std::string& pakPath, const std::string& mountPoint) {
  std::shared_ptr<const PakFile> pak = PakFile::open(pakPath);
  if (!pak) return false;
  std::lock_guard lock(gMutex);
  // Copied under the lock; otherwise two concurrent mounts could start from the same table and one
  // entry would be lost.
  auto next = std::make_shared<Table>(*gTable);
  next->push_back(Mount{std::move(pak), asFolder(mountPoint)});
  gTable = std::move(next);
  return true;
}

void unmountAll() {
  std::lock_guard lock(gMutex);
  gTable = std::make_shared<const Table>();
}

std::vector<std::string> mountedPaks() {
  std::vector<std::string> out;
  for (const Mount& m : *table()) out.push_back(m.pak->path());
  return out;
}

std::string pakFor(const std::string& path) {
  const auto [pak, name] = find(path);
  return pak ? pak->path() : std::string();
}

bool exists(const std::string& path) {
  return find(path).first != nullptr || eng::files::exists(path);
}

bool readBytes(const std::string& path, std::string& out) {
  const auto [pak, name] = find(path);
  // A failing read of a packed entry is returned as it is; the loose file is not tried instead.
  if (pak) return pak->read(name, out);
  return eng::files::readBytes(path, out);
}

bool loadText(const std::string& path, std::string& outUtf8) {
  std::string bytes;
  if (!readBytes(path, bytes)) {
    outUtf8.clear();
    return false;
  }
  outUtf8 = eng::files::decodeText(std::move(bytes));
  return true;
}

std::vector<std::string> listFiles(const std::string& dir) {
  const std::string folder = asFolder(dir);
  // The set merges names found both on disk and in paks, and gives the result sorted.
  std::set<std::string> names;
  for (std::string& name : eng::files::listDir(folder, true, false)) names.insert(std::move(name));
  for (const Mount& m : *table()) {
    // The folder as an entry prefix below this mount point ("Content/Localization/").
    std::string prefix = entryBelow(folder, m.mountPoint);
    // An empty prefix is accepted only for the mount point itself, where the top-level entries are
    // listed.
    if (prefix.empty() && folder != m.mountPoint) continue;
    if (!prefix.empty()) prefix.push_back('/');
    for (const std::string& entry : m.pak->entries()) {
      if (!entry.starts_with(prefix)) continue;
      const std::string rest = entry.substr(prefix.size());
      // Direct children only: for the prefix "Content/", "Content/a.txt" gives "a.txt", while
      // "Content/en/b.txt" leaves "en/b.txt" and is skipped.
      if (!rest.empty() && rest.find('/') == std::string::npos) names.insert(rest);
    }
  }
  return {names.begin(), names.end()};
}

}  // namespace eng::mounted
