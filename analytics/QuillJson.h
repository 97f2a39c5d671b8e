// JSON helpers of the analytics SDK: reading property objects, writing documents, and the
// case-insensitive member lookups the documents use.
//
// Documents are insertion-ordered objects; writing a member that exists (ignoring ASCII case)
// replaces its value in place. Writing is condensed: no blanks between tokens, invalid UTF-8
// replaced by U+FFFD, integers as plain decimals and other numbers with "%.17g". Nothing here
// throws. Pure functions; a Json value itself is guarded by its owner.
#pragma once

#include "engine/core/Json.h"

#include <string>
#include <string_view>

namespace quill {

using Json = eng::Json;

// Reads `text` as one JSON object (invalid UTF-8 replaced first). False for anything else:
// empty or malformed text, an array, a scalar.
bool parseObject(std::string_view text, Json& out);

// Condensed JSON text of `value`.
std::string writeCondensed(const Json& value);

// The member of `object` whose name equals `key` ignoring ASCII case, or nullptr.
const Json* findMember(const Json& object, std::string_view key);
bool hasMember(const Json& object, std::string_view key);
// Sets `key` to `value`: replaces an existing member (ignoring ASCII case) in place, keeping
// its first spelling, or appends a new member.
void setMember(Json& object, const std::string& key, Json value);
// Removes the member named `key` ignoring ASCII case; false when there is none.
bool eraseMember(Json& object, std::string_view key);

// Numeric reading of a value: a number as itself; a text as its number when it is numeric
// (optional sign, digits, at most one '.'); anything else reads as 0.
double numericReading(const Json& value);
// Text of a value: a text as itself, a number in its shortest decimal form, true/false; other
// values have no text and give "".
std::string textOf(const Json& value);

// "%.17g" of `v`.
std::string formatG17(double v);

}  // namespace quill
