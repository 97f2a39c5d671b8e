// The archive download machinery shared by the game download and the pre-download.
//
// Both downloads plan a list of archives of a remote base-version record, skip what their
// staging folder already holds whole, queue one chunked request per remaining archive with the
// HTTP service, keep progress counters, pause on request and record the first failure. They
// differ only in the members they keep their state in, the staging folder, a few log texts and
// what happens at the end. FAssetDownloadTrack names one such set of members (references into
// the update subsystem); the functions below are the one implementation that runs on either set.
//
// Requests are named by their path, GetRemoteGameUrl(archive, version text), which is also the
// key of both size maps. The functions do not bind callbacks themselves: the caller passes the
// completion and progress delegates of each request (bound to its own lifetime) and acts on the
// result of OnTrackAssetComplete (finish, or switch the CDN after a failure).
//
// Threads: main thread only (the caller's HTTP completions and UI calls); no locks.
#pragma once

#include "engine/core/OrderedMap.h"
#include "engine/core/Strings.h"
#include "launcher/update/HttpService.h"
#include "launcher/update/UpdateRecords.h"

#include <cstdint>
#include <functional>
#include <vector>

struct FAssetDownloadTrack {
  int64_t& CurrentSize;                    // Downloaded + bytes of the requests in flight
  int64_t& LastCurrentSize;                // CurrentSize as of the last pause
  int64_t& DownloadedSize;                 // bytes of the archives already complete
  eng::CiMap<int64_t>& AssetSizeMap;       // received bytes per request path
  eng::CiMap<int64_t>& TotalAssetSizeMap;  // total bytes per request path
  std::vector<FString>& AssetQueue;        // archive names requested by the running download
  int32_t& PlannedCount;                   // archives in the plan
  int32_t& FinishedCount;                  // archives of the plan already complete
  FString& DownloadingVersion;             // version text of the running download
  bool& bBusy;                             // the download's busy flag
  int32_t& DownloadErrorCode;              // first failure code of the download; -1 none
  FString StagingFolder;                   // one file per archive
  const char* SuccessLogFormat;            // "<...> Success %d/%d" (finished, planned)
  const char* FailureLogFormat;            // "<...> %s Failed Error Code: %d" (path, code)
  bool bBusyAgainOnSuccess;                // a finished archive sets bBusy again
};

enum class EAssetCompleteResult {
  Continue,   // an archive finished; others are still missing
  Finished,   // the last archive of the plan finished
  Cancelled,  // the service stopped the request (code 2: a pause, or another archive failed)
  Failed,     // the request failed (the first failure's code is recorded)
};

// The request path of one archive of a version.
FString TrackAssetUrl(const FString& archiveName, const FString& versionText);

// Plans the download of `names` from `remote` into `plan` (logging "Need Update Game Asset: %s"
// and, for a patch key without the archive, the warning "Not Found Game Asset Info: %s"), counts
// the archives already whole in the staging folder, sets the queue and calls `request` for each
// archive to fetch. Returns the number queued (0: everything is already there).
int32_t StartTrackDownload(FAssetDownloadTrack& track, const std::vector<FString>& names,
                           const FGameAssetVersionPatchKeyList& remote,
                           FGameAssetVersionPatchKeyList& plan, const FString& versionText,
                           const std::function<void(const FString& name)>& request);

// Queues one archive (chunked, into the staging folder) with the service.
void RequestTrackAsset(FAssetDownloadTrack& track, UHttpService& service, const FString& name,
                       const FString& versionText, FHttpServiceCompleteDelegate onComplete,
                       FHttpServiceProgressDelegate onProgress);

// Progress of one request.
void OnTrackAssetProgress(FAssetDownloadTrack& track, const FString& url, int64_t received,
                          int64_t total);

// Completion of one request. A stopped request (code 2) is no failure of its own. On the first
// failure records the code and pauses the other queued archives of `versionText`; the caller
// then switches the CDN.
EAssetCompleteResult OnTrackAssetComplete(FAssetDownloadTrack& track, UHttpService& service,
                                          const FString& versionText, const FString& url,
                                          bool bSuccess, int32_t code);

// Pauses every queued archive, keeping their whole chunks for the resumption; clears the busy
// flag and the version text.
void PauseTrackDownload(FAssetDownloadTrack& track, UHttpService& service);
