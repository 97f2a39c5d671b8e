/*
 * Stands in for the SDK implementation by turning each interface call into an entry of one ordered
 * list. Setters and actions go through record(), while getters go through getter(), which also
 * looks up the canned answer. The list, the answers, the init outcome and the log delegate share
 * one recursive mutex, so the order of entries is the order in which threads took it. Tests script
 * answers before the code under test asks for them, then read the list through copies.
 */
#include "analytics/testing/RecordingQuill.h"

#include "analytics/NewQuillSubsystem.h"

#include <string>
#include <utility>

namespace quill {

// The returned pointer refers to the same object the subsystem was handed, so a test can script it
// and read it while the subsystem uses it.
std::shared_ptr<RecordingQuill> RecordingQuill::install(UNewQuillSubsystem& subsystem) {
  auto fake = std::make_shared<RecordingQuill>();
  subsystem.SetImplForTesting(fake);
  return fake;
}

// The key must be the exact method name, such as GetDeviceID; another spelling is stored but never
// matched. A second answer for the same getter replaces the first.
void RecordingQuill::answer(const std::string& getter, const std::string& value) {
  std::lock_guard lock(mutex_);
  answers_[getter] = value;
}

// Affects Init calls made after it. The message reaches the delegate even when success is true,
// and leaving it out clears an earlier one.
void RecordingQuill::initOutcome(bool success, const std::string& errorMsg) {
  std::lock_guard lock(mutex_);
  initSuccess_ = success;
  initError_ = errorMsg;
}

// Returns a copy made under the lock, so a test can walk it while worker threads keep recording.
std::vector<RecordingQuill::Call> RecordingQuill::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

// The match is exact and case-sensitive, which keeps uploadUserLog and UploadUserLog apart.
std::vector<RecordingQuill::Call> RecordingQuill::calls(const std::string& op) const {
  std::lock_guard lock(mutex_);
  std::vector<Call> out;
  for (const Call& c : calls_) {
    if (c.op == op) out.push_back(c);
  }
  return out;
}

size_t RecordingQuill::count(const std::string& op) const {
  return calls(op).size();
}

// Takes no lock itself, since calls() hands back a snapshot. Indexing args is valid because
// UploadTrackLog records exactly two.
std::vector<RecordingQuill::Track> RecordingQuill::tracks() const {
  std::vector<Track> out;
  for (const Call& c : calls("UploadTrackLog")) out.push_back({c.args[0], c.args[1]});
  return out;
}

// Forgets the recorded calls only; canned answers, the init outcome and the log delegate stay.
void RecordingQuill::clear() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

// The delegate runs with the lock held. The mutex is recursive so that the delegate can call back
// into this object on the same thread; other threads wait until it returns.
void RecordingQuill::postLog(const std::string& text) {
  std::lock_guard lock(mutex_);
  logCallback_.executeIfBound(text);
}

void RecordingQuill::record(std::string op, std::vector<std::string> args) {
  std::lock_guard lock(mutex_);
  calls_.push_back({std::move(op), std::move(args)});
}

// Recording and lookup happen under one lock. Using find() rather than operator[] avoids adding an
// empty answer for each getter that was never scripted.
FString RecordingQuill::getter(const char* name) {
  std::lock_guard lock(mutex_);
  calls_.push_back({name, {}});
  auto it = answers_.find(name);
  return it == answers_.end() ? FString() : it->second;
}

void RecordingQuill::SetDebug() {
  record("SetDebug");
}
#if !ZL_QUILL_LISTENER
// Exists only when ZL_QUILL_LISTENER is off, matching its declaration, so tests for the other
// configuration cannot expect this entry.
void RecordingQuill::CloseGetCAID() {
  record("CloseGetCAID");
}
#endif
void RecordingQuill::CloseSDK() {
  record("CloseSDK");
}
// Nothing is remembered for the getters: GetChannelId still returns its canned answer after this
// call.
void RecordingQuill::setChannelInfo(const FString& ChannelId, const FString& AppChannelId,
                                    const FString& ImgChannelId) {
  record("setChannelInfo", {ChannelId, AppChannelId, ImgChannelId});
}

bool RecordingQuill::Init(const OnQuillInitCallback& InitCallback) {
  bool success;
  std::string error;
  {
    // The outcome is copied inside this scope so the delegate can run after the lock is released,
    // leaving other threads free to use the object meanwhile.
    std::lock_guard lock(mutex_);
    calls_.push_back({"Init", {}});
    success = initSuccess_;
    error = initError_;
  }
  // Without a bound delegate the result is false even if success was scripted, but the call has
  // already been recorded.
  if (!InitCallback.isBound()) return false;
  InitCallback.execute(success, error);
  return success;
}

// Here and in the other getters the text serves as both recorded operation and answer key, so it
// has to change together with the method name and the tests that use it.
FString RecordingQuill::GetDeviceID() {
  return getter("GetDeviceID");
}
// tracks() relies on this order: event name first, properties second.
void RecordingQuill::UploadTrackLog(const FString& EventName, const FString& Properties) {
  record("UploadTrackLog", {EventName, Properties});
}
void RecordingQuill::SetPublicAttribute(const FString& Properties) {
  record("SetPublicAttribute", {Properties});
}
// Flattens the names into one argument each, in the set's iteration order; an empty set gives an
// entry without arguments.
void RecordingQuill::DeletePublicAttribute(const QuillNameSet& Names) {
  record("DeletePublicAttribute", std::vector<std::string>(Names.begin(), Names.end()));
}
void RecordingQuill::ClearPublicAttribute() {
  record("ClearPublicAttribute");
}
FString RecordingQuill::GetPublicAttribute() {
  return getter("GetPublicAttribute");
}
// Notes only whether the delegate is bound. It is neither kept nor called, so dynamic properties
// do not show up in tracks().
void RecordingQuill::setDynamicProperties(const OnQuillDynamicCallback& DynamicCallback) {
  record("setDynamicProperties", {DynamicCallback.isBound() ? "bound" : "unbound"});
}
void RecordingQuill::SetOaid(const FString& Oaid) {
  record("SetOaid", {Oaid});
}
void RecordingQuill::SetGaid(const FString& Gaid) {
  record("SetGaid", {Gaid});
}
#if !ZL_QUILL_LISTENER
void RecordingQuill::SetClientVersion(const FString& clientVersion) {
  record("SetClientVersion", {clientVersion});
}
void RecordingQuill::SetSelfEventAttribute(const FString& Properties) {
  record("SetSelfEventAttribute", {Properties});
}
void RecordingQuill::ClearSelfEventAttribute() {
  record("ClearSelfEventAttribute");
}
void RecordingQuill::SetAllEventAttribute(const FString& Properties) {
  record("SetAllEventAttribute", {Properties});
}
void RecordingQuill::ClearAllEventAttribute() {
  record("ClearAllEventAttribute");
}
#endif
FString RecordingQuill::GetSDKType() {
  return getter("GetSDKType");
}
FString RecordingQuill::GetUserAgent() {
  return getter("GetUserAgent");
}
FString RecordingQuill::GetClientVersion() {
  return getter("GetClientVersion");
}
#if !ZL_QUILL_LISTENER
FString RecordingQuill::GetClientVersionCode() {
  return getter("GetClientVersionCode");
}
FString RecordingQuill::GetBrand() {
  return getter("GetBrand");
}
#endif
FString RecordingQuill::GetBundleId() {
  return getter("GetBundleId");
}
FString RecordingQuill::GetPlatform() {
  return getter("GetPlatform");
}
FString RecordingQuill::GetOS() {
  return getter("GetOS");
}
FString RecordingQuill::GetDeviceKey() {
  return getter("GetDeviceKey");
}
FString RecordingQuill::GetDisk() {
  return getter("GetDisk");
}
FString RecordingQuill::GetRam() {
  return getter("GetRam");
}
FString RecordingQuill::GetIDFV() {
  return getter("GetIDFV");
}
FString RecordingQuill::GetInstallTime() {
  return getter("GetInstallTime");
}
FString RecordingQuill::GetManufacturer() {
  return getter("GetManufacturer");
}
FString RecordingQuill::GetNetworkType() {
  return getter("GetNetworkType");
}
FString RecordingQuill::GetScreenHeight() {
  return getter("GetScreenHeight");
}
FString RecordingQuill::GetScreenWidth() {
  return getter("GetScreenWidth");
}
FString RecordingQuill::GetDataSource() {
  return getter("GetDataSource");
}
FString RecordingQuill::GetSDKVersion() {
  return getter("GetSDKVersion");
}
FString RecordingQuill::GetSystemLanguage() {
  return getter("GetSystemLanguage");
}
FString RecordingQuill::GetSystemVersion() {
  return getter("GetSystemVersion");
}
FString RecordingQuill::GetIDFA() {
  return getter("GetIDFA");
}
FString RecordingQuill::GetDeviceModel() {
  return getter("GetDeviceModel");
}
FString RecordingQuill::GetNetWorkCarrier() {
  return getter("GetNetWorkCarrier");
}
FString RecordingQuill::GetSessionId() {
  return getter("GetSessionId");
}
FString RecordingQuill::GetChannelId() {
  return getter("GetChannelId");
}
FString RecordingQuill::GetAppChannelId() {
  return getter("GetAppChannelId");
}
FString RecordingQuill::GetImgChannelId() {
  return getter("GetImgChannelId");
}
FString RecordingQuill::GetGaid() {
  return getter("GetGaid");
}
FString RecordingQuill::GetOaid() {
  return getter("GetOaid");
}
FString RecordingQuill::GetAdsJson() {
  return getter("GetAdsJson");
}
FString RecordingQuill::GetAndroidId() {
  return getter("GetAndroidId");
}
void RecordingQuill::onLogin(const FString& AccountId, const FString& RoleKey) {
  record("onLogin", {AccountId, RoleKey});
}
void RecordingQuill::Logout() {
  record("Logout");
}
// Changes no state, so calls arriving after exit are still recorded and a test can detect them.
void RecordingQuill::QuillExit() {
  record("QuillExit");
}
void RecordingQuill::uploadUserLog(const FString& OperationText, const FString& Properties,
                                   EQuillUserType UserType) {
  record("uploadUserLog", {OperationText, Properties, std::to_string(int(UserType))});
}
// Scoped enumerations do not convert to numbers by themselves, hence the casts: user_append for
// DEVICE_AND_ROLE is recorded as 5, the properties, then 4.
void RecordingQuill::UploadUserLog(EQuillUserEventType userEventType, const FString& Properties,
                                   EQuillUserType UserType) {
  record("UploadUserLog",
         {std::to_string(int(userEventType)), Properties, std::to_string(int(UserType))});
}
// Does not use record(), so that the entry and the new delegate appear under a single lock. A
// later delegate replaces the earlier one for postLog().
void RecordingQuill::SetLogCallBack(const OnQuillLogCallback& LogCallback) {
  std::lock_guard lock(mutex_);
  calls_.push_back({"SetLogCallBack", {}});
  logCallback_ = LogCallback;
}

}  // namespace quill
