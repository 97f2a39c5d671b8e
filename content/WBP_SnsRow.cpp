#include "content/WBP_SnsRow.h"

#include "content/WBP_SnsBtn.h"
#include "engine/ui/HorizontalBox.h"
#include "engine/ui/ListView.h"
#include "engine/ui/WidgetClass.h"
#include "launcher/ui/UI_Announcement.h"
#include "launcher/update/CommonFunctionLibrary.h"

using namespace eng::ui;

namespace content {

WBP_SnsRow_C::WBP_SnsRow_C() {
  bindWidget(HB_SnsRow, "HB_SnsRow");
}

std::shared_ptr<Widget> WBP_SnsRow_C::buildTree() {
  return std::make_shared<HorizontalBox>("HB_SnsRow");
}

void WBP_SnsRow_C::onListItemObjectSet(const std::shared_ptr<void>& Item) {
  HB_SnsRow->clearChildren();
  const auto* Row = static_cast<const FSnsRowItem*>(Item.get());
  const WidgetClass* ButtonClass = loadWidgetClass(WBP_SnsBtn_C::kAssetPath);
  if (!Row || !ButtonClass) return;
  for (const FSNSInfo& Info : Row->Entries) {
    auto Button = createWidget<WBP_SnsBtn_C>(*ButtonClass, getGameInstance());
    if (!Button) continue;
    Button->SetInfo(Info);
    HB_SnsRow->addChildToHorizontalBox(Button)->padding = Margin{0.f, 0.f, 8.f, 4.f};
  }
}

void ShowSocialLinks(ListView& List, const eng::CiMap<FSNSInfos>& Infos) {
  List.setEntryWidgetClass(loadWidgetClass(WBP_SnsRow_C::kAssetPath));
  const eng::CiMap<FString> Keys = UUI_Announcement::DefaultLanguageMap();
  const FString* Key = Keys.find(UCommonFunctionLibrary::GetCurrentLanguage());
  const FSNSInfos* Entries = Infos.find(Key ? *Key : FString("EN"));
  std::vector<std::shared_ptr<void>> Rows;
  if (Entries) {
    for (std::size_t I = 0; I < Entries->Data.size(); I += WBP_SnsRow_C::kButtonsPerRow) {
      auto Row = std::make_shared<FSnsRowItem>();
      for (std::size_t J = I; J < Entries->Data.size() && J < I + WBP_SnsRow_C::kButtonsPerRow;
           ++J) {
        Row->Entries.push_back(Entries->Data[J]);
      }
      Rows.push_back(std::move(Row));
    }
  }
  List.setListItems(std::move(Rows));
}

}  // namespace content
