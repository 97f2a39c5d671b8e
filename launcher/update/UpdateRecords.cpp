#include "launcher/update/UpdateRecords.h"

#include "engine/core/Log.h"
#include "launcher/update/SafeFileName.h"

namespace {

// Parses `text` as a JSON object and converts it into `out`.
template <class T>
bool readObject(const FString& text, T& out) {
  eng::Json json;
  if (!eng::parseJson(text, json) || !json.is_object()) return false;
  return eng::fromJson(json, out);
}

// Logs a refused name with its control characters spelled out, so it cannot forge log lines.
void logRefusedName(const char* what, const FString& name) {
  FString shown;
  for (char ch : eng::sanitizeUtf8(name)) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      shown += eng::format("\\x%02X", c);
    } else {
      shown += ch;
    }
  }
  ZL_LOG(LogTemp, Error, "Refused unsafe %s in remote record: \"%s\"", what, shown);
}

}  // namespace

bool ReadGameAssetVersionJson(const FString& Text, FGameAssetVersionPatchKeyList& Out) {
  const bool converted = readObject(Text, Out);
  for (const auto& [patchKey, list] : Out.GameVersionList) {
    for (const auto& [archiveName, info] : list.GameVersionList) {
      if (!IsSafeRemoteFileName(archiveName)) {
        logRefusedName("archive name", archiveName);
        Out = FGameAssetVersionPatchKeyList{};
        return false;
      }
    }
  }
  return converted;
}

bool ReadPakFilesMapJson(const FString& Text, FPakFilesMap& Out) {
  const bool converted = readObject(Text, Out);
  for (const auto& [platform, array] : Out.PakFilesMap) {
    for (const FPakFileInfo& info : array.PakFileInfos) {
      if (!IsSafeRemoteFileName(info.FileName)) {
        logRefusedName("pak file name", info.FileName);
        Out = FPakFilesMap{};
        return false;
      }
    }
  }
  return converted;
}

bool ReadVersionListJson(const FString& Text, FVersionList& Out) {
  return readObject(Text, Out);
}

bool WriteGameAssetVersionJson(const FGameAssetVersionPatchKeyList& In, FString& OutText) {
  const eng::Json json = eng::toJson(In);
  if (!json.is_object()) return false;
  OutText = eng::writeJsonPretty(json);
  return true;
}
