// The update logs of UUpdateGameInstanceSubsystem: the request, its answer and the refetch on a
// change of language.
#include "launcher/update/UpdateGameInstanceSubsystem.h"

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "launcher/update/HttpService.h"
#include "launcher/update/UpdateLogs.h"

// The answer takes one route: the callback drops the URL and the code and hands the rest to
// OnAllUpdateContentResponse, so a failure is logged without its code.
void UUpdateGameInstanceSubsystem::RequestAllUpdateContent() {
  const FString cdn = UCommonFunctionLibrary::GetAnnounmentURL();
  const FString url = UCommonFunctionLibrary::GetVersionContentFileName();
  const FString savePath = UCommonFunctionLibrary::GetLocalTempVersionContentPath();
  ZL_LOG(LogTemp, Log, "Start RequestAllUpdateContent Get UpdateLogs %s",
         eng::paths::join(cdn, url));
  RequestRemoteFile(cdn, url, savePath,
                    [this](const FString&, bool bSuccess, int32_t, const FHttpContent& Content) {
                      OnAllUpdateContentResponse(bSuccess, Content);
                    });
}

void UUpdateGameInstanceSubsystem::OnAllUpdateContentResponse(bool bSuccess,
                                                              const FHttpContent& Content) {
  if (bSuccess) {
    ZL_LOG(LogTemp, Log, "RequestAllUpdateContent Get UpdateLogs Success");
    ParseUpdateLogs(Content);
    return;
  }
  ZL_LOG(LogTemp, Log, "RequestAllUpdateContent Get UpdateLogs Failed");
  // The version check reads GetCDNUrl() anew for every request it makes and decides for itself
  // when to switch, so a failed log request must not change the CDN underneath it. The request is
  // not repeated here, and AllUpdateContents keeps what it had.
  if (!bGameChecking && !bPreDownloading) SwitchCDN();
}

void UUpdateGameInstanceSubsystem::ParseUpdateLogs(const FHttpContent& Body) {
  ::ParseUpdateLogs(Body, AllUpdateContents);
}
