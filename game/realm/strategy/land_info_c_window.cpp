/*
 * Shows the items and stratagems of a land as the rows of one table. FillRegionItems copies ids
 * and icon codes from the land's record into a RegionItemsData, or the setters fill it slot by
 * slot; drawing then turns each id into a RowContent and lays that out. The ids are a snapshot
 * that drawing never refreshes, so the owner must fill the data again when the land or its
 * contents change. Names and numbers are looked up at each draw.
 */
#include "game/realm/strategy/land_info_c_window.h"

#include "game/data/state/equip_item_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/strategy/land_info_text.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kTitleRow = 941;
constexpr int32_t kNumberLabelRow = 940;
constexpr int32_t kNoneRow = 23;
constexpr int32_t kItemTag = 3;
constexpr int32_t kStratagemTag = 2;
constexpr int32_t kStratagemIconBase = 68;
constexpr int32_t kStratagemIconCodes = 8;
// Lies outside the codes 0..7, so StratagemRow hides the icon for it.
constexpr int32_t kNoStratagemIcon = 255;
constexpr float kItemIconScale = 0.75f;
constexpr float kRowPitch = 36.0f;

// An index outside the slots selects slot 0, so the setters always write somewhere inside their
// array.
int32_t Slot(int32_t index, int32_t slots) { return index >= 0 && index < slots ? index : 0; }

// What one row shows: an icon entry (-1 hidden), a name and a number.
struct RowContent {
  int32_t icon = -1;
  float iconScale = 1.0f;
  const char* name = nullptr;
  int32_t tag = 0;
  int32_t number = 0;
};

void DrawRow(RegionItemRowPrims* row, Point2D o, float top, const RowContent* content) {
  // Null stands for an empty row: the name becomes the "none" text and the other four primitives
  // are hidden, as they may hold an earlier entry.
  if (content == nullptr) {
    PlaceLandInfoText(&row->name, Point2D{o.x + 139.0f, top}, 1, GetSystemText(kNoneRow));
    // The casts bring sprites and fonts to their common base, so that one list can hold them.
    for (CPrim* prim : {static_cast<CPrim*>(&row->icon), static_cast<CPrim*>(&row->tag),
                        static_cast<CPrim*>(&row->label), static_cast<CPrim*>(&row->number)}) {
      prim->SetHidden(true);
    }
    return;
  }
  if (content->icon >= 0) {
    SetSheetSprite(&row->icon, WINDOW_SHEET_COMMON, content->icon, Point2D{o.x + 105.0f, top - 5.0f},
                   content->iconScale);
  } else {
    row->icon.SetHidden(true);
  }
  PlaceLandInfoText(&row->name, Point2D{o.x + 139.0f, top}, 1, content->name);
  PlaceLandInfoText(&row->tag, Point2D{o.x + 295.0f, top}, 1, GetEventText(content->tag));
  PlaceLandInfoText(&row->label, Point2D{o.x + 366.0f, top}, 1, GetSystemText(kNumberLabelRow));
  PlaceLandInfoNumber(&row->number, Point2D{o.x + 380.0f, top}, 1, content->number);
}

bool ItemRow(int32_t id, RowContent* content) {
  // A refused id leaves content untouched; the caller goes by the return value and draws the row
  // as empty.
  if (id < 0 || id >= kRegionShownItems) return false;
  const EquipItemRecord* record = GetTable128Entry(GetEquipItemTable(), id);
  // The cast reads the byte as unsigned: 200 held in a signed byte would be -56 and hide the icon.
  // An item without a record still gets its row, with no icon and the number 0.
  content->icon = record != nullptr ? static_cast<uint8_t>(record->byte2) : -1;
  content->iconScale = kItemIconScale;
  content->name = GetEquipItemName(id);
  content->tag = kItemTag;
  content->number = record != nullptr ? static_cast<uint8_t>(record->byte1) : 0;
  return true;
}

bool StratagemRow(int32_t id, int32_t iconCode, RowContent* content) {
  if (id < 0 || id >= kStratagemRecordCount) return false;
  const StratagemRecord* record = GetStratagemRecord(GetStratagemTable(), id);
  // Codes 0..7 map to the sheet entries 68..75. Any other code hides the icon but keeps the rest
  // of the row.
  content->icon = iconCode >= 0 && iconCode < kStratagemIconCodes ? kStratagemIconBase + iconCode : -1;
  content->name = GetStratagemName(id);
  content->tag = kStratagemTag;
  content->number = record != nullptr ? static_cast<uint8_t>(record->bytes[0]) : 0;
  return true;
}

}  // namespace

void RegionItemsData::SetItem(int32_t index, int32_t id) { items[Slot(index, kRegionItemSlots)] = id; }
// Changes the id alone. The icon code is stored separately, so a caller replacing a stratagem has
// to set that as well.
void RegionItemsData::SetStratagem(int32_t index, int32_t id) {
  stratagems[Slot(index, kRegionStratagemSlots)] = id;
}
void RegionItemsData::SetStratagemIcon(int32_t index, int32_t code) {
  stratagemIcons[Slot(index, kRegionStratagemSlots)] = code;
}

void FillRegionItems(RegionItemsData* data, int32_t land) {
  if (data == nullptr) return;
  const RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), land);
  // Without a side record each slot becomes -1, which the row helpers refuse, so the table shows
  // only "none" rows.
  for (int32_t i = 0; i < kRegionItemSlots; ++i) data->items[i] = side != nullptr ? side->two[i] : -1;
  for (int32_t i = 0; i < kRegionStratagemSlots; ++i) {
    const int32_t id = side != nullptr ? side->words[i] : -1;
    const StratagemRecord* record =
        id >= 0 && id < kStratagemRecordCount ? GetStratagemRecord(GetStratagemTable(), id) : nullptr;
    // The id is kept as read, even out of range; the check in StratagemRow decides at drawing time
    // whether it is shown.
    data->stratagems[i] = id;
    data->stratagemIcons[i] = record != nullptr ? static_cast<uint8_t>(record->bytes[2]) : kNoStratagemIcon;
  }
}

void ReleaseLandInfoCPrims(LandInfoCPrims* prims) {
  if (prims != nullptr) ResetPrimRange(&prims->frame, sizeof *prims);
}

void DrawRegionItemsContents(LandInfoCPrims* p, Point2D o, const RegionItemsData& data) {
  if (p == nullptr) return;
  SetupSheetSprite141(&p->frame, o, Point2D{kRegionItemsWidth, kRegionItemsHeight});
  SetupSheetSprite142(&p->panel, Point2D{o.x + 16.0f, o.y + 16.0f}, Point2D{392.0f, 216.0f});
  for (int32_t k = 0; k < kRegionItemRows; ++k) {
    CPrimSprt* line = &p->separators[k];
    // Each line sits 9 above the text of its row: 50 against 59 for the first, 86 against 95 for
    // the second.
    SetSheetSprite(line, WINDOW_SHEET_COMMON, 0, Point2D{o.x + 21.0f, o.y + 50.0f + kRowPitch * static_cast<float>(k)},
                   1.0f);
    line->x1 = line->x0 + 384.0f;
  }
  PlaceLandInfoText(&p->title, Point2D{o.x + 23.0f, o.y + 23.0f}, 2, GetSystemText(kTitleRow));
  for (int32_t r = 0; r < kRegionItemRows; ++r) {
    // Built anew for each row, so an icon or scale from the row before cannot carry over.
    RowContent content;
    // Item slots come first; the rows after them index the stratagem arrays from 0 again by
    // subtracting kRegionItemSlots.
    const bool shown = r < kRegionItemSlots ? ItemRow(data.items[r], &content)
                                            : StratagemRow(data.stratagems[r - kRegionItemSlots],
                                                           data.stratagemIcons[r - kRegionItemSlots], &content);
    DrawRow(&p->rows[r], o, o.y + 59.0f + kRowPitch * static_cast<float>(r), shown ? &content : nullptr);
  }
  if (!Is2DDrawListFull()) PushDrawEntry(&p->frame, p + 1, kDrawLayerAll);
}

void CDominyRegionInfoWindow_C::DrawContents() { DrawRegionItemsContents(&prims, Point2D{x, y}, data); }
