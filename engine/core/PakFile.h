// One pak file: a zip archive of project-relative paths ("Config/DefaultGame.ini",
// "Content/Localization/en.json"), read with libarchive.
//
// open() reads the archive's directory once and keeps an index of its regular files. An entry
// whose name is not a safe relative path (SafePath.h: absolute, "..", "." or empty segments,
// backslashes, drive letters, control characters) never enters the index: it is skipped with a
// warning (the first ten are named, the rest counted in one line), so a hostile pak cannot make
// a lookup reach outside the folder it is mounted at. Folders are not indexed; links, devices and
// encrypted entries are skipped like hostile names. When a name occurs twice, the later entry
// wins, as it would when the archive were unpacked.
//
// read() opens the archive again and streams to the entry, so a pak holds no open file between
// reads and the file can be replaced on disk (a later mount then sees the new one). A damaged
// entry (bad CRC, truncated data) makes read() fail.
//
// Threads: a PakFile is immutable after open(); every const function may be called from any
// thread at the same time (each read() uses its own archive handle).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class PakFile {
 public:
  // Reads the directory of the zip archive at `path`. nullptr (and a warning line, and the
  // reason in *error when given) when it cannot be opened or is not a readable zip archive.
  static std::unique_ptr<PakFile> open(const std::string& path, std::string* error = nullptr);

  const std::string& path() const { return path_; }
  // The indexed entry names, sorted by byte value.
  std::vector<std::string> entries() const;
  bool contains(std::string_view name) const;
  // Uncompressed size of an entry, -1 when it is not indexed.
  int64_t size(std::string_view name) const;
  // The bytes of an entry. False (out emptied) when it is not indexed or cannot be read.
  bool read(std::string_view name, std::string& out) const;

 private:
  struct Entry {
    int64_t size = 0;
    int64_t ordinal = 0;  // position among the archive's headers, counted from 0
  };
  PakFile() = default;

  std::string path_;
  std::map<std::string, Entry, std::less<>> index_;
};

}  // namespace eng
