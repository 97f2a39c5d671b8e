// The engine's date-time parser for texts written by other programs (installers, logs).
//
// parseDateTime() reads six or seven numbers -- year, month, day, hour, minute, second and an
// optional millisecond -- separated by "-", ":", "." or blanks (runs of separators count as
// one), such as "2026.12.31-23.59.58", "2026-12-31 23:59:58" or "2026-12-31 23:59:58.250". Each
// number is decimal digits only; the parts must form a valid date and time (DateTime::isValid).
// The value is taken as written: no time zone is applied. Pure function, any thread.
#pragma once

#include <string_view>

#include "engine/core/Time.h"

namespace eng {

// False (out unchanged) when the text is not such a date and time.
bool parseDateTime(std::string_view text, DateTime& out);

}  // namespace eng
