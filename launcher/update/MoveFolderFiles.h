// Moves the files of one folder into another (the adoption of a finished pre-download).
//
// Both paths are made absolute (relative ones count from the launcher's base folder). Every file
// directly inside `source` is moved into `destination` (created with its parents), replacing a
// file of the same name; sub-folders are not moved. The source folder is deleted with its tree
// only when every move succeeded, so a failed move never loses an archive. Plain function of the
// file system; the update subsystem calls it on the main thread.
#pragma once

#include "engine/core/Strings.h"

// True when every file was moved (and the source removed).
bool MoveFolderFiles(const FString& source, const FString& destination);
