// QuillImpl: state, init and the library, the simple operations and the getters. Documents are
// in QuillImplDocuments.cpp, attribute sets in QuillImplAttributes.cpp.
#include "analytics/QuillImpl.h"

#include "analytics/QuillPlatform.h"
#include "analytics/QuillSettings.h"
#include "analytics/QuillStateFile.h"
#include "engine/core/Config.h"
#include "engine/core/Files.h"
#include "engine/core/Paths.h"

#include <dlfcn.h>

namespace {

// Process-wide values: they outlive any one implementation object.
std::mutex gProcessMutex;
// Made once by MakeSessionId and then kept, so a second implementation object in the same process
// reports the same session. Like the version strings below, it is read and written only under
// gProcessMutex.
FString gSessionId;
#if !ZL_QUILL_LISTENER
// Empty means that no version was set; clientVersionValue then answers with the text "null".
FString gClientVersion;
#else
// Cache of the version read from the configuration. Only a non-empty value counts as cached, so
// after an unsuccessful lookup the next call reads the files again.
FString gProjectVersion;
#endif

const char* const kLibraryFolder = "Binaries/Win64/aliyun";
const char* const kLibraryFile = "aliyun-log-c-wrapper.dll";

}  // namespace

QuillImpl::QuillImpl() = default;
QuillImpl::~QuillImpl() = default;

// Clears only the process-wide strings. Ids already written to the state file and the members of
// living QuillImpl objects keep their values.
void QuillImpl::resetProcessStateForTesting() {
  std::lock_guard lock(gProcessMutex);
  gSessionId.clear();
#if !ZL_QUILL_LISTENER
  gClientVersion.clear();
#else
  gProjectVersion.clear();
#endif
}

// ---- messages and the guard ----

void QuillImpl::PostLogMessage(const FString& text) {
  // Taking the mutex here covers callers that do not hold it, such as Init with an unbound
  // delegate; for the others it is a nested lock on the recursive mutex.
  Lock lock(mutex_);
  LogCallback.executeIfBound(text);
}

// The returned function captures this object by raw pointer, so it must not be kept beyond the
// object's life.
quill::PostFn QuillImpl::poster() {
  return [this](const std::string& text) { PostLogMessage(text); };
}

// Callers hold mutex_, so the state cannot change between this check and the work that follows.
// Closed is tested first: an SDK that was initialised and then closed refuses with the closed
// text.
bool QuillImpl::guard(const FString& closedText, const FString& notInitializedText) {
  if (bClosed) {
    PostLogMessage(closedText);
    return false;
  }
  if (bInitialized) return true;
  PostLogMessage(notInitializedText);
  return false;
}

bool QuillImpl::guardNamed(const FString& name) {
  return guard("当前QuillSDK已关闭， " + name + " 接口调用未生效",
               "QuillSDK初始化未完成---请等待QuillSDK初始化完成后再调用 " + name + " 接口");
}

// The callable runs with mutex_ held and only after the guard has passed, so the getters' lambdas
// can read members directly. A refused call returns "", which a caller cannot tell from a value
// that is really empty.
template <class F>
FString QuillImpl::guardedGetter(const char* name, F value) {
  Lock lock(mutex_);
  if (!guardNamed(name)) return "";
  return value();
}

void QuillImpl::SetLogCallBack(const OnQuillLogCallback& callback) {
  Lock lock(mutex_);
  LogCallback = callback;
}

// ---- init ----

bool QuillImpl::Init(const OnQuillInitCallback& InitCallback) {
  // Without a bound delegate there is nobody to report to, so the attempt ends here before the
  // settings are read; only the log delegate and the return value tell of it.
  if (!InitCallback.isBound()) {
    PostLogMessage("当前传入TolvaNewQuillListener为null，请自检");
    return false;
  }
  // Copies, so nothing of the settings object is kept or shared beyond this call.
  const UQuillSettings& settings = eng::getMutableDefault<UQuillSettings>();
  FString appKey = settings.quill_app_key;
  FString endpoint = settings.quill_endpoint;
  FString project = settings.quill_project_name;
  FString logStore = settings.quill_store_name;
  FString accessKeyId = settings.quill_accesskey_id;
  FString accessKeySecret = settings.quill_access_key_secret;
  return init(appKey, endpoint, project, logStore, accessKeyId, accessKeySecret, InitCallback);
}

bool QuillImpl::init(const FString& AppKeyIn, const FString& EndpointIn, const FString& Project,
                     const FString& LogStoreIn, const FString& AccessKeyId,
                     const FString& AccessKeySecret, const OnQuillInitCallback& InitCallback) {
  // The outcome is local to the call, so it can be delivered once the inner block has released the
  // mutex. A delegate invoked inside that block would make other threads wait for as long as it
  // runs.
  InitReport report;
  bool result;
  {
    Lock lock(mutex_);
    result =
        initLocked(AppKeyIn, EndpointIn, Project, LogStoreIn, AccessKeyId, AccessKeySecret, report);
  }
  if (report.invoke) InitCallback.executeIfBound(report.success, report.message);
  return result;
}

bool QuillImpl::initLocked(const FString& AppKeyIn, const FString& EndpointIn,
                           const FString& Project, const FString& LogStoreIn,
                           const FString& AccessKeyId, const FString& AccessKeySecret,
                           InitReport& report) {
  // Fills the report for the init delegate and returns false, so that each failing step is a
  // single return statement. It does not post to the log delegate.
  auto fail = [&](const FString& message) {
    report = {true, false, message};
    return false;
  };
  // The report stays untouched on this path, so the init delegate is not invoked at all; the
  // caller sees only false and the log text.
  if (bClosed) {
    PostLogMessage("当前QuillSDK已关闭，init接口调用未生效");
    return false;
  }
  // A repeated call counts as success and its arguments are ignored. This also holds after
  // QuillExit, which leaves bInitialized true: the library is not loaded a second time.
  if (bInitialized) {
    PostLogMessage("QuillSDK初始化接口在一个游戏生命周期内仅允许调用一次，请勿频繁调用该接口！");
    report = {true, true, ""};
    return true;
  }
  PostLogMessage("初始化时传入参数endpoint---------：" + EndpointIn);
  PostLogMessage("初始化时传入参数project---------：" + Project);
  PostLogMessage("初始化时传入参数logstore---------：" + LogStoreIn);
  // The access key id and secret are credentials: only whether they are set is reported.
  PostLogMessage(FString("初始化时传入参数access_id---------：") +
                 (AccessKeyId.empty() ? "未设置" : "已设置"));
  PostLogMessage(FString("初始化时传入参数access_key---------：") +
                 (AccessKeySecret.empty() ? "未设置" : "已设置"));

  // Checked before any member is written, so a call with a missing value leaves the earlier
  // LogStore, Endpoint and AppKey as they were.
  if (AppKeyIn.empty() || EndpointIn.empty() || Project.empty() || LogStoreIn.empty() ||
      AccessKeyId.empty() || AccessKeySecret.empty()) {
    return fail("请检查endpoing、project、logstore、access_id、access_key是否为空。");
  }

  // The name is fixed here once: with debug on, "events" becomes "events_test". That is why
  // SetDebug has to come before a successful init.
  LogStore = bDebug ? LogStoreIn + "_test" : LogStoreIn;
  PostLogMessage("实际使用logstore为：" + LogStore);
  // A value that already begins with "http", in any letter case, is kept as it is; otherwise the
  // https scheme is put in front.
  Endpoint = eng::istartsWith(EndpointIn, "http") ? EndpointIn : "https://" + EndpointIn;
  PostLogMessage("实际使用endpoint为：" + Endpoint);
  AppKey = AppKeyIn;

  std::string folder = eng::paths::join(eng::paths::projectDir(), kLibraryFolder);
  if (!eng::files::dirExists(folder)) {
    const FString text = "Quill初始化失败,Binaries/Win64/aliyun目录不存在,请联系Quill客户端";
    PostLogMessage(text);
    return fail(text);
  }
  // Linux has no per-process library search folder to add; the stand-in library depends on
  // nothing beside the system's own libraries.

  unloadLibrary();
  std::string file = eng::paths::join(eng::paths::projectDir(), kLibraryFolder, kLibraryFile);
  // RTLD_NOW resolves the library's undefined functions during loading, so an unmet dependency
  // shows up here as a null handle and not at a later call. RTLD_LOCAL keeps its symbols out of
  // the lookup of libraries loaded afterwards.
  LibraryHandle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!LibraryHandle) {
    bInitialized = false;
    return fail("初始化阿里云sdk-dll加载失败");
  }
  LogCreate = reinterpret_cast<log_service_create_fn>(dlsym(LibraryHandle, "aliyun_log_create"));
  LogDestroy = reinterpret_cast<log_service_destroy_fn>(dlsym(LibraryHandle, "aliyun_log_destroy"));
  LogSetSendDone = reinterpret_cast<log_service_set_send_done_fn>(
      dlsym(LibraryHandle, "aliyun_log_set_send_done_function"));
  LogAddLog = reinterpret_cast<log_service_add_log_fn>(dlsym(LibraryHandle, "aliyun_log_add_log"));
  // dlsym gives null for a name the library lacks, and all four entries are needed. On this
  // failure LibraryHandle stays set; the unloadLibrary call at the start of the next attempt
  // releases it.
  if (!LogCreate || !LogDestroy || !LogSetSendDone || !LogAddLog) {
    bInitialized = false;
    return fail("初始化阿里云sdk-dll指针无效");
  }

  LogHandle = LogCreate(Endpoint.c_str(), Project.c_str(), LogStore.c_str(), AccessKeyId.c_str(),
                        AccessKeySecret.c_str(), 0);
  if (!LogHandle) {
    bInitialized = false;
    return fail("初始化阿里云sdk失败");
  }
  LogSetSendDone(&QuillImpl::OnSendDone);
  // Set before the events and checks below, so a delegate that calls back into the SDK while they
  // run passes the guard.
  bInitialized = true;

  // Channel ids given before init were only stored, and their event is sent now, ahead of
  // sdk_init_success. The flag is cleared first, so a nested setChannelInfo call does not find it
  // still set and send the same change again.
  if (bChannelInfoPending) {
    bChannelInfoPending = false;
    SendSelfEvent("channel_info");
  }
  SendSelfEvent("sdk_init_success");
  runDeviceInfoCheck();
  runInstallRecallCheck();
  report = {true, true, ""};
  return true;
}

// The entry pointers refer to code inside the library and dangle after dlclose, so they are nulled
// together with the handle; QuillExit relies on that null. Calling this with nothing loaded does
// no harm.
void QuillImpl::unloadLibrary() {
  if (LibraryHandle) dlclose(LibraryHandle);
  LibraryHandle = nullptr;
  LogCreate = nullptr;
  LogDestroy = nullptr;
  LogSetSendDone = nullptr;
  LogAddLog = nullptr;
}

void QuillImpl::OnSendDone(void*, uint32_t, size_t, size_t, const char*) {
  // Delivery reports change nothing: the SDK neither retries nor counts.
}

// ---- simple operations ----

void QuillImpl::SetDebug() {
  Lock lock(mutex_);
  // A failed init leaves bInitialized false, so debug can still be switched on before the next
  // attempt. Nothing in this class's code here switches it off again.
  if (!bInitialized) {
    bDebug = true;
    return;
  }
  PostLogMessage("DEBUG接口设置失败，请在QuillSDK初始化接口前调用");
}

void QuillImpl::CloseSDK() {
  Lock lock(mutex_);
  // Only the flag changes; the library and the log handle stay. From now on the guard refuses
  // QuillExit as well, so a caller that wants them released must call QuillExit first.
  bClosed = true;
}

#if !ZL_QUILL_LISTENER
void QuillImpl::CloseGetCAID() {}
#endif
// The value is dropped: GetOaid and GetGaid return an empty string whatever was passed.
void QuillImpl::SetOaid(const FString&) {}
void QuillImpl::SetGaid(const FString&) {}

void QuillImpl::setChannelInfo(const FString& channelId, const FString& appChannelId,
                               const FString& imgChannelId) {
  Lock lock(mutex_);
  // An empty argument means "leave unchanged", so ids can arrive in several calls. For example,
  // ("a", "", "") and then ("", "b", "") before init store both ids and lead to one channel_info
  // event when init succeeds.
  if (!channelId.empty()) {
    ChannelId = channelId;
    bChannelInfoPending = true;
  }
  if (!appChannelId.empty()) {
    AppChannelId = appChannelId;
    bChannelInfoPending = true;
  }
  if (!imgChannelId.empty()) {
    ImgChannelId = imgChannelId;
    bChannelInfoPending = true;
  }
  PostLogMessage("当前通过setChannelInfo接口传入渠道信息-channel_id：" + ChannelId);
  PostLogMessage("当前通过setChannelInfo接口传入渠道信息-app_channel_id：" + AppChannelId);
  PostLogMessage("当前通过setChannelInfo接口传入渠道信息-img_channel_id：" + ImgChannelId);
  // Before init the flag simply stays set, and initLocked sends the event.
  if (bChannelInfoPending && bInitialized) {
    bChannelInfoPending = false;
    SendSelfEvent("channel_info");
  }
}

#if !ZL_QUILL_LISTENER
void QuillImpl::SetClientVersion(const FString& clientVersion) {
  Lock lock(mutex_);
  // Posted before gProcessMutex is taken. That mutex is not recursive, so a log delegate calling
  // GetClientVersion from here would otherwise lock it twice on one thread.
  PostLogMessage("设置当前ClientVersion版本为：---------：" + clientVersion);
  // Lock order is mutex_ first, then gProcessMutex. Code holding gProcessMutex must not call
  // anything that takes mutex_, or two threads could block each other.
  std::lock_guard processLock(gProcessMutex);
  gClientVersion = clientVersion;
}
#endif

void QuillImpl::onLogin(const FString& accountId, const FString& roleKey) {
  Lock lock(mutex_);
  // The texts are written out because the closed text differs from guardNamed's, which has a space
  // before the operation's name.
  if (!guard("当前QuillSDK已关闭，Login 接口调用未生效",
             "QuillSDK初始化未完成---请等待QuillSDK初始化完成后再调用 Login 接口")) {
    return;
  }
  if (accountId.empty()) {
    PostLogMessage("onLogin接口调用失败---account_id长度不可以为0！");
    return;
  }
  // Both ids are stored before the event is built, and they replace those of an earlier login
  // without a logout event. The role key may be empty; only the account id is checked.
  AccountId = accountId;
  RoleKey = roleKey;
  SendSelfEvent("login");
}

void QuillImpl::Logout() {
  Lock lock(mutex_);
  if (!guardNamed("Logout")) return;
  SendSelfEvent("logout");
  // Cleared after the event, so the ids are still set while the logout document is built.
  AccountId.clear();
  RoleKey.clear();
}

void QuillImpl::QuillExit() {
  Lock lock(mutex_);
  if (!guardNamed("QuillExit")) return;
  PostLogMessage("调用Quill-SDK-退出接口");
  // LogDestroy is null when an earlier QuillExit has already unloaded the library; a second call
  // then only posts the failure text. Destroying must come before unloading, because the delivery
  // thread runs the library's code.
  if (LogDestroy) {
    LogDestroy(LogHandle);  // joins the library's delivery thread
  } else {
    PostLogMessage("Quill-SDK-销毁AliyunLog对象失败");
  }
  // bInitialized stays true and LogHandle keeps its value: later hand-offs find no add-log
  // entry and report the document as not added.
  unloadLibrary();
}

// ---- device, install and session state ----

namespace {

// The stored value of `key` in the state file, or `make()` stored there on first use.
template <typename Make>
FString loadOrStore(const char* key, Make make) {
  quill::QuillStateFile state;
  FString value;
  // A stored empty string counts as present and is returned as it is; make() runs only when the
  // key is missing.
  if (auto stored = state.get(key)) {
    value = *stored;
  } else {
    value = make();
    state.set(key, value);
  }
  state.flush();
  return value;
}

}  // namespace

FString QuillImpl::LoadDeviceId() {
  Lock lock(mutex_);
  return loadOrStore("tolva_quill_device_id", [] {
    FString id;
    // Two hex digits per byte keep the length fixed: bytes 02, 0a, ff give "020aff". Without a MAC
    // address a GUID is used, and storing it keeps the id the same in later runs.
    for (uint8_t byte : quill::platform().macAddress()) id += eng::format("%02x", byte);
    return id.empty() ? quill::platform().newGuid() : id;
  });
}

FString QuillImpl::LoadDeviceKey() {
  Lock lock(mutex_);
  // On first use the key takes the device id, which may itself be created by this nested call; the
  // recursive mutex permits the second lock.
  return loadOrStore("tolva_quill_device_key", [this] { return LoadDeviceId(); });
}

FString QuillImpl::LoadInstallTime() {
  Lock lock(mutex_);
  // The file holds whole seconds, and the suffix is added on each read to give milliseconds: a
  // stored "1700000000" is returned as "1700000000000".
  return loadOrStore("tolva_quill_install_time",
                     [] {
                       return eng::format("%lld",
                                          static_cast<long long>(quill::platform().unixSeconds()));
                     }) +
         "000";
}

FString QuillImpl::MakeSessionId() {
  std::lock_guard lock(gProcessMutex);
  if (gSessionId.empty()) gSessionId = quill::platform().newGuid();
  return gSessionId;
}

FString QuillImpl::clientVersionValue() {
  std::lock_guard lock(gProcessMutex);
#if !ZL_QUILL_LISTENER
  return gClientVersion.empty() ? FString("null") : gClientVersion;
#else
  if (gProjectVersion.empty()) {
    // The engine's game configuration: the shipped Default layer, then the user's saved copy.
    const char* section = "/Script/EngineSettings.GeneralProjectSettings";
    // The order matters: a ProjectVersion in the user's copy overwrites the shipped one, and if it
    // is absent there the shipped value stays.
    for (const std::string& path : {eng::paths::projectConfigDir() + "DefaultGame.ini",
                                    eng::paths::userConfigDir() + "Game.ini"}) {
      eng::IniFile ini;
      const bool shipped = path.ends_with("/DefaultGame.ini");
      // Each layer has its own loader, and one that is missing or cannot be loaded is skipped
      // without a message.
      if (shipped ? !eng::loadShippedIni(ini, path)
                  : !eng::files::exists(path) || !ini.load(path)) {
        continue;
      }
      if (const std::string* v = ini.get(section, "ProjectVersion")) gProjectVersion = *v;
    }
  }
  return gProjectVersion.empty() ? FString("null") : gProjectVersion;
#endif
}

FString QuillImpl::deviceModelValue() {
  // The separator is written even when a part is empty, so the result always contains at least
  // "|".
  return eng::format("%s|%s", quill::platform().cpuVendor().c_str(),
                     quill::platform().cpuBrand().c_str());
}

FString QuillImpl::systemVersionValue() {
  auto v = quill::platform().osVersion();
  if (!v) return "";
  // For example, {6, 1, 0, 0, 0, true} gives "6.1.0.0.0.64bit".
  return eng::format("%d.%d.%d.%d.%d.%s", v->major, v->minor, v->build, v->servicePackMajor,
                     v->servicePackMinor, v->is64Bit ? "64bit" : "32bit");
}

FString QuillImpl::systemLanguageValue() {
  FString locale = quill::platform().userLocale();
  return locale.empty() ? FString("en") : locale;
}

FString QuillImpl::screenValue(bool width) {
  auto size = quill::platform().viewportSize();
  // With no viewport known, both width and height are reported as "1".
  if (!size) return "1";
  return eng::format("%.0f", width ? size->width : size->height);
}

// ---- getters ----

FString QuillImpl::GetDeviceID() {
  Lock lock(mutex_);
  if (!guard("当前QuillSDK已关闭，getDeviceId接口调用未生效",
             "QuillSDK初始化未完成---请等待QuillSDK初始化完成后再调用 getDeviceId 接口")) {
    return "";
  }
  return LoadDeviceId();
}

FString QuillImpl::GetDeviceKey() {
  return guardedGetter("GetDeviceKey", [this] { return LoadDeviceKey(); });
}
FString QuillImpl::GetInstallTime() {
  return guardedGetter("GetInstallTime", [this] { return LoadInstallTime(); });
}
FString QuillImpl::GetSessionId() {
  // Reading the id also creates it if nothing in this process has asked for it before.
  return guardedGetter("GetSessionId", [] { return MakeSessionId(); });
}
FString QuillImpl::GetClientVersion() {
  return guardedGetter("GetClientVersion", [this] { return clientVersionValue(); });
}
FString QuillImpl::GetChannelId() {
  return guardedGetter("GetChannelId", [this] { return ChannelId; });
}
FString QuillImpl::GetAppChannelId() {
  return guardedGetter("GetAppChannelId", [this] { return AppChannelId; });
}
FString QuillImpl::GetImgChannelId() {
  return guardedGetter("GetImgChannelId", [this] { return ImgChannelId; });
}
FString QuillImpl::GetSDKType() {
  return guardedGetter("GetSDKType", [] { return FString(quill::kSdkType); });
}
FString QuillImpl::GetSDKVersion() {
  return guardedGetter("GetSDKVersion", [] { return FString(quill::kSdkVersion); });
}
FString QuillImpl::GetPlatform() {
  return guardedGetter("GetPlatform", [] { return FString(quill::kPlatform); });
}
FString QuillImpl::GetOS() {
  return guardedGetter("GetOS", [] { return FString(quill::kOs); });
}
FString QuillImpl::GetNetworkType() {
  return guardedGetter("GetNetworkType", [] { return FString(quill::kNetworkType); });
}
FString QuillImpl::GetDataSource() {
  return guardedGetter("GetDataSource", [] { return FString(quill::kDataSource); });
}
FString QuillImpl::GetDeviceModel() {
  return guardedGetter("GetDeviceModel", [this] { return deviceModelValue(); });
}
FString QuillImpl::GetManufacturer() {
  // The manufacturer reported here is the platform's GPU brand.
  return guardedGetter("GetManufacturer", [] { return quill::platform().gpuBrand(); });
}
FString QuillImpl::GetSystemVersion() {
  return guardedGetter("GetSystemVersion", [this] { return systemVersionValue(); });
}
FString QuillImpl::GetSystemLanguage() {
  return guardedGetter("GetSystemLanguage", [this] { return systemLanguageValue(); });
}
FString QuillImpl::GetScreenWidth() {
  return guardedGetter("GetScreenWidth", [this] { return screenValue(true); });
}
FString QuillImpl::GetScreenHeight() {
  return guardedGetter("GetScreenHeight", [this] { return screenValue(false); });
}

// Defines getters that have no value to give but still pass through the guard, so a call before
// init or after closing posts the usual notice. #Name puts the method's own name into that text.
#define QUILL_EMPTY_GETTER(Name)                           \
  FString QuillImpl::Name() {                              \
    return guardedGetter(#Name, [] { return FString(); }); \
  }
QUILL_EMPTY_GETTER(GetUserAgent)
QUILL_EMPTY_GETTER(GetDisk)
QUILL_EMPTY_GETTER(GetRam)
QUILL_EMPTY_GETTER(GetNetWorkCarrier)
QUILL_EMPTY_GETTER(GetBundleId)
#if !ZL_QUILL_LISTENER
QUILL_EMPTY_GETTER(GetBrand)
QUILL_EMPTY_GETTER(GetClientVersionCode)
#endif
QUILL_EMPTY_GETTER(GetAdsJson)
QUILL_EMPTY_GETTER(GetAndroidId)
QUILL_EMPTY_GETTER(GetGaid)
QUILL_EMPTY_GETTER(GetIDFA)
QUILL_EMPTY_GETTER(GetIDFV)
QUILL_EMPTY_GETTER(GetOaid)
#undef QUILL_EMPTY_GETTER
