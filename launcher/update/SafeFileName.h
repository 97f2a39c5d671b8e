// The one check for names that arrive from remote files and become file names on disk.
//
// Archive names of the base-version records and pak file names of the pak lists are written by
// the publisher, fetched over the network and later joined to local folders (staging, game,
// pak folders). A name passes only when it is a single plain path component, so a record can
// never make the launcher write, move or delete anything outside the folder it is joined to.
// Every piece that turns a remote name into a local path calls IsSafeRemoteFileName first.
// Pure function, callable from any thread.
#pragma once

#include <string_view>

// True when `name` may be used as one file name below a local folder: it is not empty, not "."
// or "..", and holds no "/", "\", ":", double quote or control character (0x00-0x1F, 0x7F).
bool IsSafeRemoteFileName(std::string_view name);
