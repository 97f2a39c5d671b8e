/*
 * Keeps typed values in a JSON file two levels deep: the outer members are whole key paths, the
 * inner ones value names, each holding an object with "type" and "data". Reads take a shared lock,
 * parse the file and search it. Setters and deletions hand a callback to modify(), which locks
 * exclusively, loads the store, runs the callback and passes the new text to Registry::write().
 * Paths go through normalizeKey() before they are compared. An object holds just its file path, so
 * nothing is cached between calls.
 */
#include "engine/os/Registry.h"

#include "engine/os/UserFolders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Strings.h"

namespace eng::os {
namespace {

constexpr const char* kTypeString = "REG_SZ";
constexpr const char* kTypeDword = "REG_DWORD";

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".", so the result can be passed to stat()
// and open() as it is.
std::string folderOf(const std::string& path) {
  const size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

// Creates `dir` and its missing parents; new folders are private (0700).
bool makePrivateDirs(const std::string& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const std::string parent = folderOf(dir);
  // The recursion ends at "/" or ".", which folderOf() maps to themselves.
  if (parent != dir && !makePrivateDirs(parent)) return false;
  // EEXIST counts as success because another process may create the folder between the stat()
  // above and this call.
  return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// An flock on "<file>.lock" for the life of the object.
class FileLock {
 public:
  FileLock(const std::string& path, bool exclusive) {
    // Just writers create the folder; a read must not leave an empty one behind.
    if (exclusive) makePrivateDirs(folderOf(path));
    // The lock has its own file because write() replaces the store by rename, and a lock on the
    // store itself would stay with the replaced file. O_CLOEXEC keeps started programs from
    // inheriting the descriptor and with it the lock.
    fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return;
    // The body is empty on purpose: a wait broken off by a signal is simply started again.
    while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

enum class Load { Ok, Missing, Corrupt };

// `store` is an object whatever the result, so modify() can add to it directly when the file is
// missing.
Load loadStore(const std::string& path, Json& store) {
  store = Json::object();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Load::Missing : Load::Corrupt;
  std::string text;
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, size_t(n));
  }
  ::close(fd);
  Json parsed;
  if (!parseJson(text, parsed) || !parsed.is_object()) return Load::Corrupt;
  store = std::move(parsed);
  return Load::Ok;
}

// The member of `object` named `name` ignoring ASCII case, or nullptr.
Json* findMember(Json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  for (auto& [k, v] : object.items()) {
    if (iequals(k, name)) return &v;
  }
  return nullptr;
}
const Json* findMember(const Json& object, std::string_view name) {
  // The other overload only searches, so casting const away changes nothing, and the result is
  // const again on return.
  return findMember(const_cast<Json&>(object), name);
}

void eraseMember(Json& object, std::string_view name) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (iequals(it.key(), name)) {
      // Erasing invalidates the iterator, so the loop must end here.
      object.erase(it);
      return;
    }
  }
}

// Accepts just the two forms the setters write and leaves `out` alone otherwise. A number must be
// an unsigned integer that fits 32 bits: 4294967295 passes, 4294967296 and -1 do not.
bool toValue(const Json& j, Registry::Value& out) {
  if (!j.is_object()) return false;
  const Json* type = findMember(j, "type");
  const Json* data = findMember(j, "data");
  if (!type || !type->is_string() || !data) return false;
  if (type->get<std::string>() == kTypeString && data->is_string()) {
    out = {Registry::Type::String, data->get<std::string>(), 0};
    return true;
  }
  if (type->get<std::string>() == kTypeDword && data->is_number_unsigned() &&
      data->get<uint64_t>() <= 0xFFFFFFFFull) {
    out = {Registry::Type::Dword, {}, uint32_t(data->get<uint64_t>())};
    return true;
  }
  return false;
}

}  // namespace

Registry::Registry(std::string filePath) : path_(filePath.empty() ? defaultPath() : filePath) {}

std::string Registry::defaultPath() {
  return configHome() + "/ZelanLauncher/registry.json";
}

std::string Registry::normalizeKey(std::string_view key) {
  std::string out;
  for (const std::string& part : split(std::string(key), "\\", false)) {
    // The root name is dropped only while nothing has been kept: "hkcu\Software\HKCU" becomes
    // "Software\HKCU". "HKCU" alone becomes the empty path, which stands for the root.
    if (out.empty() && (iequals(part, "HKEY_CURRENT_USER") || iequals(part, "HKCU"))) continue;
    if (!out.empty()) out += '\\';
    out += part;
  }
  return out;
}

// Called through modify(), with the exclusive lock held. On failure up to the rename, the
// temporary file is removed and the old store stays in place.
bool Registry::write(const std::string& text) const {
  const std::string dir = folderOf(path_);
  if (!makePrivateDirs(dir)) return false;
  // The temporary file lies beside the target because rename() cannot cross file systems.
  std::string tmp = path_ + ".XXXXXX";
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);  // created with mode 0600
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0600) == 0;
  for (size_t done = 0; ok && done < text.size();) {
    // write() may take only part of the text, so `done` marks where the next round continues.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
    } else {
      done += size_t(n);
    }
  }
  // The data must reach the disk before the rename; otherwise a crash could leave the new name on
  // incomplete content.
  ok = ok && ::fsync(fd) == 0;
  // close() stands first so that it also runs after an earlier failure.
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(tmp.c_str(), path_.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    ZL_LOG(LogEngine, Error, "Cannot write the registry file %s", path_);
    return false;
  }
  // Syncing the folder makes the rename itself durable. The new store is already in place, so a
  // failure here does not change the result.
  if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

namespace {

// One locked read-modify-write of the store. `change` returns false to leave the file alone.
bool modify(const std::string& path, const std::function<bool(Json&)>& change,
            const std::function<bool(const std::string&)>& write) {
  // Held until the function returns, past the write. If it were released after loading, two
  // processes could start from the same store and the later rename would drop the other's change.
  FileLock lock(path, true);
  Json store;
  if (loadStore(path, store) == Load::Corrupt) {
    ZL_LOG(LogEngine, Warning, "The registry file %s is unreadable; it is kept as %s.corrupt", path,
           path);
    ::rename(path.c_str(), (path + ".corrupt").c_str());
    store = Json::object();
  }
  // Nothing to change is a success, which is why deleting an absent value returns true.
  if (!change(store)) return true;
  // By default dump() throws on invalid UTF-8; `replace` substitutes such bytes instead. Key paths
  // and value names need this, as the setters sanitise only the string data.
  return write(store.dump(2, ' ', false, Json::error_handler_t::replace) + "\n");
}

}  // namespace

bool Registry::getValue(std::string_view key, std::string_view name, Value& out) const {
  FileLock lock(path_, false);
  Json store;
  if (loadStore(path_, store) != Load::Ok) return false;
  const Json* k = findMember(store, normalizeKey(key));
  // A missing key and a missing value both end as a null `v`, and so as false.
  const Json* v = k ? findMember(*k, name) : nullptr;
  return v && toValue(*v, out);
}

bool Registry::getString(std::string_view key, std::string_view name, std::string& out) const {
  Value v;
  if (!getValue(key, name, v) || v.type != Type::String) return false;
  // `out` is assigned only after both checks, so a caller's preset default survives a failed read.
  out = std::move(v.string);
  return true;
}

bool Registry::getDword(std::string_view key, std::string_view name, uint32_t& out) const {
  Value v;
  if (!getValue(key, name, v) || v.type != Type::Dword) return false;
  out = v.dword;
  return true;
}

namespace {

// Paths are stored flat: "A\B" becomes one member of that name, and no member "A" is made. A
// member that is not an object is replaced by an empty one. The reference points into `store`, so
// use it before adding or erasing keys.
Json& keyObject(Json& store, const std::string& key) {
  if (Json* k = findMember(store, key); k && k->is_object()) return *k;
  eraseMember(store, key);
  store[key] = Json::object();
  return store[key];
}

void putValue(Json& keyObj, std::string_view name, Json value) {
  if (Json* v = findMember(keyObj, name)) {
    *v = std::move(value);  // the first spelling of the name stays
  } else {
    keyObj[std::string(name)] = std::move(value);
  }
}

}  // namespace

// modify() is a free function and cannot reach the private write(), hence the lambda that passes
// it in.
bool Registry::setString(std::string_view key, std::string_view name, std::string_view value) {
  const std::string k = normalizeKey(key);
  Json v = {{"type", kTypeString}, {"data", sanitizeUtf8(std::string(value))}};
  return modify(
      path_,
      [&](Json& store) {
        putValue(keyObject(store, k), name, v);
        return true;
      },
      [this](const std::string& t) { return write(t); });
}

bool Registry::setDword(std::string_view key, std::string_view name, uint32_t value) {
  const std::string k = normalizeKey(key);
  // A uint32_t becomes an unsigned JSON number, the kind toValue() insists on.
  Json v = {{"type", kTypeDword}, {"data", value}};
  return modify(
      path_,
      [&](Json& store) {
        putValue(keyObject(store, k), name, v);
        return true;
      },
      [this](const std::string& t) { return write(t); });
}

bool Registry::deleteValue(std::string_view key, std::string_view name) {
  const std::string k = normalizeKey(key);
  return modify(
      path_,
      [&](Json& store) {
        Json* obj = findMember(store, k);
        // Returning false skips rewriting the file when there is nothing to delete.
        if (!obj || !obj->is_object() || !findMember(*obj, name)) return false;
        eraseMember(*obj, name);
        return true;
      },
      [this](const std::string& t) { return write(t); });
}

bool Registry::deleteKey(std::string_view key) {
  const std::string k = normalizeKey(key);
  if (k.empty()) return false;  // never the whole store
  return modify(
      path_,
      [&](Json& store) {
        bool changed = false;
        for (auto it = store.begin(); it != store.end();) {
          const std::string& name = it.key();
          // The separator test keeps siblings apart. For "A\B" (length 3), "a\b\C" has "\" at
          // index 3 and goes, while "A\BC" has "C" there and stays.
          const bool below =
              iequals(name, k) || (name.size() > k.size() && name[k.size()] == '\\' &&
                                   iequals(std::string_view(name).substr(0, k.size()), k));
          if (below) {
            // erase() returns the next entry, so only the other branch advances. `name` refers
            // into the erased entry and must not be used after this.
            it = store.erase(it);
            changed = true;
          } else {
            ++it;
          }
        }
        return changed;
      },
      [this](const std::string& t) { return write(t); });
}

// Compares in the same way as deleteKey(): once "A\B" is set, "A" exists too, though no member has
// that name.
bool Registry::keyExists(std::string_view key) const {
  FileLock lock(path_, false);
  Json store;
  if (loadStore(path_, store) != Load::Ok) return false;
  const std::string k = normalizeKey(key);
  if (k.empty()) return true;  // the root
  for (auto& [name, v] : store.items()) {
    // A key exists when it was created, or when some key below it was.
    if (iequals(name, k) || (name.size() > k.size() && name[k.size()] == '\\' &&
                             iequals(std::string_view(name).substr(0, k.size()), k))) {
      return true;
    }
  }
  return false;
}

// Lists names without checking their entries, so it can include one that getValue() refuses. A
// missing key or store gives an empty list.
std::vector<std::string> Registry::valueNames(std::string_view key) const {
  std::vector<std::string> names;
  FileLock lock(path_, false);
  Json store;
  if (loadStore(path_, store) != Load::Ok) return names;
  if (const Json* k = findMember(store, normalizeKey(key)); k && k->is_object()) {
    for (auto& [name, v] : k->items()) names.push_back(name);
  }
  return names;
}

}  // namespace eng::os
