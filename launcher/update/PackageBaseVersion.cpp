/*
 * Cuts a downloaded body down to its bare text and accepts it only when WhyNotAVersion finds no
 * objection; on refusal `out` keeps its old value.
 */
#include "launcher/update/PackageBaseVersion.h"

namespace {

// Why `text` (already trimmed) is not a plain version text; nullptr when it is one.
const char* WhyNotAVersion(std::string_view text) {
  if (text.empty()) return "empty";
  if (text.find("..") != std::string_view::npos) return "holds \"..\"";
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would be refused below as control
    // characters.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\') return "holds a path separator";
    if (c == ' ' || u < 0x20 || u == 0x7F) return "holds white space or a control character";
  }
  return nullptr;
}

}  // namespace

bool ReadPackageBaseVersion(std::string_view body, FString& out, ERefusalLog log) {
  const std::size_t nul = body.find('\0');
  if (nul != std::string_view::npos) body = body.substr(0, nul);
  // Has to go before the checks: they let these three bytes pass, so the mark would end up in the
  // version.
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  const FString text = eng::trim(body);
  if (const char* why = WhyNotAVersion(text)) {
    if (log == ERefusalLog::Reader) LogRefusedDocument("PackageBaseVersion.txt", why);
    return false;
  }
  out = text;
  return true;
}
