/*
 * Compares, searches, rewrites, formats and parses text, keeping no state between calls. The
 * case-insensitive helpers fold ASCII letters alone, so the bytes of other UTF-8 characters pass
 * through unchanged. The case-insensitive prefix and suffix tests and ifind() rest on iequals(),
 * and ireplaceAll() rests on ifind(). The parse functions trim first and write their out parameter
 * only on success.
 */
#include "engine/core/Strings.h"

#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace eng {

std::string toLower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = asciiLower(c);
  return r;
}

std::string toUpper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = asciiUpper(c);
  return r;
}

int icompare(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Bytes compare as unsigned, so UTF-8 bytes from 0x80 up sort after ASCII even where char is
    // signed.
    const unsigned char x = static_cast<unsigned char>(asciiLower(a[i]));
    const unsigned char y = static_cast<unsigned char>(asciiLower(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // The common part is equal, so the shorter text sorts first: "abc" against "ABCD" gives -1.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool iequals(std::string_view a, std::string_view b) {
  // Also keeps b[i] in range in the loop below.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

bool istartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

bool iendsWith(std::string_view s, std::string_view suffix) {
  // The size test must come first: with a longer suffix the subtraction would wrap around and
  // substr() would throw.
  return s.size() >= suffix.size() && iequals(s.substr(s.size() - suffix.size()), suffix);
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::size_t ifind(std::string_view hay, std::string_view needle, std::size_t from) {
  // An empty needle matches at from itself, up to and including the end of hay.
  if (needle.empty()) return from <= hay.size() ? from : std::string_view::npos;
  if (needle.size() > hay.size()) return std::string_view::npos;
  for (std::size_t i = from; i + needle.size() <= hay.size(); ++i)
    if (iequals(hay.substr(i, needle.size()), needle)) return i;
  return std::string_view::npos;
}

std::string ireplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  // An empty from would match at pos without moving it, and the loop would never end.
  if (from.empty()) return std::string(s);
  std::string r;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t hit = ifind(s, from, pos);
    if (hit == std::string_view::npos) break;
    r.append(s.substr(pos, hit - pos));
    r.append(to);
    // The search resumes in s behind the hit, so inserted text is not searched again and hits do
    // not overlap: "aaa" with "aa" replaced by "b" gives "ba".
    pos = hit + from.size();
  }
  r.append(s.substr(pos));
  return r;
}

std::string replaceAll(std::string_view s, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(s);
  std::string r;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t hit = s.find(from, pos);
    if (hit == std::string_view::npos) break;
    r.append(s.substr(pos, hit - pos));
    r.append(to);
    pos = hit + from.size();
  }
  r.append(s.substr(pos));
  return r;
}

static bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  // For all-blank text b has reached e, and the result is empty.
  return std::string(s.substr(b, e - b));
}

std::vector<std::string> split(std::string_view s, std::string_view sep, bool keepEmpty) {
  std::vector<std::string> out;
  if (sep.empty()) {
    if (!s.empty() || keepEmpty) out.emplace_back(s);
    return out;
  }
  std::size_t pos = 0;
  for (;;) {
    const std::size_t hit = s.find(sep, pos);
    const std::string_view piece =
        s.substr(pos, hit == std::string_view::npos ? std::string_view::npos : hit - pos);
    // With sep "," the text "a,,b," gives "a", "", "b", "" when keepEmpty is set, otherwise "a",
    // "b".
    if (keepEmpty || !piece.empty()) out.emplace_back(piece);
    if (hit == std::string_view::npos) break;
    pos = hit + sep.size();
  }
  return out;
}

std::string vformat(const char* fmt, va_list ap) {
  va_list ap2;
  va_copy(ap2, ap);
  // The measuring pass uses up its va_list, so it works on a copy and leaves ap for the pass that
  // writes. A negative count (a formatting error) ends as an empty string.
  const int n = std::vsnprintf(nullptr, 0, fmt, ap2);
  va_end(ap2);
  std::string r;
  if (n > 0) {
    r.resize(static_cast<std::size_t>(n));
    std::vsnprintf(r.data(), r.size() + 1, fmt, ap);
  }
  return r;
}

std::string format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string r = vformat(fmt, ap);
  va_end(ap);
  return r;
}

bool parseBoolText(std::string_view s, bool& out) {
  const std::string t = trim(s);
  if (iequals(t, "true") || t == "1") {
    out = true;
    return true;
  }
  if (iequals(t, "false") || t == "0") {
    out = false;
    return true;
  }
  return false;
}

bool parseInt64(std::string_view s, int64_t& out) {
  const std::string t = trim(s);
  // Without this test empty text would pass the end check below with the value 0.
  if (t.empty()) return false;
  // strtoll reports overflow through errno and does not clear an older error, so it is reset
  // first.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(t.c_str(), &end, 10);
  // The number must fill the text: "12x" stops at the x, and an embedded NUL stops the scan early
  // too.
  if (errno != 0 || end != t.c_str() + t.size()) return false;
  out = v;
  return true;
}

bool parseDouble(std::string_view s, double& out) {
  // from_chars ignores the process locale (a GUI toolkit may switch it to comma decimals).
  const std::string t = trim(s);
  if (t.empty()) return false;
  const char* b = t.c_str();
  const char* e = b + t.size();
  // from_chars accepts a leading minus but no plus.
  if (*b == '+') ++b;
  double v = 0;
  const auto r = std::from_chars(b, e, v);
  if (r.ec != std::errc() || r.ptr != e) return false;
  out = v;
  return true;
}

bool hasControlCharacter(std::string_view s) {
  for (char c : s) {
    // As a signed char, a UTF-8 byte would be negative and count as below 0x20.
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return true;
  }
  return false;
}

std::string sanitizeUtf8(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    std::size_t len = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      r.push_back(static_cast<char>(c));
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    }
    // A stray continuation byte leaves len at 0; a sequence cut off by the end of the text fails
    // the length test before its bytes are read.
    bool ok = len != 0 && i + len <= n;
    for (std::size_t k = 1; ok && k < len; ++k) {
      // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
      if ((p[i + k] & 0xC0) != 0x80)
        ok = false;
      else
        cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if (ok) {
      // Reject overlong forms, surrogates and values past U+10FFFF.
      if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
          (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        ok = false;
    }
    if (ok) {
      r.append(s.substr(i, len));
      i += len;
    } else {
      r.append("\xEF\xBF\xBD");
      // Only one byte is skipped, so a valid character right after a broken start is kept. The
      // overlong pair C0 80 therefore becomes two U+FFFD.
      ++i;
    }
  }
  return r;
}

// Folding here must match iequals(): texts that CiEqual calls equal need equal hashes, or lookups
// would miss them.
std::size_t CiHash::operator()(std::string_view s) const noexcept {
  // FNV-1a over the lower-cased bytes.
  uint64_t h = 1469598103934665603ull;
  for (char c : s) {
    h ^= static_cast<unsigned char>(asciiLower(c));
    h *= 1099511628211ull;
  }
  return static_cast<std::size_t>(h);
}

}  // namespace eng
