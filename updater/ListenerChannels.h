// The analytics channel ids of a distribution channel, the same table as the launcher's:
// "Epic", "osdelivery", "Google" (compared ignoring case), and any other channel. Pure function.
#pragma once

#include "engine/core/Strings.h"

namespace updater {

struct FChannelIds {
  FString ChannelId;
  FString AppChannelId;
  FString ImgChannelId;
};

FChannelIds ChannelIdsFor(const FString& SDKChannel);

}  // namespace updater
