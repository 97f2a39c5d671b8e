// The checks that guard remote names before they are joined to local folders. Whatever
// passes must stay below the folder it is joined to once the path is normalised, on either kind
// of separator: a file name must stay one component, a hash-list path or a pak entry name must
// not climb out.
#include <filesystem>
#include <string>

#include "engine/core/SafePath.h"
#include "launcher/update/SafeFileName.h"
#include "launcher/update/VertifyHashList.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

// `rel` joined below "/game" and normalised, with "\" read as a separator too.
std::filesystem::path joined(std::string rel) {
  for (char& c : rel) {
    if (c == '\\') c = '/';
  }
  return (std::filesystem::path("/game") / rel).lexically_normal();
}

bool below(const std::filesystem::path& p) {
  const std::string s = p.string();
  return s.rfind("/game/", 0) == 0 && s.size() > 6;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(fuzz::text(data, size));
  if (IsSafeRemoteFileName(input)) {
    FUZZ_CHECK(input.find('\0') == std::string::npos);
    const std::filesystem::path p = joined(input);
    FUZZ_CHECK(below(p));
    FUZZ_CHECK(p.parent_path() == "/game");
  }
  if (eng::paths::isSafeRelativePath(input)) {
    FUZZ_CHECK(below(joined(input)));
  }
  if (IsSafeVertifyPath(input) && input.find('\0') == std::string::npos) {
    FUZZ_CHECK(below(joined(input)) || joined(input) == "/game/");
  }
  return 0;
}
