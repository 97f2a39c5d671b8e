/*
 * Indexes a zip archive in one pass over its headers and later streams single entries out of it by
 * position. open() numbers the headers and keeps the name, size and number of each accepted entry;
 * read() opens the archive afresh and steps through the same headers up to that number. Both
 * passes must therefore count headers and derive names in the same way.
 */
#include "engine/core/PakFile.h"

#include <archive.h>
#include <archive_entry.h>

#include "engine/core/Log.h"
#include "engine/core/SafePath.h"

namespace eng {

namespace {

constexpr int kNamedRefusals = 10;

// An archive handle for reading one zip file; freed with the object.
class Reader {
 public:
  // The handle is null when libarchive cannot allocate it; open() then returns false and error()
  // gives its fallback text.
  Reader() : a_(archive_read_new()) {}
  ~Reader() {
    if (a_) archive_read_free(a_);
  }
  // A copy would free the same handle twice.
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  bool open(const std::string& path) {
    if (!a_) return false;
    // The seekable reader takes names and sizes from the central directory, so entries written
    // with a trailing data descriptor have their true sizes too.
    archive_read_support_format_zip_seekable(a_);
    return archive_read_open_filename(a_, path.c_str(), 64 * 1024) == ARCHIVE_OK;
  }
  archive* get() const { return a_; }
  // Returns a copy because libarchive's text belongs to the handle and goes away with it.
  std::string error() const {
    const char* e = a_ ? archive_error_string(a_) : nullptr;
    return e ? e : "unknown error";
  }

 private:
  archive* a_;
};

// Falls back to the raw name bytes when there is no UTF-8 form; a missing name becomes "", which
// open() refuses as unsafe.
std::string entryName(archive_entry* e) {
  const char* name = archive_entry_pathname_utf8(e);
  if (!name) name = archive_entry_pathname(e);
  return name ? name : "";
}

}  // namespace

std::unique_ptr<PakFile> PakFile::open(const std::string& path, std::string* error) {
  const auto fail = [&](const std::string& why) -> std::unique_ptr<PakFile> {
    ZL_LOG(LogEngine, Warning, "Pak cannot be read: %s (%s)", path, why);
    if (error) *error = why;
    return nullptr;
  };
  Reader reader;
  if (!reader.open(path)) return fail(reader.error());

  std::unique_ptr<PakFile> pak(new PakFile());
  pak->path_ = path;
  int refused = 0;
  int64_t ordinal = 0;
  archive_entry* e = nullptr;
  // The number also advances on `continue`, so folders and refused entries count: with a folder at
  // 0 and a refused link at 1, the next file gets 2 and read() fetches three headers to reach it.
  for (;; ++ordinal) {
    const int r = archive_read_next_header(reader.get(), &e);
    if (r == ARCHIVE_EOF) break;
    // Warnings pass; anything worse drops the whole pak, including entries already indexed.
    if (r < ARCHIVE_WARN) return fail(reader.error());
    const std::string name = entryName(e);
    const auto type = archive_entry_filetype(e);
    // Tested before the name, since a folder name ending in "/" would be refused as unsafe and
    // logged.
    if (type == AE_IFDIR) continue;
    const char* why = nullptr;
    if (!paths::isSafeRelativePath(name)) {
      why = "unsafe name";
    } else if (type != AE_IFREG) {
      why = "not a regular file";
    } else if (archive_entry_is_encrypted(e)) {
      why = "encrypted";
    }
    if (why) {
      if (refused < kNamedRefusals) {
        ZL_LOG(LogEngine, Warning, "Pak %s: entry \"%s\" skipped (%s)", path, name, why);
      }
      ++refused;
      continue;
    }
    Entry entry;
    // An indexed entry can have size -1 too, when the archive states none; contains() tells the
    // two cases apart.
    entry.size = archive_entry_size_is_set(e) ? archive_entry_size(e) : -1;
    entry.ordinal = ordinal;
    pak->index_[name] = entry;
  }
  if (refused > kNamedRefusals) {
    ZL_LOG(LogEngine, Warning, "Pak %s: %d entries skipped in all", path, refused);
  }
  return pak;
}

std::vector<std::string> PakFile::entries() const {
  std::vector<std::string> out;
  out.reserve(index_.size());
  for (const auto& [name, entry] : index_) out.push_back(name);
  return out;
}

bool PakFile::contains(std::string_view name) const {
  return index_.find(name) != index_.end();
}

int64_t PakFile::size(std::string_view name) const {
  const auto it = index_.find(name);
  return it == index_.end() ? -1 : it->second.size;
}

bool PakFile::read(std::string_view name, std::string& out) const {
  out.clear();
  const auto it = index_.find(name);
  if (it == index_.end()) return false;
  const auto fail = [&](const std::string& why) {
    ZL_LOG(LogEngine, Warning, "Pak %s: entry %s cannot be read (%s)", path_, std::string(name),
           why);
    // Chunks read before the failure may already be in `out`.
    out.clear();
    return false;
  };
  Reader reader;
  if (!reader.open(path_)) return fail(reader.error());
  archive_entry* e = nullptr;
  for (int64_t ordinal = 0; ordinal <= it->second.ordinal; ++ordinal) {
    const int r = archive_read_next_header(reader.get(), &e);
    if (r == ARCHIVE_EOF || r < ARCHIVE_WARN) return fail("the archive changed: " + reader.error());
  }
  // A file replaced on disk may hold another entry at this position; its bytes must not be
  // returned under the requested name.
  if (entryName(e) != name) return fail("the archive changed since it was mounted");
  // An unknown size of -1 would turn into a huge std::size_t here.
  if (it->second.size > 0) out.reserve(std::size_t(it->second.size));
  char buf[64 * 1024];
  for (;;) {
    const la_ssize_t n = archive_read_data(reader.get(), buf, sizeof buf);
    if (n < 0) return fail(reader.error());
    if (n == 0) break;
    out.append(buf, std::size_t(n));
  }
  return true;
}

}  // namespace eng
