#include "analytics/QuillJson.h"

#include "engine/core/Strings.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quill {

bool parseObject(std::string_view text, Json& out) {
  std::string clean = eng::sanitizeUtf8(text);
  Json parsed = Json::parse(clean, nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) return false;
  out = std::move(parsed);
  return true;
}

std::string formatG17(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

namespace {

void writeString(std::string& out, const std::string& s) {
  out += Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
}

void writeValue(std::string& out, const Json& v) {
  switch (v.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {
        if (!first) out += ',';
        first = false;
        writeString(out, it.key());
        out += ':';
        writeValue(out, it.value());
      }
      out += '}';
      break;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& e : v) {
        if (!first) out += ',';
        first = false;
        writeValue(out, e);
      }
      out += ']';
      break;
    }
    case Json::value_t::string:
      writeString(out, v.get_ref<const std::string&>());
      break;
    case Json::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      break;
    case Json::value_t::number_integer:
      out += std::to_string(v.get<int64_t>());
      break;
    case Json::value_t::number_unsigned:
      out += std::to_string(v.get<uint64_t>());
      break;
    case Json::value_t::number_float: {
      double d = v.get<double>();
      out += std::isfinite(d) ? formatG17(d) : "null";
      break;
    }
    default:
      out += "null";
  }
}

bool isNumericText(std::string_view s) {
  if (s.empty()) return false;
  size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
  bool dot = false, digit = false;
  for (; i < s.size(); ++i) {
    if (s[i] == '.') {
      if (dot) return false;
      dot = true;
    } else if (s[i] >= '0' && s[i] <= '9') {
      digit = true;
    } else {
      return false;
    }
  }
  return digit;
}

}  // namespace

std::string writeCondensed(const Json& value) {
  std::string out;
  writeValue(out, value);
  return out;
}

const Json* findMember(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (eng::iequals(it.key(), key)) return &it.value();
  }
  return nullptr;
}

bool hasMember(const Json& object, std::string_view key) {
  return findMember(object, key) != nullptr;
}

void setMember(Json& object, const std::string& key, Json value) {
  if (!object.is_object()) object = Json::object();
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (eng::iequals(it.key(), key)) {
      it.value() = std::move(value);
      return;
    }
  }
  object[key] = std::move(value);
}

bool eraseMember(Json& object, std::string_view key) {
  if (!object.is_object()) return false;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (eng::iequals(it.key(), key)) {
      object.erase(it);
      return true;
    }
  }
  return false;
}

double numericReading(const Json& value) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    const std::string& s = value.get_ref<const std::string&>();
    if (isNumericText(s)) return std::strtod(s.c_str(), nullptr);
  }
  return 0.0;
}

std::string textOf(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string:
      return value.get<std::string>();
    case Json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
      return std::to_string(value.get<int64_t>());
    case Json::value_t::number_unsigned:
      return std::to_string(value.get<uint64_t>());
    case Json::value_t::number_float: {
      char buf[64];
      auto r = std::to_chars(buf, buf + sizeof buf, value.get<double>());
      return std::string(buf, r.ptr);
    }
    default:
      return "";
  }
}

}  // namespace quill
