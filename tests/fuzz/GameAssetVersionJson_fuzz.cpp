// Base-version records ("BaseVersion.json") arrive from the CDN. A record that reads must hold
// only safe archive names and must print and read back to the same record.
#include "launcher/update/SafeFileName.h"
#include "launcher/update/UpdateRecords.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = fuzz::quietLogs();
  (void)quiet;
  FGameAssetVersionPatchKeyList record;
  if (!ReadGameAssetVersionJson(FString(fuzz::text(data, size)), record)) return 0;
  for (const auto& [patchKey, list] : record.GameVersionList) {
    for (const auto& [archive, info] : list.GameVersionList) {
      FUZZ_CHECK(IsSafeRemoteFileName(archive));
    }
  }
  FString printed;
  FUZZ_CHECK(WriteGameAssetVersionJson(record, printed));
  FGameAssetVersionPatchKeyList again;
  FUZZ_CHECK(ReadGameAssetVersionJson(printed, again));
  FUZZ_CHECK(again == record);
  return 0;
}
