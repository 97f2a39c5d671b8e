// Hash lists ("Hash.json") arrive from the CDN and their paths are joined to the game folder:
// every path that reads must be a safe relative path.
#include "launcher/update/VertifyHashList.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = fuzz::quietLogs();
  (void)quiet;
  FVertifyEntryMap entries;
  if (!ReadVertifyHashList(fuzz::text(data, size), entries)) {
    FUZZ_CHECK(entries.empty());
    return 0;
  }
  for (const auto& [path, entry] : entries) FUZZ_CHECK(IsSafeVertifyPath(path));
  return 0;
}
