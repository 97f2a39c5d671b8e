// Update logs arrive from the CDN. A refused body leaves the list the caller had.
#include "launcher/update/UpdateLogs.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = fuzz::quietLogs();
  (void)quiet;
  FUpdateInfo kept;
  kept.UpdateLogVersion = "kept";
  kept.IncrementId = 7;
  std::vector<FUpdateInfo> logs{kept};
  if (!ParseUpdateLogs(fuzz::text(data, size), logs)) {
    FUZZ_CHECK(logs.size() == 1 && logs[0].UpdateLogVersion == "kept" && logs[0].IncrementId == 7);
  }
  return 0;
}
