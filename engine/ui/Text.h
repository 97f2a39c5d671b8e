// Text: a displayable text value that follows the current culture.
//
// A localised text is namespace + key + source text; toString() looks it up in the string table
// of the current culture (Localization) each time it is called, so a widget that keeps a Text shows
// the new language after a culture change without being set again. A text made from a plain
// string is culture-invariant and shows that string. Values are copied freely; main thread use
// (the string tables themselves are guarded, see Localization.h).
#pragma once

#include <string>
#include <utility>

#include "engine/core/Strings.h"

namespace eng::ui {

class Text {
 public:
  Text() = default;

  // A localised text; shown as `source` when no table of the current culture has the key.
  static Text localized(std::string ns, std::string key, std::string source) {
    Text t;
    t.ns_ = std::move(ns);
    t.key_ = std::move(key);
    t.source_ = std::move(source);
    t.localized_ = true;
    return t;
  }
  // A culture-invariant text.
  static Text fromString(std::string s) {
    Text t;
    t.source_ = std::move(s);
    return t;
  }

  // The text in the current culture.
  FString toString() const;
  bool isEmpty() const { return toString().empty(); }

  bool isLocalized() const { return localized_; }
  const std::string& textNamespace() const { return ns_; }
  const std::string& key() const { return key_; }
  const std::string& sourceString() const { return source_; }

  // Same identity: both localised with equal namespace and key, or both invariant with equal text.
  friend bool operator==(const Text& a, const Text& b) {
    if (a.localized_ != b.localized_) return false;
    return a.localized_ ? a.ns_ == b.ns_ && a.key_ == b.key_ : a.source_ == b.source_;
  }

 private:
  std::string ns_;
  std::string key_;
  std::string source_;
  bool localized_ = false;
};

using FText = Text;

}  // namespace eng::ui

// A localised text literal: ZL_NSLOCTEXT("MainUI", "UpdateGame", "Update Game").
#define ZL_NSLOCTEXT(ns, key, source) ::eng::ui::Text::localized(ns, key, source)
