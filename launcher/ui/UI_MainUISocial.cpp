// Social links and test status of the main window: the two remote documents,
// the social-link images and the test-ended notice.
//
// Fetches: every answer of the social-link request starts a new fetch (the
// lists are emptied, SNSInfoLength and SNSInfoCount start again at 0). Each
// image download is tagged with its fetch; a completion of an older fetch is
// dropped without touching the lists or the counters. A failed image counts as
// answered, so SetSNSInfos(false) follows once every image of the fetch has
// answered, whatever the outcome of each.
#include <algorithm>

#include "engine/core/Log.h"
#include "engine/ui/ImageDecoder.h"
#include "engine/ui/Texture2D.h"
#include "launcher/ui/OperationsDocument.h"
#include "launcher/ui/RemoteImageDownload.h"
#include "launcher/ui/UI_MainUI.h"
#include "launcher/update/CommonFunctionLibrary.h"
#include "launcher/update/HttpService.h"
#include "launcher/update/UpdateGameInstanceSubsystem.h"

namespace {

// The sort is stable, so entries with equal Sequence keep the order in which they were added. It
// runs after each insertion, which keeps a list in order however late its images arrive.
void SortBySequence(std::vector<FSNSInfo>& Data) {
  std::stable_sort(Data.begin(), Data.end(),
                   [](const FSNSInfo& A, const FSNSInfo& B) { return A.Sequence < B.Sequence; });
}

}  // namespace

// Asks for the social-link document and passes the answer to the handler of the package kind,
// which is fixed when the request is made. The callback holds the widget weakly, so an answer that
// comes after the window is gone is dropped.
void UUI_MainUI::RequestSNSInfo() {
  if (UCommonFunctionLibrary::IsVARNEL()) return;
  std::weak_ptr<UUI_MainUI> Weak = std::static_pointer_cast<UUI_MainUI>(shared_from_this());
  const bool bGlobal = UCommonFunctionLibrary::IsGlobalPak();
  operations::OperationsHttpService(GetUpdateSubsystem())
      ->AddRequest(
          UCommonFunctionLibrary::GetAnnounmentURL(), UCommonFunctionLibrary::GetSNSInfoCDNUrl(),
          FString(),
          FHttpServiceCompleteDelegate([Weak, bGlobal](const FString& Url, bool bSuccess,
                                                       int32_t Code, const FHttpContent& Body) {
            auto Self = Weak.lock();
            if (!Self) return;
            if (bGlobal) {
              Self->OnOverseasSNSInfoLoaded(Url, bSuccess, Code, Body);
            } else {
              Self->OnDomesticSNSInfoLoaded(Url, bSuccess, Code, Body);
            }
          }),
          FHttpServiceProgressDelegate(), 0, false);
}

void UUI_MainUI::ResetSNSInfos() {
  // Only the lists are emptied. The handlers take a present key as the sign of a supported
  // language, so erasing the keys would make them skip every link.
  for (auto& Entry : SNSInfos) Entry.second.Data.clear();
}

// Compares within one language only; the same platform may appear once under each language. An
// unknown language also gives true, so a caller must check that the list exists before adding to
// it.
bool UUI_MainUI::IsNewSNSPlatform(const FString& PlatformCode, const FString& Language) const {
  const FSNSInfos* Infos = SNSInfos.find(Language);
  if (!Infos) return true;
  return std::none_of(Infos->Data.begin(), Infos->Data.end(), [&](const FSNSInfo& Info) {
    return eng::iequals(Info.PlatformCode, PlatformCode);
  });
}

// Fills the lists from the answer at once, since this layout needs no images. A failed answer
// leaves them empty and does not call SetSNSInfos; a successful one calls it even when no entry
// was added.
void UUI_MainUI::OnOverseasSNSInfoLoaded(const FString& Url, bool bSuccess, int32_t Code,
                                         const FString& Body) {
  ResetSNSInfos();
  ++SNSFetchNumber;
  SNSInfoLength = 0;
  SNSInfoCount = 0;
  if (!bSuccess) {
    ZL_LOG(LogTemp, Log, "SNS加载海外信息失败:%s", Url);
    return;
  }
  ZL_LOG(LogTemp, Log, "SNS加载海外信息成功:%s", Url);
  eng::Json Document;
  operations::ParseObject(Body, Document);
  for (const eng::Json& Medium : operations::ArrayMember(Document, "mediumList")) {
    const FString PlatformCode =
        operations::StringMember(operations::ObjectMember(Medium, "medium"), "code");
    int32_t Position = 0;
    for (const eng::Json& Content : operations::ArrayMember(Medium, "content")) {
      // The position counts within one medium's content and advances for skipped languages too. If
      // medium A has a language at index 1 and medium B has it at index 0, B's link comes first in
      // that language's list.
      const int32_t Sequence = Position++;
      const FString Language =
          operations::StringMember(operations::ObjectMember(Content, "language"), "code");
      FSNSInfos* Infos = SNSInfos.find(Language);
      if (!Infos) {
        ZL_LOG(LogTemp, Log, "SNS未找到对应的语言:%s", Url);
        continue;
      }
      FSNSInfo Info;
      for (const eng::Json& Entry : operations::ArrayMember(Content, "body")) {
        // Only entries of type "1" carry the link here. Each member is taken only when present, so
        // a later entry without a name does not wipe the name of an earlier one.
        if (!eng::iequals(operations::StringMember(Entry, "inletType"), "1")) continue;
        if (operations::HasStringMember(Entry, "inletName")) {
          Info.InletName = operations::StringMember(Entry, "inletName");
        }
        if (operations::HasStringMember(Entry, "inletUrl")) {
          Info.InletUrl = operations::StringMember(Entry, "inletUrl");
        }
      }
      Info.PlatformCode = PlatformCode;
      Info.Language = Language;
      Info.Sequence = Sequence;
      Infos->Data.push_back(std::move(Info));
      SortBySequence(Infos->Data);
    }
  }
  SetSNSInfos(true);
}

// Adds links without an image at once and leaves the others to AddSNSInfoWithImage. SetSNSInfos is
// called here only when no image was requested; otherwise the last image answer calls it.
void UUI_MainUI::OnDomesticSNSInfoLoaded(const FString& Url, bool bSuccess, int32_t Code,
                                         const FString& Body) {
  ResetSNSInfos();
  ++SNSFetchNumber;
  SNSInfoLength = 0;
  SNSInfoCount = 0;
  const FString Base = UCommonFunctionLibrary::GetAnnounmentURL();
  if (!bSuccess) {
    ZL_LOG(LogTemp, Log, "SNS加载国内信息失败:%s, %s", Base, Url);
    return;
  }
  ZL_LOG(LogTemp, Log, "SNS加载国内信息成功:%s, %s", Base, Url);
  eng::Json Document;
  operations::ParseObject(Body, Document);
  const eng::Json& Media = operations::ArrayMember(Document, "mediumList");
  // An empty list is still a valid answer, so the content is told to show the emptied lists. A
  // failed answer returns above without that call.
  if (Media.empty()) {
    SetSNSInfos(false);
    return;
  }
  bool bNoImageRequested = true;
  int32_t Position = 0;
  for (const eng::Json& Medium : Media) {
    // Here the position is that of the medium, not of its content as in the overseas handler, so a
    // medium's links have the same Sequence in every language.
    const int32_t Sequence = Position++;
    for (const eng::Json& Content : operations::ArrayMember(Medium, "content")) {
      FSNSInfo Info;
      Info.Sequence = Sequence;
      Info.PlatformCode =
          operations::StringMember(operations::ObjectMember(Medium, "medium"), "code");
      Info.Language =
          operations::StringMember(operations::ObjectMember(Content, "language"), "code");
      if (!SNSInfos.find(Info.Language)) {
        ZL_LOG(LogTemp, Log, "SNS未找到对应的语言:%s", Url);
        continue;
      }
      // One entry of type "0" is enough to clear this. The link is then not added below but only
      // through an image answer.
      bool bLinkOnly = true;
      for (const eng::Json& Entry : operations::ArrayMember(Content, "body")) {
        const FString Type = operations::StringMember(Entry, "inletType");
        if (eng::iequals(Type, "0")) {
          bLinkOnly = false;
          if (operations::HasStringMember(Entry, "imageText")) {
            Info.ImageText = operations::StringMember(Entry, "imageText");
          }
          if (operations::HasStringMember(Entry, "image")) {
            bNoImageRequested = false;
            // Counted before the request goes out. The image callbacks run later, so the total is
            // complete before the first answer is counted; a callback run inside this loop would
            // find 1 of 1 answered and report the fetch as finished too early.
            ++SNSInfoLength;
            std::weak_ptr<UUI_MainUI> Weak =
                std::static_pointer_cast<UUI_MainUI>(shared_from_this());
            // The number is copied now, because SNSFetchNumber may have grown by the time the
            // image arrives. Info is copied as well, since it ends with this pass of the loop.
            const uint64_t Fetch = SNSFetchNumber;
            FSNSInfo Captured = Info;
            Captured.InletType.clear();
            DownloadSNSImage(operations::StringMember(Entry, "image"),
                             [Weak, Fetch, Captured](std::shared_ptr<eng::ui::Texture2D> Texture) {
                               if (auto Self = Weak.lock()) {
                                 Self->AddSNSInfoWithImage(Fetch, Captured, std::move(Texture));
                               }
                             });
          }
        } else if (eng::iequals(Type, "1")) {
          if (operations::HasStringMember(Entry, "inletName")) {
            Info.InletName = operations::StringMember(Entry, "inletName");
          }
          if (operations::HasStringMember(Entry, "inletUrl")) {
            Info.InletUrl = operations::StringMember(Entry, "inletUrl");
          }
        }
      }
      if (bLinkOnly && IsNewSNSPlatform(Info.PlatformCode, Info.Language)) {
        // Cannot be null: an unknown language was skipped at the top of this loop.
        FSNSInfos* Infos = SNSInfos.find(Info.Language);
        Infos->Data.push_back(std::move(Info));
        SortBySequence(Infos->Data);
      }
    }
  }
  if (bNoImageRequested) SetSNSInfos(false);
}

// Accepts PNG only. The callback is also run for a failed image, with a null texture, and the
// counting in AddSNSInfoWithImage depends on that.
void UUI_MainUI::DownloadSNSImage(const FString& Url, FSNSImageCallback Callback) {
  operations::DownloadRemoteImage(Url, {eng::ui::ImageFormat::Png}, std::move(Callback));
}

void UUI_MainUI::AddSNSInfoWithImage(uint64_t Fetch, const FSNSInfo& Captured,
                                     std::shared_ptr<eng::ui::Texture2D> Texture) {
  // An image of an earlier answer: its lists and counters are gone.
  if (Fetch != SNSFetchNumber) return;
  // Answered, whatever the outcome: one bad image does not hold back the
  // others.
  ++SNSInfoCount;
  FSNSInfos* Infos = SNSInfos.find(Captured.Language);
  if (Texture) {
    // When two images bring the same platform for one language, the first to arrive is kept. The
    // second is counted but not added.
    if (Infos && IsNewSNSPlatform(Captured.PlatformCode, Captured.Language)) {
      FSNSInfo Info = Captured;
      Info.Image = std::move(Texture);
      Infos->Data.push_back(std::move(Info));
      SortBySequence(Infos->Data);
    }
  } else {
    ZL_LOG(LogTemp, Log, "SNS下载图片失败");
  }
  // Becomes true once per fetch, at its last answer: with three images requested, the third answer
  // makes both counters 3, even if one of them failed.
  if (SNSInfoLength == SNSInfoCount) {
    ZL_LOG(LogTemp, Log, "SNS图片全部下载成功，开始加载SNS信息");
    SetSNSInfos(false);
  }
}

// Asks whether the test has ended. Unlike the social-link request it is sent for every package
// kind, and it too holds the widget weakly.
void UUI_MainUI::RequestTestCompletionStatus() {
  std::weak_ptr<UUI_MainUI> Weak = std::static_pointer_cast<UUI_MainUI>(shared_from_this());
  operations::OperationsHttpService(GetUpdateSubsystem())
      ->AddRequest(UCommonFunctionLibrary::GetAnnounmentURL(),
                   UCommonFunctionLibrary::GetTestCompletionStatusCDNUrl(), FString(),
                   FHttpServiceCompleteDelegate([Weak](const FString& Url, bool bSuccess,
                                                       int32_t Code, const FHttpContent& Body) {
                     if (auto Self = Weak.lock())
                       Self->OnTestCompletionStatusLoaded(Url, bSuccess, Code, Body);
                   }),
                   FHttpServiceProgressDelegate(), 0, false);
}

void UUI_MainUI::OnTestCompletionStatusLoaded(const FString& Url, bool bSuccess, int32_t Code,
                                              const FString& Body) {
  // A failed request or an unreadable document returns early, so bTestCompletion keeps its earlier
  // value and no tip is shown.
  if (!bSuccess) {
    ZL_LOG(LogTemp, Log, "加载拦截弹窗配置失败:%s", Url);
    return;
  }
  ZL_LOG(LogTemp, Log, "加载拦截弹窗配置成功:%s", Url);
  eng::Json Document;
  if (!operations::ParseObject(Body, Document)) {
    ZL_LOG(LogTemp, Error, "拦截弹窗配置 JSON deserialization failed.");
    return;
  }
  // The members' names are not looked at: each member that is an object has its "status" read, and
  // other values are skipped.
  for (const auto& Member : Document.items()) {
    if (!Member.value().is_object()) continue;
    bTestCompletion = operations::BoolMember(Member.value(), "status");
    if (bTestCompletion) {
      ShowTestEndedTip();
      // The prompt is taken away so that it does not stay on screen beside the test-ended tip.
      RemoveLauncherUpdatePrompt();
    }
    ZL_LOG(LogTemp, Log, "bTestCompletion: %s", bTestCompletion ? "true" : "false");
  }
}

void UUI_MainUI::RemoveLauncherUpdatePrompt() {
  UUpdateGameInstanceSubsystem* Update = GetUpdateSubsystem();
  if (!Update || !Update->UpdateWidget) return;
  // A shown prompt may sit in a parent panel or directly in the viewport, where it has no parent,
  // so both are tested. A prompt that was created but is not shown is left alone, and the
  // subsystem keeps its pointer in either case.
  if (Update->UpdateWidget->parent() || Update->UpdateWidget->isInViewport()) {
    Update->UpdateWidget->removeFromParent();
  }
}
