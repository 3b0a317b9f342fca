#pragma once
// CDominyPlantSelectWindow: the facilities the player may build, each at
// its price for the player's realm. A facility costs more with every one
// of its kind the player has built already (PlantLevelFactor); the list
// names facilities 1..7 that have a price at all, and the ones the
// player's purse cannot pay are shown but cannot be decided. Up and down
// walk the list, wrapping only on a fresh press. Facility 7 cannot be
// decided while the owner marks it refused (the land is under attack). It
// reports decide (1), cancel (2) and cursor moves (13, 14) to its owner's
// listener and draws a header with the three resources' icons over one
// row per facility: its name and what it costs of each resource.
//
// Threads: the thread that steps the residence screens.

#include <cstdint>

#include "game/data/state/counter_block.h"
#include "game/realm/strategy/choice_window.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

inline constexpr int32_t kPlantKinds = 16;
// The facilities offered for building.
inline constexpr int32_t kFirstListedPlant = 1;
inline constexpr int32_t kLastListedPlant = 7;
inline constexpr int32_t kListedPlants = kLastListedPlant - kFirstListedPlant + 1;
inline constexpr int32_t kPlantCostColumns = 3;

// The price factor of facility `plant` when `level` of its kind are built:
// d^level x (level x c + 1), with c and d from the parameter rows of
// facilities 1..3 (rows 195/196, 197/198, 199/200; c in hundredths); 1 for
// every other facility.
float PlantLevelFactor(int32_t plant, int32_t level);

// The primitives of one facility row.
struct PlantRowPrims {
  CPrimStretch9 frame[3];
  CPrimFont name;
  CPrimFont costs[kPlantCostColumns];
  CPrimSprt separators[kPlantCostColumns];
};

class CDominyPlantSelectWindow : public CChoiceWindow {
 public:
  // Every facility's price from its base price and the player's count of
  // its kind (an amount outside -999,999..999,999 is left 0), whether the
  // player's purse pays it (never when an amount was above that range or
  // no number), and the list of facilities 1..7 with a base price. The
  // cursor stays where it was, pulled back onto the list.
  void BuildPlantList();

  // No facility under the cursor, one the purse cannot pay, or facility 7
  // while it is refused.
  bool IsDecideRefused() override;
  // A facility 0..15 the purse pays.
  bool OnDecide() override;
  // The cursor as the base walks it; the facility under it becomes the
  // current one when it moved.
  bool OnUp(bool fresh) override;
  bool OnDown(bool fresh) override;
  // At the window's place: the header bar with the resources' icons, then
  // per row its frame (pulsing under the cursor), the facility's name
  // (colour 5 when the purse cannot pay it) and "-n" for every resource it
  // costs; queued as one entry.
  void DrawContents() override;

  // The facility under the cursor; -1 on an empty list.
  int32_t CursorPlant() const;

  CounterBlock costs[kPlantKinds] = {};
  uint8_t affordable[kPlantKinds] = {};
  int32_t listed[kListedPlants] = {-1, -1, -1, -1, -1, -1, -1};
  // The facility under the cursor as the list last showed it; -1 none.
  int32_t currentKind = -1;
  // Set by the owner while the land is under attack.
  uint8_t kind7Refused = 0;

  CPrimStretch9 header;
  CPrimSprt headerIcons[kPlantCostColumns];
  CPrimSprt headerSeparators[kPlantCostColumns];
  PlantRowPrims rows[kListedPlants];
};
