#include "launcher/update/VertifyHashList.h"

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "launcher/update/RemoteDocument.h"

#include <cctype>

namespace {

constexpr int kNamedUnsafePaths = 10;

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

bool ReadVertifyHashList(std::string_view body, FVertifyEntryMap& out, ERefusalLog log) {
  out.clear();
  eng::Json root;
  FString why;
  if (!ParseRemoteObject(body, root, why)) {
    if (log == ERefusalLog::Reader) LogRefusedDocument("Hash.json", why);
    return false;
  }
  // Members dropped or read as empty text; one line for the whole list names the first.
  int odd = 0;
  FString firstOdd;
  auto note = [&](const std::string& path, const char* what) {
    if (odd++ == 0) firstOdd = QuotedName(path) + " " + what;
  };
  // Unsafe paths are named one by one up to a limit, so a hostile list cannot flood the log.
  int unsafe = 0;
  for (auto it = root.begin(); it != root.end(); ++it) {
    const std::string& path = it.key();
    if (!it.value().is_object()) {
      note(path, "is not an object");
      continue;
    }
    if (!IsSafeVertifyPath(path)) {
      if (unsafe++ < kNamedUnsafePaths) {
        ZL_LOG(LogTemp, Warning, "VertifyGameJson Skip Unsafe Path: %s", path);
      }
      continue;
    }
    bool nonText = false;
    for (const char* member : {"md5", "zipName"}) {
      const eng::Json* v = FindMemberIgnoringCase(it.value(), member);
      if (v && !v->is_string() && !v->is_null()) nonText = true;
    }
    if (nonText) note(path, "has a non-text md5 or zipName");
    out.put(path,
            FVertifyEntry{StringMember(it.value(), "zipName"), StringMember(it.value(), "md5")});
  }
  if (unsafe > kNamedUnsafePaths) {
    ZL_LOG(LogTemp, Warning, "VertifyGameJson Skip Unsafe Path: %d more",
           unsafe - kNamedUnsafePaths);
  }
  if (odd > 0) {
    ZL_LOG(LogTemp, Warning, "Hash.json: %d members skipped or read as empty text, the first: %s",
           odd, firstOdd);
  }
  return true;
}
