// Colours and small widget makers shared by the default content classes of the tool bar, the
// settings panel and the update prompt. Main thread (widgets).
#pragma once

#include <memory>
#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/CanvasPanel.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBlock.h"

namespace content {

inline constexpr eng::ui::Color kShade{0, 0, 0, 150};
inline constexpr eng::ui::Color kBar{10, 12, 18, 255};
inline constexpr eng::ui::Color kPanel{30, 36, 48, 245};
inline constexpr eng::ui::Color kAccent{214, 164, 64, 255};
inline constexpr eng::ui::Color kMuted{170, 176, 190, 255};
inline constexpr eng::ui::Color kRule{70, 78, 94, 255};
inline constexpr eng::ui::Color kWarning{230, 110, 90, 255};
inline constexpr eng::ui::Color kField{16, 19, 26, 255};
// The main action of a panel.
inline constexpr eng::ui::ButtonStyle kAccentButton{
    {150, 112, 40, 255}, {176, 134, 52, 255}, {120, 90, 32, 255}, {150, 112, 40, 110}};

inline std::shared_ptr<eng::ui::TextBlock> MakeText(const std::string& Name, eng::ui::Text Value,
                                                    float Size = 14.f,
                                                    eng::ui::Color Tint = eng::ui::Color{}) {
  auto Block = std::make_shared<eng::ui::TextBlock>(Name);
  Block->setText(std::move(Value));
  Block->setFontSize(Size);
  Block->setColorAndOpacity(Tint);
  return Block;
}

inline std::shared_ptr<eng::ui::Button> MakeButton(const std::string& Name, eng::ui::Text Caption,
                                                   const std::string& CaptionName = {}) {
  auto Result = std::make_shared<eng::ui::Button>(Name);
  auto Label = MakeText(CaptionName, std::move(Caption), 14.f);
  Label->setJustification(eng::ui::HAlign::Center);
  Result->setContent(Label);
  return Result;
}

inline std::shared_ptr<eng::ui::CheckBox> MakeCheckBox(const std::string& Name,
                                                       eng::ui::Text Caption) {
  auto Box = std::make_shared<eng::ui::CheckBox>(Name);
  Box->setContent(MakeText("", std::move(Caption), 14.f));
  return Box;
}

inline std::shared_ptr<eng::ui::Image> MakeFill(const std::string& Name, eng::ui::Color Tint) {
  auto Fill = std::make_shared<eng::ui::Image>(Name);
  Fill->setColorAndOpacity(Tint);
  return Fill;
}

inline void StretchSlot(eng::ui::CanvasPanelSlot* Slot) {
  Slot->anchors = eng::ui::Anchors{{0.f, 0.f}, {1.f, 1.f}};
  Slot->offsets = eng::ui::Margin{};
}

}  // namespace content

namespace content {

// The launcher's languages in the order the language list shows them.
inline constexpr const char* kLauncherLanguages[] = {"en", "ja", "ko", "zh", "zh-Hant", "fr"};

// The name the language list shows for a launcher language code (the code itself when unknown).
inline std::string LanguageDisplayName(const std::string& Code) {
  if (Code == "en") return "English";
  if (Code == "ja") return "Japanese";
  if (Code == "ko") return "Korean";
  if (Code == "zh") return "Chinese (Simplified)";
  if (Code == "zh-Hant") return "Chinese (Traditional)";
  if (Code == "fr")
    return "Fran\xC3\xA7"
           "ais";
  return Code;
}

}  // namespace content
