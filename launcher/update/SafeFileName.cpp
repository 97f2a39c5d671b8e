#include "launcher/update/SafeFileName.h"

#include "engine/core/SafePath.h"

bool IsSafeRemoteFileName(std::string_view name) {
  return eng::paths::isSafeFileName(name);
}
