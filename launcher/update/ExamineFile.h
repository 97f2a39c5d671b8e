// The remote examine-mode file "LauncherExamineFile.json".
//
// A JSON object whose member "LauncherVersion" (the first member of that name, ignoring case)
// holds a number, read as a 64-bit integer (a fraction is truncated toward zero); the version
// check compares it with the base of the launcher's patch version. Other members are ignored.
// A body that is not a JSON object is NotJson (logged by the reader, or by the caller with
// ERefusalLog::Caller); a "LauncherVersion" that is not a number in the 64-bit range is refused
// with a line (RemoteDocument.h) and reads as NoVersion. Plain function; the update subsystem
// calls it on the main thread.
#pragma once

#include "launcher/update/RemoteDocument.h"

#include <cstdint>
#include <string_view>

enum class EExamineFile {
  NotJson,    // the body is not a JSON object
  NoVersion,  // a JSON object without a usable "LauncherVersion"
  Version,    // "LauncherVersion" was read
};

EExamineFile ReadExamineFile(std::string_view body, int64_t& version,
                             ERefusalLog log = ERefusalLog::Reader);
