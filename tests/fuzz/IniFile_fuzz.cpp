// The ini reader over any text: what it read must serialize and read back to the same sections,
// keys and values.
#include "engine/core/Config.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  eng::IniFile first;
  first.parse(fuzz::text(data, size));
  eng::IniFile second;
  second.parse(first.serialize());
  FUZZ_CHECK(second.sections() == first.sections());
  for (const auto& section : first.sections()) {
    FUZZ_CHECK(second.keys(section) == first.keys(section));
    for (const auto& key : first.keys(section)) {
      const std::string* a = first.get(section, key);
      const std::string* b = second.get(section, key);
      FUZZ_CHECK(a && b && *a == *b);
    }
  }
  return 0;
}
