// Text helpers shared by every module.
//
// Text is std::string holding UTF-8 everywhere. Case-insensitive helpers fold ASCII letters only,
// which is what file names, URLs and ini keys need. All functions are pure and thread-safe.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The system's code names its text type FString; it is plain UTF-8 std::string.
using FString = std::string;

namespace eng {

constexpr char asciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}
constexpr char asciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

std::string toLower(std::string_view s);
std::string toUpper(std::string_view s);

// Three-way comparison ignoring ASCII case: <0, 0, >0.
int icompare(std::string_view a, std::string_view b);
bool iequals(std::string_view a, std::string_view b);
bool istartsWith(std::string_view s, std::string_view prefix);
bool iendsWith(std::string_view s, std::string_view suffix);
// Position of needle in hay ignoring case, or npos.
std::size_t ifind(std::string_view hay, std::string_view needle, std::size_t from = 0);
// Replaces every occurrence of `from` (ignoring case) by `to`. An empty `from` changes nothing.
std::string ireplaceAll(std::string_view s, std::string_view from, std::string_view to);
std::string replaceAll(std::string_view s, std::string_view from, std::string_view to);

bool startsWith(std::string_view s, std::string_view prefix);
bool endsWith(std::string_view s, std::string_view suffix);

// Removes ASCII white space (space, tab, CR, LF, VT, FF) at both ends.
std::string trim(std::string_view s);
// Splits at every occurrence of sep; keeps empty pieces when keepEmpty.
std::vector<std::string> split(std::string_view s, std::string_view sep, bool keepEmpty = false);

// printf-style formatting into a std::string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string vformat(const char* fmt, va_list ap);

// Strict decimal parsing of the whole text (leading/trailing blanks allowed). False on garbage.
bool parseInt64(std::string_view s, int64_t& out);
bool parseDouble(std::string_view s, double& out);
// "true" / "false" (any case) or "1" / "0", surrounding white space ignored; false otherwise.
bool parseBoolText(std::string_view s, bool& out);

// True when s holds an ASCII control character (below 0x20, or DEL).
bool hasControlCharacter(std::string_view s);

// Replaces invalid UTF-8 sequences by U+FFFD so the text can be written as JSON.
std::string sanitizeUtf8(std::string_view s);

struct CiHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept;
};
struct CiEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return iequals(a, b); }
};
struct CiLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept {
    return icompare(a, b) < 0;
  }
};

}  // namespace eng
