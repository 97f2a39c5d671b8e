// The decisions of the CDN choice, as pure functions over the update subsystem's tables.
//
// UUpdateGameInstanceSubsystem keeps the state (the weight tables, the speed and weight maps of
// the speed test, the switch list, the examine candidates and the settings); these functions pick
// from it. Randomness comes in through IRandomSource and time as a DateTime argument, so every
// rule can be driven by a table of scripted values. Each function that cannot choose anything
// (no candidate at all) returns false and leaves its output alone, so a caller keeps the CDN base
// it has. The functions hold no state and log to LogTemp; call them from the main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Json.h"
#include "engine/core/OrderedMap.h"
#include "engine/core/Strings.h"
#include "engine/core/Time.h"
#include "launcher/update/CDNWeightInfo.h"
#include "launcher/update/RandomSource.h"

// 0 when n < 1; otherwise an index from 0 to n - 1, each about equally likely (n - 1 only for the
// draw 32767), computed in single precision from one Rand15() draw.
int32_t RandIndex(int32_t n, IRandomSource& random);

// The bases of the greatest weight among the qualifying entries, in table order. With
// bFilterGlobal only entries whose IsGlobal equals bGlobalPak qualify. Negative weights never
// qualify; weight 0 counts while no entry has a positive weight.
std::vector<FString> BestWeightCandidates(const std::vector<FCDNWeightInfo>& table,
                                          bool bFilterGlobal, bool bGlobalPak);

// The start-up choice over one table: one of the best-weight bases, drawn with RandIndex.
bool PickDefaultCDN(const std::vector<FCDNWeightInfo>& table, bool bFilterGlobal, bool bGlobalPak,
                    IRandomSource& random, FString& outCdn);

// One weighted draw without repetition among the examine bases. `candidates` are the bases not
// drawn yet; an empty list is refilled from the keys of `weights` first. The chosen base is
// removed from `candidates`. False (nothing chosen, candidates refilled only) when the weights
// of the candidates add up to nothing.
bool PickExamineCDN(const eng::CiMap<int32_t>& weights, std::vector<FString>& candidates,
                    IRandomSource& random, FString& outCdn);

// The speed order: true when A was measured faster than B (a base missing from the map counts 0).
// Logs every comparison.
bool ChangeCDN(const FString& a, const FString& b, const eng::CiMap<float>& speeds);
// Sorts bases fastest first with ChangeCDN; bases of equal speed keep their order.
void SortBySpeed(std::vector<FString>& bases, const eng::CiMap<float>& speeds);

// One switch to the next launcher base. `switchList` holds the bases still to try; when it is
// empty it is refilled from the keys of `speeds`, fastest first. Of the two fastest left, the one
// of smaller weight wins with probability smaller / larger; equal weights take the second. The
// chosen base leaves the list. False when there is no base at all.
bool SwitchCDNChoice(std::vector<FString>& switchList, const eng::CiMap<float>& speeds,
                     const eng::CiMap<int32_t>& weights, IRandomSource& random, FString& outCdn);

// The speed cache "CDNsSpeed.json" may be used: the file exists, it was measured for the current
// patch version and less than 7 days ago.
bool IsSpeedCacheFresh(bool bFileExists, int32_t cleanupPatchVersion, int32_t patchVersion,
                       eng::DateTime lastCleanupTime, eng::DateTime now);
// The cache names exactly the bases of `speeds` (both sorted, compared ignoring case).
bool SpeedCacheMatches(const eng::CiMap<float>& speeds, const eng::Json& cache);
// Takes the measured speeds from a matching cache into `speeds`.
void ApplySpeedCache(eng::CiMap<float>& speeds, const eng::Json& cache);
// The text of the speed cache: one member per base, the speed in bytes per second.
std::string WriteSpeedCache(const eng::CiMap<float>& speeds);
// The speed of one measurement of the 2 MiB test file; a time that is not above 0 counts as 1 s.
float MeasuredSpeed(eng::Timespan elapsed);
