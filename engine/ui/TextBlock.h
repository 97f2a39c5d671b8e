// TextBlock: one line of text. The Text is evaluated when measured and drawn, so a culture
// change shows at the next frame. Main thread only.
#pragma once

#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"

namespace eng::ui {

class TextBlock : public Widget {
 public:
  static constexpr const char* kStaticKind = "TextBlock";
  using Widget::Widget;
  const char* kind() const override { return kStaticKind; }

  void setText(Text t) { text_ = std::move(t); }
  const Text& getText() const { return text_; }
  void setColorAndOpacity(Color c) { color_ = c; }
  Color colorAndOpacity() const { return color_; }
  void setFontSize(float px) { fontSize_ = px; }
  float fontSize() const { return fontSize_; }
  void setJustification(HAlign h) { justification_ = h; }

  Vec2 desiredSize() const override;
  void paint(Painter& p) const override;

 private:
  Text text_;
  Color color_{255, 255, 255, 255};
  float fontSize_ = 14.f;
  HAlign justification_ = HAlign::Left;
};

}  // namespace eng::ui
