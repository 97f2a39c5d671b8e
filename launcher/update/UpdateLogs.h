// Reading of the update-log file into the list of FUpdateInfo.
//
// The file is one JSON object whose members are the logs, oldest first; member names are not
// used. Each member's value is an object with "_incrementId" (number), "updateLogVersion"
// (text), "updateTime" (milliseconds as decimal text, or a number) and "content" (an array of
// {"language", "updateLog"}). The list comes out newest first: the file's last log is element 0.
// Members are read in file order (the JSON value keeps it), member names of a log ignoring case.
// A value of the wrong type (a log that is not an object, a non-text version, an unreadable
// time, ...) is ignored as if missing; one warning per file counts them and names the first.
// Plain function; the update subsystem calls it on the main thread.
#pragma once

#include "launcher/update/UpdateInfo.h"

#include <string_view>
#include <vector>

// Parses `body` (UTF-8) and replaces `inOut` with its logs. When `body` is not a JSON object,
// logs an error and leaves `inOut` unchanged, returning false.
bool ParseUpdateLogs(std::string_view body, std::vector<FUpdateInfo>& inOut);
