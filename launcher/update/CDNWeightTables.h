// The CDN tables that content supplies, read from the shipped data file.
//
// The update subsystem's overridable CDN-table events (GetExternalCDNData and its siblings) fill
// the subsystem's tables; their default implementation takes them from this file, so a
// deployment sets its CDN bases without a rebuild. The file is "CDNWeight.json" in the project
// configuration folder, a JSON object of five arrays of {CDNPath, IsGlobal, Weight}:
// "ExternalCDNData", "ExternalGameCDNData", "InternalCDNData", "InternalGameCDNData" and
// "ExamineCDNData" (member names are matched ignoring case; other members are ignored; a missing
// array is an empty table). Reading is a plain function of the file; call it from the main thread.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Json.h"
#include "launcher/update/CDNWeightInfo.h"

struct FCDNWeightTables {
  std::vector<FCDNWeightInfo> ExternalCDNData;      // launcher bases when RealCDN is set
  std::vector<FCDNWeightInfo> ExternalGameCDNData;  // game bases when RealCDN is set
  std::vector<FCDNWeightInfo> InternalCDNData;      // launcher bases otherwise
  std::vector<FCDNWeightInfo> InternalGameCDNData;  // game bases otherwise
  std::vector<FCDNWeightInfo> ExamineCDNData;       // examine-mode bases
};
ZL_JSON_FIELDS(FCDNWeightTables, ExternalCDNData, ExternalGameCDNData, InternalCDNData,
               InternalGameCDNData, ExamineCDNData)

// Where the shipped tables live: <project folder>/Config/CDNWeight.json.
std::string GetCDNWeightTablesPath();

// Reads the tables from `path`. A missing, unreadable or malformed file gives empty tables and
// false (a malformed one is logged at warning level).
bool LoadCDNWeightTables(const std::string& path, FCDNWeightTables& out);
