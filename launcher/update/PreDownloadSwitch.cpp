#include "launcher/update/PreDownloadSwitch.h"

#include "engine/core/Json.h"
#include "engine/core/Log.h"

#include <cmath>

namespace {

const eng::Json* Member(const eng::Json& object, std::string_view name) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (eng::iequals(it.key(), name)) return &it.value();
  }
  return nullptr;
}

// A JSON number as a 64-bit integer (a fraction is truncated). False when not a number in range.
bool ReadInt64(const eng::Json& v, int64_t& out) {
  if (v.is_number_unsigned()) {
    if (v.get<uint64_t>() > uint64_t(INT64_MAX)) return false;
    out = int64_t(v.get<uint64_t>());
    return true;
  }
  if (v.is_number_integer()) {
    out = v.get<int64_t>();
    return true;
  }
  if (v.is_number_float()) {
    const double d = std::trunc(v.get<double>());
    if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18) return false;
    out = int64_t(d);
    return true;
  }
  return false;
}

}  // namespace

EPreDownloadSwitch ReadPreDownloadSwitch(std::string_view body, FPreDownloadSwitch& out,
                                         ERefusalLog log) {
  out = FPreDownloadSwitch{};
  eng::Json root;
  FString why;
  if (!ParseRemoteObject(body, root, why)) {
    if (log == ERefusalLog::Reader) LogRefusedDocument("PreDownloadVersion.json", why);
    return EPreDownloadSwitch::NotJson;
  }
  const eng::Json* open = Member(root, "bOpen");
  const eng::Json* version = Member(root, "BaseVersion");
  // A missing member or a false "bOpen" is a plain closed switch; a value of the wrong type is a
  // broken one and is said so.
  if (open && !open->is_boolean() && !open->is_null()) {
    LogRefusedDocument("PreDownloadVersion.json", "\"bOpen\" is not true or false");
    return EPreDownloadSwitch::Closed;
  }
  if (!open || !open->is_boolean() || !open->get<bool>() || !version || version->is_null())
    return EPreDownloadSwitch::Closed;
  int64_t value = 0;
  if (!ReadInt64(*version, value)) {
    LogRefusedDocument("PreDownloadVersion.json",
                       "\"BaseVersion\" is not a number in the 64-bit range");
    return EPreDownloadSwitch::Closed;
  }
  out.BaseVersion = value;
  out.VersionText = eng::format("%lld", static_cast<long long>(value));
  return EPreDownloadSwitch::Open;
}
