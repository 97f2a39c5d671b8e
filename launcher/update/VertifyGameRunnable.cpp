/*
 * Checks one slice of the entry map on a worker thread and tells the owner how it went. Start
 * launches the thread whose body calls Run; Run and Stop meet only in the atomic done flag, which
 * Run reads before it hashes an entry. The destructor calls Stop before Join, so destruction waits
 * for the entry in progress and not for the rest of the slice.
 */
#include "launcher/update/VertifyGameRunnable.h"

#include "engine/core/Log.h"
#include "engine/core/Md5.h"
#include "engine/core/Paths.h"

#include <algorithm>

#include <utility>

FVertifyGameRunnable::FVertifyGameRunnable(IVertifyGameOwner* owner, FString gameFolder,
                                           FVertifyEntryMap entries, int32_t startIndex,
                                           int32_t count)
    : Owner(owner),
      GameFolder(std::move(gameFolder)),
      StartIndex(startIndex),
      Count(count),
      Entries(std::move(entries)) {}

FVertifyGameRunnable::~FVertifyGameRunnable() {
  Stop();
  Join();
}

uint32_t FVertifyGameRunnable::Run() {
  const int64_t total = int64_t(Entries.size());
  int64_t first = 0;
  int64_t last = total;  // one past the end of the slice
  if (StartIndex != 0 || Count != 0) {
    // A slice that reaches past the map is cut to it: with 5 entries, start 3 and count 4 give
    // first 3 and last 5. The sum is taken in 64 bits so that it cannot overflow int32_t.
    first = std::clamp<int64_t>(StartIndex, 0, total);
    last = std::clamp<int64_t>(int64_t(StartIndex) + Count, first, total);
  }

  std::vector<FString> failed;
  int64_t index = 0;
  int64_t examined = 0;
  std::string digest;
  for (const auto& [relativePath, entry] : Entries) {
    if (index >= last) break;
    if (index++ < first) continue;
    if (IsDone()) break;
    digest.clear();
    const FString path = eng::paths::join(GameFolder, relativePath);
    if (!eng::md5File(path, digest)) {
      ZL_LOG(LogTemp, Warning, "文件不存在或读取失败：%s", relativePath);
      failed.push_back(entry.ZipName);
    } else if (!eng::iequals(digest, entry.Md5)) {
      ZL_LOG(LogTemp, Warning, "文件校验失败：%s %s %s", relativePath, digest, entry.Md5);
      failed.push_back(entry.ZipName);
    }
    ++examined;
    if (Owner) Owner->OnVertifyAssetExamined();
  }

  // An empty slice also counts as whole (0 == 0), so the owner then gets a good result with no
  // names.
  const bool bWhole = examined == last - first;
  bDone.store(true, std::memory_order_release);
  if (bWhole && Owner) Owner->ReportVertifyResult(failed.empty(), failed);
  return 0;
}

void FVertifyGameRunnable::Stop() {
  bDone.store(true, std::memory_order_release);
}

void FVertifyGameRunnable::Start(int32_t index) {
  if (Thread) return;
  Thread = std::make_unique<eng::Thread>(eng::format("VertifyGameThread_%d", index),
                                         [this](std::stop_token) {
                                           if (Init()) Run();
                                           Exit();
                                         });
}

void FVertifyGameRunnable::Join() {
  if (Thread) Thread->join();
}
