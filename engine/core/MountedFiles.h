// The mounted view of the project's files: loose files on disk with the pak files of the
// project's "Content/Paks" laid over them.
//
// A pak (PakFile.h) is mounted at a folder, its mount point; its entry "Config/DefaultGame.ini"
// mounted at "/opt/Root/ZelanLauncher/" then stands for the file
// "/opt/Root/ZelanLauncher/Config/DefaultGame.ini". Lookups through this view (exists, readBytes,
// loadText, listFiles) take a path from the last mounted pak that holds it, else from the disk:
// so a later pak overrides an earlier pak and the loose file of the same path. Paths that hold a
// ".." segment, or lie outside every mount point, are only looked up on disk.
//
// mountProjectPaks() is called once at program start, before any configuration or content is
// read: it mounts every "*.pak" below paths::projectContentDir() + "Paks/" at paths::projectDir(),
// in mountOrder(): by file name (byte order), with patch paks (whose base name ends in "_P")
// after all the others. A pak that cannot be read is skipped with a warning line.
//
// Callers read shipped data through this view: the Default layers of the settings objects,
// string tables, images and the CDN tables. Files a program writes (saved configuration, logs,
// downloads) are read from the disk directly.
//
// Threads: every function may be called from any thread. The mount table is swapped under a
// lock; a lookup that runs while paks are being mounted sees the table before or after.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng::mounted {

// True when the base name of the file (no folder, no extension) ends in "_P".
bool isPatchPak(std::string_view path);
// The paths in mount order: non-patch paks first, each group sorted by file name (byte order,
// the full path breaking ties).
std::vector<std::string> mountOrder(std::vector<std::string> pakPaths);

// Replaces the mount table by the paks below projectContentDir() + "Paks/" (recursively),
// mounted at projectDir() in mountOrder(). Returns the number of paks mounted.
int mountProjectPaks();
// Mounts one pak at `mountPoint` (a folder; "/" is added when missing) after those mounted
// already. False (nothing mounted, a warning line) when the pak cannot be read.
bool mount(const std::string& pakPath, const std::string& mountPoint);
// Forgets every mounted pak.
void unmountAll();
// Paths of the mounted paks in mount order.
std::vector<std::string> mountedPaks();
// The pak that serves `path`, empty when the path is not in any mounted pak.
std::string pakFor(const std::string& path);

// True when `path` is in a mounted pak or is a regular file on disk.
bool exists(const std::string& path);
// The whole file as bytes, from the pak that serves it or else from the disk. False (out
// emptied) when neither has it or it cannot be read; a damaged pak entry does not fall back to
// the disk.
bool readBytes(const std::string& path, std::string& out);
// readBytes() decoded like eng::files::loadText (byte-order mark, UTF-8 result).
bool loadText(const std::string& path, std::string& outUtf8);
// Names (no folder) of the regular files directly in `dir`, on disk or in a mounted pak, sorted
// by byte value without repeats.
std::vector<std::string> listFiles(const std::string& dir);

}  // namespace eng::mounted
