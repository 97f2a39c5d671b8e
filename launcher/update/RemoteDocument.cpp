#include "launcher/update/RemoteDocument.h"

#include "engine/core/Log.h"

#include <cmath>

void LogRefusedDocument(std::string_view document, std::string_view why) {
  ZL_LOG(LogTemp, Warning, "Refused %s: %s", document, why);
}

bool ParseRemoteObject(std::string_view text, eng::Json& out, FString& why) {
  if (!eng::parseJson(text, out)) {
    why = text.empty() ? "empty, not JSON" : "not JSON";
    return false;
  }
  if (!out.is_object()) {
    const char* what = out.is_array()     ? "an array"
                       : out.is_string()  ? "a string"
                       : out.is_number()  ? "a number"
                       : out.is_boolean() ? "true or false"
                                          : "null";
    why = FString("not a JSON object but ") + what;
    return false;
  }
  return true;
}

FString QuotedName(std::string_view name) {
  constexpr std::size_t kShown = 80;
  const bool cut = name.size() > kShown;
  FString shown = "\"";
  for (char ch : eng::sanitizeUtf8(name.substr(0, kShown))) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      shown += eng::format("\\x%02X", c);
    } else {
      shown += ch;
    }
  }
  shown += cut ? "...\"" : "\"";
  return shown;
}

const eng::Json* FindMemberIgnoringCase(const eng::Json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (eng::iequals(it.key(), name)) return &it.value();
  }
  return nullptr;
}

bool ReadRemoteInt64(const eng::Json& value, int64_t& out) {
  if (value.is_number_unsigned()) {
    if (value.get<uint64_t>() > uint64_t(INT64_MAX)) return false;
    out = int64_t(value.get<uint64_t>());
    return true;
  }
  if (value.is_number_integer()) {
    out = value.get<int64_t>();
    return true;
  }
  if (value.is_number_float()) {
    const double d = std::trunc(value.get<double>());
    // 2^63 is exact as a double; every finite double in [-2^63, 2^63) converts without overflow.
    if (!std::isfinite(d) || d < -0x1p63 || d >= 0x1p63) return false;
    out = int64_t(d);
    return true;
  }
  return false;
}
