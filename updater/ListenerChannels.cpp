#include "updater/ListenerChannels.h"

namespace updater {

FChannelIds ChannelIdsFor(const FString& SDKChannel) {
  if (eng::iequals(SDKChannel, "Epic")) return {"295", "10539", ""};
  if (eng::iequals(SDKChannel, "osdelivery")) return {"240", "10549", "307"};
  if (eng::iequals(SDKChannel, "Google")) return {"315", "10559", ""};
  return {"240", "10377", ""};
}

}  // namespace updater
