#include "game/modes/infomenu/detail_panel_texts.h"

#include "game/ui/font_system.h"

namespace {
constexpr float kNameFit = 88.0f;
constexpr float kValueFit = 66.0f;
constexpr float kDescriptionFit = 352.0f;
}  // namespace

void ResetDetailPanelTexts(DetailPanelPrims* panel) {
  if (panel == nullptr) return;
  // A copy: laying texts out moves the context's pen and glyph width, and
  // the shared style belongs to whoever lays out next.
  TextLayoutContext local{};
  TextLayoutContext copy = *SharedTextStyleOr(&local);
  TextLayoutContext* context = &copy;
  panel->texts[6].SetString(context, "", true, kNameFit);
  panel->texts[7].SetString(context, "", true, kValueFit);
  panel->texts[8].SetDigitString(context, "", true, kValueFit);
  panel->texts[9].SetDigitString(context, "", true, kValueFit);
  panel->texts[10].SetString(context, "", true, kDescriptionFit);
  panel->title.SetHidden(true);
  for (CPrimSprt& sprite : panel->rowSprites) sprite.SetHidden(true);
}
