// The statvfs() backend of the disk-space query (DiskSpace.h): walks up from the folder to the
// nearest existing ancestor and asks the kernel about its volume. Stateless; any thread.
#pragma once

#include "engine/os/DiskSpace.h"

namespace eng::os {

class StatvfsDiskSpace : public DiskSpaceSource {
 public:
  bool query(const std::string& folder, DiskSpace& out) override;
};

}  // namespace eng::os
