/*
 * Maps stratagem and equipment item ids to entries of the common window sheet and puts those
 * entries on a caller's sprite. A lookup answers -1 where there is no icon, and the two sprite
 * functions turn a negative entry into a hidden sprite. SetStratagemIcon takes an icon code and
 * not a stratagem id, so callers pass the id through GetStratagemIconCode first.
 */
#include "game/realm/battle/item_icons.h"

#include "game/data/state/equip_item_record.h"
#include "game/data/state/stratagem_record.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kStratagemCategoryByte = 0;
constexpr int32_t kStratagemIconCodeByte = 2;
constexpr int32_t kStratagemIconFirstEntry = 68;
constexpr int32_t kStratagemIconCodeCount = 8;

}  // namespace

int32_t GetSelectStratagemCategory(int32_t stratagem) {
  const StratagemRecord* record = GetStratagemRecord(GetStratagemTable(), stratagem);
  return record != nullptr ? GetStratagemField(record, STRATAGEM_BYTE, kStratagemCategoryByte) : -1;
}

int32_t GetStratagemIconEntry(int32_t code) {
  // Code 0 gives entry 68 and code 7 gives 75; -1 and 8 both give -1.
  return code >= 0 && code < kStratagemIconCodeCount ? kStratagemIconFirstEntry + code : -1;
}

int32_t GetStratagemIconCode(int32_t stratagem) {
  const StratagemRecord* record = GetStratagemRecord(GetStratagemTable(), stratagem);
  return record != nullptr ? GetStratagemField(record, STRATAGEM_BYTE, kStratagemIconCodeByte) : -1;
}

void SetStratagemIcon(CPrimSprt* sprite, int32_t code, Point2D position) {
  if (sprite == nullptr) return;
  const int32_t entry = GetStratagemIconEntry(code);
  if (entry < 0) {
    sprite->SetHidden(true);
    return;
  }
  SetSheetSprite(sprite, WINDOW_SHEET_COMMON, entry, position, 1.0f);
}

int32_t GetEquipItemIcon(int32_t item) {
  const EquipItemRecord* record = GetTable128Entry(GetEquipItemTable(), item);
  // The unsigned read keeps a byte of 200 at 200; read as negative it would count as no icon.
  return record != nullptr ? static_cast<uint8_t>(record->byte2) : -1;
}

void PlaceEquipItemIcon(CPrimSprt* sprite, int32_t item, Point2D position, float scale) {
  if (sprite == nullptr) return;
  const int32_t icon = GetEquipItemIcon(item);
  if (icon < 0) {
    sprite->SetHidden(true);
    return;
  }
  PlaceSheetSpriteScaled(sprite, WINDOW_SHEET_COMMON, position, icon, scale);
}
