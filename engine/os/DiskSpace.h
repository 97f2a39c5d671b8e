// Free space of the volume that holds a folder.
//
// The folder need not exist yet (a game folder before its first download): the nearest existing
// ancestor is asked instead, which lies on the volume the folder will be created on. A relative
// path is taken from the current folder. Any thread.
#pragma once

#include <cstdint>
#include <string>

namespace eng::os {

struct DiskSpace {
  int64_t availableBytes = 0;  // free bytes an ordinary user may fill
  int64_t freeBytes = 0;       // free bytes including those kept for the superuser
  int64_t totalBytes = 0;      // size of the volume
};

// False when the path is empty or no ancestor can be queried.
bool queryDiskSpace(const std::string& folder, DiskSpace& out);
// availableBytes of queryDiskSpace(), or -1 when the query fails.
int64_t availableDiskSpace(const std::string& folder);

}  // namespace eng::os
