// The examine file arrives from the CDN; its version is compared with the launcher's own. A read
// version must be one that its own decimal text reads back as, whatever number form it came in.
#include <string>

#include "launcher/update/ExamineFile.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = fuzz::quietLogs();
  (void)quiet;
  int64_t version = 0;
  if (ReadExamineFile(fuzz::text(data, size), version) != EExamineFile::Version) return 0;
  int64_t again = 0;
  FUZZ_CHECK(ReadExamineFile("{\"LauncherVersion\":" + std::to_string(version) + "}", again) ==
             EExamineFile::Version);
  FUZZ_CHECK(again == version);
  return 0;
}
