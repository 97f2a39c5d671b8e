// Helpers shared by the fuzz targets.
//
// FUZZ_CHECK aborts with the failed condition, so libFuzzer keeps the input as a crash and the
// corpus replay fails; a target states the properties its parser promises with it, beyond
// "does not crash". quietLogs() turns the engine's stderr log off once per process (parsers log
// every refused input, which would drown the fuzzer's own output and slow it down).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engine/core/Log.h"

#define FUZZ_CHECK(cond)                                                               \
  do {                                                                                 \
    if (!(cond)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                    \
    }                                                                                  \
  } while (0)

namespace fuzz {

inline bool quietLogs() {
  eng::setLogToStderr(false);
  return true;
}

inline std::string_view text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz
