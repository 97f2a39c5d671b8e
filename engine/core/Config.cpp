/*
 * Parses and writes INI text and binds it to the typed members of settings objects. A value
 * travels from file text through IniFile::parse() and parseConfigValue() into the member that a
 * registered pointer names, and back through configValueText() and serialize(). Loading applies
 * the shipped layer before the user's; saving compares each member's text with a reference text
 * and stores the difference. Process-wide state, each part behind its own mutex, consists of the
 * damage warnings already logged, the save-failure handler and the registry of default objects.
 * Properties must be registered before loadConfig() or saveConfig() can see them.
 */
#include "engine/core/Config.h"

#include <charconv>
#include <limits>
#include <mutex>
#include <set>
#include <system_error>
#include <unordered_map>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/MountedFiles.h"
#include "engine/core/Paths.h"
#include "engine/core/Strings.h"

namespace eng {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Decides whether the bare form would survive a round trip. parse() trims the value and unquote()
// strips a surrounding pair of quotes, so blanks or quotes at either end need protection. Inner
// blanks, quotes and backslashes do not: a\nb typed with a real backslash is written bare and read
// back untouched, because escapes are decoded only inside quotes. An empty value is written as
// "key=" and reads back empty.
bool needsQuotes(std::string_view v) {
  if (v.empty()) return false;
  if (isBlank(v.front()) || isBlank(v.back()) || v.front() == '"' || v.back() == '"') return true;
  for (char c : v) {
    if (c == '\n' || c == '\r' || c == '\t') return true;
  }
  return false;
}

// The inverse of unquote(); an escape added here needs its counterpart there. The backslash itself
// is escaped so that a literal backslash followed by "n" does not come back as a line break.
std::string quote(std::string_view v) {
  std::string out = "\"";
  for (char c : v) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  out += '"';
  return out;
}

// The stored value of the text after "=" (already trimmed).
std::string unquote(std::string_view v) {
  // Text without a quote at both ends is returned verbatim, backslashes included. The size test
  // keeps a lone quote character from counting as both its own opening and closing quote.
  if (v.size() < 2 || v.front() != '"' || v.back() != '"') return std::string(v);
  std::string out;
  const std::string_view in = v.substr(1, v.size() - 2);
  for (std::size_t i = 0; i < in.size(); ++i) {
    // A backslash with nothing behind it is kept as an ordinary character, which also keeps the
    // ++i below inside the text.
    if (in[i] != '\\' || i + 1 == in.size()) {
      out += in[i];
      continue;
    }
    const char n = in[++i];
    switch (n) {
      case '\\':
        out += '\\';
        break;
      case '"':
        out += '"';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      default:
        // An unknown escape keeps its backslash, so a hand-written "C:\dir" reads as C:\dir.
        out += '\\';
        out += n;
    }
  }
  return out;
}

// Whole-text parse of a number with from_chars (locale-independent); blanks around and a
// leading "+" are allowed.
template <class T>
bool fromCharsWhole(std::string_view text, T& out) {
  // The view below points into this string, so it has to stay alive until the parse is done.
  std::string t = trim(text);
  std::string_view v(t);
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty() || v.front() == '+') return false;
  if constexpr (std::is_unsigned_v<T>) {
    if (v.front() == '-') return false;
  }
  T value{};
  const auto r = std::from_chars(v.data(), v.data() + v.size(), value);
  // Stopping short of the end counts as failure, so "12px" is rejected instead of read as 12. An
  // out-of-range number fails too; it is not clamped. `out` is written only after both checks.
  if (r.ec != std::errc() || r.ptr != v.data() + v.size()) return false;
  out = value;
  return true;
}

template <class T>
std::string floatText(T v) {
  char buf[512];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  if (r.ec == std::errc()) {
    T back{};
    std::from_chars(buf, r.ptr, back);
    if (back == v) return std::string(buf, r.ptr);
  }
  r = std::to_chars(buf, buf + sizeof buf, v);  // shortest text that reads back exactly
  return std::string(buf, r.ptr);
}

// True when the line is text: valid UTF-8 without NUL or control bytes (tab allowed) and
// without U+FFFD, which the decoding puts where bytes do not form a character.
bool isTextLine(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size()) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c < 0x80) {
      if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
      ++i;
      continue;
    }
    std::size_t n = 0;
    uint32_t cp = 0;
    // The lead byte gives the count of continuation bytes and the top bits of the code point; each
    // continuation byte adds six bits. For E2 82 AC: n is 2, cp goes 0x2 to 0x82 to 0x20AC. A
    // stray continuation byte matches none of the patterns and is refused.
    if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // The last continuation byte sits at i + n, so a sequence cut off by the end of the line is
    // refused before it is read.
    if (i + n >= line.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      const auto d = static_cast<unsigned char>(line[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // The smallest code point that needs this many bytes. Overlong forms fall below it: C0 80
    // decodes to 0, under 0x80. Surrogates and values above 0x10FFFF are refused as well.
    const uint32_t minimum = n == 1 ? 0x80 : n == 2 ? 0x800 : 0x10000;
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFD) {
      return false;
    }
    i += n + 1;
  }
  return true;
}

// Files whose damage was logged already (path and line), so a file read by several settings
// classes warns once.
std::mutex gDamageWarnedMutex;
// Entries have the form path:line:reason, so the same file warns again if its first damage moves
// or changes. Access it only while holding gDamageWarnedMutex.
std::set<std::string>& damageWarned() {
  static auto* s = new std::set<std::string>();  // never destroyed: safe at exit
  return *s;
}

}  // namespace

// ---- IniFile ----

void IniFile::parse(std::string_view text) {
  sections_.clear();
  damage_ = Damage{};
  const auto noteDamage = [this](int lineNumber, const char* reason) {
    // Line numbers start at 1, so 0 means nothing noted yet, and later damage does not overwrite
    // the first.
    if (damage_.line == 0) damage_ = Damage{lineNumber, reason};
  };
  if (startsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
  CiMap<std::string>* current = nullptr;
  std::size_t pos = 0;
  int lineNumber = 0;
  // The "<=" gives text that ends in a line break one last empty line, which is skipped. When no
  // break is left, end becomes the text size and pos one more, which ends the loop.
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    if (!isTextLine(raw)) {
      noteDamage(lineNumber, "not text");
      continue;
    }
    const std::string line = trim(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      // "[Name]", possibly followed by a comment; anything else is a broken header.
      const std::size_t close = line.rfind(']');
      if (close == std::string::npos) noteDamage(lineNumber, "section header without \"]\"");
      const std::string name = close == std::string::npos
                                   ? std::string()
                                   : trim(std::string_view(line).substr(1, close - 1));
      if (!name.empty()) {
        // A repeated header continues the section already present, so the keys of both blocks
        // merge. The pointer is fetched anew at each header, after any insertion into the map.
        current = sections_.find(name);
        if (!current) current = &sections_.put(name, CiMap<std::string>());
      } else {
        current = nullptr;  // keys below a broken header belong to no known section
      }
      continue;
    }
    // The first "=" splits the line, so "a=b=c" gives key "a" and value "b=c".
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || !current) continue;
    const std::string key = trim(std::string_view(line).substr(0, eq));
    if (key.empty()) continue;
    current->put(key, unquote(trim(std::string_view(line).substr(eq + 1))));
  }
}

bool IniFile::load(const std::string& path) {
  std::string text;
  if (!files::loadText(path, text)) {
    sections_.clear();
    return false;
  }
  parse(text);
  if (damage_.line != 0) {
    const std::string what = path + ":" + std::to_string(damage_.line) + ":" + damage_.reason;
    bool first;
    {
      std::lock_guard lock(gDamageWarnedMutex);
      // insert() reports whether the entry is new. The lock covers only this step, so logging runs
      // without it.
      first = damageWarned().insert(what).second;
    }
    if (first) {
      ZL_LOG(LogEngine, Warning,
             "Config file %s is damaged at line %d (%s): the damaged lines are skipped", path,
             damage_.line, damage_.reason);
    }
  }
  return true;
}

std::string IniFile::serialize() const {
  std::string out;
  for (const auto& [name, keys] : sections_) {
    if (!out.empty()) out += '\n';
    out += '[' + name + "]\n";
    for (const auto& [key, value] : keys) {
      out += key;
      out += '=';
      out += needsQuotes(value) ? quote(value) : value;
      out += '\n';
    }
  }
  return out;
}

bool IniFile::save(const std::string& path) const {
  // A damaged file may hold what the user wrote in a form we could not read: keep its bytes.
  std::string old;
  if (files::exists(path) && files::readBytes(path, old)) {
    std::string text;
    // Parsing into a separate object leaves this one's content alone, and calling parse() instead
    // of load() avoids logging the damage warning here. The copy is made from the raw bytes in
    // `old`, not from the decoded text, and must succeed before the file is replaced.
    IniFile check;
    if (files::loadText(path, text)) check.parse(text);
    if (check.damage_.line != 0) {
      const std::string keep = path + ".bad";
      if (!files::writeAtomic(keep, old)) {
        ZL_LOG(LogEngine, Error, "Config file %s is damaged and %s cannot be written: not replaced",
               path, keep);
        return false;
      }
      ZL_LOG(LogEngine, Warning, "Config file %s is replaced; its old content is kept in %s", path,
             keep);
    }
  }
  return files::saveText(path, serialize());
}

const std::string* IniFile::get(std::string_view section, std::string_view key) const {
  const CiMap<std::string>* s = sections_.find(section);
  return s ? s->find(key) : nullptr;
}

void IniFile::set(std::string_view section, std::string_view key, std::string_view value) {
  sections_[std::string(section)].put(std::string(key), std::string(value));
}

// Removing the last key leaves the empty section in place; saveConfig() drops it separately.
bool IniFile::remove(std::string_view section, std::string_view key) {
  CiMap<std::string>* s = sections_.find(section);
  return s && s->erase(key);
}

bool IniFile::removeSection(std::string_view section) {
  return sections_.erase(section);
}

bool IniFile::hasSection(std::string_view section) const {
  return sections_.contains(section);
}

std::vector<std::string> IniFile::sections() const {
  return sections_.keys();
}

std::vector<std::string> IniFile::keys(std::string_view section) const {
  const CiMap<std::string>* s = sections_.find(section);
  return s ? s->keys() : std::vector<std::string>{};
}

// ---- value texts ----

std::string configValueText(bool v) {
  return v ? "True" : "False";
}
std::string configValueText(int32_t v) {
  return std::to_string(v);
}
std::string configValueText(int64_t v) {
  return std::to_string(v);
}
std::string configValueText(uint64_t v) {
  return std::to_string(v);
}
std::string configValueText(float v) {
  return floatText(v);
}
std::string configValueText(double v) {
  return floatText(v);
}
std::string configValueText(const std::string& v) {
  return v;
}
std::string configValueText(const DateTime& v) {
  return v.toIniString();
}

bool parseConfigValue(std::string_view text, bool& out) {
  return parseBoolText(text, out);
}

bool parseConfigValue(std::string_view text, int32_t& out) {
  return fromCharsWhole(text, out);
}
bool parseConfigValue(std::string_view text, int64_t& out) {
  return fromCharsWhole(text, out);
}
bool parseConfigValue(std::string_view text, uint64_t& out) {
  return fromCharsWhole(text, out);
}
bool parseConfigValue(std::string_view text, float& out) {
  return fromCharsWhole(text, out);
}
bool parseConfigValue(std::string_view text, double& out) {
  return fromCharsWhole(text, out);
}

// Takes the text as it is, without trimming, and cannot fail: blanks that were protected by quotes
// in the file belong to the value.
bool parseConfigValue(std::string_view text, std::string& out) {
  out = std::string(text);
  return true;
}

bool parseConfigValue(std::string_view text, DateTime& out) {
  return DateTime::parse(trim(text), out);
}

// Unlike IniFile::load(), this logs nothing about damaged lines; a caller can still ask damage().
bool loadShippedIni(IniFile& ini, const std::string& path) {
  std::string text;
  if (!mounted::loadText(path, text)) {
    ini.parse("");
    return false;
  }
  ini.parse(text);
  return true;
}

// ---- SettingsObject ----

namespace {

std::mutex gSaveFailureMutex;
std::function<void(const std::string&)>& saveFailureHandler() {
  static auto* h = new std::function<void(const std::string&)>();  // never destroyed
  return *h;
}

// The handler is copied under the lock and called after its release. The mutex is not recursive,
// so a handler that calls setConfigSaveFailureHandler() would otherwise block on itself.
void reportSaveFailure(const std::string& path) {
  std::function<void(const std::string&)> handler;
  {
    std::lock_guard lock(gSaveFailureMutex);
    handler = saveFailureHandler();
  }
  if (handler) handler(path);
}

}  // namespace

void setConfigSaveFailureHandler(std::function<void(const std::string& path)> handler) {
  std::lock_guard lock(gSaveFailureMutex);
  saveFailureHandler() = std::move(handler);
}

SettingsObject::SettingsObject(std::string configName, std::string section)
    : configName_(std::move(configName)), section_(std::move(section)) {}

std::string SettingsObject::defaultConfigPath() const {
  return paths::projectConfigDir() + "Default" + configName_ + ".ini";
}

std::string SettingsObject::userConfigPath() const {
  return paths::userConfigDir() + configName_ + ".ini";
}

// Takes the code default's text now, before loadConfig() can change the member; saveConfig() has
// no other source for it. The visit selects the configValueText() overload by the pointer's type,
// and only the pointer is kept, so later loads and saves work on the live member.
void SettingsObject::add(std::string_view name, Target target) {
  std::string text = std::visit([](auto* p) { return configValueText(*p); }, target);
  properties_.push_back(Property{std::string(name), target, std::move(text)});
}

void SettingsObject::property(std::string_view name, bool* value) {
  add(name, value);
}
void SettingsObject::property(std::string_view name, int32_t* value) {
  add(name, value);
}
void SettingsObject::property(std::string_view name, int64_t* value) {
  add(name, value);
}
void SettingsObject::property(std::string_view name, uint64_t* value) {
  add(name, value);
}
void SettingsObject::property(std::string_view name, float* value) {
  add(name, value);
}
void SettingsObject::property(std::string_view name, double* value) {
  add(name, value);
}
void SettingsObject::property(std::string_view name, std::string* value) {
  add(name, value);
}
void SettingsObject::property(std::string_view name, DateTime* value) {
  add(name, value);
}

void SettingsObject::loadConfig() {
  // The order sets the precedence: with 5 in the Default file and 7 in the user's copy the member
  // ends as 7. If the user's text were "abc" it would stay 5, because a failed parse does not
  // touch the target.
  for (const std::string& path : {defaultConfigPath(), userConfigPath()}) {
    IniFile ini;
    const bool read = path == userConfigPath() ? ini.load(path) : loadShippedIni(ini, path);
    if (!read) continue;
    for (Property& p : properties_) {
      const std::string* text = ini.get(section_, p.name);
      if (!text) continue;
      const bool ok =
          std::visit([&](auto* target) { return parseConfigValue(*text, *target); }, p.target);
      if (!ok) {
        ZL_LOG(LogEngine, Warning, "Config value %s=%s in %s does not parse; it is ignored", p.name,
               *text, path);
      }
    }
  }
}

bool SettingsObject::saveConfig() {
  IniFile defaults;
  // The result is not needed: without a Default file the object is empty and each property falls
  // back to its code default.
  loadShippedIni(defaults, defaultConfigPath());
  const std::string userPath = userConfigPath();
  IniFile user;
  // Going on with an empty `user` would write a file without the sections of other classes, so an
  // existing but unreadable copy stops the save. A file that does not exist yet is fine and starts
  // empty.
  if (files::exists(userPath) && !user.load(userPath)) {
    ZL_LOG(LogEngine, Error, "Cannot read config %s; settings not saved", userPath);
    reportSaveFailure(userPath);
    return false;
  }
  for (const Property& p : properties_) {
    std::string reference = p.codeDefault;
    if (const std::string* shipped = defaults.get(section_, p.name)) {
      std::visit(
          [&](auto* target) {
            // The copy supplies the type to parse into and keeps the live member unchanged.
            // Formatting the parsed value again puts both sides in the same spelling: a shipped
            // "1" for a bool becomes "True" and equals the current text "True". If the shipped
            // text does not parse, the code default stays the reference, as it does when loading.
            auto value = *target;
            if (parseConfigValue(*shipped, value)) reference = configValueText(value);
          },
          p.target);
    }
    const std::string current = std::visit([](auto* t) { return configValueText(*t); }, p.target);
    if (current == reference) {
      // Also deletes a value saved earlier, so a setting changed back to its reference follows
      // later changes of the Default file.
      user.remove(section_, p.name);
    } else {
      user.set(section_, p.name, current);
    }
  }
  if (user.hasSection(section_) && user.keys(section_).empty()) user.removeSection(section_);
  if (!user.save(userPath)) {
    ZL_LOG(LogEngine, Error, "Cannot write config %s", userPath);
    reportSaveFailure(userPath);
    return false;
  }
  return true;
}

// ---- default objects ----

namespace {

// One object per settings class. `live` holds the current defaults; `retired` keeps those replaced
// by a reset, so that references to them stay valid. Both are guarded by the mutex.
struct DefaultRegistry {
  // Recursive: a settings constructor or load may ask for another class's default object.
  std::recursive_mutex mutex;
  std::unordered_map<std::type_index, std::unique_ptr<SettingsObject>> live;
  std::vector<std::unique_ptr<SettingsObject>> retired;
};

DefaultRegistry& registry() {
  static DefaultRegistry* r = new DefaultRegistry();  // never destroyed: safe at exit
  return *r;
}

}  // namespace

namespace detail {

// The lock is held through creation and loading, so other threads wait and never receive a
// half-loaded object. The object enters `live` only after loadConfig(), so neither its constructor
// nor its loading may ask for the default of the same type; asking for another type is fine.
SettingsObject& settingsDefault(std::type_index type, std::unique_ptr<SettingsObject> (*make)()) {
  DefaultRegistry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.live.find(type);
  if (it != r.live.end()) return *it->second;
  std::unique_ptr<SettingsObject> object = make();
  object->loadConfig();
  // Taken before the move below; moving the unique_ptr transfers ownership but leaves the object
  // at the same address.
  SettingsObject& ref = *object;
  r.live.emplace(type, std::move(object));
  return ref;
}

}  // namespace detail

void resetAllSettingsDefaults() {
  DefaultRegistry& r = registry();
  std::lock_guard lock(r.mutex);
  for (auto& [type, object] : r.live) r.retired.push_back(std::move(object));
  // The loop leaves null pointers behind in the map. Without this, settingsDefault() would find
  // such an entry and dereference it instead of creating a new object.
  r.live.clear();
}

}  // namespace eng
