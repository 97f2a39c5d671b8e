// UUI_TurnsImages: the image carousel of the main window.
//
// The carousel fetches the operations team's head-image file through the launcher's download
// service, keeps the members valid now (effectiveTime <= now <= expireTime, UTC milliseconds),
// takes the head images of the variant for the current language (LanguageMap: language code ->
// the file's key), downloads and decodes every image (PNG, JPEG, BMP, ICO, in that order) with
// the engine's HTTP layer, drops the images that failed, orders the rest by "num" and makes one
// page indicator (TurnsCheckBoxClass, a UUI_TurnsCheckBox) per image in HorizontalBox_Turns. It
// then passes the first indicator to SetCurrentTurnsImage; showing and rotating the images is
// content. A language change fetches again; the VARNEL build shows no carousel.
//
// Fetches: every successful answer starts a new fetch: it empties every language's images
// (keys stay) and resets the outstanding-download count. Each image download is tagged with its
// fetch and its entry; a completion of an older fetch is dropped without touching the lists or
// the count. A failed image counts as answered, so the indicators are built once the last
// download of the fetch has ended, whatever its outcome. A variant without a language stops the
// parse before any download starts. A body that is not a JSON object starts no download.
//
// Threads: main thread only; both the download service and the HTTP layer deliver there. The
// completions hold the widget weakly. Ownership: the main window's tree; the textures are held by
// TurnsImages until the next successful fetch.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/OrderedMap.h"
#include "engine/core/Strings.h"
#include "launcher/ui/UI_Base.h"

namespace eng::ui {
class HorizontalBox;
class Texture2D;
class WidgetClass;
}  // namespace eng::ui

struct FTurnsImage {
  std::shared_ptr<eng::ui::Texture2D> Image;  // none until its download succeeded
  FString ImageDownloadUrl;                   // "image"
  FString ImageUrl;                           // "imageURL", the link
  int32_t Sequence = 0;                       // "num"
};

struct FTurnsImages {
  std::vector<FTurnsImage> Datas;
};

class UUI_TurnsImages : public UUI_Base {
 public:
  UUI_TurnsImages();

  eng::CiMap<FTurnsImages> TurnsImages;  // language key -> images; the six keys only
  eng::CiMap<FString> LanguageMap;       // language code -> key (content)
  std::vector<FString> TurnsImageUrls;   // for content; not written natively
  const eng::ui::WidgetClass* TurnsCheckBoxClass = nullptr;
  std::shared_ptr<eng::ui::HorizontalBox> HorizontalBox_Turns;

  void RequestTurnsImageInfo();
  void OnTurnsImageInfoLoaded(const FString& Url, bool bSuccess, int32_t Code, const FString& Body);
  void BuildTurnsCheckBoxes();

  // The images of the current language (after BuildTurnsCheckBoxes: the shown ones, in order),
  // or null.
  const FTurnsImages* GetCurrentTurnsImages() const;
  int32_t GetOutstandingDownloads() const { return OutstandingDownloads; }
  uint64_t GetFetchNumber() const { return FetchNumber; }

  // Content events.
  virtual void OnGameLanguageChanged_Lua() {}
  virtual void SetCurrentTurnsImage(const std::shared_ptr<eng::ui::UserWidget>& CheckBox) {}

 protected:
  void nativeConstruct() override;

 private:
  void StartImageDownload(const FString& LanguageKey, std::size_t Index);
  void OnImageDownloaded(uint64_t Fetch, const FString& LanguageKey, std::size_t Index,
                         std::shared_ptr<eng::ui::Texture2D> Texture);

  int32_t OutstandingDownloads = 0;
  uint64_t FetchNumber = 0;  // grows with every successful answer
};
