#include "launcher/update/PackageBaseVersion.h"

bool ReadPackageBaseVersion(std::string_view body, FString& out) {
  const std::size_t nul = body.find('\0');
  if (nul != std::string_view::npos) body = body.substr(0, nul);
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  const FString text = eng::trim(body);
  if (text.empty() || text.find("..") != FString::npos) return false;
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ' ' || u < 0x20 || u == 0x7F) return false;
  }
  out = text;
  return true;
}
