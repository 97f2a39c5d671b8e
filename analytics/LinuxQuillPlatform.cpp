/*
 * Answers the SDK's questions about the machine by reading small kernel files, calling uname() and
 * looking at environment variables. Callers get a backend from platform(): the installed
 * replacement or, when none is set, the one Linux object of the process. The hardware and version
 * queries read the system afresh on each call; the viewport size is the object's only member state
 * and sits behind its mutex. A fact that cannot be found comes back as an empty string, an empty
 * vector or nullopt.
 */
#include "analytics/LinuxQuillPlatform.h"

#include "engine/core/Files.h"
#include "engine/core/Strings.h"
#include "engine/core/Time.h"

#include <sys/utsname.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <random>

namespace quill {

namespace {
// Null means that no replacement is installed. The pointer is not owned, so a replacement must
// outlive its use.
std::atomic<IQuillPlatform*> gPlatform{nullptr};

std::string readSmallFile(const std::string& path) {
  // The trim matters: sysfs values end in a newline, which would spoil the comparison with
  // "0x10de" and the length check of the last MAC part.
  std::string text;
  if (!eng::files::readBytes(path, text)) return "";
  return eng::trim(text);
}
}  // namespace

IQuillPlatform& platform() {
  // Pairs with the release store in setPlatform(): a thread that sees the pointer also sees the
  // object fully set up.
  IQuillPlatform* p = gPlatform.load(std::memory_order_acquire);
  return p ? *p : linuxPlatform();
}

void setPlatform(IQuillPlatform* p) {
  gPlatform.store(p, std::memory_order_release);
}

LinuxQuillPlatform& linuxPlatform() {
  static LinuxQuillPlatform instance;
  return instance;
}

int64_t LinuxQuillPlatform::unixSeconds() {
  return eng::clock().utcNow().toUnixSeconds();
}

std::string LinuxQuillPlatform::newGuid() {
  // One engine per thread, seeded on the thread's first call, so drawing numbers needs no lock.
  thread_local std::mt19937_64 engine = [] {
    std::random_device rd;
    std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
    return std::mt19937_64(seq);
  }();
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (int half = 0; half < 2; ++half) {
    uint64_t v = engine();
    // Highest four bits first: i = 0 shifts by 60, i = 15 by 0. Two halves give 32 digits without
    // hyphens.
    for (int i = 0; i < 16; ++i) out += hex[(v >> (60 - 4 * i)) & 15];
  }
  return out;
}

std::vector<uint8_t> LinuxQuillPlatform::macAddress() {
  std::vector<std::string> names = eng::files::listDir("/sys/class/net", true, true);
  // Directory order is not fixed; sorting makes the same interfaces yield the same address.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (name == "lo") continue;
    std::string text = readSmallFile("/sys/class/net/" + name + "/address");
    std::vector<std::string> parts = eng::split(text, ":");
    if (parts.size() != 6) continue;
    std::vector<uint8_t> bytes;
    bool allZero = true;
    for (const std::string& p : parts) {
      char* end = nullptr;
      long v = std::strtol(p.c_str(), &end, 16);
      // Leaving early keeps bytes shorter than six, so the size test below rejects the interface
      // and the next one is tried.
      if (p.size() != 2 || *end != '\0') break;
      bytes.push_back(uint8_t(v));
      allZero = allZero && v == 0;
    }
    if (bytes.size() == 6 && !allZero) return bytes;
  }
  return {};
}

std::string LinuxQuillPlatform::cpuInfoValue(const std::string& cpuinfo, const std::string& key) {
  for (const std::string& line : eng::split(cpuinfo, "\n")) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (eng::trim(std::string_view(line).substr(0, colon)) == key) {
      return eng::trim(std::string_view(line).substr(colon + 1));
    }
  }
  return "";
}

std::string LinuxQuillPlatform::cpuVendor() {
  std::string info;
  eng::files::readBytes("/proc/cpuinfo", info);
  return cpuInfoValue(info, "vendor_id");
}

std::string LinuxQuillPlatform::cpuBrand() {
  std::string info;
  eng::files::readBytes("/proc/cpuinfo", info);
  return cpuInfoValue(info, "model name");
}

std::string LinuxQuillPlatform::gpuBrand() {
  std::vector<std::string> cards = eng::files::listDir("/sys/class/drm", false, true);
  std::sort(cards.begin(), cards.end());
  for (const std::string& card : cards) {
    // Keeps devices such as "card0" and skips connectors such as "card0-HDMI-A-1".
    if (!eng::startsWith(card, "card") || card.find('-') != std::string::npos) continue;
    std::string vendor = eng::toLower(readSmallFile("/sys/class/drm/" + card + "/device/vendor"));
    if (vendor == "0x10de") return "NVIDIA";
    if (vendor == "0x1002") return "AMD";
    if (vendor == "0x8086") return "Intel";
    if (!vendor.empty()) return vendor;
  }
  return "";
}

std::optional<QuillOsVersion> LinuxQuillPlatform::versionFromUname(const std::string& release,
                                                                   const std::string& machine) {
  // Parts that are absent stay 0: "5.15-rc1" gives 5, 15, 0, because the '-' ends the loop.
  int numbers[3] = {0, 0, 0};
  size_t pos = 0;
  int count = 0;
  while (count < 3 && pos < release.size() && release[pos] >= '0' && release[pos] <= '9') {
    int v = 0;
    while (pos < release.size() && release[pos] >= '0' && release[pos] <= '9') {
      v = v * 10 + (release[pos++] - '0');
    }
    numbers[count++] = v;
    if (pos < release.size() && release[pos] == '.')
      ++pos;
    else
      break;
  }
  if (count == 0) return std::nullopt;
  QuillOsVersion v;
  v.major = numbers[0];
  v.minor = numbers[1];
  v.build = numbers[2];
  v.is64Bit = machine.find("64") != std::string::npos;
  return v;
}

std::optional<QuillOsVersion> LinuxQuillPlatform::osVersion() {
  struct utsname u;
  if (uname(&u) != 0) return std::nullopt;
  return versionFromUname(u.release, u.machine);
}

std::string LinuxQuillPlatform::localeFromPosix(const std::string& posix) {
  std::string name = posix.substr(0, posix.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return "";
  return eng::replaceAll(name, "_", "-");
}

std::string LinuxQuillPlatform::userLocale() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    // The first non-empty variable decides, even if it is "C" and the result is therefore empty.
    if (value && *value) return localeFromPosix(value);
  }
  return "";
}

std::optional<QuillViewportSize> LinuxQuillPlatform::viewportSize() {
  std::lock_guard lock(mutex_);
  return viewport_;
}

void LinuxQuillPlatform::setViewportSize(std::optional<QuillViewportSize> size) {
  std::lock_guard lock(mutex_);
  viewport_ = size;
}

}  // namespace quill
