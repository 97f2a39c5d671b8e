// Platform facts the analytics SDK reports: time, GUIDs, the MAC address, CPU/GPU/OS texts, the
// locale and the game viewport size.
//
// One interface, one backend per platform (LinuxQuillPlatform). The SDK asks quill::platform()
// on whatever thread builds a document, so backends must be thread-safe. Tests install fixed
// values with setPlatform(); the caller keeps the object alive until it is replaced.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quill {

struct QuillOsVersion {
  int major = 0;
  int minor = 0;
  int build = 0;
  int servicePackMajor = 0;
  int servicePackMinor = 0;
  bool is64Bit = true;
};

struct QuillViewportSize {
  double width = 0;
  double height = 0;
};

class IQuillPlatform {
 public:
  virtual ~IQuillPlatform() = default;
  // Current UTC time as whole seconds since 1970-01-01 00:00:00.
  virtual int64_t unixSeconds() = 0;
  // A new random GUID as 32 upper-case hexadecimal digits.
  virtual std::string newGuid() = 0;
  // The machine's MAC address bytes; empty when there is none.
  virtual std::vector<uint8_t> macAddress() = 0;
  virtual std::string cpuVendor() = 0;
  virtual std::string cpuBrand() = 0;
  // Brand of the primary GPU; empty when unknown.
  virtual std::string gpuBrand() = 0;
  // Operating-system version; nullopt when the system gives none.
  virtual std::optional<QuillOsVersion> osVersion() = 0;
  // The user's default locale name as a language-region code ("en-US"); empty when none.
  virtual std::string userLocale() = 0;
  // Size of the game viewport; nullopt when there is none.
  virtual std::optional<QuillViewportSize> viewportSize() = 0;
};

// The process's platform (the real backend unless a test installed another).
IQuillPlatform& platform();
// Installs `p`; nullptr restores the real backend.
void setPlatform(IQuillPlatform* p);

}  // namespace quill
