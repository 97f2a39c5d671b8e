#include "launcher/update/CDNWeightTables.h"

#include "engine/core/Log.h"
#include "engine/core/MountedFiles.h"
#include "engine/core/Paths.h"

std::string GetCDNWeightTablesPath() {
  return eng::paths::join(eng::paths::projectConfigDir(), "CDNWeight.json");
}

bool LoadCDNWeightTables(const std::string& path, FCDNWeightTables& out) {
  out = FCDNWeightTables{};
  std::string text;
  if (!eng::mounted::loadText(path, text)) return false;
  eng::Json json;
  FCDNWeightTables tables;
  if (!eng::parseJson(text, json) || !json.is_object() || !eng::fromJson(json, tables)) {
    ZL_LOG(LogTemp, Warning, "CDN weight tables unreadable: %s", path);
    return false;
  }
  out = std::move(tables);
  return true;
}
