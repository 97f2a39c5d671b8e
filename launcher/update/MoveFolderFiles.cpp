/*
 * Empties one folder into another file by file, carrying on after a failed move, and deletes the
 * source only when none failed.
 */
#include "launcher/update/MoveFolderFiles.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"

namespace {
// Leaves a closing slash so that a file name can be appended directly: "/a/b//" becomes "/a/b/".
FString AsFolder(const FString& path) {
  FString full = eng::paths::convertRelativeToFull(path);
  while (full.size() > 1 && full.back() == '/') full.pop_back();
  return full + "/";
}
}  // namespace

bool MoveFolderFiles(const FString& source, const FString& destination) {
  const FString from = AsFolder(source);
  const FString to = AsFolder(destination);
  eng::files::makeDirs(to);
  bool allMoved = true;
  for (const std::string& name : eng::files::listDir(from, true, false)) {
    // A file that vanished since the listing is skipped and does not count as a failure.
    if (!eng::files::exists(from + name)) continue;
    if (!eng::files::move(from + name, to + name, true)) {
      ZL_LOG(LogTemp, Error, "MoveFolderFiles Failed: %s", from + name);
      allMoved = false;
    }
  }
  // An empty source also arrives here with allMoved still true, so it is removed and counts as
  // success.
  if (allMoved) eng::files::removeTree(from);
  return allMoved;
}
