#include "launcher/update/UpdateRecords.h"

#include "engine/core/Log.h"
#include "launcher/update/RemoteDocument.h"
#include "launcher/update/SafeFileName.h"

namespace {

// Parses `text` as a JSON object and converts it into `out`. A value that cannot be converted
// has its own error line from the converter (it names the member); the refusal line here names
// the document.
template <class T>
bool readObject(const char* document, const FString& text, T& out, ERefusalLog log) {
  eng::Json json;
  FString why;
  if (!ParseRemoteObject(text, json, why)) {
    if (log == ERefusalLog::Reader) LogRefusedDocument(document, why);
    return false;
  }
  if (eng::fromJson(json, out)) return true;
  if (log == ERefusalLog::Reader)
    LogRefusedDocument(document, "a member holds a value of the wrong type");
  return false;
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

bool ReadGameAssetVersionJson(const FString& Text, FGameAssetVersionPatchKeyList& Out,
                              ERefusalLog Log) {
  const bool converted = readObject("BaseVersion.json", Text, Out, Log);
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

bool ReadPakFilesMapJson(const FString& Text, FPakFilesMap& Out, ERefusalLog Log) {
  const bool converted = readObject("PakFilesInfo.json", Text, Out, Log);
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

bool ReadVersionListJson(const FString& Text, FVersionList& Out, ERefusalLog Log) {
  return readObject("VersionList.json", Text, Out, Log);
}

bool WriteGameAssetVersionJson(const FGameAssetVersionPatchKeyList& In, FString& OutText) {
  const eng::Json json = eng::toJson(In);
  if (!json.is_object()) return false;
  OutText = eng::writeJsonPretty(json);
  return true;
}
