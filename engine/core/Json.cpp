/*
 * Turns JSON text into Json values, writes them back as text and converts single values to C++
 * types. parseJson() feeds the library's parse events to DomBuilder, which keeps a stack of the
 * open containers; both public writers share the recursive write() and differ in line breaks,
 * indentation and the blank after a colon. The read functions in json_detail accept related types,
 * such as numbers held in strings, and return false when a value does not fit. They build on each
 * other: readUInt64() falls back to readInt64(), and readString() uses writeJsonCondensed() for
 * numbers and booleans.
 */
#include "engine/core/Json.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Strings.h"

namespace eng {

namespace {

// Builds the document from the parser's events. The library's own builder inserts each object
// member with a lookup that is linear in an insertion-ordered object, which makes large objects
// (a hash list of tens of thousands of files) quadratic to read; here each open object keeps a
// hash index of its members instead. A repeated member name replaces the value and keeps the
// first place, as the library does. Nesting deeper than kMaxJsonDepth stops the parse.
class DomBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  // Only a reference is kept, so root must outlive the builder.
  explicit DomBuilder(Json& root) : root_(root) {}

  bool null() { return put(Json(nullptr)); }
  bool boolean(bool v) { return put(Json(v)); }
  bool number_integer(number_integer_t v) { return put(Json(v)); }
  bool number_unsigned(number_unsigned_t v) { return put(Json(v)); }
  bool number_float(number_float_t v, const string_t&) { return put(Json(v)); }
  bool string(string_t& v) { return put(Json(std::move(v))); }
  bool binary(binary_t& v) { return put(Json::binary(std::move(v))); }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool key(string_t& k) {
    // Kept until the value arrives in the next event, where place() uses it as the member name.
    key_ = std::move(k);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_array() { return close(); }
  // Returning false makes sax_parse() report failure without throwing.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }

 private:
  using Members = std::vector<std::pair<const std::string, Json>>;
  // An open container. The pointer stays valid because place() adds only to the innermost
  // container: while a child is open, the vector that holds it cannot grow and move it.
  struct Frame {
    Json* value;
    std::unordered_map<std::string, std::size_t> index;  // objects only
  };

  // Places v as the next value (root, array element or the member named by the last key);
  // returns where it now lives.
  Json* place(Json&& v) {
    // With nothing open the value is the document itself, which may also be a plain number or
    // string.
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Frame& top = stack_.back();
    if (top.value->is_array()) {
      auto& items = top.value->get_ref<Json::array_t&>();
      items.push_back(std::move(v));
      return &items.back();
    }
    // Working on the underlying vector gives access by position and an emplace_back() that does
    // not search for the name first.
    Members& members = top.value->get_ref<Json::object_t&>();
    // For {"a":1,"b":2,"a":3} the third member finds index 0, so the result is a = 3 followed by b
    // = 2.
    if (auto it = top.index.find(key_); it != top.index.end()) {
      members[it->second].second = std::move(v);
      return &members[it->second].second;
    }
    // The index must take its copy of the name before the next line moves key_ away. The size
    // before the insertion is the new member's position.
    top.index.emplace(key_, members.size());
    members.emplace_back(std::move(key_), std::move(v));
    return &members.back().second;
  }
  bool put(Json&& v) {
    place(std::move(v));
    return true;
  }
  bool open(Json&& container) {
    // Checked before the container is placed. With a limit of 2, [[1]] would pass and [[[1]]]
    // would stop at the third bracket.
    if (stack_.size() >= static_cast<std::size_t>(kMaxJsonDepth)) return false;
    // The container is placed while still empty and then filled where it lives, so closing it
    // needs no further move.
    Json* where = place(std::move(container));
    stack_.push_back(Frame{where, {}});
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }

  Json& root_;
  std::vector<Frame> stack_;
  std::string key_;
};

// Locale-independent "%.17g".
std::string formatDouble(double d) {
  char buf[64];
  // 17 significant digits are enough to read the same double back: 0.1 becomes
  // 0.10000000000000001. A whole value such as 1.0 is written as 1, without a decimal point.
  const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 17);
  return std::string(buf, r.ptr);
}

// Locale-independent whole-text number parse (blanks around and a leading "+" allowed).
bool parseNumberText(std::string_view s, double& out) {
  // The view below points into this trimmed copy, which therefore has to stay alive until the
  // parse is done.
  std::string t = trim(s);
  std::string_view v(t);
  // std::from_chars does not accept a leading plus sign.
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty()) return false;
  double d = 0;
  const auto r = std::from_chars(v.data(), v.data() + v.size(), d);
  // The parse must consume the whole text, so "1.5x" is refused although 1.5 was read from it.
  if (r.ec != std::errc() || r.ptr != v.data() + v.size()) return false;
  out = d;
  return true;
}

// A double that is a whole number within int64 range.
bool integralDouble(double d, int64_t& out) {
  if (!std::isfinite(d) || d != std::trunc(d)) return false;
  // The bounds are -2^63 and 2^63. The upper one is excluded because int64 ends one below it, and
  // converting a double outside the range is undefined behaviour.
  if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) return false;
  out = int64_t(d);
  return true;
}

void appendTabs(std::string& out, int n) {
  out.append(std::size_t(n), '\t');
}

void appendString(std::string& out, const Json& s) {
  // dump() adds the quotes and escapes. The replace handler turns invalid UTF-8 into U+FFFD, where
  // the default handler would throw; other non-ASCII text is written as it is.
  out += s.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Appends j to out; indent is the depth of the line on which j starts. In pretty form {"a":[1]}
// puts "a" after one tab, 1 after two, and the closing brackets after one and none.
void write(std::string& out, const Json& j, bool pretty, int indent) {
  switch (j.type()) {
    case Json::value_t::object:
    case Json::value_t::array: {
      const bool isObject = j.is_object();
      if (j.empty()) {
        out += isObject ? "{}" : "[]";
        return;
      }
      out += isObject ? '{' : '[';
      bool first = true;
      for (auto it = j.begin(); it != j.end(); ++it) {
        if (!first) out += ',';
        first = false;
        if (pretty) {
          out += "\r\n";
          appendTabs(out, indent + 1);
        }
        // Only object iterators have a key; asking an array iterator for one throws.
        if (isObject) {
          appendString(out, Json(it.key()));
          out += pretty ? ": " : ":";
        }
        write(out, it.value(), pretty, indent + 1);
      }
      if (pretty) {
        out += "\r\n";
        appendTabs(out, indent);
      }
      out += isObject ? '}' : ']';
      return;
    }
    case Json::value_t::string:
      appendString(out, j);
      return;
    case Json::value_t::boolean:
      out += j.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::number_integer:
      out += std::to_string(j.get<int64_t>());
      return;
    // Kept apart from the signed case so that values above the int64 maximum, up to
    // 18446744073709551615, do not turn negative.
    case Json::value_t::number_unsigned:
      out += std::to_string(j.get<uint64_t>());
      return;
    case Json::value_t::number_float: {
      const double d = j.get<double>();
      // JSON has no form for infinity or NaN, so both are written as null.
      out += std::isfinite(d) ? formatDouble(d) : "null";
      return;
    }
    default:
      out += "null";
      return;
  }
}

}  // namespace

bool parseJson(std::string_view text, Json& out) {
  try {
    // Parsing into a local value keeps a half-built document out of the result: on failure out
    // becomes null, and that includes exceptions such as a failed allocation.
    Json parsed;
    DomBuilder builder(parsed);
    if (!Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json,
                         /*strict=*/true)) {
      out = nullptr;
      return false;
    }
    out = std::move(parsed);
    return true;
  } catch (...) {
    out = nullptr;
    return false;
  }
}

std::string writeJsonPretty(const Json& value) {
  std::string out;
  write(out, value, true, 0);
  return out;
}

std::string writeJsonCondensed(const Json& value) {
  std::string out;
  write(out, value, false, 0);
  return out;
}

std::string jsonMemberName(std::string_view fieldName) {
  // The replacement comes before the first letter is lowered: "ID" becomes "Id" and then "id", and
  // "UserID" becomes "userId". In the other order "ID" would turn into "iD" and no longer match.
  std::string name = replaceAll(fieldName, "ID", "Id");
  if (!name.empty() && name[0] >= 'A' && name[0] <= 'Z') name[0] = asciiLower(name[0]);
  return name;
}

namespace json_detail {

const Json* findMember(const Json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  // A linear search where the first match in member order wins. The returned pointer refers into
  // object and is valid only while that stays unchanged.
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (iequals(it.key(), name)) return &it.value();
  }
  return nullptr;
}

void logConvertFailure(std::string_view name, const Json& value, const char* typeName) {
  ZL_LOG(LogJson, Error, "Cannot convert JSON value %s of member \"%s\" to %s",
         writeJsonCondensed(value), name, typeName);
}

bool readBool(const Json& j, bool& out) {
  switch (j.type()) {
    case Json::value_t::boolean:
      out = j.get<bool>();
      return true;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      // Every number except zero counts as true, so 0.5 is true as well.
      out = j.get<double>() != 0.0;
      return true;
    case Json::value_t::string:
      return parseBoolText(j.get_ref<const std::string&>(), out);
    default:
      return false;
  }
}

bool readInt64(const Json& j, int64_t& out) {
  switch (j.type()) {
    case Json::value_t::number_integer:
      out = j.get<int64_t>();
      return true;
    case Json::value_t::number_unsigned: {
      const uint64_t u = j.get<uint64_t>();
      // Values above the int64 maximum are refused instead of wrapping to negative numbers.
      if (u > uint64_t(std::numeric_limits<int64_t>::max())) return false;
      out = int64_t(u);
      return true;
    }
    case Json::value_t::number_float:
      return integralDouble(j.get<double>(), out);
    case Json::value_t::string: {
      const std::string& s = j.get_ref<const std::string&>();
      // The exact integer parse goes first because a double cannot hold every integer above 2^53.
      // The second attempt accepts forms such as "1e3", which gives 1000, and refuses "1.5".
      if (parseInt64(s, out)) return true;
      double d = 0;
      return parseNumberText(s, d) && integralDouble(d, out);
    }
    default:
      return false;
  }
}

bool readUInt64(const Json& j, uint64_t& out) {
  switch (j.type()) {
    case Json::value_t::number_unsigned:
      out = j.get<uint64_t>();
      return true;
    case Json::value_t::string: {
      // Parsed directly as unsigned because readInt64() could not return the upper half of the
      // range, such as "18446744073709551615".
      const std::string t = trim(j.get_ref<const std::string&>());
      std::string_view v(t);
      if (!v.empty() && v.front() == '+') v.remove_prefix(1);
      uint64_t u = 0;
      const auto r = std::from_chars(v.data(), v.data() + v.size(), u);
      if (!v.empty() && r.ec == std::errc() && r.ptr == v.data() + v.size()) {
        out = u;
        return true;
      }
      [[fallthrough]];
    }
    // Takes signed and floating numbers, and strings that are not plain unsigned digits: "1e3"
    // gives 1000, while "-1" is read as -1 and refused.
    default: {
      int64_t s = 0;
      if (!readInt64(j, s) || s < 0) return false;
      out = uint64_t(s);
      return true;
    }
  }
}

bool readDouble(const Json& j, double& out) {
  switch (j.type()) {
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      // Integers beyond 2^53 may be rounded to the nearest double.
      out = j.get<double>();
      return true;
    case Json::value_t::string:
      return parseNumberText(j.get_ref<const std::string&>(), out);
    default:
      return false;
  }
}

bool readString(const Json& j, std::string& out) {
  switch (j.type()) {
    case Json::value_t::string:
      out = j.get<std::string>();
      return true;
    case Json::value_t::boolean:
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      // Gives the same text as in a document: true becomes "true" and 1.5 becomes "1.5". Null,
      // arrays and objects are refused below.
      out = writeJsonCondensed(j);
      return true;
    default:
      return false;
  }
}

bool parseIntegerKey(std::string_view text, int64_t& out) {
  return parseInt64(text, out);
}

}  // namespace json_detail

}  // namespace eng
