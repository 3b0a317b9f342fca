#include "game/realm/strategy/plant_location_select_window.h"

#include "game/data/state/land_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/realm_front_lists.h"

namespace {

// The plant kinds' names, kind k at this row + k.
constexpr int32_t kPlantKindNameRow = 16151;
constexpr int32_t kPlantKindNames = 16;

}  // namespace

void CDominyPlantLocationSelectWindow::FillPlantLocations() {
  cursor = 0;
  count = 0;
  for (int32_t& kind : slotKinds) kind = -1;
  const RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), land);
  const LandRecord* record = GetLandRecord(land);
  if (side == nullptr || record == nullptr) return;
  // A side record naming more slots than a land has reads no further than
  // the land record's two plant bytes.
  count = side->byte12 < kPlantLocationSlots ? side->byte12 : kPlantLocationSlots;
  for (int32_t k = 0; k < count; ++k) slotKinds[k] = GetLandByte(record, k);
}

int32_t CDominyPlantLocationSelectWindow::CursorKind() const {
  return cursor >= 0 && cursor < count && cursor < kPlantLocationSlots ? slotKinds[cursor] : -1;
}

bool CDominyPlantLocationSelectWindow::IsDecideRefused() {
  // A land without slots has nothing to decide on.
  const int32_t kind = CursorKind();
  return kind < 0 || (kind == kPlantKindGuarded && IsFrontAgainstLandOpen(land));
}

void CDominyPlantLocationSelectWindow::DrawContents() {
  for (int32_t k = 0; k < kPlantLocationSlots; ++k) {
    // A slot the land lacks keeps kind -1, which names no plant: it reads
    // as an empty row, not as the row before the names.
    const int32_t kind = k < count ? slotKinds[k] : -1;
    slotTexts[k] = kind >= 0 && kind < kPlantKindNames ? GetMainText(kPlantKindNameRow + kind) : "";
  }
  DrawChoiceBox(&box, slotTexts, kPlantLocationSlots, cursor, blinkCounter);
}
