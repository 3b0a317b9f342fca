/*
 * Draws one line of the save or load list and sets up each list's header line. Each Draw fetches
 * its item's texts into a local struct and passes them to the shared DrawTexts, which lays out,
 * hides and queues them. The two lists differ only in the lookup function and in the title.
 */
#include "game/ui/save_load/save_list_lines.h"

#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/save_load/save_info_contents.h"

void CUiSaveLoadLineBase::DrawTexts(bool shown, const char* name, const char* date) {
  if (!shown) {
    for (CPrimFont& text : texts) text.SetHidden(true);
    return;
  }
  const int32_t colour = disabled ? kSaveLineDisabledColour : kSaveLineColour;
  LayFontText(&texts[0], x + kSaveLineNameX, y + kSaveLineTextY, kSaveLineGlyphSize, colour, TEXT_ALIGN_LEFT, name);
  if (date != nullptr && date[0] != '\0') {
    LayFontText(&texts[1], x + kSaveLineDateX, y + kSaveLineTextY, kSaveLineGlyphSize, colour, TEXT_ALIGN_RIGHT,
                date);
  } else {
    texts[1].SetHidden(true);
  }
  // Both texts go in even when the date is hidden; the end pointer is one past the last.
  if (!Is2DDrawListFull()) PushDrawEntry(&texts[0], &texts[2], 0);
}

void CUiSaveListLine::Draw() {
  SaveListLineTexts lineTexts;
  // Without a table the lookup is skipped and lineTexts keeps its empty defaults, which DrawTexts
  // ignores when shown is false.
  const bool shown = table != nullptr && GetSaveListLineTexts(*table, static_cast<int32_t>(item), &lineTexts);
  DrawTexts(shown, lineTexts.name, lineTexts.date);
}

void CUiLoadListLine::Draw() {
  SaveListLineTexts lineTexts;
  const bool shown = table != nullptr && GetLoadListLineTexts(*table, static_cast<int32_t>(item), &lineTexts);
  DrawTexts(shown, lineTexts.name, lineTexts.date);
}

namespace {

void SetUpSaveLoadIndex(CUiIndexBase* index, int32_t title) {
  ListIndexEntry& plate = index->entries[0];
  plate.x = kSaveIndexPlateX;
  plate.y = 0.0f;
  plate.width = kSaveIndexPlateWidth;
  plate.framed = true;
  ListIndexEntry& label = index->entries[1];
  label.x = kSaveIndexTitleX;
  label.y = kSaveIndexTitleY;
  label.width = kSaveIndexTitleFit;
  label.framed = false;
  label.text = GetSystemText(title);
}

}  // namespace

void CUiSaveListIndex::SetUp() { SetUpSaveLoadIndex(this, kSaveListTitleText); }
void CUiLoadListIndex::SetUp() { SetUpSaveLoadIndex(this, kLoadListTitleText); }
