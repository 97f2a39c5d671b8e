// The process command line and the engine's switch and value parsers.
//
// The program stores its arguments once at start-up (CommandLine::set or fromArgv); any thread
// may read them afterwards (get() copies under a mutex). The parsers are pure functions over any
// command-line text, so tests and the programs' own option readers use them directly.
//
// Switch test (parseParam): "-Name" or "/Name" where the "-" or "/" begins an argument (start of
// the line or after white space, outside double quotes) and the name is followed by white space
// or the end of the line; the name is compared ignoring ASCII case.
//
// Value parser (parseValue): the key (including its "=", such as "PatchVersion=") is searched
// ignoring case, outside double quotes and not directly behind a letter or digit; white space
// after it is skipped; a value that begins with a double quote runs to the next double quote
// (without the quotes), any other ends at white space, a comma or ")". The number forms read the
// leading digits of that value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace eng {

class CommandLine {
 public:
  // Replaces the process-wide command line text.
  static void set(std::string text);
  // A copy of the process-wide command line text (empty until set).
  static std::string get();
  // Builds the text from main()'s arguments: argv[1..] joined by single blanks; an argument
  // holding a blank or tab is wrapped in double quotes, or, when it has the form key=value,
  // only its value is (so parseValue finds the key and reads the whole value). Stores the text
  // as the process-wide command line (like set()) and returns it.
  static std::string fromArgv(int argc, const char* const* argv);
};

// True when the command line holds the switch "-name" or "/name".
bool parseParam(std::string_view cmd, std::string_view name);

// Finds the value behind `key`; false (out unchanged) when the key is absent. A key at the end
// of the line gives an empty value and true.
bool parseValue(std::string_view cmd, std::string_view key, std::string& out);
// Number forms: the value's leading decimal digits (an optional sign first for the signed
// forms). False (out unchanged) when the key is absent or the value does not begin with a digit.
// A value too large for the type is clamped to its range.
bool parseValue(std::string_view cmd, std::string_view key, int32_t& out);
bool parseValue(std::string_view cmd, std::string_view key, int64_t& out);
bool parseValue(std::string_view cmd, std::string_view key, uint64_t& out);
// Boolean form: "true", "yes", "on" or "1" is true; "false", "no", "off" or "0" is false (any
// case). False (out unchanged) when the key is absent or the value is neither.
bool parseValue(std::string_view cmd, std::string_view key, bool& out);

}  // namespace eng
