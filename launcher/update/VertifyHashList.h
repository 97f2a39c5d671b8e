// The remote hash list of an installed game version ("Hash.json") and its entry map.
//
// The list is one JSON object: each member name is a game file's path relative to the game
// folder, each value an object {"md5": hex digest in either case, "zipName": the archive that
// carries the file}. ReadVertifyHashList turns it into the entry map the verification worker
// walks: members whose value is not an object are skipped, a missing or non-text "md5"/"zipName"
// reads as empty text, and a later member of the same path replaces the earlier one in place.
//
// The paths come from the network and are joined to the game folder, so a path that is absolute
// or holds a ".." segment is skipped with a warning: it is neither counted nor hashed, and the
// verification never reads a file outside the game folder. A list that is not a JSON object is
// refused with a line (RemoteDocument.h); skipped members and non-text digests or names are
// summed up in one warning that names the first.
//
// Plain values; the function is reentrant (the main thread builds the map, the worker gets a copy).
#pragma once

#include "launcher/update/RemoteDocument.h"

#include "engine/core/OrderedMap.h"
#include "engine/core/Strings.h"

#include <string_view>

// One file of the hash list.
struct FVertifyEntry {
  FString ZipName;  // archive that carries the file
  FString Md5;      // expected digest, hex in either case

  bool operator==(const FVertifyEntry&) const = default;
};

// Relative path -> entry, in the list's member order.
using FVertifyEntryMap = eng::OrderedMap<FString, FVertifyEntry>;

// True when `path` may be joined below the game folder: not empty, not absolute ("/", "\" or a
// drive letter in front) and without a ".." segment ("/" and "\" both separate segments).
bool IsSafeVertifyPath(std::string_view path);

// Parses `body` (UTF-8). False when it is not a JSON object (`out` is then left empty).
bool ReadVertifyHashList(std::string_view body, FVertifyEntryMap& out,
                         ERefusalLog log = ERefusalLog::Reader);
