// The social-link entries that the main window hands to its content: one entry per link or image,
// and the list of one language key. Values only; main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Strings.h"

namespace eng::ui {
class Texture2D;
}

struct FSNSInfo {
  std::shared_ptr<eng::ui::Texture2D> Image;  // decoded image of an image entry, else none
  FString ImageText;                          // caption of an image entry
  FString InletName;                          // caption of a link
  FString InletType;                          // reserved; never filled
  FString InletUrl;                           // link target
  FString PlatformCode;                       // code of the social medium
  FString Language;                           // language key the entry belongs to
  int32_t Sequence = 0;                       // sort key
};

struct FSNSInfos {
  std::vector<FSNSInfo> Data;  // kept sorted by Sequence, ascending
};
