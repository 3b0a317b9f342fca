/*
 * Names costumes, one per line. A line takes the costume id from its record and the kind from the
 * list that owns it, and the two pick the text. A new kind shows only once SetData runs again.
 */
#include "game/modes/infomenu/costume_list.h"

#include <cstring>

#include "game/data/tables/text_tables.h"
#include "game/modes/infomenu/bushou_list.h"
#include "game/ui/draw_list_2d.h"

namespace {

constexpr float kCostumeNameWidth = 220.0f;
constexpr int32_t kCostumeKinds = 5;
// Costumes 0..7 are named per kind; past the last kind their rows would
// be other costumes' names.
constexpr int32_t kCostumesPerKind = 8;

const char* CostumeName(int32_t costume, int32_t kind) {
  if (costume < 0 || costume >= kCostumeIds) return "";
  // With kind 5, costume 3 has no name, while costume 8 is still looked up, because the kind is
  // checked only for 0..7.
  if (costume < kCostumesPerKind && (kind < 0 || kind >= kCostumeKinds)) return "";
  return GetCostumeName(costume, kind);
}

}  // namespace

void CCostumeListLine::SetData(void* record) {
  if (record == nullptr) return;
  int32_t costume = -1;
  std::memcpy(&costume, record, sizeof(costume));
  // The cast gives null for a missing owner and for a list of another type, and both fall back to
  // kind 0.
  const auto* list = dynamic_cast<const CCostumeList*>(owner);
  const int32_t kind = list != nullptr ? list->kind : 0;
  LayoutListLineName(&name, x, y, flags, CostumeName(costume, kind), kCostumeNameWidth);
}

void CCostumeListLine::Draw() {
  CListLineCtrl::Draw();
  PushDrawEntry(&name, &name + 1, kDrawLayerAll);
}
