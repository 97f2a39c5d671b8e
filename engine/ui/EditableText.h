// EditableText: a one-line text field with a caret.
//
// A click focuses it (through the Viewport); typed characters are inserted at the caret, and
// Backspace, Delete, Left, Right, Home and End edit and move it (by code points of the UTF-8
// text). OnTextChanged fires for every edit by the user, OnTextCommitted on Enter and when the
// field loses focus. setText() from code fires nothing. A read-only field takes focus but no
// edits. The caret blinks while focused (tick-driven). Main thread only.
#pragma once

#include <string>

#include "engine/core/Delegate.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"

namespace eng::ui {

enum class TextCommitType {
  Default,           // committed from code
  OnEnter,           // the user pressed Enter
  OnUserMovedFocus,  // the field lost focus
  OnCleared,         // the field was cleared with Escape
};

class EditableText : public Widget {
 public:
  static constexpr const char* kStaticKind = "EditableText";
  using Widget::Widget;
  const char* kind() const override { return kStaticKind; }

  eng::MulticastDelegate<const Text&> OnTextChanged;
  eng::MulticastDelegate<const Text&, TextCommitType> OnTextCommitted;

  Text getText() const { return Text::fromString(text_); }
  const std::string& textString() const { return text_; }
  void setText(const Text& t);
  void setHintText(Text t) { hint_ = std::move(t); }
  void setIsReadOnly(bool ro) { readOnly_ = ro; }
  bool isReadOnly() const { return readOnly_; }
  void setFontSize(float px) { fontSize_ = px; }
  // Caret as a byte offset into the UTF-8 text (always on a code point boundary).
  std::size_t caret() const { return caret_; }
  bool isCaretShown() const;

  Vec2 desiredSize() const override;
  void paint(Painter& p) const override;
  void tick(float dt) override;
  bool onMouseButtonDown(const PointerEvent& e) override;
  bool onKeyDown(const KeyEvent& e) override;
  bool onKeyChar(std::string_view utf8) override;
  bool supportsKeyboardFocus() const override { return true; }
  void onFocusReceived() override;
  void onFocusLost() override;

 private:
  void edited();

  std::string text_;
  Text hint_;
  std::size_t caret_ = 0;
  bool readOnly_ = false;
  float fontSize_ = 14.f;
  float blink_ = 0.f;
  Color color_{255, 255, 255, 255};
};

}  // namespace eng::ui
