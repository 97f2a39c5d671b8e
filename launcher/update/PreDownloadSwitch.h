// The remote pre-download switch "PreDownloadVersion.json".
//
// A JSON object with "bOpen" (true/false) and "BaseVersion" (the patch version of the next game
// version, read as a 64-bit integer); member names are matched ignoring case and other members
// are ignored. The pre-download is open only when "bOpen" is present and true and "BaseVersion"
// is present; the version text of every pre-download address is "BaseVersion" in decimal.
// A body that is not a JSON object, a "bOpen" that is not true or false and an unreadable
// "BaseVersion" are refused with a line (RemoteDocument.h); with ERefusalLog::Caller the caller
// logs NotJson itself. Plain function; the update subsystem calls it on the main thread.
#pragma once

#include "launcher/update/RemoteDocument.h"

#include "engine/core/Strings.h"

#include <cstdint>
#include <string_view>

enum class EPreDownloadSwitch {
  NotJson,  // the body is not a JSON object
  Closed,   // a JSON object, but not open (or "BaseVersion" missing or not a number)
  Open,     // open; the version is set
};

struct FPreDownloadSwitch {
  int64_t BaseVersion = 0;  // patch version of the next game version, when open
  FString VersionText;      // BaseVersion in decimal, when open
};

EPreDownloadSwitch ReadPreDownloadSwitch(std::string_view body, FPreDownloadSwitch& out,
                                         ERefusalLog log = ERefusalLog::Reader);
