// The text of the remote "PackageBaseVersion.txt": the version folder of the newest game package.
//
// The text becomes a path segment of every later request of the version check and of the
// download (Packages/.../<version>/BaseVersion.json and the archives), so it is read strictly:
// a byte-order mark and white space around it are dropped, and what is left must be a plain
// version text: not empty, no "/", "\", "..", white space or control characters. Anything else
// is refused like a malformed answer, with a line that says why (RemoteDocument.h) unless the
// caller logs its own (ERefusalLog::Caller). Reentrant.
#pragma once

#include "launcher/update/RemoteDocument.h"

#include <string_view>

#include "engine/core/Strings.h"

// True (out set) when `body` holds a plain version text.
bool ReadPackageBaseVersion(std::string_view body, FString& out,
                            ERefusalLog log = ERefusalLog::Reader);
