/*
 * Serves one INI section from a map of parsed files keyed by path text, so objects with the same
 * path share an entry and see each other's sets before any flush.
 */
#include "analytics/QuillStateFile.h"

#include "engine/core/Config.h"
#include "engine/core/Files.h"
#include "engine/core/Paths.h"

#include <map>
#include <mutex>

namespace quill {

namespace {

struct CachedFile {
  eng::IniFile ini;
  bool dirty = false;
};

std::mutex gCacheMutex;
std::map<std::string, CachedFile>& cache() {
  static std::map<std::string, CachedFile> files;
  return files;
}

// The cached copy of `path`, read from disk on first use. Call with gCacheMutex held.
CachedFile& cached(const std::string& path) {
  auto [it, inserted] = cache().try_emplace(path);
  // A missing file still leaves an empty entry, so one created on disk later goes unnoticed until
  // the cache is cleared.
  if (inserted && eng::files::exists(path)) it->second.ini.load(path);
  return it->second;
}

}  // namespace

std::string QuillStateFile::defaultPath() {
  return eng::paths::projectSavedDir() + "Config/" + kFileName;
}

QuillStateFile::QuillStateFile(std::string path) : path_(std::move(path)) {}

std::optional<std::string> QuillStateFile::get(const std::string& key) const {
  std::lock_guard lock(gCacheMutex);
  const std::string* value = cached(path_).ini.get(kSection, key);
  if (!value) return std::nullopt;
  // Copied while the lock is held, because the pointer leads into the shared cache, which another
  // thread may change afterwards.
  return *value;
}

void QuillStateFile::set(const std::string& key, const std::string& value) {
  std::lock_guard lock(gCacheMutex);
  CachedFile& file = cached(path_);
  const std::string* old = file.ini.get(kSection, key);
  if (old && *old == value) return;
  file.ini.set(kSection, key, value);
  file.dirty = true;
}

void QuillStateFile::flush() {
  std::lock_guard lock(gCacheMutex);
  CachedFile& file = cached(path_);
  // A failed save leaves dirty set, so the next flush tries again.
  if (file.dirty && file.ini.save(path_)) file.dirty = false;
}

void QuillStateFile::forgetAllForTesting() {
  std::lock_guard lock(gCacheMutex);
  // Sets not yet flushed are dropped here.
  cache().clear();
}

}  // namespace quill
