// The package base version text arrives from the CDN and becomes a path segment of later
// requests: a text that reads must be one plain segment.
#include "launcher/update/PackageBaseVersion.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = fuzz::quietLogs();
  (void)quiet;
  FString version;
  if (!ReadPackageBaseVersion(fuzz::text(data, size), version)) return 0;
  FUZZ_CHECK(!version.empty());
  FUZZ_CHECK(version.find("..") == FString::npos);
  for (const char ch : version) {
    const unsigned char c = static_cast<unsigned char>(ch);
    FUZZ_CHECK(c > 0x20 && c != 0x7F && c != '/' && c != '\\');
  }
  return 0;
}
