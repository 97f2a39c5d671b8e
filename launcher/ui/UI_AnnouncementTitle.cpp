/*
 * Translates a category code into a localised caption and puts the same caption into the text
 * blocks of all three visual states, so switching state needs no new text.
 */
#include "launcher/ui/UI_AnnouncementTitle.h"

#include "engine/ui/Text.h"
#include "engine/ui/TextBlock.h"

UUI_AnnouncementTitle::UUI_AnnouncementTitle() {
  bindWidget(Text_Selected, "Text_Selected");
  bindWidget(Text_Hovered, "Text_Hovered");
  bindWidget(Text_UnSelect, "Text_UnSelect");
}

bool UUI_AnnouncementTitle::GetCategoryText(const FString& Title, eng::ui::Text& Out) {
  const char* Key = nullptr;
  if (eng::iequals(Title, "0")) {
    Key = "Gonggao";
  } else if (eng::iequals(Title, "1")) {
    Key = "zixun";
  } else if (eng::iequals(Title, "2")) {
    Key = "huodong";
  } else {
    return false;
  }
  // Out is written only here; after a false result it still holds what the caller passed in.
  Out = eng::ui::Text::localized("AnnouncementTitle", Key, Key);
  return true;
}

void UUI_AnnouncementTitle::SetAnnouncementTitleText(const FString& Title) {
  eng::ui::Text Category;
  if (!GetCategoryText(Title, Category)) return;
  Text_Selected->setText(Category);
  Text_Hovered->setText(Category);
  Text_UnSelect->setText(Category);
}
