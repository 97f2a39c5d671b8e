// QuillImpl: the SDK's implementation object behind UNewQuillSubsystem.
//
// It keeps the SDK's state (not initialised, initialised, after exit, closed), loads the
// log-service library with dlopen and makes a log handle in it, builds the documents (track,
// automatic and user-property) and hands them to the library, keeps the attribute sets, and
// answers the getters from the state file and the platform facts.
//
// Threads: calls arrive on the main thread, on the extraction thread and on pool workers at the
// same time. One recursive mutex serialises every operation, getter and setter, the whole
// build-and-hand-off of each document, init and QuillExit; it is recursive because automatic
// events and the log and dynamic delegates run inside other operations and may call back in.
// The log and dynamic delegates run with the mutex held, on the calling thread; the init
// delegate runs after the mutex was released (the caller's init callback re-enters the SDK).
//
// Ownership: made by the subsystem as a shared object; pool workers hold further references.
// Destroying it releases its own state only: the library and the log handle are released by
// QuillExit alone.
#pragma once

#include "analytics/IQuillSdk.h"
#include "analytics/QuillJson.h"
#include "analytics/QuillValidation.h"
#include "analytics/logservice/LogServiceApi.h"

#include <mutex>
#include <string>

class QuillImpl : public IQuillSdk {
 public:
  QuillImpl();
  ~QuillImpl() override;
  QuillImpl(const QuillImpl&) = delete;
  QuillImpl& operator=(const QuillImpl&) = delete;

  // The initialisation proper (Init reads the six settings and lands here).
  bool init(const FString& AppKey, const FString& Endpoint, const FString& Project,
            const FString& LogStore, const FString& AccessKeyId, const FString& AccessKeySecret,
            const OnQuillInitCallback& InitCallback);

  void SetDebug() override;
#if !ZL_QUILL_LISTENER
  void CloseGetCAID() override;
#endif
  void CloseSDK() override;
  void setChannelInfo(const FString& ChannelId, const FString& AppChannelId,
                      const FString& ImgChannelId) override;
  bool Init(const OnQuillInitCallback& InitCallback) override;
  FString GetDeviceID() override;
  void UploadTrackLog(const FString& EventName, const FString& Properties) override;
  void SetPublicAttribute(const FString& Properties) override;
  void DeletePublicAttribute(const QuillNameSet& Names) override;
  void ClearPublicAttribute() override;
  FString GetPublicAttribute() override;
  void setDynamicProperties(const OnQuillDynamicCallback& DynamicCallback) override;
  void SetOaid(const FString& Oaid) override;
  void SetGaid(const FString& Gaid) override;
#if !ZL_QUILL_LISTENER
  void SetClientVersion(const FString& clientVersion) override;
  void SetSelfEventAttribute(const FString& Properties) override;
  void ClearSelfEventAttribute() override;
  void SetAllEventAttribute(const FString& Properties) override;
  void ClearAllEventAttribute() override;
#endif
  FString GetSDKType() override;
  FString GetUserAgent() override;
  FString GetClientVersion() override;
#if !ZL_QUILL_LISTENER
  FString GetClientVersionCode() override;
  FString GetBrand() override;
#endif
  FString GetBundleId() override;
  FString GetPlatform() override;
  FString GetOS() override;
  FString GetDeviceKey() override;
  FString GetDisk() override;
  FString GetRam() override;
  FString GetIDFV() override;
  FString GetInstallTime() override;
  FString GetManufacturer() override;
  FString GetNetworkType() override;
  FString GetScreenHeight() override;
  FString GetScreenWidth() override;
  FString GetDataSource() override;
  FString GetSDKVersion() override;
  FString GetSystemLanguage() override;
  FString GetSystemVersion() override;
  FString GetIDFA() override;
  FString GetDeviceModel() override;
  FString GetNetWorkCarrier() override;
  FString GetSessionId() override;
  FString GetChannelId() override;
  FString GetAppChannelId() override;
  FString GetImgChannelId() override;
  FString GetGaid() override;
  FString GetOaid() override;
  FString GetAdsJson() override;
  FString GetAndroidId() override;
  void onLogin(const FString& AccountId, const FString& RoleKey) override;
  void Logout() override;
  void QuillExit() override;
  void uploadUserLog(const FString& OperationText, const FString& Properties,
                     EQuillUserType UserType) override;
  void UploadUserLog(EQuillUserEventType userEventType, const FString& Properties,
                     EQuillUserType UserType) override;
  void SetLogCallBack(const OnQuillLogCallback& LogCallback) override;

  // Tests: forgets the process-wide session id, client version and cached project version, as
  // a new process would start.
  static void resetProcessStateForTesting();

 private:
  using Lock = std::lock_guard<std::recursive_mutex>;

  // Outcome of init for the init delegate, invoked after the mutex is released.
  struct InitReport {
    bool invoke = false;
    bool success = false;
    FString message;
  };

  void PostLogMessage(const FString& text);
  // The guard: true when the operation may run; otherwise posts the closed or not-initialised
  // text and returns false.
  bool guard(const FString& closedText, const FString& notInitializedText);
  // The guard with the usual texts built from the operation's name.
  bool guardNamed(const FString& name);
  // A guarded getter: the value of `value` or "" when refused.
  template <class F>
  FString guardedGetter(const char* name, F value);

  bool initLocked(const FString& AppKeyIn, const FString& EndpointIn, const FString& Project,
                  const FString& LogStoreIn, const FString& AccessKeyId,
                  const FString& AccessKeySecret, InitReport& report);
  void unloadLibrary();

  // Device, install and session state.
  FString LoadDeviceId();
  FString LoadDeviceKey();
  FString LoadInstallTime();
  static FString MakeSessionId();
  FString clientVersionValue();
  FString deviceModelValue();
  FString systemVersionValue();
  FString systemLanguageValue();
  FString screenValue(bool width);

  // Documents.
  quill::Json newTime();
  void writePresets(quill::Json& properties);
  void writeDeviceProperties(quill::Json& properties);
  void writeIdentifierProperties(quill::Json& properties);
  quill::Json identity(const FString& value) const;
  void MergePublicAttributes(quill::Json& document, quill::Json& properties);
  void MergeDynamicProperties(quill::Json& properties);
  // Builds and hands off an automatic document; true when the library took it.
  bool SendSelfEvent(const FString& name);
  void runDeviceInfoCheck();
  void runInstallRecallCheck();
  // Hands one document to the library; true when it was added.
  bool handOff(const quill::Json& document);
  // Reads a property text as an object; a text that is not one posts a notice and gives {}.
  quill::Json readProperties(const FString& Properties);
  // The attribute-set setters share this.
  void setAttributeSet(quill::Json& set, const FString& Properties, const char* notEmptyText,
                       const char* zeroCountText, const char* overwriteStart,
                       const char* successText);
  void clearAttributeSet(quill::Json& set, const char* emptyText, const char* clearedText);
  quill::PostFn poster();

  static void OnSendDone(void* handle, uint32_t result, size_t logBytes, size_t compressedBytes,
                         const char* error);

  mutable std::recursive_mutex mutex_;

  OnQuillLogCallback LogCallback;
  bool bInitialized = false;
  bool bDebug = false;
  bool bClosed = false;
  bool bChannelInfoPending = false;
  FString Endpoint;
  FString LogStore;
  FString AppKey;
  FString ChannelId;
  FString AppChannelId;
  FString ImgChannelId;
  FString PrevActiveTime;
  FString AccountId;
  FString RoleKey;
  OnQuillDynamicCallback DynamicCallback;
  quill::Json PublicAttributes = quill::Json::object();
#if !ZL_QUILL_LISTENER
  quill::Json SelfEventAttributes = quill::Json::object();
  quill::Json AllEventAttributes = quill::Json::object();
#endif
  void* LibraryHandle = nullptr;
  log_service_create_fn LogCreate = nullptr;
  log_service_destroy_fn LogDestroy = nullptr;
  log_service_set_send_done_fn LogSetSendDone = nullptr;
  log_service_add_log_fn LogAddLog = nullptr;
  void* LogHandle = nullptr;
};
