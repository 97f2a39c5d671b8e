// Deletes the files directly inside one folder whose names end with an extension.
//
// The verification uses it for the shader caches (".ushaderprecache") that lie directly in the
// game's "Saved" folder; sub-folders are not entered and folders are never deleted. The
// extension is compared ignoring ASCII case; an empty extension matches every file. Plain
// function of the file system, main thread.
#pragma once

#include "engine/core/Strings.h"

#include <cstdint>

// Returns the number of files deleted. A missing folder deletes nothing.
int32_t DeleteFilesWithExtension(const FString& folder, const FString& extension);
