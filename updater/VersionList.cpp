#include "updater/VersionList.h"

namespace updater {

bool ReadVersionListJson(const FString& Text, FVersionList& Out, ERefusalLog Log) {
  eng::Json Json;
  FString Why;
  if (!ParseRemoteObject(Text, Json, Why)) {
    if (Log == ERefusalLog::Reader) LogRefusedDocument("VersionList.json", Why);
    return false;
  }
  if (eng::fromJson(Json, Out)) return true;
  if (Log == ERefusalLog::Reader) {
    LogRefusedDocument("VersionList.json", "a member holds a value of the wrong type");
  }
  return false;
}

}  // namespace updater
