/*
 * Passes almost all calls straight to the implementation object in Impl and hands back its answer,
 * so these calls need Impl to be non-null. The asynchronous track functions act on the
 * process-wide pool of FQuillAsyncTrackManager instead; they first ask IsConfigured() and turn
 * back with a log line or a text when the answer does not suit. SetAsyncTrackConfig() must succeed
 * before AsyncTrackLog() can queue an event, and it gives the pool a shared reference to the same
 * Impl.
 */
#include "analytics/NewQuillSubsystem.h"

#include "analytics/QuillAsyncTrackManager.h"
#include "analytics/QuillImpl.h"

// The implementation object exists from construction, so a call that comes before the game
// instance's initialisation reaches an object that is not initialised instead of nothing.
UNewQuillSubsystem::UNewQuillSubsystem() : Impl(std::make_shared<QuillImpl>()) {}
// Gives up only this object's reference to Impl; another holder keeps the implementation alive.
// The pool is not touched here, so deinitialize() has to run first to close it.
UNewQuillSubsystem::~UNewQuillSubsystem() = default;

// The constructor has already filled Impl, so this creates an object only if SetImplForTesting()
// emptied it. A fake installed earlier stays in place.
void UNewQuillSubsystem::initialize() {
  if (!Impl) Impl = std::make_shared<QuillImpl>();
}

// The check spares the warning that Shutdown() logs when no pool is configured. The pool belongs
// to the process, so it is closed here whichever subsystem object started it. Impl is kept, and
// later calls still reach an object.
void UNewQuillSubsystem::deinitialize() {
#if !ZL_QUILL_LISTENER
  // Leaves no worker thread running past the game instance.
  if (FQuillAsyncTrackManager::IsConfigured()) FQuillAsyncTrackManager::Shutdown();
#endif
}

bool UNewQuillSubsystem::Init(const OnQuillInitCallback& InitCallback) {
  return Impl->Init(InitCallback);
}
void UNewQuillSubsystem::SetLogCallBack(const OnQuillLogCallback& LogCallback) {
  Impl->SetLogCallBack(LogCallback);
}
void UNewQuillSubsystem::setChannelInfo(const FString& ChannelId, const FString& AppChannelId,
                                        const FString& ImgChannelId) {
  Impl->setChannelInfo(ChannelId, AppChannelId, ImgChannelId);
}
#if !ZL_QUILL_LISTENER
// IQuillSdk declares this operation only without ZL_QUILL_LISTENER, so the guards in both headers
// and here must change together.
void UNewQuillSubsystem::SetClientVersion(const FString& clientVersion) {
  Impl->SetClientVersion(clientVersion);
}
#endif
void UNewQuillSubsystem::SetDebug() {
  Impl->SetDebug();
}
void UNewQuillSubsystem::CloseSDK() {
  Impl->CloseSDK();
}
#if !ZL_QUILL_LISTENER
void UNewQuillSubsystem::CloseGetCAID() {
  Impl->CloseGetCAID();
}
#endif
void UNewQuillSubsystem::QuillExit() {
  Impl->QuillExit();
}
void UNewQuillSubsystem::Login(const FString& AccountId, const FString& RoleKey) {
  Impl->onLogin(AccountId, RoleKey);
}
void UNewQuillSubsystem::Logout() {
  Impl->Logout();
}

void UNewQuillSubsystem::UploadTrackLog(const FString& EventName, const FString& Properties) {
  Impl->UploadTrackLog(EventName, Properties);
}
// Calls the interface's entry with the capital U, which takes the operation as an enum;
// uploadUserLog with a small u expects it already turned into text.
void UNewQuillSubsystem::UploadUserLog(EQuillUserEventType userEventType, const FString& Properties,
                                       EQuillUserType UserType) {
  Impl->UploadUserLog(userEventType, Properties, UserType);
}

void UNewQuillSubsystem::SetPublicAttribute(const FString& Properties) {
  Impl->SetPublicAttribute(Properties);
}
void UNewQuillSubsystem::DeletePublicAttribute(const QuillNameSet& Names) {
  Impl->DeletePublicAttribute(Names);
}
void UNewQuillSubsystem::ClearPublicAttribute() {
  Impl->ClearPublicAttribute();
}
// Can be const although the interface's getters are not: a const shared_ptr still gives access to
// a non-const object. The other const getters below rely on this too.
FString UNewQuillSubsystem::GetPublicAttribute() const {
  return Impl->GetPublicAttribute();
}
#if !ZL_QUILL_LISTENER
void UNewQuillSubsystem::SetSelfEventAttribute(const FString& Properties) {
  Impl->SetSelfEventAttribute(Properties);
}
void UNewQuillSubsystem::ClearSelfEventAttribute() {
  Impl->ClearSelfEventAttribute();
}
void UNewQuillSubsystem::SetAllEventAttribute(const FString& Properties) {
  Impl->SetAllEventAttribute(Properties);
}
void UNewQuillSubsystem::ClearAllEventAttribute() {
  Impl->ClearAllEventAttribute();
}
#endif
void UNewQuillSubsystem::SetDynamicProperties(const OnQuillDynamicCallback& DynamicCallback) {
  Impl->setDynamicProperties(DynamicCallback);
}

void UNewQuillSubsystem::SetOaid(const FString& Oaid) {
  Impl->SetOaid(Oaid);
}
void UNewQuillSubsystem::SetGaid(const FString& Gaid) {
  Impl->SetGaid(Gaid);
}
void UNewQuillSubsystem::SetAdsJson(const FString&) {}

#if !ZL_QUILL_LISTENER
// Returns true only if this call started the pool. While a pool is running, a further call is
// refused and changes nothing; after ShutdownAsyncTrackSystem() a new configuration is accepted
// again.
bool UNewQuillSubsystem::SetAsyncTrackConfig(const QuillAsyncTrackConfig& Config) {
  // Two threads can both pass this test, since it takes no lock. Initialize() tests again under
  // its exclusive lock, so only one of them starts a pool.
  if (FQuillAsyncTrackManager::IsConfigured()) {
    ZL_LOG(
        LogQuill, Log,
        "Quill-SDK-UNewQuillSubsystem: 异步Track日志上报系统已配置，仅允许调用 1 次，本次调用无效");
    return false;
  }
  if (!Impl) {
    ZL_LOG(LogQuill, Log,
           "Quill-SDK-UNewQuillSubsystem: QuillImpl未初始化，无法配置异步Track日志上报系统");
    return false;
  }
  ZL_LOG(LogQuill, Log, "Quill-SDK-UNewQuillSubsystem: 开始设置异步Track日志上报配置：\n%s",
         FQuillAsyncTrackManager::ConfigText(Config));
  // The pool receives its own shared reference, so replacing Impl later does not change which
  // object it was given. Invalid sizes are refused inside and end in the failure message below.
  if (FQuillAsyncTrackManager::Initialize(Config, Impl)) {
    ZL_LOG(LogQuill, Log, "Quill-SDK-UNewQuillSubsystem: 异步Track日志上报系统配置成功");
    return true;
  }
  ZL_LOG(LogQuill, Log, "Quill-SDK-UNewQuillSubsystem: 异步Track日志上报系统配置失败");
  return false;
}

// Has no result, so the caller learns of a lost event only from the log: the manager warns when no
// worker is running or the chosen worker refuses the event.
void UNewQuillSubsystem::AsyncTrackLog(const FString& EventName, const FString& Properties) {
  // The pool may still close after this test. EnqueueTrack() checks again under the shared lock
  // and then drops the event with a warning.
  if (!FQuillAsyncTrackManager::IsConfigured()) {
    ZL_LOG(LogQuill, Log,
           "Quill-SDK-UNewQuillSubsystem: "
           "异步Track日志上报系统未配置或已关闭，无法上报日志，请先调用SetAsyncTrackConfig()"
           "配置并启动系统");
    return;
  }
  ZL_LOG(LogQuill, Log,
         "Quill-SDK-UNewQuillSubsystem: AsyncTrackLog-copy异步Track日志上报接口调用 - Event:%s",
         EventName);
  FQuillAsyncTrackManager::EnqueueTrack(EventName, Properties);
}

// Wakes the workers and returns without waiting for them, so events may still be queued
// afterwards.
void UNewQuillSubsystem::FlushAsyncTrackQueues() {
  if (!FQuillAsyncTrackManager::IsConfigured()) {
    ZL_LOG(
        LogQuill, Log,
        "Quill-SDK-UNewQuillSubsystem: "
        "异步Track日志上报系统未配置，无法刷新队列，请先调用SetAsyncTrackConfig()配置并启动系统");
    return;
  }
  ZL_LOG(LogQuill, Log, "Quill-SDK-UNewQuillSubsystem: 刷新异步Track日志队列调用");
  FQuillAsyncTrackManager::FlushAllQueues();
  ZL_LOG(LogQuill, Log, "Quill-SDK-UNewQuillSubsystem: 队列刷新已触发（仅触发成功，并非处理完成）");
}

// Without a pool the result is an explanatory sentence, so a non-empty string does not prove that
// there are figures in it.
FString UNewQuillSubsystem::GetStatistics() {
  if (!FQuillAsyncTrackManager::IsConfigured()) {
    return "Quill-SDK-UNewQuillSubsystem: "
           "异步Track日志上报系统未配置，无法获取统计信息，请先调用SetAsyncTrackConfig()"
           "配置并启动系统";
  }
  return FQuillAsyncTrackManager::GetStatistics();
}

// Blocks until every pool thread has been joined. Code running on a pool worker must not call it,
// because that thread would have to join itself.
void UNewQuillSubsystem::ShutdownAsyncTrackSystem() {
  if (!FQuillAsyncTrackManager::IsConfigured()) {
    ZL_LOG(
        LogQuill, Log,
        "Quill-SDK-UNewQuillSubsystem: "
        "异步Track日志上报系统未配置，无法关闭系统，请先调用SetAsyncTrackConfig()配置并启动系统");
    return;
  }
  ZL_LOG(LogQuill, Log, "Quill-SDK-UNewQuillSubsystem: 关闭异步Track日志上报系统调用");
  FQuillAsyncTrackManager::Shutdown();
}
#endif

// This getter and those below keep no copy here; each call asks Impl again.
FString UNewQuillSubsystem::GetDeviceID() const {
  return Impl->GetDeviceID();
}
FString UNewQuillSubsystem::GetDeviceKey() const {
  return Impl->GetDeviceKey();
}
FString UNewQuillSubsystem::GetInstallTime() const {
  return Impl->GetInstallTime();
}
FString UNewQuillSubsystem::GetSessionId() const {
  return Impl->GetSessionId();
}
FString UNewQuillSubsystem::GetDeviceModel() const {
  return Impl->GetDeviceModel();
}
FString UNewQuillSubsystem::GetManufacturer() const {
  return Impl->GetManufacturer();
}
FString UNewQuillSubsystem::GetOS() const {
  return Impl->GetOS();
}
FString UNewQuillSubsystem::GetSystemVersion() const {
  return Impl->GetSystemVersion();
}
FString UNewQuillSubsystem::GetSystemLanguage() const {
  return Impl->GetSystemLanguage();
}
FString UNewQuillSubsystem::GetUserAgent() const {
  return Impl->GetUserAgent();
}
FString UNewQuillSubsystem::GetScreenWidth() const {
  return Impl->GetScreenWidth();
}
FString UNewQuillSubsystem::GetScreenHeight() const {
  return Impl->GetScreenHeight();
}
FString UNewQuillSubsystem::GetDisk() const {
  return Impl->GetDisk();
}
FString UNewQuillSubsystem::GetRam() const {
  return Impl->GetRam();
}
FString UNewQuillSubsystem::GetNetworkType() const {
  return Impl->GetNetworkType();
}
FString UNewQuillSubsystem::GetNetWorkCarrier() const {
  return Impl->GetNetWorkCarrier();
}
FString UNewQuillSubsystem::GetPlatform() const {
  return Impl->GetPlatform();
}
FString UNewQuillSubsystem::GetBundleId() const {
  return Impl->GetBundleId();
}
#if !ZL_QUILL_LISTENER
FString UNewQuillSubsystem::GetBrand() const {
  return Impl->GetBrand();
}
#endif
FString UNewQuillSubsystem::GetSDKType() const {
  return Impl->GetSDKType();
}
FString UNewQuillSubsystem::GetSDKVersion() const {
  return Impl->GetSDKVersion();
}
FString UNewQuillSubsystem::GetDataSource() const {
  return Impl->GetDataSource();
}
// Present in both builds, although SetClientVersion() and GetClientVersionCode() exist only
// without ZL_QUILL_LISTENER.
FString UNewQuillSubsystem::GetClientVersion() const {
  return Impl->GetClientVersion();
}
#if !ZL_QUILL_LISTENER
FString UNewQuillSubsystem::GetClientVersionCode() const {
  return Impl->GetClientVersionCode();
}
#endif
FString UNewQuillSubsystem::GetChannelId() const {
  return Impl->GetChannelId();
}
FString UNewQuillSubsystem::GetAppChannelId() const {
  return Impl->GetAppChannelId();
}
FString UNewQuillSubsystem::GetImgChannelId() const {
  return Impl->GetImgChannelId();
}
FString UNewQuillSubsystem::GetAdsJson() const {
  return Impl->GetAdsJson();
}
FString UNewQuillSubsystem::GetAndroidId() const {
  return Impl->GetAndroidId();
}
FString UNewQuillSubsystem::GetGaid() const {
  return Impl->GetGaid();
}
FString UNewQuillSubsystem::GetIDFA() const {
  return Impl->GetIDFA();
}
FString UNewQuillSubsystem::GetIDFV() const {
  return Impl->GetIDFV();
}
FString UNewQuillSubsystem::GetOaid() const {
  return Impl->GetOaid();
}
