/*
 * Both query functions go through one atomic source pointer that is read afresh on each call, so a
 * newly installed source serves the next query; null selects a function-local static backend.
 */
#include "engine/os/DiskSpace.h"

#include <atomic>

#include "engine/os/StatvfsDiskSpace.h"

namespace eng::os {
namespace {

std::atomic<DiskSpaceSource*> gSource{nullptr};

DiskSpaceSource& source() {
  static StatvfsDiskSpace real;
  DiskSpaceSource* s = gSource.load();
  return s ? *s : real;
}

}  // namespace

void setDiskSpaceSource(DiskSpaceSource* s) {
  gSource.store(s);
}

bool queryDiskSpace(const std::string& folder, DiskSpace& out) {
  return source().query(folder, out);
}

int64_t availableDiskSpace(const std::string& folder) {
  DiskSpace space;
  return queryDiskSpace(folder, space) ? space.availableBytes : -1;
}

}  // namespace eng::os
