// Record comparison and download planning of the game update.
//
// DiffGameAssetVersionList compares a local base-version record with the remote one and names
// the archives to fetch; against the unfinished-download record it also measures what the
// staging folder already holds. ChooseGameVersion picks the target entry of the remote version
// list; PlanStagedArchives sorts the planned archives into complete ones and ones to queue.
// Pure functions of their arguments and of the files in the staging folder (PlanStagedArchives
// deletes an oversized staged file); the update subsystem calls them on the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Strings.h"
#include "launcher/update/UpdateRecords.h"

// The size counters a comparison updates (the game's or the pre-download's).
struct FDiffCounters {
  int64_t& Total;       // bytes of every archive needed
  int64_t& Current;     // bytes on disk, whole and partial archives
  int64_t& Downloaded;  // bytes of the complete staged archives
};

// The remote archives that `base` lacks or holds with another version and another MD5. Each name
// is returned once (ignoring case) and counted once into Total when bCountTotal is set.
// Without bAgainstDownloading an equal pair of maxima (non-SDK and SDK) and an equal archive
// count of the last patch key mean "up to date" at once. With bAgainstDownloading an empty result
// (the unfinished download belongs to exactly this remote record) measures the staged archives
// below `stagingFolder` into Downloaded (complete ones) and Current.
std::vector<FString> DiffGameAssetVersionList(const FGameAssetVersionPatchKeyList& base,
                                              const FGameAssetVersionPatchKeyList& remote,
                                              bool bAgainstDownloading, bool bCountTotal,
                                              const FString& stagingFolder, FDiffCounters counters);

// The entry of `list` to install: among entries whose PatchKey equals `patchKey` (every entry
// when it is -1), the first one with the greatest PatchVersion. False when none qualifies.
bool ChooseGameVersion(const FVersionList& list, int32_t patchKey, FVersionInfo& out);

struct FStagingPlan {
  std::vector<FString> Queued;  // archives to request, in plan order
  int32_t Complete = 0;         // planned archives already whole in the staging folder
};

// For each planned name: a staged file of the remote entry's ZipSize (at the first patch key
// holding the name) is complete; a larger one is deleted and queued; a smaller one (at every key
// holding the name) is kept for resumption and queued; a missing one is queued.
FStagingPlan PlanStagedArchives(const std::vector<FString>& names,
                                const FGameAssetVersionPatchKeyList& remote,
                                const FString& stagingFolder);
