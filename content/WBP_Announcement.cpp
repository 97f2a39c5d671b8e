/*
 * Builds the announcement panel in two stages. buildTree makes an empty column, and
 * SetAnnouncementInfos fills it from the categories that GetCurrentAnnouncementInfos returns, with
 * titles created through the class registry and rows built by MakeRow. Each fill starts from a
 * cleared column, so it can be repeated when the data changes.
 */
#include "content/WBP_Announcement.h"

#include "content/WBP_AnnouncementTitle.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasPanel.h"
#include "engine/ui/HorizontalBox.h"
#include "engine/ui/TextBlock.h"
#include "engine/ui/VerticalBox.h"
#include "engine/ui/WidgetClass.h"
#include "launcher/ui/OperationsDocument.h"

using namespace eng::ui;

namespace content {

namespace {

constexpr Color kHeadline{232, 234, 240, 255};
constexpr Color kDate{150, 156, 170, 255};

// One announcement: headline left, date right; the whole row is the link.
std::shared_ptr<Button> MakeRow(const FAnnouncementInfo& Info) {
  auto Row = std::make_shared<Button>("Button_Announcement");
  ButtonStyle Style;
  // Alpha 0 leaves only the text visible at rest; hovering adds a faint white tint (22 of 255) and
  // pressing a stronger one (40).
  Style.normal = Color{0, 0, 0, 0};
  Style.hovered = Color{255, 255, 255, 22};
  Style.pressed = Color{255, 255, 255, 40};
  Row->setStyle(Style);
  auto Line = std::make_shared<HorizontalBox>("HB_Announcement");
  auto Headline = std::make_shared<TextBlock>("Text_Contents");
  Headline->setText(Text::fromString(Info.Contents));
  Headline->setFontSize(13.f);
  Headline->setColorAndOpacity(kHeadline);
  BoxSlot* HeadSlot = Line->addChildToHorizontalBox(Headline);
  // Fill gives the headline the width the date leaves over, which pushes the date to the right
  // edge.
  HeadSlot->sizeRule = SizeRule::Fill;
  auto Date = std::make_shared<TextBlock>("Text_Dates");
  Date->setText(Text::fromString(Info.Dates));
  Date->setFontSize(12.f);
  Date->setColorAndOpacity(kDate);
  Line->addChildToHorizontalBox(Date)->padding = Margin{12.f, 0.f, 0.f, 0.f};
  Row->setContent(Line);
  // The click handler runs long after this call, so it keeps its own copy of the address and no
  // reference into Info.
  const FString Url = Info.Urls;
  Row->OnClicked.addWeak(Row, [Url] { operations::OpenWebLink(Url, "announcement"); });
  return Row;
}

}  // namespace

WBP_Announcement_C::WBP_Announcement_C() {
  LanguageMap = DefaultLanguageMap();
  AnnouncementType = {"0", "1", "2"};
}

std::shared_ptr<Widget> WBP_Announcement_C::buildTree() {
  auto Root = std::make_shared<CanvasPanel>("Root");
  auto Content = std::make_shared<VerticalBox>("VerticalBox_Content");
  // Centred in the 560 x 250 panel: 20 + 520 + 20 across, 16 + 218 + 16 down.
  Root->addChildAt(Content, Rect{20, 16, 520, 218});
  return Root;
}

void WBP_Announcement_C::SetAnnouncementInfos() {
  VerticalBox_Content->clearChildren();
  const FAnnouncementInfoType* Categories = GetCurrentAnnouncementInfos();
  const WidgetClass* TitleClass = loadWidgetClass(WBP_AnnouncementTitle_C::kAssetPath);
  bool bAny = false;
  if (Categories) {
    for (const auto& [Category, Entries] : Categories->AnnouncementInfoTypeData) {
      // Skipped before the title is made and before bAny is set: categories with 0 and 3 entries
      // give one title and three rows.
      if (Entries.Data.empty()) continue;
      bAny = true;
      // Without a title class the heading is dropped, but the rows still appear.
      if (TitleClass) {
        if (auto Title = createWidget<UUI_AnnouncementTitle>(*TitleClass, getGameInstance())) {
          Title->SetAnnouncementTitleText(Category);
          VerticalBox_Content->addChildToVerticalBox(Title)->padding = Margin{0, 6, 0, 2};
        }
      }
      for (const FAnnouncementInfo& Info : Entries.Data) {
        VerticalBox_Content->addChildToVerticalBox(MakeRow(Info))->padding = Margin{0, 1, 0, 1};
      }
    }
  }
  // Covers a null Categories, a map without categories and one whose categories are all empty.
  if (!bAny) {
    auto Empty = std::make_shared<TextBlock>("Text_NoAnnouncement");
    Empty->setText(Text::localized("AnnouncementTitle", "NoAnnouncement", "No announcements"));
    Empty->setFontSize(13.f);
    Empty->setColorAndOpacity(kDate);
    VerticalBox_Content->addChildToVerticalBox(Empty);
  }
}

}  // namespace content
