/*
 * Splits a path at "/" and holds each piece to the single-name rules, so one bad segment refuses
 * the whole path.
 */
#include "engine/core/SafePath.h"

namespace eng::paths {

bool isSafeFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char ch : name) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fail the
    // control-character test.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return false;
    if (c == '/' || c == '\\' || c == ':' || c == '"') return false;
  }
  return true;
}

bool isSafeRelativePath(std::string_view path) {
  if (path.empty()) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find('/', start);
    const std::string_view segment =
        path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!isSafeFileName(segment)) return false;
    if (end == std::string_view::npos) return true;
    // After a trailing "/" this equals the path's length, giving an empty segment, which is
    // refused.
    start = end + 1;
  }
}

}  // namespace eng::paths
