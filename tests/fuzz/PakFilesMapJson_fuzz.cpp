// Pak lists ("PakFilesInfo.json") arrive from the CDN. A list that reads must hold only safe pak
// file names and must write and read back to the same list.
#include "launcher/update/SafeFileName.h"
#include "launcher/update/UpdateRecords.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = fuzz::quietLogs();
  (void)quiet;
  FPakFilesMap map;
  if (!ReadPakFilesMapJson(FString(fuzz::text(data, size)), map)) return 0;
  for (const auto& [platform, array] : map.PakFilesMap) {
    for (const FPakFileInfo& info : array.PakFileInfos)
      FUZZ_CHECK(IsSafeRemoteFileName(info.FileName));
  }
  FPakFilesMap again;
  FUZZ_CHECK(ReadPakFilesMapJson(eng::writeJsonCondensed(eng::toJson(map)), again));
  FUZZ_CHECK(again == map);
  return 0;
}
