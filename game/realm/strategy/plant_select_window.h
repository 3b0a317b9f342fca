#pragma once
// CDominyPlantSelectWindow: the facilities the player may build, each at
// its price for the player's realm. A facility costs more with every one
// of its kind the player has built already (PlantLevelFactor); the list
// names facilities 1..7 that have a price at all, and the ones the
// player's purse cannot pay are shown but cannot be decided. Up and down
// walk the list, wrapping only on a fresh press. It reports decide (1),
// cancel (2) and cursor moves (13, 14) to its owner's listener and draws
// nothing of its own yet.
//
// Threads: the thread that steps the residence screens.

#include <cstdint>

#include "game/data/state/counter_block.h"
#include "game/realm/strategy/choice_window.h"

inline constexpr int32_t kPlantKinds = 16;
// The facilities offered for building.
inline constexpr int32_t kFirstListedPlant = 1;
inline constexpr int32_t kLastListedPlant = 7;
inline constexpr int32_t kListedPlants = kLastListedPlant - kFirstListedPlant + 1;

// The price factor of facility `plant` when `level` of its kind are built:
// d^level x (level x c + 1), with c and d from the parameter rows of
// facilities 1..3 (rows 195/196, 197/198, 199/200; c in hundredths); 1 for
// every other facility.
float PlantLevelFactor(int32_t plant, int32_t level);

class CDominyPlantSelectWindow : public CChoiceWindow {
 public:
  // Every facility's price from its base price and the player's count of
  // its kind (an amount outside -999,999..999,999 is left 0), whether the
  // player's purse pays it (never when an amount was above that range or
  // no number), and the list of facilities 1..7 with a base price. The
  // cursor stays where it was, pulled back onto the list.
  void BuildPlantList();

  // No facility under the cursor, or one the purse cannot pay.
  bool IsDecideRefused() override;

  // The facility under the cursor; -1 on an empty list.
  int32_t CursorPlant() const;

  CounterBlock costs[kPlantKinds] = {};
  uint8_t affordable[kPlantKinds] = {};
  int32_t listed[kListedPlants] = {-1, -1, -1, -1, -1, -1, -1};
};
