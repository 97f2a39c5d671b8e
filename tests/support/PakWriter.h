// Writes pak files (zip archives) for tests, with libarchive's writer.
//
// Entry names are stored exactly as given, so a test can build hostile paks ("../x", "/etc/x")
// that no ordinary archiver would write.
//
//   test::writePak(dir.file("ZelanLauncher/Content/Paks/pakchunk0-Base.pak"),
//                  {{"Config/DefaultGame.ini", "[Section]\nKey=1\n"}});
#pragma once

#include <string>
#include <vector>

namespace test {

struct PakEntry {
  std::string name;
  std::string bytes;     // the file's content, or the link target of a symbolic link
  bool symlink = false;  // a symbolic-link entry instead of a regular file
};

// Writes the entries in order into a new zip archive at `path` (replacing it, creating folders).
// False when the archive cannot be written.
bool writePak(const std::string& path, const std::vector<PakEntry>& entries);

}  // namespace test
