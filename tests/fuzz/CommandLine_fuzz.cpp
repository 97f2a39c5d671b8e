// Command-line parsers over any text. The input is "<key>\n<command line>"; without a line break
// the whole input is the command line and the key is "Key=". A value found must be a piece of the
// command line; the number forms must not overflow (the sanitizers watch that).
#include "engine/core/CommandLine.h"
#include "tests/fuzz/FuzzCheck.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = fuzz::text(data, size);
  const std::size_t nl = input.find('\n');
  const std::string_view key = nl == std::string_view::npos ? "Key=" : input.substr(0, nl);
  const std::string_view cmd = nl == std::string_view::npos ? input : input.substr(nl + 1);

  (void)eng::parseParam(cmd, key);
  std::string value = "unchanged";
  if (eng::parseValue(cmd, key, value)) {
    FUZZ_CHECK(cmd.find(value) != std::string_view::npos);
  } else {
    FUZZ_CHECK(value == "unchanged");
  }
  int32_t i32 = 0;
  int64_t i64 = 0;
  uint64_t u64 = 0;
  bool b = false;
  (void)eng::parseValue(cmd, key, i32);
  (void)eng::parseValue(cmd, key, i64);
  (void)eng::parseValue(cmd, key, u64);
  (void)eng::parseValue(cmd, key, b);

  // The same bytes as an argument vector (NUL separates the arguments).
  std::vector<std::string> args{"prog"};
  std::size_t start = 0;
  for (std::size_t i = 0; i <= cmd.size() && args.size() < 64; ++i) {
    if (i == cmd.size() || cmd[i] == '\0') {
      args.emplace_back(cmd.substr(start, i - start));
      start = i + 1;
    }
  }
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  const std::string joined = eng::CommandLine::fromArgv(int(argv.size()), argv.data());
  (void)eng::parseParam(joined, key);
  return 0;
}
