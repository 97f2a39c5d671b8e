// QuillImpl: the attribute sets merged into later documents, and the dynamic-properties
// delegate. Sets live in memory only; each operation runs under the implementation's mutex.
#include "analytics/QuillImpl.h"

#include "analytics/QuillValidation.h"

using quill::Json;

void QuillImpl::setAttributeSet(Json& set, const FString& Properties, const char* notEmptyText,
                                const char* zeroCountText, const char* overwriteStart,
                                const char* successText) {
  // Merges into the set and does not replace it: after {"a":1,"b":2}, a call with {"b":3} leaves a
  // at 1, sets b to 3 and posts the overwrite notice for b. A text that is not an object, or an
  // empty object, leaves the set unchanged.
  Json object;
  if (!quill::parseObject(Properties, object)) {
    PostLogMessage(notEmptyText);
    return;
  }
  if (object.empty()) {
    PostLogMessage(zeroCountText);
    return;
  }
  // Only what validation returns is merged, and its own notices go through poster(). If nothing is
  // returned, the loop does not run and the set stays as it was.
  Json valid = quill::ValidateProperties(object, poster());
  // Walks the local result, so a log delegate that calls back in and changes the set does not
  // disturb the iteration.
  for (auto it = valid.begin(); it != valid.end(); ++it) {
    // The erase also serves as the test for an existing key, which decides whether the overwrite
    // notice is posted.
    if (quill::eraseMember(set, it.key())) {
      PostLogMessage(overwriteStart + it.key() + ">已存在，当前为覆盖操作。");
    }
    set[it.key()] = it.value();
    PostLogMessage(successText + it.key());
  }
}

void QuillImpl::clearAttributeSet(Json& set, const char* emptyText, const char* clearedText) {
  if (set.empty()) {
    PostLogMessage(emptyText);
    return;
  }
  // Becomes an empty object again, the value the sets start with, so later merges and the written
  // text still deal with an object.
  set = Json::object();
  PostLogMessage(clearedText);
}

void QuillImpl::SetPublicAttribute(const FString& Properties) {
  Lock lock(mutex_);
  if (!guard("当前QuillSDK已关闭，setPublicAttribute接口调用未生效",
             "QuillSDK初始化未完成---请等待QuillSDK初始化完成后再调用 SetPublicAttribute 接口")) {
    return;
  }
  setAttributeSet(PublicAttributes, Properties, "设置公共属性接口调用失败,请传入不为空的properties",
                  "设置公共属性接口调用失败,当前传入properties个数为0",
                  "设置公共属性提示---公共属性<", "设置公共属性成功---设置公共属性名称：");
}

void QuillImpl::ClearPublicAttribute() {
  Lock lock(mutex_);
  // There is no guard here, so the set can also be cleared before init and after closing.
  clearAttributeSet(PublicAttributes,
                    "删除公共属性接口调用失败---当前并未设置过公共属性，不允许调用清空接口",
                    "删除所有公共属性接口调用提示---所有已设置Track事件公共属性清空成功。");
}

void QuillImpl::DeletePublicAttribute(const QuillNameSet& Names) {
  Lock lock(mutex_);
  // Tested before the guard, so an empty name list gets this notice whatever state the SDK is in.
  if (Names.empty()) {
    PostLogMessage("当前方法<deletePublicAttribute>调用无效，请传入属性数量不为0的HashSet<string>");
    return;
  }
  if (!guard(
          "当前QuillSDK已关闭，deletePublicAttribute接口调用未生效",
          "QuillSDK初始化未完成---请等待QuillSDK初始化完成后再调用 deletePublicAttribute 接口")) {
    return;
  }
  if (PublicAttributes.empty()) {
    PostLogMessage("删除公共属性接口调用失败---当前并未设置过公共属性，不允许调用删除接口");
    return;
  }
  // Names are handled one by one: an unknown name posts its own notice and the remaining ones are
  // still removed.
  for (const FString& name : Names) {
    if (quill::eraseMember(PublicAttributes, name)) {
      PostLogMessage("删除公共属性成功---删除公共属性成功，公共属性名称：" + name);
    } else {
      PostLogMessage("删除公共属性失败---当前已设置公共属性中不包含本次传入值：" + name);
    }
  }
}

FString QuillImpl::GetPublicAttribute() {
  Lock lock(mutex_);
  // An empty set only adds a notice; the call goes on and returns the set as text. It is not
  // guarded, so it also answers before init.
  if (PublicAttributes.empty()) {
    PostLogMessage(
        "获取已设置的公共属性---当前未设置过公共属性，该接口将返回size为0的空Dictionary<string, "
        "object>集合。");
  }
  return quill::writeCondensed(PublicAttributes);
}

#if !ZL_QUILL_LISTENER
void QuillImpl::SetSelfEventAttribute(const FString& Properties) {
  Lock lock(mutex_);
  // Only a closed SDK is refused. Unlike SetPublicAttribute this works before init, so the set can
  // be in place when init sends its first events.
  if (bClosed) {
    PostLogMessage("当前QuillSDK已关闭，SetSelfEventAttribute接口调用未生效");
    return;
  }
  setAttributeSet(
      SelfEventAttributes, Properties, "设置自采集公共属性接口调用失败,请传入不为空的properties",
      "设置自采集公共属性接口调用失败,当前传入properties个数为0",
      "设置自采集公共属性提示---公共属性<", "设置自采集公共属性成功---设置公共属性名称：");
}

void QuillImpl::ClearSelfEventAttribute() {
  Lock lock(mutex_);
  clearAttributeSet(
      SelfEventAttributes,
      "删除自采集公共属性接口调用失败---当前并未设置过自采集公共属性，不允许调用清空接口",
      "删除所有自采集公共属性接口调用提示---所有已设置自采集事件公共属性清空成功。");
}

void QuillImpl::SetAllEventAttribute(const FString& Properties) {
  Lock lock(mutex_);
  // As with the self-event set, only closing blocks this call, and it may come before init.
  if (bClosed) {
    PostLogMessage("当前QuillSDK已关闭，SetAllEventAttribute接口调用未生效");
    return;
  }
  setAttributeSet(AllEventAttributes, Properties,
                  "设置自采集及所有Track事件公共属性接口调用失败,请传入不为空的properties",
                  "设置自采集及所有Track事件公共属性接口调用失败,当前传入properties个数为0",
                  "设置自采集及所有Track事件公共属性提示---公共属性<",
                  "设置自采集及所有Track事件公共属性成功---设置公共属性名称：");
}

void QuillImpl::ClearAllEventAttribute() {
  Lock lock(mutex_);
  clearAttributeSet(
      AllEventAttributes,
      "删除自采集及所有Track事件公共属性接口调用失败---当前并未设置过自采集公共属性，"
      "不允许调用清空接口",
      "删除自采集及所有Track事件公共属性接口调用提示---所有已设置自采集事件公共属性清空"
      "成功。");
}
#endif

void QuillImpl::setDynamicProperties(const OnQuillDynamicCallback& callback) {
  Lock lock(mutex_);
  if (!guard("当前QuillSDK已关闭，setDynamicProperties接口调用未生效",
             "QuillSDK初始化未完成---请等待QuillSDK初始化完成后再调用 setDynamicProperties 接口")) {
    return;
  }
  // An unbound callback is refused and the earlier delegate stays, so this call can replace a
  // delegate but not remove it.
  if (!callback.isBound()) {
    PostLogMessage("设置动态公共属性失败---不允许传入为空的TolvaNewQuillDynamicCallback");
    return;
  }
  if (DynamicCallback.isBound()) {
    PostLogMessage("设置动态公共属性将被替换---动态公共属性接口此前已经设置过，本次为替换操作。");
  }
  DynamicCallback = callback;
}
