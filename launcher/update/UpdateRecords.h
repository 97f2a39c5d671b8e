// Version records of the update engine and their JSON files.
//
// FGameAssetVersionPatchKeyList is every "BaseVersion.json" (remote, installed, unfinished
// download, pre-download): patch key -> archive name -> archive entry. FVersionList is
// "VersionList.json" (the launcher's build of the version entries); FPakFilesMap is
// "PakFilesInfo.json". String map keys ignore ASCII case, so two archive names that differ only
// in case are one archive.
//
// JSON mapping (eng::fromJson / eng::toJson): members are written with a lower-case first letter
// ("gameVersionList", "zipMd5"; "bIsSDK" stays) and read ignoring case; unknown members are
// ignored; a value that cannot be converted fails the read.
//
// Remote names become file names: the readers refuse (and empty the output) any archive name or
// pak file name that IsSafeRemoteFileName rejects, so a hostile record cannot reach a path
// outside the folder it is joined to. Every refusal is logged once (RemoteDocument.h): by the
// reader, or by a caller that passes ERefusalLog::Caller and logs its own line; an unsafe name is
// always logged by the reader, with the name. Plain values; the functions are reentrant.
#pragma once

#include "engine/core/Json.h"
#include "engine/core/OrderedMap.h"
#include "engine/core/Strings.h"
#include "launcher/update/RemoteDocument.h"

#include <cstdint>
#include <vector>

// One downloadable game archive.
struct FGameAssetVersionInfo {
  int32_t ZipGameVersion = 0;  // version number of the archive
  FString ZipMd5;              // 32 hex digits, compared ignoring case
  int64_t ZipSize = 0;         // bytes
  bool bIsSDK = false;         // the archive belongs to the SDK group

  bool operator==(const FGameAssetVersionInfo&) const = default;
};
ZL_JSON_FIELDS(FGameAssetVersionInfo, ZipGameVersion, ZipMd5, ZipSize, bIsSDK)

// Archives by file name.
struct FGameAssetVersionList {
  eng::CiMap<FGameAssetVersionInfo> GameVersionList;

  bool operator==(const FGameAssetVersionList&) const = default;
};
ZL_JSON_FIELDS(FGameAssetVersionList, GameVersionList)

// Archive lists by patch key: the content of a "BaseVersion.json".
struct FGameAssetVersionPatchKeyList {
  eng::CiMap<FGameAssetVersionList> GameVersionList;

  bool operator==(const FGameAssetVersionPatchKeyList&) const = default;
};
ZL_JSON_FIELDS(FGameAssetVersionPatchKeyList, GameVersionList)

// One entry of a version list (the launcher's build).
struct FVersionInfo {
  int32_t Major = 0;
  int32_t Minor = 0;
  int32_t Revamp = 0;
  int32_t PatchKey = 0;       // patch key of the version
  int32_t PatchVersion = 0;   // patch version number; the greatest wins
  bool bBaseVersion = false;  // delivered as a full package

  bool operator==(const FVersionInfo&) const = default;
};
ZL_JSON_FIELDS(FVersionInfo, Major, Minor, Revamp, PatchKey, PatchVersion, bBaseVersion)

// "VersionList.json": entries by integer key, in file order.
struct FVersionList {
  eng::OrderedMap<int32_t, FVersionInfo> VersionList;

  bool operator==(const FVersionList&) const = default;
};
ZL_JSON_FIELDS(FVersionList, VersionList)

// One pak file of a launcher patch version.
struct FPakFileInfo {
  FString FileName;      // the pak's file name
  FString Hash;          // MD5, 32 hex digits
  int64_t FileSize = 0;  // bytes

  bool operator==(const FPakFileInfo&) const = default;
};
ZL_JSON_FIELDS(FPakFileInfo, FileName, Hash, FileSize)

struct FPakFileArray {
  std::vector<FPakFileInfo> PakFileInfos;

  bool operator==(const FPakFileArray&) const = default;
};
ZL_JSON_FIELDS(FPakFileArray, PakFileInfos)

// "PakFilesInfo.json": pak lists by platform name.
struct FPakFilesMap {
  eng::CiMap<FPakFileArray> PakFilesMap;

  bool operator==(const FPakFilesMap&) const = default;
};
ZL_JSON_FIELDS(FPakFilesMap, PakFilesMap)

// Step codes of the self-updater's update machine.
enum class EUpdateEvent : int32_t {
  GameStart = 1,                 // start: CDN measurement
  TheLatestVersion = 2,          // no newer launcher version; ends the run
  OutdatedVersion = 3,           // a newer version exists: plan the update
  StartDownload = 4,             // download what is missing
  DownloadCompleted = 5,         // everything downloaded and verified: install
  PersistentCompleted = 6,       // installed: finish with success
  PatchFinish = 7,               // success; ends the run with the success screen
  DevelopmentMode = 8,           // ends the run without a screen change
  FailedStartId = 100,           // lowest failure code; ends the run
  GetRemoteVersionFailed = 101,  // fetching or reading the remote version list failed
  GetRemotePakListFailed = 102,  // fetching or reading a pak list failed
  DownloadFailed = 103,          // a download or its verification failed
  PersistentFailed = 104,        // installing failed; ends the run
};

// Parses a base-version record. False when Text is not a JSON object, a value cannot be
// converted, or an archive name is not a safe file name (Out is then emptied).
bool ReadGameAssetVersionJson(const FString& Text, FGameAssetVersionPatchKeyList& Out,
                              ERefusalLog Log = ERefusalLog::Reader);
// Parses a pak list. False as above; an unsafe pak file name (any platform) empties Out.
bool ReadPakFilesMapJson(const FString& Text, FPakFilesMap& Out,
                         ERefusalLog Log = ERefusalLog::Reader);
// Parses a version list. False when Text is not a JSON object or a value cannot be converted.
bool ReadVersionListJson(const FString& Text, FVersionList& Out,
                         ERefusalLog Log = ERefusalLog::Reader);
// Prints a base-version record: tabs, CR LF line ends. True when the text was built.
bool WriteGameAssetVersionJson(const FGameAssetVersionPatchKeyList& In, FString& OutText);
