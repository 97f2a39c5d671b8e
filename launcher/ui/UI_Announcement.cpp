/*
 * Turns the announcement file into sorted lists per language and category. Construction creates
 * the language entries and sends the first request; a language change sends another along the same
 * path. Each successful answer resets the lists and refills only the entry of the current
 * language, then SetAnnouncementInfos() tells the content. LanguageMap translates the launcher's
 * language code both while parsing and while reading, so without a matching entry nothing is kept
 * or returned.
 */
#include "launcher/ui/UI_Announcement.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/ui/VerticalBox.h"
#include "launcher/shell/ZelanGameInstance.h"
#include "launcher/ui/OperationsDocument.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "launcher/update/HttpService.h"

namespace {

// A language key used in LanguageMap has to be listed here too: the parser looks entries up
// without adding them, and a matching variant whose key is absent ends the parse.
constexpr const char* kLanguageKeys[] = {"CN", "TC", "JP", "KR", "EN", "FR"};

}  // namespace

UUI_Announcement::UUI_Announcement() {
  bindWidget(VerticalBox_Content, "VerticalBox_Content");
}

eng::CiMap<FString> UUI_Announcement::DefaultLanguageMap() {
  eng::CiMap<FString> Map;
  Map.put("en", "EN");
  Map.put("ja", "JP");
  Map.put("ko", "KR");
  Map.put("zh", "CN");
  Map.put("zh-Hant", "TC");
  Map.put("fr", "FR");
  return Map;
}

void UUI_Announcement::nativeConstruct() {
  UUI_Base::nativeConstruct();
  auto Self = std::static_pointer_cast<UUI_Announcement>(shared_from_this());
  if (UZelanGameInstance* Instance = GetZelanGameInstance()) {
    Instance->OnGameLanguageChangedEvent.addWeak(
        Self, [this](const FString&) { RequestAnnouncementInfo(); });
  }
  // The entries are created before the request goes out, because the answer only resets and fills
  // entries that exist.
  for (const char* Key : kLanguageKeys) AnnouncementInfos.put(Key, FAnnouncementInfoType{});
  RequestAnnouncementInfo();
}

void UUI_Announcement::RequestAnnouncementInfo() {
  if (UCommonFunctionLibrary::IsVARNEL()) {
    setVisibility(eng::ui::Visibility::Collapsed);
    return;
  }
  setVisibility(eng::ui::Visibility::SelfHitTestInvisible);
  // The rows go before the answer is known. If the request then fails, the panel stays empty
  // although AnnouncementInfos still holds the previous lists.
  if (VerticalBox_Content) VerticalBox_Content->clearChildren();
  std::weak_ptr<UUI_Announcement> Weak =
      std::static_pointer_cast<UUI_Announcement>(shared_from_this());
  operations::OperationsHttpService(GetUpdateSubsystem())
      ->AddRequest(UCommonFunctionLibrary::GetAnnounmentURL(),
                   UCommonFunctionLibrary::GetAnnouncementInfoUrl(), FString(),
                   FHttpServiceCompleteDelegate([Weak](const FString& Url, bool bSuccess,
                                                       int32_t Code, const FHttpContent& Body) {
                     auto Self = Weak.lock();
                     if (!Self) {
                       ZL_LOG(LogTemp, Log, "WeakThis.IsValid() false1");
                       return;
                     }
                     Self->OnAnnouncementInfoLoaded(Url, bSuccess, Code, Body);
                   }),
                   FHttpServiceProgressDelegate(), 0, false);
}

void UUI_Announcement::OnAnnouncementInfoLoaded(const FString& Url, bool bSuccess, int32_t Code,
                                                const FString& Body) {
  if (!bSuccess) {
    ZL_LOG(LogTemp, Log, "获取公告信息失败:%s, %s", UCommonFunctionLibrary::GetAnnounmentURL(),
           Url);
    return;
  }
  // Replaces the values and keeps the keys. This precedes the language check, so a language
  // without a key leaves empty lists and the content is not told.
  for (auto& Entry : AnnouncementInfos) Entry.second = FAnnouncementInfoType{};
  ZL_LOG(LogTemp, Log, "加载公告内容成功:%s", Url);

  const FString Language = UCommonFunctionLibrary::GetCurrentLanguage();
  const FString* LanguageKey = LanguageMap.find(Language);
  if (!LanguageKey) {
    ZL_LOG(LogTemp, Log, "公告未找到对应的语言:%s", Language);
    return;
  }

  eng::Json Document;
  operations::ParseObject(Body, Document);
  const int64_t Now = operations::NowUnixMillis();
  for (const auto& Member : Document.items()) {
    const eng::Json& Event = operations::ObjectMember(Member.value(), "event");
    const eng::Json& Content = operations::ArrayMember(Event, "content");
    for (const eng::Json& Variant : Content) {
      FAnnouncementInfo Info;
      Info.Contents = operations::StringMember(Variant, "title");
      Info.Urls = operations::StringMember(Variant, "titleUrl");
      Info.LongContents = operations::StringMember(Variant, "titleBody");
      const FString VariantLanguage = operations::StringMember(Variant, "language");
      Info.Dates = operations::StringMember(Event, "date");
      const FString Category = operations::StringMember(Event, "ggType");
      Info.Sequence = operations::Int32Member(Event, "num");
      const int64_t Effective = operations::MillisMember(Event, "effectiveTime");
      const int64_t Expire = operations::MillisMember(Event, "expireTime");
      // Tested before the language, so a variant outside its window is skipped even when its
      // language is missing. An absent expireTime reads as 0, which lies before the present, so
      // such an announcement is dropped as well.
      if (!operations::IsWithinWindow(Now, Effective, Expire)) continue;
      if (VariantLanguage.empty()) {
        ZL_LOG(LogTemp, Log, "读取公告内容语言错误");
        return;
      }
      if (VariantLanguage != *LanguageKey) continue;
      FAnnouncementInfoType* Languages = AnnouncementInfos.find(VariantLanguage);
      if (!Languages) {
        ZL_LOG(LogTemp, Log, "未找到对应的公告语言 :%s", VariantLanguage);
        return;
      }
      // The first announcement of a category creates its list; one without "ggType" goes into the
      // category with the empty name.
      std::vector<FAnnouncementInfo>& Data = Languages->AnnouncementInfoTypeData[Category].Data;
      // Logged before the push, since the move below takes the strings out of Info.
      ZL_LOG(LogTemp, Log, "加载公告标题成功:%s", Info.Contents);
      Data.push_back(std::move(Info));
      // Stable, so announcements with equal numbers keep their file order: A(2), B(1), C(2)
      // becomes B, A, C.
      std::stable_sort(Data.begin(), Data.end(),
                       [](const FAnnouncementInfo& A, const FAnnouncementInfo& B) {
                         return A.Sequence < B.Sequence;
                       });
    }
  }
  SetAnnouncementInfos();
}

// The result points into AnnouncementInfos, whose contents the next successful answer replaces, so
// a caller should not keep it across requests. It is also null when the mapped key has no entry.
const FAnnouncementInfoType* UUI_Announcement::GetCurrentAnnouncementInfos() const {
  const FString* Key = LanguageMap.find(UCommonFunctionLibrary::GetCurrentLanguage());
  return Key ? AnnouncementInfos.find(*Key) : nullptr;
}
