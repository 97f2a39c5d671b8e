/*
 * Holds one mutex-guarded text for the whole process and reads switches and typed values out of
 * text that the caller passes in. The parsers do not touch the stored copy, so a caller fetches it
 * with get() first or hands over its own string. A value read has two stages: findValue locates
 * the key and cuts out the raw text as a view, then the overload converts that view to its type.
 * The view points into the caller's text, which therefore has to live until the parser returns.
 */
#include "engine/core/CommandLine.h"

#include <limits>
#include <mutex>

#include "engine/core/Strings.h"

namespace eng {

namespace {

std::mutex& lineMutex() {
  // A function-local static is built on first use, so static initialisers in other source files
  // can already store or read the line.
  static std::mutex m;
  return m;
}

std::string& lineText() {
  static std::string text;
  return text;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Position just behind the first valid occurrence of `key`, or npos.
std::size_t findValueStart(std::string_view cmd, std::string_view key) {
  // An empty key would match at the first position outside quotes, so it counts as not found.
  if (key.empty()) return std::string_view::npos;
  bool inQuotes = false;
  for (std::size_t i = 0; i + key.size() <= cmd.size(); ++i) {
    if (cmd[i] == '"') {
      inQuotes = !inQuotes;
      continue;
    }
    if (inQuotes) continue;
    // With the key "Port=", the text "ViewPort=1 Port=2" is passed over behind the "w" and yields
    // 2, while "-Port=2" matches because "-" is neither letter nor digit.
    if (i > 0 && isAlnum(cmd[i - 1])) continue;
    if (iequals(cmd.substr(i, key.size()), key)) return i + key.size();
  }
  return std::string_view::npos;
}

// The raw value text behind the key (quotes removed).
bool findValue(std::string_view cmd, std::string_view key, std::string_view& value) {
  std::size_t pos = findValueStart(cmd, key);
  if (pos == std::string_view::npos) return false;
  while (pos < cmd.size() && isBlank(cmd[pos])) ++pos;
  if (pos < cmd.size() && cmd[pos] == '"') {
    // Without a closing quote the value runs to the end of the text.
    const std::size_t close = cmd.find('"', pos + 1);
    const std::size_t end = close == std::string_view::npos ? cmd.size() : close;
    value = cmd.substr(pos + 1, end - pos - 1);
    return true;
  }
  std::size_t end = pos;
  while (end < cmd.size() && !isBlank(cmd[end]) && cmd[end] != ',' && cmd[end] != ')') ++end;
  value = cmd.substr(pos, end - pos);
  return true;
}

// Leading digits of `v` (after an optional sign when allowed), clamped to [lo, hi].
template <class T>
bool leadingNumber(std::string_view v, T& out) {
  std::size_t i = 0;
  bool negative = false;
  if constexpr (std::numeric_limits<T>::is_signed) {
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) {
      negative = v[i] == '-';
      ++i;
    }
  }
  // A sign with no digit behind it fails here, before out is written. Text after the digits is
  // ignored, so "12ms" gives 12.
  if (i >= v.size() || v[i] < '0' || v[i] > '9') return false;
  // Accumulate the magnitude as unsigned 64-bit with saturation.
  uint64_t mag = 0;
  bool overflow = false;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
    const uint64_t d = uint64_t(v[i] - '0');
    // Tested before the multiplication, because the unsigned product would wrap silently. With mag
    // at 1844674407370955161 a next digit 5 still fits, a 6 sets overflow.
    if (mag > (std::numeric_limits<uint64_t>::max() - d) / 10) {
      overflow = true;
      break;
    }
    mag = mag * 10 + d;
  }
  using L = std::numeric_limits<T>;
  if constexpr (L::is_signed) {
    const uint64_t maxPos = uint64_t(L::max());
    const uint64_t maxNeg = maxPos + 1;
    // For int32_t maxNeg is 2147483648. A magnitude of that size or more yields min() directly, so
    // the negation only sees values whose positive form fits the type.
    if (negative) {
      out = (overflow || mag >= maxNeg) ? L::min() : T(-int64_t(mag));
    } else {
      out = (overflow || mag > maxPos) ? L::max() : T(mag);
    }
  } else {
    out = (overflow || mag > uint64_t(L::max())) ? L::max() : T(mag);
  }
  return true;
}

}  // namespace

void CommandLine::set(std::string text) {
  std::lock_guard<std::mutex> lock(lineMutex());
  lineText() = std::move(text);
}

std::string CommandLine::get() {
  std::lock_guard<std::mutex> lock(lineMutex());
  return lineText();
}

std::string CommandLine::fromArgv(int argc, const char* const* argv) {
  std::string text;
  for (int i = 1; i < argc && argv; ++i) {
    if (!argv[i]) continue;
    const std::string_view arg(argv[i]);
    if (!text.empty()) text += ' ';
    const std::size_t blank = arg.find_first_of(" \t");
    const std::size_t eq = arg.find('=');
    // The argument Name=My File becomes Name="My File". If the blank comes before the "=", as in a
    // b=c, the argument is quoted as a whole by the next branch.
    if (blank != std::string_view::npos && eq != std::string_view::npos && eq < blank) {
      // Key=value with blanks in the value: quote the value so parseValue reads it whole.
      text += arg.substr(0, eq + 1);
      text += '"';
      text += arg.substr(eq + 1);
      text += '"';
    } else if (blank != std::string_view::npos) {
      text += '"';
      text += arg;
      text += '"';
    } else {
      text += arg;
    }
  }
  set(text);
  return text;
}

bool parseParam(std::string_view cmd, std::string_view name) {
  if (name.empty()) return false;
  bool inQuotes = false;
  for (std::size_t i = 0; i < cmd.size(); ++i) {
    const char c = cmd[i];
    if (c == '"') {
      inQuotes = !inQuotes;
      continue;
    }
    if (inQuotes || (c != '-' && c != '/')) continue;
    // A "-" inside a word, as in "pre-log", does not begin a switch.
    if (i > 0 && !isBlank(cmd[i - 1])) continue;
    const std::size_t end = i + 1 + name.size();
    if (end > cmd.size()) continue;
    if (!iequals(cmd.substr(i + 1, name.size()), name)) continue;
    // For the name "log", "-logfile" and "-log=1" fail this test, and the scan goes on to look for
    // a later match.
    if (end == cmd.size() || isBlank(cmd[end])) return true;
  }
  return false;
}

bool parseValue(std::string_view cmd, std::string_view key, std::string& out) {
  std::string_view v;
  if (!findValue(cmd, key, v)) return false;
  out.assign(v);
  return true;
}

bool parseValue(std::string_view cmd, std::string_view key, int32_t& out) {
  std::string_view v;
  return findValue(cmd, key, v) && leadingNumber(v, out);
}

bool parseValue(std::string_view cmd, std::string_view key, int64_t& out) {
  std::string_view v;
  return findValue(cmd, key, v) && leadingNumber(v, out);
}

bool parseValue(std::string_view cmd, std::string_view key, uint64_t& out) {
  std::string_view v;
  return findValue(cmd, key, v) && leadingNumber(v, out);
}

bool parseValue(std::string_view cmd, std::string_view key, bool& out) {
  std::string_view v;
  if (!findValue(cmd, key, v)) return false;
  // The whole value has to match, so "1x" is neither true nor false, and the empty value of a key
  // at the end of the line returns false.
  for (const char* t : {"true", "yes", "on", "1"}) {
    if (iequals(v, t)) {
      out = true;
      return true;
    }
  }
  for (const char* f : {"false", "no", "off", "0"}) {
    if (iequals(v, f)) {
      out = false;
      return true;
    }
  }
  return false;
}

}  // namespace eng
