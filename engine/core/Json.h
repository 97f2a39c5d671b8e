// JSON text and the mapping between plain structures and JSON objects.
//
// Json is nlohmann's ordered JSON value (members keep their order). parseJson() never throws and
// refuses documents nested deeper than kMaxJsonDepth, so hostile input cannot exhaust the stack
// of the recursive readers below. The writers print numbers the way the rest of the system
// expects: integers as plain decimals, other numbers with up to 17 significant digits ("%.17g").
//
// A structure takes part in the mapping by listing its fields once, after its definition and in
// the namespace that encloses it:
//
//   struct FGameAssetVersionInfo { int32_t ZipGameVersion = 0; FString ZipMd5; ... };
//   ZL_JSON_FIELDS(FGameAssetVersionInfo, ZipGameVersion, ZipMd5, ZipSize, bIsSDK)
//
// Writing (toJson): each field becomes a member named by jsonMemberName() ("GameVersionList" ->
// "gameVersionList", "ZipMd5" -> "zipMd5", "bIsSDK" stays, "ID" -> "Id"), in field order. Maps
// become objects keyed by the key text (integer keys in decimal); vectors become arrays.
//
// Reading (fromJson): each field is looked up among the members by name ignoring ASCII case;
// members without a field are ignored; a missing member or a JSON null keeps the field's value.
// A map or vector member replaces the field's whole content. A value that cannot be converted
// makes the whole read fail, with one error line in LogJson; fields converted before it stay
// filled. Conversions of scalar values:
//   - integer fields take integer numbers in range, floating numbers with no fractional part,
//     and strings whose whole text (blanks around allowed) is such a number; booleans, other
//     strings, objects and arrays fail;
//   - float/double fields take any number and strings holding a number;
//   - bool fields take true/false, numbers (non-zero is true) and the strings "true", "false",
//     "1", "0" in any case;
//   - string fields take strings, and numbers and booleans as their text;
//   - structures and maps need an object, vectors an array; a null element or map value gives a
//     default-constructed entry.
//
// All functions are reentrant; a Json value is not thread-safe, guard it like any container.
#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/core/OrderedMap.h"

namespace eng {

using Json = nlohmann::ordered_json;

// Deepest nesting of objects and arrays that parseJson() accepts.
inline constexpr int kMaxJsonDepth = 512;

// Parses a whole JSON text (a UTF-8 byte-order mark is skipped). False, with out set to null, on
// a syntax error, invalid UTF-8, trailing garbage or nesting deeper than kMaxJsonDepth.
bool parseJson(std::string_view text, Json& out);
// Tabs for indentation, CR LF line ends, one member or element per line, `"key": value`.
std::string writeJsonPretty(const Json& value);
// No blanks or line breaks between tokens.
std::string writeJsonCondensed(const Json& value);

// The member name written for a field: every "ID" replaced by "Id", then a first letter A-Z
// lower-cased.
std::string jsonMemberName(std::string_view fieldName);

// One entry of a field list: the field's name as declared and its member pointer.
template <class C, class M>
struct JsonField {
  const char* name;
  M C::*member;
};

// A type whose field list was declared with ZL_JSON_FIELDS.
template <class T>
concept JsonStruct = requires(const T* p) {
  zlJsonFields(p);
};

namespace json_detail {

template <class T>
struct IsOrderedMap : std::false_type {};
template <class K, class V, class H, class E>
struct IsOrderedMap<OrderedMap<K, V, H, E>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class V, class A>
struct IsVector<std::vector<V, A>> : std::true_type {};

// The first member whose name equals `name` ignoring ASCII case, or nullptr.
const Json* findMember(const Json& object, std::string_view name);
// Writes the error line of a value that cannot be converted.
void logConvertFailure(std::string_view name, const Json& value, const char* typeName);

bool readBool(const Json& j, bool& out);
bool readInt64(const Json& j, int64_t& out);
bool readUInt64(const Json& j, uint64_t& out);
bool readDouble(const Json& j, double& out);
bool readString(const Json& j, std::string& out);
// Decimal text of an integer map key.
bool parseIntegerKey(std::string_view text, int64_t& out);

template <class T>
constexpr const char* typeName() {
  if constexpr (std::is_same_v<T, bool>)
    return "bool";
  else if constexpr (std::is_integral_v<T>)
    return "integer";
  else if constexpr (std::is_floating_point_v<T>)
    return "number";
  else if constexpr (std::is_same_v<T, std::string>)
    return "string";
  else if constexpr (IsVector<T>::value)
    return "array";
  else
    return "object";
}

template <class T>
bool readValue(const Json& j, T& out, std::string_view name);

template <class T>
bool readInteger(const Json& j, T& out) {
  if constexpr (std::is_signed_v<T>) {
    int64_t v = 0;
    if (!readInt64(j, v)) return false;
    if (v < int64_t(std::numeric_limits<T>::min()) || v > int64_t(std::numeric_limits<T>::max()))
      return false;
    out = T(v);
  } else {
    uint64_t v = 0;
    if (!readUInt64(j, v)) return false;
    if (v > uint64_t(std::numeric_limits<T>::max())) return false;
    out = T(v);
  }
  return true;
}

template <class T>
bool readStruct(const Json& j, T& out) {
  if (!j.is_object()) return false;
  bool ok = true;
  std::apply(
      [&](const auto&... field) {
        // Stops at the first field that fails; the ones before it stay converted.
        ((ok = ok &&
               [&] {
                 const Json* member = findMember(j, field.name);
                 if (!member || member->is_null()) return true;
                 return readValue(*member, out.*(field.member), field.name);
               }()),
         ...);
      },
      zlJsonFields(static_cast<const T*>(nullptr)));
  return ok;
}

template <class M>
bool readMap(const Json& j, M& out, std::string_view name) {
  using K = std::remove_cv_t<typename M::value_type::first_type>;
  using V = typename M::value_type::second_type;
  if (!j.is_object()) {
    logConvertFailure(name, j, "object");
    return false;
  }
  out.clear();
  for (const auto& [text, value] : j.items()) {
    V v{};
    if (!value.is_null() && !readValue(value, v, text)) return false;
    if constexpr (std::is_integral_v<K>) {
      int64_t key = 0;
      if (!parseIntegerKey(text, key) || key < int64_t(std::numeric_limits<K>::min()) ||
          key > int64_t(std::numeric_limits<K>::max())) {
        logConvertFailure(name, Json(text), "integer key");
        return false;
      }
      out.put(K(key), std::move(v));
    } else {
      out.put(K(text), std::move(v));
    }
  }
  return true;
}

template <class T>
bool readValue(const Json& j, T& out, std::string_view name) {
  bool ok = false;
  if constexpr (std::is_same_v<T, bool>) {
    ok = readBool(j, out);
  } else if constexpr (std::is_integral_v<T>) {
    ok = readInteger(j, out);
  } else if constexpr (std::is_floating_point_v<T>) {
    double d = 0;
    ok = readDouble(j, d);
    // A finite value beyond the range of the field does not fit.
    if (ok && std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<T>::max())) ok = false;
    if (ok) out = T(d);
  } else if constexpr (std::is_same_v<T, std::string>) {
    ok = readString(j, out);
  } else if constexpr (JsonStruct<T>) {
    if (!j.is_object()) {
      logConvertFailure(name, j, "object");
      return false;
    }
    return readStruct(j, out);  // a failing field has logged itself
  } else if constexpr (IsOrderedMap<T>::value) {
    return readMap(j, out, name);
  } else if constexpr (IsVector<T>::value) {
    using V = typename T::value_type;
    if (!j.is_array()) {
      logConvertFailure(name, j, "array");
      return false;
    }
    out.clear();
    for (const Json& element : j) {
      V v{};
      if (!element.is_null() && !readValue(element, v, name)) return false;
      out.push_back(std::move(v));
    }
    return true;
  } else {
    static_assert(sizeof(T) == 0, "type not supported by the JSON mapping");
  }
  if (!ok) logConvertFailure(name, j, typeName<T>());
  return ok;
}

template <class T>
Json writeValue(const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    return Json(v);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    return Json(int64_t(v));
  } else if constexpr (std::is_integral_v<T>) {
    return Json(uint64_t(v));
  } else if constexpr (std::is_floating_point_v<T>) {
    return Json(double(v));
  } else if constexpr (std::is_same_v<T, std::string>) {
    return Json(v);
  } else if constexpr (JsonStruct<T>) {
    Json object = Json::object();
    std::apply(
        [&](const auto&... field) {
          ((object[jsonMemberName(field.name)] = writeValue(v.*(field.member))), ...);
        },
        zlJsonFields(static_cast<const T*>(nullptr)));
    return object;
  } else if constexpr (IsOrderedMap<T>::value) {
    using K = std::remove_cv_t<typename T::value_type::first_type>;
    Json object = Json::object();
    for (const auto& [key, value] : v) {
      if constexpr (std::is_integral_v<K>) {
        object[std::to_string(key)] = writeValue(value);
      } else {
        object[std::string(key)] = writeValue(value);
      }
    }
    return object;
  } else if constexpr (IsVector<T>::value) {
    Json array = Json::array();
    for (const auto& element : v) array.push_back(writeValue(element));
    return array;
  } else {
    static_assert(sizeof(T) == 0, "type not supported by the JSON mapping");
  }
}

}  // namespace json_detail

// Fills `out` from `j` by the reading rules above. For a structure, `j` must be an object.
template <class T>
bool fromJson(const Json& j, T& out) {
  return json_detail::readValue(j, out, "(root)");
}

// The JSON form of `v` by the writing rules above.
template <class T>
Json toJson(const T& v) {
  return json_detail::writeValue(v);
}

}  // namespace eng

// Field-list machinery: ZL_JSON_FOR_EACH(macro, type, a, b, c) expands macro(type, a) for each
// further argument (up to 256 of them).
#define ZL_JSON_PARENS ()
#define ZL_JSON_EXPAND(...) \
  ZL_JSON_EXPAND4(ZL_JSON_EXPAND4(ZL_JSON_EXPAND4(ZL_JSON_EXPAND4(__VA_ARGS__))))
#define ZL_JSON_EXPAND4(...) \
  ZL_JSON_EXPAND3(ZL_JSON_EXPAND3(ZL_JSON_EXPAND3(ZL_JSON_EXPAND3(__VA_ARGS__))))
#define ZL_JSON_EXPAND3(...) \
  ZL_JSON_EXPAND2(ZL_JSON_EXPAND2(ZL_JSON_EXPAND2(ZL_JSON_EXPAND2(__VA_ARGS__))))
#define ZL_JSON_EXPAND2(...) \
  ZL_JSON_EXPAND1(ZL_JSON_EXPAND1(ZL_JSON_EXPAND1(ZL_JSON_EXPAND1(__VA_ARGS__))))
#define ZL_JSON_EXPAND1(...) __VA_ARGS__
#define ZL_JSON_FOR_EACH(macro, type, ...) \
  __VA_OPT__(ZL_JSON_EXPAND(ZL_JSON_FOR_EACH_HELPER(macro, type, __VA_ARGS__)))
#define ZL_JSON_FOR_EACH_HELPER(macro, type, a, ...) \
  macro(type, a) __VA_OPT__(ZL_JSON_FOR_EACH_AGAIN ZL_JSON_PARENS(macro, type, __VA_ARGS__))
#define ZL_JSON_FOR_EACH_AGAIN() ZL_JSON_FOR_EACH_HELPER
#define ZL_JSON_FIELD_ENTRY(Type, Field) \
  ::eng::JsonField<Type, decltype(Type::Field)>{#Field, &Type::Field},

// Declares the JSON field list of `Type` (placed after the type, in its enclosing namespace).
#define ZL_JSON_FIELDS(Type, ...)                                                \
  [[maybe_unused]] constexpr auto zlJsonFields(const Type*) {                    \
    return std::tuple{ZL_JSON_FOR_EACH(ZL_JSON_FIELD_ENTRY, Type, __VA_ARGS__)}; \
  }
