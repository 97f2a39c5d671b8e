// Version lists ("VersionList.json") arrive from the CDN. A list that reads must write and read
// back to the same list.
#include "launcher/update/UpdateRecords.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = fuzz::quietLogs();
  (void)quiet;
  FVersionList list;
  if (!ReadVersionListJson(FString(fuzz::text(data, size)), list)) return 0;
  FVersionList again;
  FUZZ_CHECK(ReadVersionListJson(eng::writeJsonCondensed(eng::toJson(list)), again));
  FUZZ_CHECK(again == list);
  return 0;
}
