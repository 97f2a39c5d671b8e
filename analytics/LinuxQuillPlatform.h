// Linux backend of the SDK's platform facts: the clock of eng::clock(), GUIDs from the system's
// random source, the first non-loopback interface's MAC address from /sys/class/net, the CPU
// from /proc/cpuinfo, the GPU vendor from /sys/class/drm, the kernel version from uname(), the
// locale from LC_ALL / LC_MESSAGES / LANG. A headless program has no game viewport; the program
// that shows a window tells its size with setViewportSize(). Thread-safe.
#pragma once

#include "analytics/QuillPlatform.h"

#include <mutex>

namespace quill {

class LinuxQuillPlatform : public IQuillPlatform {
 public:
  int64_t unixSeconds() override;
  std::string newGuid() override;
  std::vector<uint8_t> macAddress() override;
  std::string cpuVendor() override;
  std::string cpuBrand() override;
  std::string gpuBrand() override;
  std::optional<QuillOsVersion> osVersion() override;
  std::string userLocale() override;
  std::optional<QuillViewportSize> viewportSize() override;

  void setViewportSize(std::optional<QuillViewportSize> size);

  // Pure helpers of the backend, visible for tests.
  // The value of the first "key : value" line of a /proc/cpuinfo text.
  static std::string cpuInfoValue(const std::string& cpuinfo, const std::string& key);
  // "en_US.UTF-8" -> "en-US"; "C" and "POSIX" give "".
  static std::string localeFromPosix(const std::string& posix);
  // "6.1.0-13-amd64" with machine "x86_64" -> {6, 1, 0, 0, 0, true}.
  static std::optional<QuillOsVersion> versionFromUname(const std::string& release,
                                                        const std::string& machine);

 private:
  std::mutex mutex_;
  std::optional<QuillViewportSize> viewport_;
};

// The real backend of this process.
LinuxQuillPlatform& linuxPlatform();

}  // namespace quill
