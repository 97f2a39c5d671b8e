// UUI_Announcement: the announcement panel of the main window.
//
// The panel fetches the operations team's announcement file through the launcher's download
// service (in memory), keeps the announcements that are valid now (effectiveTime <= now <=
// expireTime, in UTC milliseconds) and written for the launcher's current language (LanguageMap
// maps the language code to the file's language key), groups them by category ("ggType") and
// orders each category by "num", then raises SetAnnouncementInfos for the content to build the
// visible list in VerticalBox_Content. A language change fetches again. The VARNEL build shows
// no panel.
//
// Parse rules: every successful answer empties every language's categories first (the six keys
// stay). A variant without a language inside its window stops the parse (what was read stays,
// the content is not told); variants of other languages are skipped silently. A body that is not
// a JSON object leaves the emptied lists and raises SetAnnouncementInfos, so the content shows
// the empty panel instead of stale entries.
//
// Threads: main thread only. The download service delivers on the main thread; the completion
// holds the widget weakly and only logs once it is gone. Ownership: the main window's tree.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/OrderedMap.h"
#include "engine/core/Strings.h"
#include "launcher/ui/UI_Base.h"

namespace eng::ui {
class VerticalBox;
}

struct FAnnouncementInfo {
  FString Contents;      // "title"
  FString LongContents;  // "titleBody"
  FString Urls;          // "titleUrl"
  FString Dates;         // "date"
  int32_t Sequence = 0;  // "num"
};

struct FAnnouncementInfoTypeData {
  std::vector<FAnnouncementInfo> Data;  // sorted by Sequence, ascending
};

struct FAnnouncementInfoType {
  // Category key ("ggType") -> its announcements, in the order the categories first appeared.
  eng::OrderedMap<FString, FAnnouncementInfoTypeData> AnnouncementInfoTypeData;
};

class UUI_Announcement : public UUI_Base {
 public:
  UUI_Announcement();

  // Launcher language code -> the file's language key (filled by content).
  eng::CiMap<FString> LanguageMap;
  // For content; not read natively.
  std::vector<FString> AnnouncementType;
  // Language key -> categories; the keys "CN", "TC", "JP", "KR", "EN", "FR" only.
  eng::CiMap<FAnnouncementInfoType> AnnouncementInfos;
  std::shared_ptr<eng::ui::VerticalBox> VerticalBox_Content;

  // Fetches the file anew (collapses the panel on the VARNEL build instead).
  void RequestAnnouncementInfo();
  // Completion of the file request.
  void OnAnnouncementInfoLoaded(const FString& Url, bool bSuccess, int32_t Code,
                                const FString& Body);
  // The categories of the current language, or null when LanguageMap has no key for it.
  const FAnnouncementInfoType* GetCurrentAnnouncementInfos() const;

  // Content: the lists were rebuilt.
  virtual void SetAnnouncementInfos() {}

  // The launcher's default language keys of the operations files.
  static eng::CiMap<FString> DefaultLanguageMap();

 protected:
  void nativeConstruct() override;
};
