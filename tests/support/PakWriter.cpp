/*
 * Writes in-memory entries, in list order, to a new zip at the given path through libarchive, and
 * returns false once an open, write or close fails.
 */
#include "tests/support/PakWriter.h"

#include <archive.h>
#include <archive_entry.h>

#include "engine/core/Files.h"
#include "engine/core/Paths.h"

namespace test {

bool writePak(const std::string& path, const std::vector<PakEntry>& entries) {
  eng::files::makeDirs(eng::paths::getPath(path));
  eng::files::remove(path);
  archive* a = archive_write_new();
  if (!a) return false;
  bool ok = archive_write_set_format_zip(a) == ARCHIVE_OK &&
            archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK;
  for (const PakEntry& e : entries) {
    if (!ok) break;
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    // For a symlink, bytes holds the link target, so the size is 0 and no data follows the header.
    if (e.symlink) {
      archive_entry_set_filetype(entry, AE_IFLNK);
      archive_entry_set_symlink(entry, e.bytes.c_str());
      archive_entry_set_perm(entry, 0777);
      archive_entry_set_size(entry, 0);
      ok = archive_write_header(a, entry) == ARCHIVE_OK;
    } else {
      archive_entry_set_filetype(entry, AE_IFREG);
      archive_entry_set_perm(entry, 0644);
      archive_entry_set_size(entry, static_cast<la_int64_t>(e.bytes.size()));
      // An empty file ends with its header; a short write counts as failure.
      ok = archive_write_header(a, entry) == ARCHIVE_OK &&
           (e.bytes.empty() ||
            archive_write_data(a, e.bytes.data(), e.bytes.size()) == la_ssize_t(e.bytes.size()));
    }
    archive_entry_free(entry);
  }
  // Close comes before && so that it runs even after a failed entry; it writes the zip's central
  // directory, so its own failure also fails the call.
  ok = archive_write_close(a) == ARCHIVE_OK && ok;
  archive_write_free(a);
  return ok;
}

}  // namespace test
