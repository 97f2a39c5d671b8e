// The pre-download switch arrives from the CDN; its version text becomes a path segment of the
// pre-download addresses. An open switch must carry the decimal text of its version.
#include <string>

#include "launcher/update/PreDownloadSwitch.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = fuzz::quietLogs();
  (void)quiet;
  FPreDownloadSwitch out;
  if (ReadPreDownloadSwitch(fuzz::text(data, size), out) != EPreDownloadSwitch::Open) return 0;
  FUZZ_CHECK(out.VersionText == std::to_string(out.BaseVersion));
  return 0;
}
