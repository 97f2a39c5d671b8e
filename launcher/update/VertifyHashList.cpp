#include "launcher/update/VertifyHashList.h"

#include "engine/core/Json.h"
#include "engine/core/Log.h"

#include <cctype>

namespace {

// A string member looked up ignoring case; empty text when missing or not a string.
FString StringMember(const eng::Json& object, std::string_view name) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (eng::iequals(it.key(), name)) {
      return it.value().is_string() ? it.value().get<std::string>() : FString();
    }
  }
  return FString();
}

}  // namespace

bool IsSafeVertifyPath(std::string_view path) {
  if (path.empty()) return false;
  if (path.front() == '/' || path.front() == '\\') return false;
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
    return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

bool ReadVertifyHashList(std::string_view body, FVertifyEntryMap& out) {
  out.clear();
  eng::Json root;
  if (!eng::parseJson(body, root) || !root.is_object()) return false;
  for (auto it = root.begin(); it != root.end(); ++it) {
    if (!it.value().is_object()) continue;
    const std::string& path = it.key();
    if (!IsSafeVertifyPath(path)) {
      ZL_LOG(LogTemp, Warning, "VertifyGameJson Skip Unsafe Path: %s", path);
      continue;
    }
    out.put(path,
            FVertifyEntry{StringMember(it.value(), "zipName"), StringMember(it.value(), "md5")});
  }
  return true;
}
