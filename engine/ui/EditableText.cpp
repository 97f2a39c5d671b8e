/*
 * Edits a UTF-8 string around a caret held as a byte offset, stepping over whole code points by
 * skipping continuation bytes. Keys and typed characters that edit change text_ and caret_ first
 * and then call edited(), which restarts the blink and broadcasts the new text; caret moves and
 * setText() skip that call. Enter and loss of focus broadcast a commit with the text as it stands,
 * whether or not it changed.
 */
#include "engine/ui/EditableText.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/ui/Painter.h"

namespace eng::ui {

namespace {
constexpr float kBlinkPeriod = 1.0f;

// Continuation bytes have the form 10xxxxxx, so the top two bits decide: 0xA9 masks to 0x80 and
// matches, ASCII 0x41 masks to 0x40 and does not.
bool isContinuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

std::size_t prevBoundary(const std::string& s, std::size_t i) {
  if (i == 0) return 0;
  --i;
  while (i > 0 && isContinuation(static_cast<unsigned char>(s[i]))) --i;
  return i;
}

std::size_t nextBoundary(const std::string& s, std::size_t i) {
  if (i >= s.size()) return s.size();
  ++i;
  while (i < s.size() && isContinuation(static_cast<unsigned char>(s[i]))) ++i;
  return i;
}
}  // namespace

void EditableText::setText(const Text& t) {
  text_ = t.toString();
  // The old offset could lie past the end of the new text or inside one of its characters.
  caret_ = text_.size();
}

bool EditableText::isCaretShown() const {
  // Shown in the first half of each period: blink_ 1.3 leaves 0.3 and shows the caret, 1.7 leaves
  // 0.7 and hides it. Resetting blink_ to 0 therefore shows it at once.
  return hasKeyboardFocus() && std::fmod(blink_, kBlinkPeriod) < kBlinkPeriod / 2.f;
}

Vec2 EditableText::desiredSize() const {
  Vec2 d = measureText(text_.empty() ? hint_.toString() : text_, fontSize_);
  return {std::max(d.x + 4.f, 40.f), std::max(d.y, fontSize_ * 1.25f)};
}

void EditableText::paint(Painter& p) const {
  const Rect& g = geometry();
  if (text_.empty() && !hasKeyboardFocus()) {
    p.drawText(g, hint_.toString(), Color{150, 150, 150, 255}, fontSize_, HAlign::Left,
               VAlign::Center);
  } else {
    p.drawText(g, text_, color_, fontSize_, HAlign::Left, VAlign::Center);
  }
  if (isCaretShown()) {
    float x = g.x + measureText(std::string_view(text_).substr(0, caret_), fontSize_).x;
    float h = fontSize_ * 1.2f;
    float y = g.y + (g.h - h) / 2.f;
    p.drawLine({x, y}, {x, y + h}, color_, 1.f);
  }
}

void EditableText::tick(float dt) {
  if (hasKeyboardFocus()) blink_ += dt;
}

bool EditableText::onMouseButtonDown(const PointerEvent& e) {
  if (e.button != MouseButton::Left) return false;
  // The caret goes to the code point boundary nearest to the click.
  float rel = e.position.x - geometry().x;
  std::size_t best = 0;
  float bestDist = std::abs(rel);
  // Tries each boundary after 0, the end included. nextBoundary() stays at size() once there, so
  // the extra step to size() + 1 is what ends the loop.
  for (std::size_t i = nextBoundary(text_, 0); i <= text_.size();
       i = i == text_.size() ? i + 1 : nextBoundary(text_, i)) {
    float d = std::abs(rel - measureText(std::string_view(text_).substr(0, i), fontSize_).x);
    // Strictly less, so a click midway between two boundaries keeps the earlier one.
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  caret_ = best;
  blink_ = 0.f;
  return true;
}

void EditableText::edited() {
  blink_ = 0.f;
  auto keep = shared_from_this();
  OnTextChanged.broadcast(Text::fromString(text_));
}

bool EditableText::onKeyDown(const KeyEvent& e) {
  auto keep = shared_from_this();
  switch (e.key) {
    case Key::Left:
      caret_ = prevBoundary(text_, caret_);
      blink_ = 0.f;
      return true;
    case Key::Right:
      caret_ = nextBoundary(text_, caret_);
      blink_ = 0.f;
      return true;
    case Key::Home:
      caret_ = 0;
      return true;
    case Key::End:
      caret_ = text_.size();
      return true;
    case Key::Backspace:
      // With nothing to delete the key still counts as handled, but no change is broadcast.
      if (readOnly_ || caret_ == 0) return true;
      {
        std::size_t from = prevBoundary(text_, caret_);
        text_.erase(from, caret_ - from);
        caret_ = from;
      }
      edited();
      return true;
    case Key::Delete:
      if (readOnly_ || caret_ >= text_.size()) return true;
      text_.erase(caret_, nextBoundary(text_, caret_) - caret_);
      edited();
      return true;
    case Key::Enter:
      OnTextCommitted.broadcast(Text::fromString(text_), TextCommitType::OnEnter);
      return true;
    default:
      return false;
  }
}

bool EditableText::onKeyChar(std::string_view utf8) {
  if (readOnly_) return true;
  // Filtering by byte keeps multi-byte characters whole, because their bytes are all 0x80 or
  // above.
  std::string clean;
  for (char c : utf8) {
    // Control characters (line breaks, tabs) do not belong in a one-line field.
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean.push_back(c);
  }
  if (clean.empty()) return true;
  text_.insert(caret_, clean);
  caret_ += clean.size();
  edited();
  return true;
}

void EditableText::onFocusReceived() {
  blink_ = 0.f;
}

void EditableText::onFocusLost() {
  auto keep = shared_from_this();
  OnTextCommitted.broadcast(Text::fromString(text_), TextCommitType::OnUserMovedFocus);
}

}  // namespace eng::ui
