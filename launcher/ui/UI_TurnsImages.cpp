/*
 * Fetches a JSON document of carousel images, downloads the images for the current language and
 * builds one indicator for each that decoded. Control runs from RequestTurnsImageInfo through
 * OnTurnsImageInfoLoaded and StartImageDownload to OnImageDownloaded, whose last call of a fetch
 * runs BuildTurnsCheckBoxes. The steps share TurnsImages, which holds the entries,
 * OutstandingDownloads, which tells when the last one has ended, and FetchNumber, which tells
 * current completions from outdated ones.
 */
#include "launcher/ui/UI_TurnsImages.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/ui/HorizontalBox.h"
#include "engine/ui/ImageDecoder.h"
#include "engine/ui/Texture2D.h"
#include "engine/ui/WidgetClass.h"
#include "launcher/shell/ZelanGameInstance.h"
#include "launcher/ui/OperationsDocument.h"
#include "launcher/ui/RemoteImageDownload.h"
#include "launcher/ui/UI_TurnsCheckBox.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "launcher/update/HttpService.h"

namespace {

// The keys that TurnsImages is filled with. A variant under another key is skipped during the
// parse, so a new language needs an entry here as well as in LanguageMap.
constexpr const char* kLanguageKeys[] = {"CN", "TC", "JP", "KR", "EN", "FR"};

}  // namespace

UUI_TurnsImages::UUI_TurnsImages() {
  bindWidget(HorizontalBox_Turns, "HorizontalBox_Turns");
}

void UUI_TurnsImages::nativeConstruct() {
  UUI_Base::nativeConstruct();
  auto Self = std::static_pointer_cast<UUI_TurnsImages>(shared_from_this());
  if (UZelanGameInstance* Instance = GetZelanGameInstance()) {
    Instance->OnGameLanguageChangedEvent.addWeak(Self, [this](const FString&) {
      OnGameLanguageChanged_Lua();
      RequestTurnsImageInfo();
    });
  }
  // Must come before the request: the parse looks keys up and never adds one, so without these
  // empty lists no image would be kept.
  for (const char* Key : kLanguageKeys) TurnsImages.put(Key, FTurnsImages{});
  RequestTurnsImageInfo();
}

void UUI_TurnsImages::RequestTurnsImageInfo() {
  if (UCommonFunctionLibrary::IsVARNEL()) {
    setVisibility(eng::ui::Visibility::Collapsed);
    return;
  }
  setVisibility(eng::ui::Visibility::SelfHitTestInvisible);
  // The old indicators go as soon as the request is made, so the box stays empty until the new
  // images have ended, and also when the request fails.
  if (HorizontalBox_Turns) HorizontalBox_Turns->clearChildren();
  std::weak_ptr<UUI_TurnsImages> Weak =
      std::static_pointer_cast<UUI_TurnsImages>(shared_from_this());
  operations::OperationsHttpService(GetUpdateSubsystem())
      ->AddRequest(UCommonFunctionLibrary::GetAnnounmentURL(),
                   UCommonFunctionLibrary::GetTurnsImageInfoUrl(), FString(),
                   FHttpServiceCompleteDelegate([Weak](const FString& Url, bool bSuccess,
                                                       int32_t Code, const FHttpContent& Body) {
                     auto Self = Weak.lock();
                     if (!Self) {
                       ZL_LOG(LogTemp, Log, "WeakThis.IsValid() false1");
                       return;
                     }
                     Self->OnTurnsImageInfoLoaded(Url, bSuccess, Code, Body);
                   }),
                   FHttpServiceProgressDelegate(), 0, false);
}

// Parses the answer in two passes: the first fills the list of the current language and counts its
// images, the second starts the downloads. A failed answer returns before any state changes, so
// images and running downloads of the previous fetch stay valid.
void UUI_TurnsImages::OnTurnsImageInfoLoaded(const FString& Url, bool bSuccess, int32_t Code,
                                             const FString& Body) {
  if (!bSuccess) {
    ZL_LOG(LogTemp, Log, "加载公告图片失败:%s", Url);
    return;
  }
  // A new fetch: downloads of earlier ones no longer count.
  ++FetchNumber;
  for (auto& Entry : TurnsImages) Entry.second.Datas.clear();
  OutstandingDownloads = 0;
  ZL_LOG(LogTemp, Log, "加载公告图片成功:%s", Url);

  const FString Language = UCommonFunctionLibrary::GetCurrentLanguage();
  const FString* LanguageKey = LanguageMap.find(Language);
  if (!LanguageKey) {
    ZL_LOG(LogTemp, Log, "轮播图未找到对应的语言:%s", Language);
    return;
  }

  eng::Json Document;
  operations::ParseObject(Body, Document);
  const int64_t Now = operations::NowUnixMillis();
  for (const auto& Member : Document.items()) {
    const eng::Json& Value = Member.value();
    // Members outside their time window are skipped before their variants are read, so a missing
    // language in an expired member doesn't stop the parse.
    if (!operations::IsWithinWindow(Now, operations::MillisMember(Value, "effectiveTime"),
                                    operations::MillisMember(Value, "expireTime"))) {
      continue;
    }
    for (const eng::Json& Variant : operations::ArrayMember(Value, "content")) {
      const FString VariantLanguage = operations::StringMember(Variant, "language");
      if (VariantLanguage.empty()) {
        ZL_LOG(LogTemp, Log, "公告图片语言配置错误");
        // Nothing of this fetch is downloaded.
        for (auto& Entry : TurnsImages) Entry.second.Datas.clear();
        OutstandingDownloads = 0;
        return;
      }
      if (VariantLanguage != *LanguageKey) continue;
      FTurnsImages* Images = TurnsImages.find(VariantLanguage);
      if (!Images) continue;
      for (const eng::Json& Head : operations::ArrayMember(Variant, "headImages")) {
        FTurnsImage Image;
        Image.ImageDownloadUrl = operations::StringMember(Head, "image");
        Image.ImageUrl = operations::StringMember(Head, "imageURL");
        Image.Sequence = operations::Int32Member(Head, "num");
        Images->Datas.push_back(std::move(Image));
        // Counted here and not when the download starts: with three images the count is 3 before
        // the first request, so a completion that arrives at once can't bring it to 0 early.
        ++OutstandingDownloads;
      }
    }
  }

  for (auto& Entry : TurnsImages) {
    for (std::size_t I = 0; I < Entry.second.Datas.size(); ++I) StartImageDownload(Entry.first, I);
  }
}

// LanguageKey must be a key of TurnsImages and Index a valid position in its list, as neither is
// checked here. The completion carries key and index instead of a reference to the entry, because
// the list may be emptied before it runs.
void UUI_TurnsImages::StartImageDownload(const FString& LanguageKey, std::size_t Index) {
  std::weak_ptr<UUI_TurnsImages> Weak =
      std::static_pointer_cast<UUI_TurnsImages>(shared_from_this());
  const uint64_t Fetch = FetchNumber;
  operations::DownloadRemoteImage(
      TurnsImages.find(LanguageKey)->Datas[Index].ImageDownloadUrl,
      {eng::ui::ImageFormat::Png, eng::ui::ImageFormat::Jpeg, eng::ui::ImageFormat::Bmp,
       eng::ui::ImageFormat::Ico},
      [Weak, Fetch, LanguageKey, Index](std::shared_ptr<eng::ui::Texture2D> Texture) {
        if (auto Self = Weak.lock()) {
          Self->OnImageDownloaded(Fetch, LanguageKey, Index, std::move(Texture));
        }
      });
}

void UUI_TurnsImages::OnImageDownloaded(uint64_t Fetch, const FString& LanguageKey,
                                        std::size_t Index,
                                        std::shared_ptr<eng::ui::Texture2D> Texture) {
  // An image of an earlier fetch: its lists are gone.
  if (Fetch != FetchNumber) return;
  FTurnsImages* Images = TurnsImages.find(LanguageKey);
  if (!Images || Index >= Images->Datas.size()) return;
  FTurnsImage& Entry = Images->Datas[Index];
  --OutstandingDownloads;
  if (Texture) {
    Entry.Image = std::move(Texture);
    ZL_LOG(LogTemp, Log, "下载公告图片成功:%s", Entry.ImageDownloadUrl);
  } else {
    ZL_LOG(LogTemp, Log, "下载公告图片失败:%s", Entry.ImageDownloadUrl);
  }
  // Building erases and sorts entries, which shifts their indexes, so it has to wait until no
  // download of this fetch still refers to one. With three images of which one fails, the count
  // goes 3, 2, 1, 0 and two entries remain.
  if (OutstandingDownloads == 0) {
    ZL_LOG(LogTemp, Log, "开始加载公告图片信息");
    BuildTurnsCheckBoxes();
  }
}

void UUI_TurnsImages::BuildTurnsCheckBoxes() {
  for (auto& Entry : TurnsImages) {
    std::vector<FTurnsImage>& Datas = Entry.second.Datas;
    Datas.erase(std::remove_if(Datas.begin(), Datas.end(),
                               [](const FTurnsImage& Image) { return !Image.Image; }),
                Datas.end());
    // Stable, so images with equal numbers keep the order of the document: 3, 1, 2, 1 becomes 1,
    // 1, 2, 3 with the two 1s as they came.
    std::stable_sort(Datas.begin(), Datas.end(), [](const FTurnsImage& A, const FTurnsImage& B) {
      return A.Sequence < B.Sequence;
    });
  }
  // Looked up again because the language may have changed while images were loading. The lists
  // hold images only for the language at the time of the answer, so after such a change the new
  // list is empty and no indicator is made.
  const FString* LanguageKey = LanguageMap.find(UCommonFunctionLibrary::GetCurrentLanguage());
  if (!LanguageKey) {
    ZL_LOG(LogTemp, Log, "语言配置错误");
    return;
  }
  const FTurnsImages* Images = TurnsImages.find(*LanguageKey);
  if (!Images) {
    ZL_LOG(LogTemp, Log, "未找到对应语言的公告图片信息：%s", *LanguageKey);
    return;
  }
  if (Images->Datas.empty() || !TurnsCheckBoxClass) return;
  auto Self = std::static_pointer_cast<UUI_TurnsImages>(shared_from_this());
  bool bFirst = true;
  for (std::size_t I = 0; I < Images->Datas.size(); ++I) {
    auto CheckBox = std::dynamic_pointer_cast<UUI_TurnsCheckBox>(
        eng::ui::createWidget(*TurnsCheckBoxClass, getGameInstance()));
    if (!CheckBox) continue;
    CheckBox->Parent = Self;
    HorizontalBox_Turns->addChildToHorizontalBox(CheckBox);
    // Content receives the first indicator while it is still the only new one in the box. If
    // creating a widget fails, bFirst stays set and the next one that succeeds takes this role.
    if (bFirst) {
      SetCurrentTurnsImage(CheckBox);
      bFirst = false;
    }
    setVisibility(eng::ui::Visibility::Visible);
  }
}

// Null means that the language has no key or the key has no list; a known language without images
// gives an empty list instead. The pointer leads into TurnsImages, whose entries the next
// successful answer clears.
const FTurnsImages* UUI_TurnsImages::GetCurrentTurnsImages() const {
  const FString* Key = LanguageMap.find(UCommonFunctionLibrary::GetCurrentLanguage());
  return Key ? TurnsImages.find(*Key) : nullptr;
}
