// Abstract interface of the SDK's implementation object.
//
// UNewQuillSubsystem forwards to it; QuillImpl is the real implementation and
// analytics/testing/RecordingQuill a recording fake for callers' tests. Every operation runs
// synchronously on the calling thread; implementations must accept calls from several threads
// at once (the main thread, the extraction thread, pool workers).
#pragma once

#include "analytics/QuillTypes.h"

#include <set>

// Names of DeletePublicAttribute; compared without regard to ASCII case.
using QuillNameSet = std::set<FString, eng::CiLess>;

class IQuillSdk {
 public:
  virtual ~IQuillSdk() = default;

  virtual void SetDebug() = 0;
#if !ZL_QUILL_LISTENER
  virtual void CloseGetCAID() = 0;
#endif
  virtual void CloseSDK() = 0;
  virtual void setChannelInfo(const FString& ChannelId, const FString& AppChannelId,
                              const FString& ImgChannelId) = 0;
  virtual bool Init(const OnQuillInitCallback& InitCallback) = 0;
  virtual FString GetDeviceID() = 0;
  virtual void UploadTrackLog(const FString& EventName, const FString& Properties) = 0;
  virtual void SetPublicAttribute(const FString& Properties) = 0;
  virtual void DeletePublicAttribute(const QuillNameSet& Names) = 0;
  virtual void ClearPublicAttribute() = 0;
  virtual FString GetPublicAttribute() = 0;
  virtual void setDynamicProperties(const OnQuillDynamicCallback& DynamicCallback) = 0;
  virtual void SetOaid(const FString& Oaid) = 0;
  virtual void SetGaid(const FString& Gaid) = 0;
#if !ZL_QUILL_LISTENER
  virtual void SetClientVersion(const FString& clientVersion) = 0;
  virtual void SetSelfEventAttribute(const FString& Properties) = 0;
  virtual void ClearSelfEventAttribute() = 0;
  virtual void SetAllEventAttribute(const FString& Properties) = 0;
  virtual void ClearAllEventAttribute() = 0;
#endif

  virtual FString GetSDKType() = 0;
  virtual FString GetUserAgent() = 0;
  virtual FString GetClientVersion() = 0;
#if !ZL_QUILL_LISTENER
  virtual FString GetClientVersionCode() = 0;
  virtual FString GetBrand() = 0;
#endif
  virtual FString GetBundleId() = 0;
  virtual FString GetPlatform() = 0;
  virtual FString GetOS() = 0;
  virtual FString GetDeviceKey() = 0;
  virtual FString GetDisk() = 0;
  virtual FString GetRam() = 0;
  virtual FString GetIDFV() = 0;
  virtual FString GetInstallTime() = 0;
  virtual FString GetManufacturer() = 0;
  virtual FString GetNetworkType() = 0;
  virtual FString GetScreenHeight() = 0;
  virtual FString GetScreenWidth() = 0;
  virtual FString GetDataSource() = 0;
  virtual FString GetSDKVersion() = 0;
  virtual FString GetSystemLanguage() = 0;
  virtual FString GetSystemVersion() = 0;
  virtual FString GetIDFA() = 0;
  virtual FString GetDeviceModel() = 0;
  virtual FString GetNetWorkCarrier() = 0;
  virtual FString GetSessionId() = 0;
  virtual FString GetChannelId() = 0;
  virtual FString GetAppChannelId() = 0;
  virtual FString GetImgChannelId() = 0;
  virtual FString GetGaid() = 0;
  virtual FString GetOaid() = 0;
  virtual FString GetAdsJson() = 0;
  virtual FString GetAndroidId() = 0;

  virtual void onLogin(const FString& AccountId, const FString& RoleKey) = 0;
  virtual void Logout() = 0;
  virtual void QuillExit() = 0;
  virtual void uploadUserLog(const FString& OperationText, const FString& Properties,
                             EQuillUserType UserType) = 0;

  // The user-property entry of the facade: turns the operation into its text, checks the
  // subject and calls uploadUserLog.
  virtual void UploadUserLog(EQuillUserEventType userEventType, const FString& Properties,
                             EQuillUserType UserType) = 0;
  // Replaces the log delegate; works in every state.
  virtual void SetLogCallBack(const OnQuillLogCallback& LogCallback) = 0;
};
