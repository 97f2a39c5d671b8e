/*
 * Lists one folder and removes the files whose names pass the suffix test.
 */
#include "launcher/update/DeleteFilesVisitor.h"

#include "engine/core/Files.h"
#include "engine/core/Paths.h"

int32_t DeleteFilesWithExtension(const FString& folder, const FString& extension) {
  int32_t deleted = 0;
  for (const std::string& name : eng::files::listDir(folder, true, false)) {
    if (!extension.empty() && !eng::iendsWith(name, extension)) continue;
    // A failed removal is not counted and the loop continues.
    if (eng::files::remove(eng::paths::join(folder, name))) ++deleted;
  }
  return deleted;
}
