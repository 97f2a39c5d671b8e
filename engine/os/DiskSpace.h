// Free space of the volume that holds a folder.
//
// The folder need not exist yet (a game folder before its first download): the nearest existing
// ancestor is asked instead, which lies on the volume the folder will be created on. A relative
// path is taken from the current folder.
//
// Seam: the query goes through the installed DiskSpaceSource, by default the statvfs() backend
// (StatvfsDiskSpace.h). Tests of code that reacts to a full disk install a source of their own;
// the installer keeps it alive until it is replaced. Any thread; the source must then be
// thread-safe too.
#pragma once

#include <cstdint>
#include <string>

namespace eng::os {

struct DiskSpace {
  int64_t availableBytes = 0;  // free bytes an ordinary user may fill
  int64_t freeBytes = 0;       // free bytes including those kept for the superuser
  int64_t totalBytes = 0;      // size of the volume
};

class DiskSpaceSource {
 public:
  virtual ~DiskSpaceSource() = default;
  // The space of the volume of `folder` (see above); false when it cannot be had.
  virtual bool query(const std::string& folder, DiskSpace& out) = 0;
};

// Installs `source`; nullptr restores the statvfs() backend.
void setDiskSpaceSource(DiskSpaceSource* source);

// False when the path is empty or no ancestor can be queried.
bool queryDiskSpace(const std::string& folder, DiskSpace& out);
// availableBytes of queryDiskSpace(), or -1 when the query fails.
int64_t availableDiskSpace(const std::string& folder);

}  // namespace eng::os
