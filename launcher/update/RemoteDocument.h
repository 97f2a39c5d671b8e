// Refusals of documents that come from the CDN, and the small JSON helpers their readers share.
//
// The readers of remote files (the records, version and pak lists, the hash list, the update
// logs, the package version text, the pre-download switch and the examine file) refuse a document
// they cannot use with one warning that names the document and says why. That line never carries
// the body: a body may be huge, and a caller that has a line of its own for the failure already
// logs the body, cut to the log's argument limit. Such a caller passes ERefusalLog::Caller, so
// the failure is logged once, by the caller. Names quoted in a line are cut and have their
// control characters spelled out, so a hostile name cannot forge or flood log lines.
//
// Plain functions, reentrant.
#pragma once

#include "engine/core/Json.h"
#include "engine/core/Strings.h"

#include <cstdint>
#include <string_view>

// Who logs the failure a reader returns.
enum class ERefusalLog {
  Reader,  // the reader logs every refusal itself
  Caller,  // the caller logs its own line for a returned failure; the reader still logs what it
           // drops while it reads on (a skipped member, a value of the wrong type)
};

// Logs "Refused <document>: <why>" at warning level.
void LogRefusedDocument(std::string_view document, std::string_view why);

// Parses `text` as a JSON object. False, with `why` set ("not JSON", "not a JSON object but an
// array", ...), when it is not one.
bool ParseRemoteObject(std::string_view text, eng::Json& out, FString& why);

// `name` for a log line: in double quotes, invalid UTF-8 replaced, control characters written as
// \xNN, cut after 80 bytes ("..." marks the cut).
FString QuotedName(std::string_view name);

// The first member of `object` whose name equals `name` ignoring ASCII case, or nullptr.
const eng::Json* FindMemberIgnoringCase(const eng::Json& object, std::string_view name);

// A JSON number as a 64-bit integer: whole numbers in range; a fraction is truncated toward zero.
// False for anything else (not a number, not finite, outside the 64-bit range).
bool ReadRemoteInt64(const eng::Json& value, int64_t& out);
