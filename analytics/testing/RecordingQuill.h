// RecordingQuill: a fake of the SDK's implementation object for the tests of its callers.
//
// Put it into a real UNewQuillSubsystem with install(); every call that reaches it is recorded
// in order (operation name and arguments) and answered from a table: getters return the text
// set with answer() (empty by default), Init answers with initOutcome() (success by default)
// through the caller's delegate, synchronously, as the real SDK does. Thread-safe: the calls
// may come from any thread; the init delegate is invoked outside the fake's lock.
#pragma once

#include "analytics/IQuillSdk.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class UNewQuillSubsystem;

namespace quill {

class RecordingQuill : public IQuillSdk {
 public:
  struct Call {
    std::string op;                 // operation name, as in IQuillSdk
    std::vector<std::string> args;  // arguments as texts (enumerations as their numbers)
  };
  struct Track {
    std::string eventName;
    std::string properties;  // the JSON object text as the caller passed it
  };

  // Makes a fake and puts it into `subsystem` in place of its implementation object.
  static std::shared_ptr<RecordingQuill> install(UNewQuillSubsystem& subsystem);

  // Canned answers.
  void answer(const std::string& getter, const std::string& value);
  void initOutcome(bool success, const std::string& errorMsg = "");

  // What was recorded.
  std::vector<Call> calls() const;
  std::vector<Call> calls(const std::string& op) const;
  size_t count(const std::string& op) const;
  // The UploadTrackLog calls (the pool's workers call it too), in order.
  std::vector<Track> tracks() const;
  void clear();

  // Sends `text` to the log delegate the caller set, as the SDK's messages would arrive.
  void postLog(const std::string& text);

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

 private:
  void record(std::string op, std::vector<std::string> args = {});
  FString getter(const char* name);

  mutable std::recursive_mutex mutex_;
  std::vector<Call> calls_;
  std::map<std::string, std::string> answers_;
  bool initSuccess_ = true;
  std::string initError_;
  OnQuillLogCallback logCallback_;
};

}  // namespace quill
