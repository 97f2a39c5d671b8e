// The archiver progress parser over any output. The first byte gives the number of archives
// (1..8); in the rest, 0xFF ends one read and 0xFE ends the current archive. The shown value must
// stay within 20..100 and never go down.
#include "launcher/update/SevenZipProgress.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int32_t archives = 1 + data[0] % 8;
  const std::string_view rest = fuzz::text(data + 1, size - 1);
  FSevenZipProgress progress(archives);
  int32_t last = progress.Percentage();
  FUZZ_CHECK(last >= 20 && last <= 100);
  int32_t finished = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    const bool end = i == rest.size();
    const unsigned char c = end ? 0 : static_cast<unsigned char>(rest[i]);
    if (!end && c != 0xFF && c != 0xFE) continue;
    const std::string_view read = rest.substr(start, i - start);
    (void)FSevenZipProgress::LastPercentToken(read);
    progress.Feed(read);
    if (c == 0xFE && finished < archives) {
      progress.FinishArchive();
      ++finished;
    }
    start = i + 1;
    const int32_t now = progress.Percentage();
    FUZZ_CHECK(now >= 20 && now <= 100);
    FUZZ_CHECK(now >= last);
    last = now;
  }
  return 0;
}
