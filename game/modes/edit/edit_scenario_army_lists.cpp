/*
 * Draws the line of one scenario army slot and answers what a slot holds. The lookups by number go
 * through GetScenarioArmySlot, whose null makes a slot count as not in use and leaves its line
 * undrawn.
 */
#include "game/modes/edit/edit_scenario_army_lists.h"

#include "game/data/state/edit_officer_table.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/edit/edit_bushou_file_windows.h"
#include "game/ui/draw_list_2d.h"

const ScenarioArmySlot* GetScenarioArmySlot(int32_t n) {
  if (n < 0 || n >= kScenarioArmySlots) return nullptr;
  return GetRealmArmy(static_cast<const EditOfficerTable*>(GetEditOfficerTable()), n);
}

bool IsScenarioArmySlotInUse(int32_t n) {
  const ScenarioArmySlot* slot = GetScenarioArmySlot(n);
  return slot != nullptr && TestRealmArmyFlag(slot, 0);
}

// The cast keeps the sign: a stored byte of 255 gives -1, not 255.
int32_t GetScenarioArmySlotInfluence(const ScenarioArmySlot& slot) { return static_cast<int8_t>(slot.byte31); }

const char* GetScenarioArmySlotText(const ScenarioArmySlot& slot) {
  if (!TestRealmArmyFlag(&slot, 0)) return GetSystemText(kScenarioArmyUnusedText);
  return GetInfluenceName(GetScenarioArmySlotInfluence(slot));
}

int32_t GetScenarioArmyLineColour(bool cursor, bool disabled) {
  return FileWindowLineColour(cursor, disabled);
}

void SetupScenarioArmyLinePrims(const ScenarioArmySlot& slot, CPrimFont* text, float x, float y, bool cursor,
                                bool disabled) {
  if (text == nullptr) return;
  LayOutFileWindowLabel(text, x + 48.0f, y + 14.0f, GetScenarioArmyLineColour(cursor, disabled),
                        GetScenarioArmySlotText(slot));
}

void CUiLineScenarioArmySlot::Draw() {
  const ScenarioArmySlot* slot = GetScenarioArmySlot(item);
  if (slot == nullptr) return;
  SetupScenarioArmyLinePrims(*slot, &text, x, y, cursor, disabled);
  // The entry spans from marker to one past text, so the two members have to stay adjacent and in
  // this order.
  PushDrawEntry(&marker, &text + 1, 0);
}
