// Reading the operations team's remote files (announcements, carousel, social links, test
// status) and handling the addresses they carry.
//
// The files are outside input: every reader here tolerates any shape. A missing or mistyped
// member reads as empty (string, object, array) or 0 (number); numbers are clamped to the type's
// range (a fraction is dropped toward zero, NaN reads 0); a time is a text of decimal digits in
// milliseconds since 1970-01-01 UTC, read like a 64-bit integer (leading blanks and a sign, then
// the leading digits; none gives 0; too many digits are clamped). Nothing throws.
//
// Addresses from these files are opened or fetched only when they are http or https
// (IsWebUrl); anything else is logged and ignored.
//
// Threads: pure functions, any thread; OpenWebLink() runs the desktop's opener (see Shell.h).
#pragma once

#include <cstdint>

#include "engine/core/Json.h"
#include "engine/core/Strings.h"

class UHttpService;
class UUpdateGameInstanceSubsystem;

namespace operations {

// The launcher's download service the operations files are fetched with: the update
// subsystem's (the one its tick drives) when there is one, else the process-wide one.
UHttpService* OperationsHttpService(UUpdateGameInstanceSubsystem* Update);

// The body as a JSON object; false (Out set to an empty object) when it is not one.
bool ParseObject(const FString& Body, eng::Json& Out);

// Member Key of Object when it has that type, else an empty value of the type.
const eng::Json& ObjectMember(const eng::Json& Object, const char* Key);
const eng::Json& ArrayMember(const eng::Json& Object, const char* Key);
FString StringMember(const eng::Json& Object, const char* Key);
// "Key" present as a string (an empty string counts as present).
bool HasStringMember(const eng::Json& Object, const char* Key);
// A number member as int32 (fraction dropped toward zero, clamped); anything else 0.
int32_t Int32Member(const eng::Json& Object, const char* Key);
// A time member in milliseconds (see above); a number member is accepted too.
int64_t MillisMember(const eng::Json& Object, const char* Key);
// A boolean member; anything else false.
bool BoolMember(const eng::Json& Object, const char* Key);

// Text read as a 64-bit decimal integer (see above).
int64_t ParseInt64Text(const FString& Text);

// The current UTC time in milliseconds since 1970-01-01 (the process clock).
int64_t NowUnixMillis();
// True when Effective <= Now <= Expire (both bounds belong to the window).
bool IsWithinWindow(int64_t Now, int64_t Effective, int64_t Expire);

// "http://" or "https://" (any case) followed by a host, without blanks or control characters.
bool IsWebUrl(const FString& Url);
// Opens a web address from an operations file with the desktop's opener; anything that is not a
// web address is logged as ignored. What names the source in that log line ("announcement").
// True when the address was handed to the opener.
bool OpenWebLink(const FString& Url, const char* What);

}  // namespace operations
