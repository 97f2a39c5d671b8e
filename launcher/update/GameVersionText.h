// The version texts the launcher shows and records.
//
// Plain functions, reentrant.
#pragma once

#include <cstddef>

#include "engine/core/Strings.h"
#include "launcher/update/UpdateRecords.h"

// `version` split at "." (empty parts dropped), cut to its first `parts` parts and put back with
// the first two exchanged ("1.2.3.4", 3 -> "2.1.3"); a text of fewer than `parts` parts is
// returned as it is.
FString SwapFirstTwoVersionParts(const FString& version, std::size_t parts);

// "Major.Minor.Revamp.PatchKey" of a version list entry.
FString FullVersionText(const FVersionInfo& info);
