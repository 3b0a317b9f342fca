/*
 * Draws one line of the stratagem list and supplies the titles of its category tabs and column
 * header. A line takes its item from the list viewer, turns the id into an icon, a name and a
 * cost, and queues them together with the in-use mark. The marked and disabled bits decide the
 * text colour and whether the mark shows. The header sets its geometry in SetUp and fetches its
 * words in BeforeDraw.
 */
#include "game/modes/infomenu/select_stratagem_list.h"

#include <cstdio>

#include "game/data/state/stratagem_effect_record.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/infomenu/bushou_info_detail.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kLineIds = 128;
// The window sheet's in-use marker, shared with the weapon list's.
constexpr int32_t kInUseMarkEntry = 2;
constexpr float kLineGlyph = 24.0f;
constexpr float kNameFit = 180.0f;
constexpr float kCostFit = 72.0f;

constexpr int32_t kNameTitleText = 762;
constexpr int32_t kCostTitleText = 378;

bool IsLineId(int32_t id) { return id >= 0 && id < kLineIds; }

// The cost word of the stratagem's effect row; a row that is missing reads
// as no stratagem (negative).
int32_t CostOf(int32_t stratagem) {
  const StratagemEffectRecord* row = GetStratagemEffectRecord(GetStratagemEffectTable(), stratagem);
  return row != nullptr ? row->pair[0] : -1;
}

}  // namespace

// In use wins over disabled, so a stratagem that is both takes colour 5 and not 4.
int32_t CUiSelectStratagemListElement::TextColour() const {
  if (marked) return kSelectStratagemInUseColour;
  if (disabled) return kSelectStratagemDisabledColour;
  return kSelectStratagemPlainColour;
}

void CUiSelectStratagemListElement::Draw() {
  const int32_t id = static_cast<int32_t>(GetItem());
  if (!IsLineId(id)) return;
  // SetStratagemIcon hides the icon of a category outside 0..7.
  SetStratagemIcon(&icon, GetSelectStratagemCategory(id), Point2D{x + 39.0f, y + 12.0f});
  if (marked) {
    SetSheetSprite(&mark, WINDOW_SHEET_COMMON, kInUseMarkEntry, Point2D{x + 11.0f, y + 14.0f}, 1.0f);
  } else {
    // The mark is queued below in either case, so it has to be hidden here; otherwise a line
    // reused for an unmarked item would keep showing the old mark.
    mark.SetHidden(true);
  }
  const int32_t colour = TextColour();
  QueueFontText(&name, x + 70.0f, y + 14.0f, kLineGlyph, colour, TEXT_ALIGN_LEFT, GetMainTextRow17601(id), kNameFit);
  char cost[16];
  std::snprintf(cost, sizeof cost, "%d", static_cast<int>(CostOf(id)));
  QueueFontText(&value, x + 267.0f, y + 14.0f, kLineGlyph, colour, TEXT_ALIGN_RIGHT, cost, kCostFit);
  PushDrawEntry(&icon, &icon + 1, kDrawLayerAll);
  PushDrawEntry(&mark, &mark + 1, kDrawLayerAll);
}

const char* GetStratagemCategoryTabTitle(int32_t category) {
  constexpr int32_t kCategories = 8;
  constexpr int32_t kFirstCategoryRow = 787;
  constexpr int32_t kEveryCategoryRow = 70;
  if (category == -1) return GetSystemText(kEveryCategoryRow);
  // Category 3, for example, reads system text row 787 + 3 = 790.
  if (category >= 0 && category < kCategories) return GetSystemText(kFirstCategoryRow + category);
  return "";
}

void CUiSelectStratagemTab::Update() { title = GetStratagemCategoryTabTitle(static_cast<int32_t>(value)); }

void CUiSelectStratagemIndex::SetUp() {
  ListIndexEntry& frame = entryStore[0];
  frame.framed = true;
  frame.width = 294.0f;
  ListIndexEntry& nameTitle = entryStore[1];
  nameTitle.x = 65.0f;
  nameTitle.y = 6.0f;
  ListIndexEntry& costTitle = entryStore[2];
  costTitle.x = 221.0f;
  costTitle.y = 10.0f;
  costTitle.glyphSize = TextPoint{20.0f, 20.0f};
}

void CUiSelectStratagemIndex::BeforeDraw() {
  entryStore[1].text = GetSystemText(kNameTitleText);
  entryStore[2].text = GetSystemText(kCostTitleText);
}
