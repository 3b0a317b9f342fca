/*
 * Wires the chronology list's model, filter and viewer together and draws its title tab and lines.
 * Each view update gives the line objects the entries behind their visible ids and the model's
 * block; a line's draw then resolves the names from that block, formats the text and queues it.
 * The filter starts by letting nothing through, so entries show only once its parameter is raised
 * and the list rebuilt.
 */
#include "game/realm/chronology/chronology_list.h"

#include <cstdio>
#include <cstring>

#include "engine/core/format_text.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/chronology/chronology_build.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/window_sheet.h"

namespace dominy::chronology::list {

bool CountFilterPredicate(int32_t item, int32_t parameter) { return item < parameter; }

// Slot 0 is the only one counted in. The others still point at a filter each, shifted by one: slot
// 1 takes empty[0].
CFilteringManager::CFilteringManager() {
  filters[0] = &count;
  for (int32_t i = 1; i < kFilterSlotCount; ++i) filters[i] = &empty[i - 1];
  filterCount = 1;
  count.enabled = true;
}

CMVC::CMVC() : count(0), viewer(this) {
  list = &listData;
  filtering = &filteringManager;
  sorting = &sortingManager;
  // The viewer is handed pointers into its own tab, lines and stores, so this call needs every
  // member constructed and the object must stay at its address.
  SetUpListViewer(viewer, this, kLineCount, kLayoutNumber, nullptr, &viewer.tab, &viewer.lines[0],
                  viewer.linePushStore, viewer.linePopStore, viewer.frameStore);
  std::memset(items, 0, sizeof items);
}

namespace {

constexpr int32_t kYearMarkRow = 332;
constexpr int32_t kMonthMarkRow = 785;
constexpr int32_t kTabCaptionRow = 577;
constexpr int32_t kWaysOfLife = 100;
constexpr float kChronologyGlyph = 24.0f;
constexpr int32_t kChronologyLayer = 0;

void PutChronologyNumber(CPrimFont* font, float x, float y, int32_t colour, int32_t value) {
  // Sixteen bytes hold any 32-bit value: sign, ten digits and terminator take twelve.
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", value);
  LayFontText(font, x, y, kChronologyGlyph, colour, TEXT_ALIGN_RIGHT, digits);
}

}  // namespace

void CTab::Draw() {
  // The sprites and the third text have nothing to show; the range below
  // walks them too.
  for (CPrimSprt& sprite : sprites) sprite.SetHidden(true);
  texts[2].SetHidden(true);
  SetupSheetSprite152(&frame, Point2D{x, y}, Point2D{706.0f, 36.0f});
  LayFontText(&texts[0], x + 539.0f, y + 6.0f, kChronologyGlyph, 0, TEXT_ALIGN_RIGHT, GetSystemText(kTabCaptionRow));
  if (word >= 0 && word < kWaysOfLife) {
    LayFontText(&texts[1], x + 689.0f, y + 6.0f, kChronologyGlyph, 0, TEXT_ALIGN_RIGHT, GetMainTextRow22286(word));
  } else {
    texts[1].SetHidden(true);
  }
  // The range runs by address from the frame to one past the third text, so frame, sprites and
  // texts must stay declared together in this order.
  PushDrawEntry(&frame, &texts[2] + 1, kChronologyLayer);
}

void CLine::Draw() {
  for (CPrimFont& font : texts) font.SetHidden(true);
  if (entry == nullptr || entry->words[kItemFormat] == 0) return;
  const ChronologyEntryTexts parts = GetChronologyEntryTexts(block, *entry);
  // The format is a text table row: it may only take the two texts.
  const char* const args[2] = {parts.first, parts.second};
  FormatTextWithTexts(text, sizeof text, parts.format, args, 2);
  const int32_t colour = cursor ? 0 : 4;
  const uint32_t month = entry->words[kItemMonth];
  const float ty = y + 14.0f;
  // Months count from 0 in one running number: 2405 gives year 200 and remainder 5, shown as month
  // 6.
  PutChronologyNumber(&texts[0], x + 94.0f, ty, colour, static_cast<int32_t>(month / 12u));
  LayFontText(&texts[1], x + 94.0f, ty, kChronologyGlyph, colour, TEXT_ALIGN_LEFT, GetSystemText(kYearMarkRow));
  PutChronologyNumber(&texts[2], x + 166.0f, ty, colour, static_cast<int32_t>(month % 12u + 1u));
  LayFontText(&texts[3], x + 166.0f, ty, kChronologyGlyph, colour, TEXT_ALIGN_LEFT, GetSystemText(kMonthMarkRow));
  LayFontText(&texts[4], x + 214.0f, ty, kChronologyGlyph, colour, TEXT_ALIGN_LEFT, text);
  PushDrawEntry(&texts[0], &texts[kLineTexts - 1] + 1, kChronologyLayer);
}

void CViewer::UpdateLines() {
  const CUiListBase* data = model != nullptr ? model->list : nullptr;
  for (int32_t i = 0; i < kLineObjects; ++i) {
    CLine& line = lines[i];
    line.entry = nullptr;
    line.block = model != nullptr ? model->block : nullptr;
    // A line past the visible ids keeps the null entry set above, so no entry from an earlier
    // update lingers.
    if (data == nullptr || data->lineIds == nullptr || i >= data->lineIdCount) continue;
    const int32_t id = data->lineIds[i];
    if (id >= 0 && id < kItemCount) line.entry = &model->items[id];
  }
}

void CViewer::UpdateView() {
  UpdateLines();
  for (int32_t i = 0; i < kLineObjects; ++i) lines[i].active = GetListViewerLineId(model, i) >= 0;
  (void)AlignListViewer(*this, kLayoutNumber);
}

}  // namespace dominy::chronology::list
