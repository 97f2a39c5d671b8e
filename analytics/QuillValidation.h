// Rules for event and property names and the two reserved properties "#amount" and "#unit".
//
// Pure functions; each refusal is reported through `post` (the SDK's log delegate). The
// currency set is built once, on first use from any thread, and only read afterwards.
#pragma once

#include "analytics/QuillJson.h"

#include <functional>
#include <string>
#include <string_view>

namespace quill {

using PostFn = std::function<void(const std::string&)>;

// Whole-name rule: a lower-case ASCII letter followed by 1 to 49 lower-case ASCII letters,
// digits or underscores.
bool matchesNameRule(std::string_view name);
// An empty name posts its text; any other refused name is refused silently.
bool ValidateEventName(const std::string& name, const PostFn& post);
// The name rule after removing one leading "#". Posts nothing.
bool ValidatePropertyName(const std::string& name);
// A new object with the properties of `input` that pass, in their order; each refused one
// posts its text.
Json ValidateProperties(const Json& input, const PostFn& post);
// One of the accepted currency codes, ignoring ASCII case.
bool isCurrencyCode(std::string_view text);

}  // namespace quill
