/*
 * Chooses CDN bases by weight or measured speed and converts the speed results to and from JSON.
 * PickDefaultCDN draws among the heaviest entries, PickExamineCDN draws in proportion to weight,
 * and SwitchCDNChoice works down a list sorted by speed. The last two normally remove what they
 * pick from a list the caller keeps, so repeated calls move on to other bases until the list is
 * refilled.
 */
#include "launcher/update/CdnChoice.h"

#include <algorithm>

#include "engine/core/Log.h"

int32_t RandIndex(int32_t n, IRandomSource& random) {
  if (n < 1) return 0;
  const int r = random.Rand15() & 0x7FFF;
  // Maps 0..32767 onto 0..n-1. With n = 5, r = 16384 gives about 2.5 and index 2, while r = 32767
  // gives about 5, which the min brings back to 4.
  const float scaled = (float(r) * float(n)) * (1.0f / 32767.0f);
  return std::min(n - 1, int32_t(scaled));
}

std::vector<FString> BestWeightCandidates(const std::vector<FCDNWeightInfo>& table,
                                          bool bFilterGlobal, bool bGlobalPak) {
  std::vector<FString> best;
  // Starting at 0 leaves negative weights out and admits zero weights only until a positive one
  // appears: weights 0, 5, 3, 5 yield the two entries of weight 5.
  int32_t bestWeight = 0;
  for (const FCDNWeightInfo& entry : table) {
    if (bFilterGlobal && entry.IsGlobal != bGlobalPak) continue;
    if (entry.Weight > bestWeight) {
      best.assign(1, entry.CDNPath);
      bestWeight = entry.Weight;
    } else if (entry.Weight == bestWeight) {
      best.push_back(entry.CDNPath);
    }
  }
  return best;
}

bool PickDefaultCDN(const std::vector<FCDNWeightInfo>& table, bool bFilterGlobal, bool bGlobalPak,
                    IRandomSource& random, FString& outCdn) {
  const std::vector<FString> candidates = BestWeightCandidates(table, bFilterGlobal, bGlobalPak);
  if (candidates.empty()) return false;
  outCdn = candidates[RandIndex(int32_t(candidates.size()), random)];
  return true;
}

bool PickExamineCDN(const eng::CiMap<int32_t>& weights, std::vector<FString>& candidates,
                    IRandomSource& random, FString& outCdn) {
  if (candidates.empty()) candidates = weights.keys();
  int64_t total = 0;
  for (const FString& base : candidates) {
    const int32_t* w = weights.find(base);
    total += w ? *w : 0;
  }
  const int32_t pick = RandIndex(int32_t(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX)), random);
  int64_t sum = 0;
  for (auto it = candidates.begin(); it != candidates.end(); ++it) {
    const int32_t* w = weights.find(*it);
    sum += w ? *w : 0;
    // Walks the running sum until it passes pick. With weights 30 and 70, picks 0 to 29 take the
    // first base and 30 to 99 the second; a total of 0 selects nothing.
    if (sum >= int64_t(pick) + 1) {
      outCdn = *it;
      candidates.erase(it);
      ZL_LOG(LogTemp, Log, "GenerateExamineCDN Select CDN: %s", outCdn);
      return true;
    }
  }
  return false;
}

static float SpeedOf(const eng::CiMap<float>& speeds, const FString& base) {
  const float* s = speeds.find(base);
  return s ? *s : 0.0f;
}

bool ChangeCDN(const FString& a, const FString& b, const eng::CiMap<float>& speeds) {
  const float va = SpeedOf(speeds, a);
  const float vb = SpeedOf(speeds, b);
  ZL_LOG(LogTemp, Log, "ChangeCDN: GameStart Event-keysort: A: %s B: %s ValueA: %f valueB: %f ", a,
         b, double(va), double(vb));
  // Strictly greater, because std::stable_sort needs equal values to compare false both ways;
  // bases of equal speed then keep their order.
  return va > vb;
}

void SortBySpeed(std::vector<FString>& bases, const eng::CiMap<float>& speeds) {
  std::stable_sort(bases.begin(), bases.end(),
                   [&](const FString& a, const FString& b) { return ChangeCDN(a, b, speeds); });
}

bool SwitchCDNChoice(std::vector<FString>& switchList, const eng::CiMap<float>& speeds,
                     const eng::CiMap<int32_t>& weights, IRandomSource& random, FString& outCdn) {
  if (switchList.size() == 1) {
    outCdn = switchList.front();
    ZL_LOG(LogTemp, Log, "Launcher切换CDN为: %s", outCdn);
    switchList.clear();
    return true;
  }
  if (switchList.empty()) {
    switchList = speeds.keys();
    SortBySpeed(switchList, speeds);
    if (switchList.empty()) return false;
    if (switchList.size() == 1) {
      outCdn = switchList.front();
      return true;
    }
  }
  const FString a = switchList[0];
  const FString b = switchList[1];
  const int32_t* pa = weights.find(a);
  const int32_t* pb = weights.find(b);
  const int32_t wa = pa ? *pa : 0;
  const int32_t wb = pb ? *pb : 0;
  const int32_t pick = RandIndex(std::max(wa, wb), random);
  FString chosen;
  // The pick is below the larger weight and is tested against the smaller. With wa = 30 and wb =
  // 70 it runs from 0 to 69, so a wins for 0 to 29 and b for the rest.
  if (wa < wb) {
    chosen = pick < wa ? a : b;
  } else {
    chosen = pick < wb ? b : a;
  }
  std::erase_if(switchList, [&](const FString& s) { return eng::iequals(s, chosen); });
  ZL_LOG(LogTemp, Log, "HotUpdate: GameStart Event-切换CDN为: %s", chosen);
  outCdn = chosen;
  return true;
}

bool IsSpeedCacheFresh(bool bFileExists, int32_t cleanupPatchVersion, int32_t patchVersion,
                       eng::DateTime lastCleanupTime, eng::DateTime now) {
  if (!bFileExists || cleanupPatchVersion != patchVersion) return false;
  return (now - lastCleanupTime).totalDays() < 7.0;
}

bool SpeedCacheMatches(const eng::CiMap<float>& speeds, const eng::Json& cache) {
  if (!cache.is_object()) return false;
  std::vector<FString> mine = speeds.keys();
  std::vector<FString> theirs;
  for (const auto& [name, value] : cache.items()) theirs.push_back(name);
  if (mine.size() != theirs.size()) return false;
  // Both lists get the same case-insensitive order so they can be compared pairwise; only names
  // matter, not the speeds.
  std::sort(mine.begin(), mine.end(), eng::CiLess{});
  std::sort(theirs.begin(), theirs.end(), eng::CiLess{});
  for (std::size_t i = 0; i < mine.size(); ++i) {
    if (!eng::iequals(mine[i], theirs[i])) return false;
  }
  return true;
}

void ApplySpeedCache(eng::CiMap<float>& speeds, const eng::Json& cache) {
  if (!cache.is_object()) return;
  for (const auto& [name, value] : cache.items()) {
    speeds[name] = value.is_number() ? value.get<float>() : 0.0f;
  }
}

std::string WriteSpeedCache(const eng::CiMap<float>& speeds) {
  eng::Json object = eng::Json::object();
  for (const auto& [base, speed] : speeds) object[base] = double(speed);
  return eng::writeJsonPretty(object);
}

float MeasuredSpeed(eng::Timespan elapsed) {
  // A tick is 100 ns: 5,000,000 ticks are 0.5 s, giving 4194304 bytes per second. A zero or
  // negative time is counted as one second.
  const double seconds = double(elapsed.ticks) * 1e-7;
  constexpr double kTestFileBytes = 2097152.0;
  return float(seconds > 0 ? kTestFileBytes / seconds : kTestFileBytes / 1.0);
}
