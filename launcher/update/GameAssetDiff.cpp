/*
 * Works out which archives of a remote record still have to be fetched, picks a version from a
 * list, and sorts staged archives into finished and still queued. The diff compares records by
 * archive version or MD5, while the staging plan goes by file size alone and reads no content.
 * Archive names are deduplicated ignoring case within a diff. Nothing is kept between calls; the
 * one change on disk is the removal of oversized staged files.
 */
#include "launcher/update/GameAssetDiff.h"

#include <unordered_set>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace {

// SDK archives and the others have separate maxima, and -1 means the record has none of that kind.
// LastCount is the size of the list iterated last, not a total over all keys.
struct FMaxima {
  int32_t Max = -1;
  int32_t MaxSDK = -1;
  int32_t LastCount = 0;
};

FMaxima MaximaOf(const FGameAssetVersionPatchKeyList& record) {
  FMaxima m;
  for (const auto& [key, list] : record.GameVersionList) {
    for (const auto& [name, info] : list.GameVersionList) {
      int32_t& slot = info.bIsSDK ? m.MaxSDK : m.Max;
      slot = std::max(slot, info.ZipGameVersion);
    }
    m.LastCount = int32_t(list.GameVersionList.size());
  }
  return m;
}

// True when `list` holds `name` with the same version or the same MD5.
bool HasSameArchive(const FGameAssetVersionList& list, const FString& name,
                    const FGameAssetVersionInfo& remote) {
  const FGameAssetVersionInfo* mine = list.GameVersionList.find(name);
  return mine && (mine->ZipGameVersion == remote.ZipGameVersion ||
                  eng::iequals(mine->ZipMd5, remote.ZipMd5));
}

}  // namespace

std::vector<FString> DiffGameAssetVersionList(const FGameAssetVersionPatchKeyList& base,
                                              const FGameAssetVersionPatchKeyList& remote,
                                              bool bAgainstDownloading, bool bCountTotal,
                                              const FString& stagingFolder,
                                              FDiffCounters counters) {
  // Total is zeroed only in a count that is not against the downloading record; otherwise the
  // sizes found below add to the value it already holds.
  if (bAgainstDownloading) {
    counters.Current = 0;
    counters.Downloaded = 0;
  } else if (bCountTotal) {
    counters.Total = 0;
  }
  const FMaxima b = MaximaOf(base);
  const FMaxima r = MaximaOf(remote);
  ZL_LOG(LogTemp, Log, "LocalMaxVersion: %d %d, MaxRemoteVersion: %d", b.Max,
         int(base.GameVersionList.size()), r.Max);
  std::vector<FString> result;
  // Equal maxima and an equal last list end the diff without comparing single archives. A
  // downloading record never takes this exit, because the staged bytes still have to be measured
  // below.
  if (!bAgainstDownloading && b.Max == r.Max && b.MaxSDK == r.MaxSDK &&
      b.LastCount == r.LastCount) {
    return result;
  }

  std::unordered_set<std::string, eng::CiHash, eng::CiEqual> seen;
  auto need = [&](const FString& name, const FGameAssetVersionInfo& info) {
    // A name can turn up under several keys; only its first entry is listed and adds its size to
    // Total.
    if (!seen.insert(name).second) return;
    result.push_back(name);
    if (bCountTotal) counters.Total += info.ZipSize;
  };

  if (base.GameVersionList.empty()) {
    for (const auto& [key, list] : remote.GameVersionList) {
      for (const auto& [name, info] : list.GameVersionList) need(name, info);
    }
  } else {
    for (const auto& [key, baseList] : base.GameVersionList) {
      if (const FGameAssetVersionList* remoteList = remote.GameVersionList.find(key)) {
        for (const auto& [name, info] : remoteList->GameVersionList) {
          if (!HasSameArchive(baseList, name, info)) need(name, info);
        }
      } else {
        // The remote record lacks this key, so all its archives are held against this one base
        // list.
        for (const auto& [otherKey, list] : remote.GameVersionList) {
          for (const auto& [name, info] : list.GameVersionList) {
            if (!HasSameArchive(baseList, name, info)) need(name, info);
          }
        }
      }
    }
  }
  if (!bAgainstDownloading) return result;

  int64_t partial = 0;
  // Staged bytes are measured only when nothing is missing from the record; otherwise Current ends
  // as 0. With files of 100 of 100 and 30 of 80 bytes, Downloaded is 100 and Current 130.
  if (result.empty()) {
    std::unordered_set<std::string, eng::CiHash, eng::CiEqual> measured;
    for (const auto& [key, list] : remote.GameVersionList) {
      for (const auto& [name, info] : list.GameVersionList) {
        if (!measured.insert(name).second) continue;
        const int64_t size = eng::files::size(eng::paths::join(stagingFolder, name));
        if (size < 0) continue;
        if (size == info.ZipSize) {
          counters.Downloaded += size;
        } else {
          partial += size;
        }
      }
    }
  }
  counters.Current = partial + counters.Downloaded;
  return result;
}

bool ChooseGameVersion(const FVersionList& list, int32_t patchKey, FVersionInfo& out) {
  const FVersionInfo* best = nullptr;
  for (const auto& [key, info] : list.VersionList) {
    // A patchKey of -1 accepts every entry. On equal PatchVersion the earlier entry stays, and out
    // is untouched when nothing matches.
    if (patchKey != -1 && info.PatchKey != patchKey) continue;
    if (!best || info.PatchVersion > best->PatchVersion) best = &info;
  }
  if (!best) return false;
  out = *best;
  return true;
}

FStagingPlan PlanStagedArchives(const std::vector<FString>& names,
                                const FGameAssetVersionPatchKeyList& remote,
                                const FString& stagingFolder) {
  FStagingPlan plan;
  for (const FString& name : names) {
    const FString path = eng::paths::join(stagingFolder, name);
    const int64_t size = eng::files::size(path);
    bool complete = false;
    bool oversized = false;
    if (size >= 0) {
      for (const auto& [key, list] : remote.GameVersionList) {
        const FGameAssetVersionInfo* info = list.GameVersionList.find(name);
        if (!info) continue;
        if (size == info->ZipSize) {
          complete = true;
        } else if (size > info->ZipSize) {
          // The first entry not larger than the file decides: 50 staged bytes pass over an entry
          // of 80 and complete one of 50.
          oversized = true;
        } else {
          continue;  // smaller: a later key may settle it
        }
        break;
      }
    }
    if (complete) {
      ++plan.Complete;
      continue;
    }
    // Only an oversized file is deleted; a shorter one stays on disk and its name is queued, as is
    // a name with no file.
    if (oversized) eng::files::remove(path);
    plan.Queued.push_back(name);
  }
  return plan;
}
