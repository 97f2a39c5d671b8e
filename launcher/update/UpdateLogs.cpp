/*
 * Turns the JSON text of the update logs into FUpdateInfo values. The root must be an object, and
 * each member of it that is itself an object becomes one log. ReadLog first records values of the
 * wrong type in an FIgnoredValues shared by the whole parse, then reads the fields through helpers
 * that fall back to empty text or 0. One bad field therefore costs only itself, and a parse logs
 * at most one warning about ignored values. The caller's list is replaced only at the end.
 */
#include "launcher/update/UpdateLogs.h"

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "launcher/update/RemoteDocument.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Values of the file that were ignored because of their type; one warning names the first.
struct FIgnoredValues {
  int Count = 0;
  FString First;

  void Note(const FString& what) {
    if (Count++ == 0) First = what;
  }
  // Notes `name` of the log `log` when it is present, not null and fails `typeOk`.
  template <class Pred>
  void Check(const eng::Json& object, std::string_view name, const std::string& log, Pred typeOk) {
    // A missing or null member passes silently; its reader just yields the default.
    const eng::Json* v = FindMemberIgnoringCase(object, name);
    if (v && !v->is_null() && !typeOk(*v)) {
      // A string_view need not end in a null character, so its length is passed along with the
      // pointer.
      Note(eng::format("\"%.*s\" of log %s", int(name.size()), name.data(),
                       QuotedName(log).c_str()));
    }
  }
};

// The first match in iteration order wins. The pointer refers into `object`, so it must not
// outlive the document; null means not found.
const eng::Json* Member(const eng::Json& object, std::string_view name) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (eng::iequals(it.key(), name)) return &it.value();
  }
  return nullptr;
}

FString TextMember(const eng::Json& object, std::string_view name) {
  const eng::Json* v = Member(object, name);
  return v && v->is_string() ? v->get<std::string>() : FString();
}

// A number truncated toward zero into int32 (saturating); 0 when missing or not a number.
int32_t IncrementIdMember(const eng::Json& object) {
  const eng::Json* v = Member(object, "_incrementId");
  if (!v || !v->is_number()) return 0;
  if (v->is_number_integer()) {
    // An unsigned value above INT64_MAX is capped before the conversion, which could otherwise
    // turn it negative and clamp it to INT32_MIN instead of INT32_MAX.
    const int64_t i = v->is_number_unsigned() && v->get<uint64_t>() > uint64_t(INT64_MAX)
                          ? INT64_MAX
                          : v->get<int64_t>();
    return int32_t(std::clamp<int64_t>(i, INT32_MIN, INT32_MAX));
  }
  const double d = std::trunc(v->get<double>());
  // Must precede the clamp: NaN would pass through it, and converting NaN to an integer is
  // undefined. Infinities also give 0 rather than saturating.
  if (!std::isfinite(d)) return 0;
  return int32_t(std::clamp<double>(d, INT32_MIN, INT32_MAX));
}

// Milliseconds (decimal text or an integer number) to whole seconds; 0 when unreadable.
int64_t UpdateTimeMember(const eng::Json& object) {
  const eng::Json* v = Member(object, "updateTime");
  if (!v) return 0;
  int64_t millis = 0;
  if (v->is_string()) {
    if (!eng::parseInt64(v->get<std::string>(), millis)) return 0;
  } else if (v->is_number_integer() && !v->is_number_unsigned()) {
    millis = v->get<int64_t>();
  } else if (v->is_number_unsigned()) {
    millis = int64_t(std::min<uint64_t>(v->get<uint64_t>(), uint64_t(INT64_MAX)));
  } else {
    return 0;
  }
  // Division drops the fraction toward zero: 1999 gives 1, -1500 gives -1.
  return millis / 1000;
}

// True when "updateTime" is in a form UpdateTimeMember reads.
bool IsReadableTime(const eng::Json& v) {
  // A fractional number such as 1500.5 fails here and is noted, matching the 0 that
  // UpdateTimeMember returns for it.
  int64_t millis = 0;
  return v.is_number_integer() || (v.is_string() && eng::parseInt64(v.get<std::string>(), millis));
}

// The checks only take notes and do not affect what is read. Keep their predicates in step with
// the readers, or values get dropped without a warning.
FUpdateInfo ReadLog(const eng::Json& log, const std::string& name, FIgnoredValues& ignored) {
  ignored.Check(log, "_incrementId", name, [](const eng::Json& v) { return v.is_number(); });
  ignored.Check(log, "updateLogVersion", name, [](const eng::Json& v) { return v.is_string(); });
  ignored.Check(log, "updateTime", name, IsReadableTime);
  ignored.Check(log, "content", name, [](const eng::Json& v) { return v.is_array(); });
  if (const eng::Json* content = Member(log, "content"); content && content->is_array()) {
    for (const eng::Json& element : *content) {
      if (!element.is_object()) {
        ignored.Note("an element of \"content\" of log " + QuotedName(name));
        continue;
      }
      auto isText = [](const eng::Json& v) { return v.is_string(); };
      ignored.Check(element, "language", name, isText);
      ignored.Check(element, "updateLog", name, isText);
    }
  }
  FUpdateInfo info;
  info.IncrementId = IncrementIdMember(log);
  info.UpdateLogVersion = TextMember(log, "updateLogVersion");
  info.UpdateTime = UpdateTimeMember(log);
  if (const eng::Json* content = Member(log, "content"); content && content->is_array()) {
    for (const eng::Json& element : *content) {
      // Already noted by the first loop. An object without a text "language" is still stored,
      // under the empty key.
      if (!element.is_object()) continue;
      // A later element of the same language replaces the earlier one.
      info.UpdateLog.put(TextMember(element, "language"), TextMember(element, "updateLog"));
    }
  }
  return info;
}

}  // namespace

// Returns false and leaves `inOut` untouched when the body is not a JSON object; an empty object
// succeeds and empties the list.
bool ParseUpdateLogs(std::string_view body, std::vector<FUpdateInfo>& inOut) {
  eng::Json root;
  if (!eng::parseJson(body, root) || !root.is_object()) {
    ZL_LOG(LogTemp, Error, "所有更新日志 JSON deserialization failed.");
    return false;
  }
  std::vector<FUpdateInfo> logs;
  FIgnoredValues ignored;
  for (auto it = root.begin(); it != root.end(); ++it) {
    if (it.value().is_object()) {
      logs.push_back(ReadLog(it.value(), it.key(), ignored));
    } else {
      ignored.Note("log " + QuotedName(it.key()) + ", not an object");
    }
  }
  if (ignored.Count > 0) {
    ZL_LOG(LogTemp, Warning, "Update logs: %d values of the wrong type ignored, the first: %s",
           ignored.Count, ignored.First);
  }
  // Newest (the file's last log) first.
  inOut.assign(std::make_move_iterator(logs.rbegin()), std::make_move_iterator(logs.rend()));
  return true;
}
