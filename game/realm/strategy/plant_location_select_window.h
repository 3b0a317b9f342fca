#pragma once
// CDominyPlantLocationSelectWindow: the plant slots of one land (at most
// two), each by the plant kind it holds. Up and down walk the slots,
// wrapping only on a fresh press; decide is refused without a slot and on
// a slot of kind 7 while a front against the land is open. It reports decide (1), cancel
// (2) and cursor moves (13, 14) to its owner's listener and shows both
// slots as the centred choice box, each by its plant kind's name (an empty
// row for a slot the land does not have).
//
// Threads: the thread that steps the residence screens.

#include <cstdint>

#include "game/realm/strategy/choice_window.h"
#include "game/ui/choice_box.h"

inline constexpr int32_t kPlantLocationSlots = 2;
// The plant kind that cannot be chosen on a land under attack.
inline constexpr int32_t kPlantKindGuarded = 7;

class CDominyPlantLocationSelectWindow : public CChoiceWindow {
 public:
  // The cursor to slot 0 and the slots of `land` read: their count from
  // the land's side record (at most two), the kind of each from the plant
  // bytes of its land record. A land outside 0..23, or without either
  // record, has no slots.
  void FillPlantLocations();

  bool IsDecideRefused() override;
  void DrawContents() override;

  // The kind of the slot under the cursor; -1 without slots.
  int32_t CursorKind() const;

  int32_t land = -1;
  int32_t slotKinds[kPlantLocationSlots] = {-1, -1};
  const char* slotTexts[kPlantLocationSlots] = {nullptr, nullptr};
  ChoiceBoxPrims box;
};
