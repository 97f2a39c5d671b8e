// Harness processes: a file-size limit that makes a write past it fail like a full disk.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstdio>

namespace test {

// Limits every file this process writes to `bytes` (RLIMIT_FSIZE). SIGXFSZ is ignored, so a
// write past the limit fails with EFBIG instead of killing the process. False (after perror)
// when the limit cannot be set.
inline bool limitFileSize(int64_t bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
    std::perror("setrlimit");
    return false;
  }
  return true;
}

}  // namespace test
