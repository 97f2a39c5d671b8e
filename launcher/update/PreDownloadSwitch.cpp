#include "launcher/update/PreDownloadSwitch.h"

#include "engine/core/Json.h"
#include "engine/core/Log.h"

EPreDownloadSwitch ReadPreDownloadSwitch(std::string_view body, FPreDownloadSwitch& out,
                                         ERefusalLog log) {
  out = FPreDownloadSwitch{};
  eng::Json root;
  FString why;
  if (!ParseRemoteObject(body, root, why)) {
    if (log == ERefusalLog::Reader) LogRefusedDocument("PreDownloadVersion.json", why);
    return EPreDownloadSwitch::NotJson;
  }
  const eng::Json* open = FindMemberIgnoringCase(root, "bOpen");
  const eng::Json* version = FindMemberIgnoringCase(root, "BaseVersion");
  // A missing member or a false "bOpen" is a plain closed switch; a value of the wrong type is a
  // broken one and is said so.
  if (open && !open->is_boolean() && !open->is_null()) {
    LogRefusedDocument("PreDownloadVersion.json", "\"bOpen\" is not true or false");
    return EPreDownloadSwitch::Closed;
  }
  if (!open || !open->is_boolean() || !open->get<bool>() || !version || version->is_null())
    return EPreDownloadSwitch::Closed;
  int64_t value = 0;
  if (!ReadRemoteInt64(*version, value)) {
    LogRefusedDocument("PreDownloadVersion.json",
                       "\"BaseVersion\" is not a number in the 64-bit range");
    return EPreDownloadSwitch::Closed;
  }
  out.BaseVersion = value;
  out.VersionText = eng::format("%lld", static_cast<long long>(value));
  return EPreDownloadSwitch::Open;
}
