/*
 * Collects the runs of digits in a text as numbers, in the order they appear, and lets DateTime
 * check and build the result; the output is assigned only after every check has passed.
 */
#include "engine/core/DateTimeParse.h"

#include <vector>

namespace eng {

namespace {

bool isSeparator(char c) {
  return c == '-' || c == ':' || c == '.' || c == ' ' || c == '\t';
}

}  // namespace

bool parseDateTime(std::string_view text, DateTime& out) {
  std::vector<int> parts;
  std::size_t i = 0;
  while (i < text.size()) {
    if (isSeparator(text[i])) {
      ++i;
      continue;
    }
    long long value = 0;
    std::size_t digits = 0;
    while (i < text.size() && !isSeparator(text[i])) {
      const char c = text[i];
      if (c < '0' || c > '9') return false;
      // Nine digits are more than any part can use; more only guards against overflow.
      if (++digits > 9) return false;
      value = value * 10 + (c - '0');
      ++i;
    }
    // With at most nine digits the value is 999999999 or less, so the cast to a 32-bit int loses
    // nothing.
    parts.push_back(static_cast<int>(value));
    if (parts.size() > 7) return false;
  }
  if (parts.size() < 6) return false;
  // The seventh number is a whole count of milliseconds, not a fraction: a last part of "5" gives
  // 5.
  const int millisecond = parts.size() == 7 ? parts[6] : 0;
  if (!DateTime::isValid(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], millisecond)) {
    return false;
  }
  out =
      DateTime::fromParts(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], millisecond);
  return true;
}

}  // namespace eng
