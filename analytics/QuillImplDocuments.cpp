// QuillImpl: the three kinds of documents, the two checks run by init, and the hand-off to the
// log-service library. Every function runs with the implementation's mutex held, so one
// document is built and handed off as a whole while no setter can change what it reads.
#include "analytics/QuillImpl.h"

#include "analytics/QuillPlatform.h"
#include "analytics/QuillStateFile.h"
#include "analytics/QuillValidation.h"

#include <cctype>

using quill::Json;

namespace {

// Leading decimal digits of `text` as a signed 64-bit number (leading blanks and a sign
// allowed; reading stops at the first other character; no digits read as 0).
int64_t leadingInteger(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    uint64_t next = value * 10 + uint64_t(text[i] - '0');
    if (next < value || next > uint64_t(INT64_MAX)) return negative ? INT64_MIN : INT64_MAX;
    value = next;
  }
  return negative ? -int64_t(value) : int64_t(value);
}

}  // namespace

Json QuillImpl::newTime() {
  return Json(quill::platform().unixSeconds() * 1000);
}

Json QuillImpl::identity(const FString& value) const {
  return value.empty() ? Json(nullptr) : Json(value);
}

void QuillImpl::writePresets(Json& p) {
  quill::setMember(p, "#channel_id", ChannelId);
  quill::setMember(p, "#app_channel_id", AppChannelId);
  quill::setMember(p, "#img_channel_id", ImgChannelId);
  quill::setMember(p, "#device_model", deviceModelValue());
  quill::setMember(p, "#manufacturer", quill::platform().gpuBrand());
  quill::setMember(p, "#sdk_type", quill::kSdkType);
  quill::setMember(p, "#sdk_version", quill::kSdkVersion);
  quill::setMember(p, "#app_version", clientVersionValue());
  quill::setMember(p, "#bundle_id", nullptr);
  quill::setMember(p, "#platform", quill::kPlatform);
  quill::setMember(p, "#os", quill::kOs);
  quill::setMember(p, "#network_type", quill::kNetworkType);
  quill::setMember(p, "#sim_carrier", nullptr);
  quill::setMember(p, "#system_version", systemVersionValue());
  quill::setMember(p, "#data_source", quill::kDataSource);
  quill::setMember(p, "#session_id", MakeSessionId());
}

void QuillImpl::writeDeviceProperties(Json& p) {
  quill::setMember(p, "#system_language", systemLanguageValue());
  quill::setMember(p, "#disk", "");
  quill::setMember(p, "#ram", "");
  quill::setMember(p, "#screen_height", screenValue(false));
  quill::setMember(p, "#screen_width", screenValue(true));
  quill::setMember(p, "#install_time", LoadInstallTime());
}

void QuillImpl::writeIdentifierProperties(Json& p) {
  quill::setMember(p, "#oaid", nullptr);
  quill::setMember(p, "#android_id", nullptr);
  quill::setMember(p, "#idfa", nullptr);
  quill::setMember(p, "#idfv", nullptr);
  quill::setMember(p, "#gaid", nullptr);
  quill::setMember(p, "#device_key", LoadDeviceKey());
  quill::setMember(p, "#user_agent", nullptr);
}

Json QuillImpl::readProperties(const FString& Properties) {
  Json object;
  if (quill::parseObject(Properties, object)) return object;
  // The documents are defined for an object only: a text that is none is sent without event
  // properties, with this notice.
  PostLogMessage(
      "日志校验不合法---传入Quill-SDK的properties不是JSON对象，本条日志将不携带事件属性。");
  return Json::object();
}

bool QuillImpl::handOff(const Json& document) {
  std::string text = quill::writeCondensed(document);
  if (!LogAddLog) {
    PostLogMessage("日志添加失败 LogAddLog为null");
    return false;
  }
  log_service_pair pair{"data", text.c_str()};
  bool added = LogAddLog(LogHandle, 1, &pair) == 0;
  PostLogMessage(FString("日志添加：") + (added ? "成功" : "失败"));
  return added;
}

// ---- track documents ----

void QuillImpl::UploadTrackLog(const FString& EventName, const FString& Properties) {
  Lock lock(mutex_);
  if (!guard("当前QuillSDK已关闭，uploadTrackLog接口调用未生效",
             "QuillSDK初始化未完成---请等待QuillSDK初始化完成后再调用 UploadTrackLog 接口")) {
    return;
  }
  if (!quill::ValidateEventName(EventName, poster())) return;
  Json doc = Json::object();
  doc["#time"] = newTime();
  doc["#appkey"] = AppKey;
  doc["#log_uuid"] = quill::platform().newGuid();
  doc["#type"] = "track";
  doc["#device_id"] = LoadDeviceId();
  doc["#event_name"] = eng::sanitizeUtf8(EventName);
  doc["#account_id"] = identity(AccountId);
  doc["#role_key"] = identity(RoleKey);
  Json properties = quill::ValidateProperties(readProperties(Properties), poster());
  MergePublicAttributes(doc, properties);
  handOff(doc);
}

void QuillImpl::MergePublicAttributes(Json& document, Json& properties) {
  writePresets(properties);
  MergeDynamicProperties(properties);
  if (PublicAttributes.empty()) {
    PostLogMessage("设置公共属性---当前没有需要设置的公共属性。");
  } else {
    for (auto it = PublicAttributes.begin(); it != PublicAttributes.end(); ++it) {
      if (!quill::hasMember(properties, it.key())) {
        properties[it.key()] = it.value();
      } else {
        PostLogMessage("添加公共属性---当前track事件中已实时传入或已通过动态接口传入：" + it.key() +
                       "。 所以公共属性中添加的 <" + it.key() + "> 本次不生效。");
      }
    }
  }
#if !ZL_QUILL_LISTENER
  if (AllEventAttributes.empty()) {
    PostLogMessage("设置公共属性---当前没有需要设置的自采集及所有Track事件公共属性。");
  } else {
    for (auto it = AllEventAttributes.begin(); it != AllEventAttributes.end(); ++it) {
      if (!quill::hasMember(properties, it.key())) {
        properties[it.key()] = it.value();
      } else {
        PostLogMessage(
            "添加自采集及所有Track事件公共属性---当前Track事件中已 实时传入/动态/Track 接口传入：" +
            it.key() + "。 本次不进行设置");
      }
    }
  }
#endif
  document["properties"] = std::move(properties);
}

void QuillImpl::MergeDynamicProperties(Json& properties) {
  if (!DynamicCallback.isBound()) {
    PostLogMessage("设置动态公共属性---当前没有需要设置的动态公共属性。");
    return;
  }
  FString text = DynamicCallback.execute();
  Json dynamic;
  if (!quill::parseObject(text, dynamic)) {
    PostLogMessage("设置动态公共属性---回调返回给Quill-SDK的动态属性不允许为null");
    return;
  }
  if (dynamic.empty()) {
    PostLogMessage("设置动态公共属性---回调返回给Quill-SDK的动态属性中属性数量为0");
    return;
  }
  Json valid = quill::ValidateProperties(dynamic, poster());
  for (auto it = valid.begin(); it != valid.end(); ++it) {
    if (!quill::hasMember(properties, it.key())) {
      properties[it.key()] = it.value();
      PostLogMessage("设置动态公共属性提示---当前动态属性<" + it.key() + ">设置成功。");
    } else {
      PostLogMessage("设置动态公共属性提示---当前传入Track事件中已实时传入<" + it.key() +
                     ">，本次不进行动态属性设置。");
    }
  }
}

// ---- automatic documents ----

bool QuillImpl::SendSelfEvent(const FString& name) {
  Lock lock(mutex_);
  Json doc = Json::object();
  doc["#appkey"] = AppKey;
  doc["#time"] = newTime();
  doc["#log_uuid"] = quill::platform().newGuid();
  doc["#type"] = "track";
  doc["#device_id"] = LoadDeviceId();
  Json properties = Json::object();

  auto withIdentities = [&] {
    doc["#event_name"] = name;
    doc["#account_id"] = identity(AccountId);
    doc["#role_key"] = identity(RoleKey);
  };
  if (name == "login" || name == "logout") {
    withIdentities();
    quill::QuillStateFile state;
    state.set("tolva_quill_app_recall_time",
              eng::format("%lld", static_cast<long long>(quill::platform().unixSeconds())));
    state.flush();
  } else if (name == "device_info" || name == "sdk_init_success") {
    doc["#event_name"] = name;
    writeIdentifierProperties(properties);
    writeDeviceProperties(properties);
  } else if (name == "app_install") {
    withIdentities();
    writeDeviceProperties(properties);
  } else if (name == "channel_info") {
    doc["#event_name"] = name;
    quill::setMember(properties, "#device_key", LoadDeviceKey());
  } else if (name == "app_recall") {
    withIdentities();
    quill::setMember(properties, "#prev_active_time", PrevActiveTime);
    writeDeviceProperties(properties);
  } else {
    doc["#unknown_self"] = "unknown";
  }

  writePresets(properties);
#if !ZL_QUILL_LISTENER
  if (SelfEventAttributes.empty()) {
    PostLogMessage("设置公共属性---当前没有需要设置的自采集事件公共属性。");
  } else {
    for (auto it = SelfEventAttributes.begin(); it != SelfEventAttributes.end(); ++it) {
      if (!quill::hasMember(properties, it.key())) {
        properties[it.key()] = it.value();
      } else {
        PostLogMessage("添加公共属性---当前Quill自采集事件中已存在：" + it.key() +
                       "。 不允许接入方传入");
      }
    }
  }
  if (AllEventAttributes.empty()) {
    PostLogMessage("设置公共属性---当前没有需要设置的自采集及所有Track事件公共属性。");
  } else {
    for (auto it = AllEventAttributes.begin(); it != AllEventAttributes.end(); ++it) {
      if (!quill::hasMember(properties, it.key())) {
        properties[it.key()] = it.value();
      } else {
        PostLogMessage("添加公共属性---当前Quill自采集自采集及所有Track事件公共属性中已存在：" +
                       it.key() + "。 不允许接入方传入");
      }
    }
  }
#endif
  doc["properties"] = std::move(properties);
  return handOff(doc);
}

void QuillImpl::runDeviceInfoCheck() {
  quill::QuillStateFile state;
  std::optional<std::string> stored = state.get("tolva_quill_device_info");
  FString deviceId = LoadDeviceId();
  if (stored && *stored == deviceId) {
    PostLogMessage("设备信息事件---已触发过设备信息事件，本次不再触发:" + *stored);
  } else {
    // The marker is stored only once the library took the event, so a failed first hand-off
    // is tried again at the next start instead of being lost.
    if (SendSelfEvent("device_info")) state.set("tolva_quill_device_info", deviceId);
    PostLogMessage(stored ? "设备信息事件---设备号发生变化，触发设备信息事件上报"
                          : "设备信息事件---触发设备信息事件上报");
  }
  state.flush();
}

void QuillImpl::runInstallRecallCheck() {
  quill::QuillStateFile state;
  std::optional<std::string> installed = state.get("tolva_quill_app_install");
  if (!installed) {
    FString installTime = LoadInstallTime();
    if (SendSelfEvent("app_install")) state.set("tolva_quill_app_install", installTime);
    PostLogMessage("App安装事件---触发App安装事件上报");
  } else {
    PostLogMessage("App安装事件---已触发过App安装事件，本次不再触发:" + *installed);
    std::optional<std::string> recall = state.get("tolva_quill_app_recall_time");
    if (!recall) {
      PostLogMessage("App安装事件---最后活跃时间为空");
    } else if (quill::platform().unixSeconds() - leadingInteger(*recall) < 2592000) {
      PostLogMessage("App安装事件---最后活跃时间至今未超过30天");
    } else {
      PostLogMessage("App安装事件---最后活跃时间至今已超过30天，触发app_recall事件上报:" + *recall);
      PrevActiveTime = *recall;
      SendSelfEvent("app_recall");
    }
  }
  state.set("tolva_quill_app_recall_time",
            eng::format("%lld", static_cast<long long>(quill::platform().unixSeconds())));
  state.flush();
}

// ---- user-property documents ----

void QuillImpl::UploadUserLog(EQuillUserEventType userEventType, const FString& Properties,
                              EQuillUserType UserType) {
  Lock lock(mutex_);
  const char* operation = nullptr;
  switch (userEventType) {
    case EQuillUserEventType::user_set:
      operation = "user_set";
      break;
    case EQuillUserEventType::user_set_once:
      operation = "user_setOnce";
      break;
    case EQuillUserEventType::user_add:
      operation = "user_add";
      break;
    case EQuillUserEventType::user_unset:
      operation = "user_unset";
      break;
    case EQuillUserEventType::user_del:
      operation = "user_del";
      break;
    case EQuillUserEventType::user_append:
      operation = "user_append";
      break;
    case EQuillUserEventType::user_uniq_append:
      operation = "user_uniqAppend";
      break;
  }
  if (!operation) {
    PostLogMessage(
        "当前方法调用无效，在Unity端调用<uploadUserLog>方法时请传入正确UserEventType枚举值。");
    return;
  }
  if (static_cast<uint8_t>(UserType) > static_cast<uint8_t>(EQuillUserType::ALL)) {
    PostLogMessage(
        "当前方法调用无效，在Unity端调用<uploadUserLog>方法时请传入正确UserType枚举值。");
    return;
  }
  uploadUserLog(operation, Properties, UserType);
}

void QuillImpl::uploadUserLog(const FString& OperationText, const FString& Properties,
                              EQuillUserType UserType) {
  Lock lock(mutex_);
  if (!guard("当前QuillSDK已关闭，uploadUserLog接口调用未生效",
             "QuillSDK初始化未完成---请等待QuillSDK初始化完成后再调用 uploadUserLog 接口")) {
    return;
  }
  Json doc = Json::object();
  doc["#time"] = newTime();
  doc["#log_uuid"] = quill::platform().newGuid();
  doc["#type"] = OperationText;
  doc["#appkey"] = AppKey;

  const bool noAccount = AccountId.empty(), noRole = RoleKey.empty();
  auto missingWord = [&] {
    if (noAccount && noRole) return FString("账号ID") + "和角色ID";
    return FString(noAccount ? "账号ID" : "角色ID");
  };
  int bits = 0;
  switch (UserType) {
    case EQuillUserType::DEVICE:
      bits = 4;
      break;
    case EQuillUserType::ACCOUNT:
      bits = 1;
      if (noAccount) {
        PostLogMessage("用户主体错误---您未通过login接口设置过account_id，本条日志未生效。");
        return;
      }
      break;
    case EQuillUserType::ROLE:
      bits = 2;
      if (noRole) {
        PostLogMessage("用户主体错误---您未通过login接口设置过role_key，本条日志未生效。");
        return;
      }
      break;
    case EQuillUserType::DEVICE_AND_ACCOUNT:
      bits = 5;
      if (noAccount) {
        PostLogMessage(
            "用户主体异常---您当前选择的用户主体是设备+账号，但SDK的 onLogin "
            "接口并未收到过您传入的账号ID。");
      }
      break;
    case EQuillUserType::DEVICE_AND_ROLE:
      bits = 6;
      if (noRole) {
        PostLogMessage(
            "用户主体异常---您当前选择的用户主体是设备+角色，但SDK的 onLogin "
            "接口并未收到过您传入的角色ID。");
      }
      break;
    case EQuillUserType::ACCOUNT_AND_ROLE:
      bits = 3;
      if (noAccount && noRole) {
        PostLogMessage(
            "用户主体错误---您未通过login接口设置过account_id和role_key，本条日志未生效。");
        return;
      }
      if (noAccount || noRole) {
        PostLogMessage(
            "用户主体异常---您当前选择的用户主体是账号+角色，但SDK的 onLogin "
            "接口并未收到过您传入的" +
            missingWord() + "。");
      }
      break;
    case EQuillUserType::ALL:
      bits = 7;
      if (noAccount || noRole) {
        PostLogMessage(
            "用户主体异常---您当前选择的用户主体是设备+账号+角色，但SDK的 onLogin "
            "接口并未收到过您传入的" +
            missingWord() + "。");
      }
      break;
    default:
      return;
  }
  doc["#user_type"] = bits;
  doc["#device_id"] = LoadDeviceId();
  doc["#account_id"] = identity(AccountId);
  doc["#role_key"] = identity(RoleKey);
  Json properties = quill::ValidateProperties(readProperties(Properties), poster());
  quill::setMember(properties, "#platform", quill::kPlatform);
  quill::setMember(properties, "#session_id", MakeSessionId());
  doc["properties"] = std::move(properties);
  handOff(doc);
}
