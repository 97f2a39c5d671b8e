// Paks arrive from the CDN. Whatever the archive holds, the reader must not crash, and every
// entry it indexes must be a safe relative path, so that a lookup through a mounted pak never
// stands for a file outside the folder it is mounted at.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/core/Files.h"
#include "engine/core/PakFile.h"
#include "engine/core/SafePath.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

// One file per process that each input is written to (the reader works on files).
const std::string& inputPath() {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/zl-fuzz-pak-XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd >= 0) ::close(fd);
    return tmpl;
  }();
  return path;
}

// Statics end in the reverse order of their making: the path is made first so it outlives this.
struct RemoveAtExit {
  RemoveAtExit() { inputPath(); }
  ~RemoveAtExit() { eng::files::remove(inputPath()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = fuzz::quietLogs();
  static RemoveAtExit cleanup;
  (void)quiet;
  FUZZ_CHECK(eng::files::writeAtomic(inputPath(), fuzz::text(data, size)));
  auto pak = eng::PakFile::open(inputPath());
  if (!pak) return 0;
  for (const std::string& name : pak->entries()) {
    FUZZ_CHECK(eng::paths::isSafeRelativePath(name));
    FUZZ_CHECK(pak->contains(name));
    std::string bytes;
    if (!pak->read(name, bytes)) FUZZ_CHECK(bytes.empty());
  }
  return 0;
}
