/*
 * Reads JSON documents without failing on bad input, and decides whether a time lies in a window
 * and whether a link may open. ParseObject() comes first and leaves an object in Out either way;
 * the member readers then go through FindMember() and give an empty, zero or false value for a
 * missing key or a wrong type. ObjectMember() and ArrayMember() return references, so the parsed
 * document must outlive them.
 */
#include "launcher/ui/OperationsDocument.h"

#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "launcher/update/HttpService.h"
#include "launcher/update/UpdateGameInstanceSubsystem.h"

namespace operations {

namespace {

// Static, so ObjectMember() can return a reference to it that outlives the call.
const eng::Json& EmptyObject() {
  static const eng::Json kEmpty = eng::Json::object();
  return kEmpty;
}

const eng::Json& EmptyArray() {
  static const eng::Json kEmpty = eng::Json::array();
  return kEmpty;
}

const eng::Json* FindMember(const eng::Json& Object, const char* Key) {
  if (!Object.is_object()) return nullptr;
  const auto It = Object.find(Key);
  return It == Object.end() ? nullptr : &*It;
}

// Casting a double outside T's range is undefined, so the limits are checked first. As a double
// the int64 maximum rounds up to 2^63, hence >= and not >.
template <class T>
T ClampDouble(double Value) {
  if (std::isnan(Value)) return 0;
  if (Value <= static_cast<double>(std::numeric_limits<T>::min())) {
    return std::numeric_limits<T>::min();
  }
  if (Value >= static_cast<double>(std::numeric_limits<T>::max())) {
    return std::numeric_limits<T>::max();
  }
  return static_cast<T>(std::trunc(Value));
}

template <class T>
T NumberAs(const eng::Json& Value) {
  // Unsigned values are handled on their own, since one above the int64 maximum has no signed
  // form; as int32, 3000000000 gives 2147483647.
  if (Value.is_number_unsigned()) {
    const uint64_t V = Value.get<uint64_t>();
    return V > static_cast<uint64_t>(std::numeric_limits<T>::max()) ? std::numeric_limits<T>::max()
                                                                    : static_cast<T>(V);
  }
  if (Value.is_number_integer()) {
    const int64_t V = Value.get<int64_t>();
    if (V < static_cast<int64_t>(std::numeric_limits<T>::min())) {
      return std::numeric_limits<T>::min();
    }
    if (V > static_cast<int64_t>(std::numeric_limits<T>::max())) {
      return std::numeric_limits<T>::max();
    }
    return static_cast<T>(V);
  }
  if (Value.is_number_float()) return ClampDouble<T>(Value.get<double>());
  return 0;
}

}  // namespace

UHttpService* OperationsHttpService(UUpdateGameInstanceSubsystem* Update) {
  return Update ? Update->Http() : UHttpService::Get();
}

bool ParseObject(const FString& Body, eng::Json& Out) {
  if (eng::parseJson(Body, Out) && Out.is_object()) return true;
  Out = eng::Json::object();
  return false;
}

const eng::Json& ObjectMember(const eng::Json& Object, const char* Key) {
  const eng::Json* Value = FindMember(Object, Key);
  return Value && Value->is_object() ? *Value : EmptyObject();
}

const eng::Json& ArrayMember(const eng::Json& Object, const char* Key) {
  const eng::Json* Value = FindMember(Object, Key);
  return Value && Value->is_array() ? *Value : EmptyArray();
}

FString StringMember(const eng::Json& Object, const char* Key) {
  const eng::Json* Value = FindMember(Object, Key);
  return Value && Value->is_string() ? Value->get<FString>() : FString();
}

bool HasStringMember(const eng::Json& Object, const char* Key) {
  const eng::Json* Value = FindMember(Object, Key);
  return Value && Value->is_string();
}

int32_t Int32Member(const eng::Json& Object, const char* Key) {
  const eng::Json* Value = FindMember(Object, Key);
  return Value ? NumberAs<int32_t>(*Value) : 0;
}

int64_t MillisMember(const eng::Json& Object, const char* Key) {
  const eng::Json* Value = FindMember(Object, Key);
  if (!Value) return 0;
  // Times are accepted as text or as numbers: "1500" and 1500 both give 1500, while true gives 0.
  if (Value->is_string()) return ParseInt64Text(Value->get<FString>());
  return NumberAs<int64_t>(*Value);
}

bool BoolMember(const eng::Json& Object, const char* Key) {
  const eng::Json* Value = FindMember(Object, Key);
  return Value && Value->is_boolean() && Value->get<bool>();
}

int64_t ParseInt64Text(const FString& Text) {
  std::size_t I = 0;
  while (I < Text.size() &&
         (Text[I] == ' ' || Text[I] == '\t' || Text[I] == '\r' || Text[I] == '\n')) {
    ++I;
  }
  bool bNegative = false;
  if (I < Text.size() && (Text[I] == '+' || Text[I] == '-')) bNegative = Text[I++] == '-';
  // Accumulated as a negative number, whose range holds the minimum too.
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  int64_t Value = 0;
  bool bClamped = false;
  // Stops at the first non-digit: "12ab" gives 12 and "abc" gives 0.
  for (; I < Text.size() && Text[I] >= '0' && Text[I] <= '9'; ++I) {
    const int Digit = Text[I] - '0';
    // Tests before multiplying, as signed overflow is undefined. With -922337203685477580 so far,
    // a digit 8 reaches exactly kMin and passes, while 9 moves the bound to -922337203685477579
    // and clamps.
    if (Value < (kMin + Digit) / 10) {
      bClamped = true;
      break;
    }
    Value = Value * 10 - Digit;
  }
  if (bClamped) return bNegative ? kMin : std::numeric_limits<int64_t>::max();
  if (bNegative) return Value;
  // kMin has no positive counterpart, so "9223372036854775808" gives the maximum.
  return Value == kMin ? std::numeric_limits<int64_t>::max() : -Value;
}

int64_t NowUnixMillis() {
  return eng::DateTime::utcNow().toUnixMillis();
}

// Both ends count. An Expire of 0, as MillisMember() gives for a missing key, closes the window
// for any later time.
bool IsWithinWindow(int64_t Now, int64_t Effective, int64_t Expire) {
  return Now >= Effective && Now <= Expire;
}

bool IsWebUrl(const FString& Url) {
  std::size_t HostAt = 0;
  if (eng::istartsWith(Url, "https://")) {
    HostAt = 8;
  } else if (eng::istartsWith(Url, "http://")) {
    HostAt = 7;
  } else {
    return false;
  }
  if (Url.size() <= HostAt || Url[HostAt] == '/') return false;
  // Read as unsigned, so that UTF-8 bytes from 0x80 up pass instead of counting as negative and
  // below 0x20.
  for (const unsigned char C : Url) {
    if (C <= 0x20 || C == 0x7f) return false;
  }
  return true;
}

// True means the address was passed on, not that a browser opened.
bool OpenWebLink(const FString& Url, const char* What) {
  if (!IsWebUrl(Url)) {
    ZL_LOG(LogTemp, Warning, "Ignored %s link: not an http or https address: %s", What, Url);
    return false;
  }
  UCommonFunctionLibrary::LaunchUrl(Url);
  return true;
}

}  // namespace operations
