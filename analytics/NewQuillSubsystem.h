// UNewQuillSubsystem: the whole public face of the analytics SDK, a game-instance subsystem.
//
// Callers fetch it from their game instance (getSubsystem<UNewQuillSubsystem>()) and call it on
// any thread; every function runs synchronously on the caller's thread. Almost all of them
// forward to the implementation object (QuillImpl, seen as IQuillSdk), which serialises them
// with its own lock; the asynchronous track pool's functions act on the process-wide pool.
//
// Ownership: initialize() makes the implementation object as a shared object; it lives as long
// as the last shared reference to it (the subsystem's or a pool worker's). deinitialize() shuts
// a running pool down, so no worker thread outlives the game instance.
//
// The self-updater's build (ZL_QUILL_LISTENER) lacks the pool, the self-event and all-event
// attribute sets, SetClientVersion, GetBrand, GetClientVersionCode and CloseGetCAID.
#pragma once

#include "analytics/IQuillSdk.h"
#include "analytics/QuillTypes.h"
#include "engine/app/GameInstance.h"

#include <memory>

class UNewQuillSubsystem : public eng::GameInstanceSubsystem {
 public:
  UNewQuillSubsystem();
  ~UNewQuillSubsystem() override;

  void initialize() override;
  void deinitialize() override;

  bool Init(const OnQuillInitCallback& InitCallback);
  void SetLogCallBack(const OnQuillLogCallback& LogCallback);
  void setChannelInfo(const FString& ChannelId, const FString& AppChannelId,
                      const FString& ImgChannelId);
#if !ZL_QUILL_LISTENER
  void SetClientVersion(const FString& clientVersion);
#endif
  void SetDebug();
  void CloseSDK();
#if !ZL_QUILL_LISTENER
  void CloseGetCAID();
#endif
  void QuillExit();
  void Login(const FString& AccountId, const FString& RoleKey);
  void Logout();

  void UploadTrackLog(const FString& EventName, const FString& Properties);
  void UploadUserLog(EQuillUserEventType userEventType, const FString& Properties,
                     EQuillUserType UserType);

  void SetPublicAttribute(const FString& Properties);
  void DeletePublicAttribute(const QuillNameSet& DeletePublicAttribute);
  void ClearPublicAttribute();
  FString GetPublicAttribute() const;
#if !ZL_QUILL_LISTENER
  void SetSelfEventAttribute(const FString& Properties);
  void ClearSelfEventAttribute();
  void SetAllEventAttribute(const FString& Properties);
  void ClearAllEventAttribute();
#endif
  void SetDynamicProperties(const OnQuillDynamicCallback& DynamicCallback);

  void SetOaid(const FString& Oaid);
  void SetGaid(const FString& Gaid);
  void SetAdsJson(const FString& AdsJson);

#if !ZL_QUILL_LISTENER
  bool SetAsyncTrackConfig(const QuillAsyncTrackConfig& Config);
  void AsyncTrackLog(const FString& EventName, const FString& Properties);
  void FlushAsyncTrackQueues();
  FString GetStatistics();
  void ShutdownAsyncTrackSystem();
#endif

  FString GetDeviceID() const;
  FString GetDeviceKey() const;
  FString GetInstallTime() const;
  FString GetSessionId() const;
  FString GetDeviceModel() const;
  FString GetManufacturer() const;
  FString GetOS() const;
  FString GetSystemVersion() const;
  FString GetSystemLanguage() const;
  FString GetUserAgent() const;
  FString GetScreenWidth() const;
  FString GetScreenHeight() const;
  FString GetDisk() const;
  FString GetRam() const;
  FString GetNetworkType() const;
  FString GetNetWorkCarrier() const;
  FString GetPlatform() const;
  FString GetBundleId() const;
#if !ZL_QUILL_LISTENER
  FString GetBrand() const;
#endif
  FString GetSDKType() const;
  FString GetSDKVersion() const;
  FString GetDataSource() const;
  FString GetClientVersion() const;
#if !ZL_QUILL_LISTENER
  FString GetClientVersionCode() const;
#endif
  FString GetChannelId() const;
  FString GetAppChannelId() const;
  FString GetImgChannelId() const;
  FString GetAdsJson() const;
  FString GetAndroidId() const;
  FString GetGaid() const;
  FString GetIDFA() const;
  FString GetIDFV() const;
  FString GetOaid() const;

  // The implementation object (empty before initialize()).
  std::shared_ptr<IQuillSdk> GetImpl() const {
    return Impl;
  }
  // Tests of callers: puts a fake (for example quill::RecordingQuill) in place of the
  // implementation object. Call it before any other thread uses the subsystem.
  void SetImplForTesting(std::shared_ptr<IQuillSdk> impl) {
    Impl = std::move(impl);
  }

 private:
  std::shared_ptr<IQuillSdk> Impl;
};
