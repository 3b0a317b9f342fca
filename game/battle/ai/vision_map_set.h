#pragma once
// The battle's vision map set: three influence maps over the battlefield
// (128 x 128 cells of 1,000 x 1,000 world units, the battle grid's cells)
// kept together behind one process-wide pointer that is null outside a
// battle. The vision map holds seen bits; the two flag maps hold flag bits
// per cell: the influence layer (the sides' bits 0x20000000 and
// 0x40000000 and the strike and heal bits 0x100..0x800 the strength rules
// read) and the battle objects' layer (bit k where battle object k, the
// emplacement of entry k, covers the cell).
//
// Sections: the set, its life, the frame, reading and marking.
//
// Life: the battle scene's allocation of its battle systems makes and
// initialises the set; its systems update refreshes the three maps once a
// frame; the release of the battle systems releases and destroys it. Main
// thread only: the battle object operations change the layers between the
// refreshes.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/ai/influence_map.h"

// ------------------------------------------------------------------- the set

inline constexpr int32_t kVisionMapCellSize = 1000;
inline constexpr int32_t kVisionMapSide = 128;
// Pool capacities: the vision map tracks one object, each flag map 40.
inline constexpr int32_t kVisionMapObjects = 1;
inline constexpr int32_t kVisionLayerObjects = 40;

struct VisionMapSet {
  CBattleVisionMap visionMap;
  CBattleFlagInfluenceMap influenceLayer;  // the first flag map
  CBattleFlagInfluenceMap objectLayer;     // the second flag map
  // Destroyed in reverse: the object layer, the influence layer, the
  // vision map; each zeroes its cells and empties its list when objects
  // remain.
};

// ------------------------------------------------------------------ its life

// The three maps constructed in order, the vision map first: kind word 3,
// empty pool, list and id ring, no arrays.
void ConstructVisionMapSet(VisionMapSet* set);
// When there is no set: one taken from the program heap (16-byte aligned),
// constructed and published; nothing when the heap has no room. Returns
// the published set (null when there is none).
VisionMapSet* AllocVisionMapSet();
// The battle's set; null outside a battle.
VisionMapSet* GetVisionMapSet();
// Init (1000, 1000, 128, 128, 1) on the vision map, then (1000, 1000, 128,
// 128, 40) on each flag map. Nothing for a null set.
void InitVisionMapSet(VisionMapSet* set);
// The three maps destroyed: the second flag map, the first, the vision map.
void DestroyVisionMapSet(VisionMapSet* set);
// At the battle's end: Release of the second flag map, the first and the
// vision map, in that order; then the set destroyed, its memory back to
// the program heap and the pointer cleared. A second call does nothing.
void ReleaseVisionMapSet();

// ----------------------------------------------------------------- the frame

// Refresh of the vision map, then of the first flag map, then of the
// second. Nothing for a null set.
void RefreshVisionMapSet(VisionMapSet* set);

// ------------------------------------------------------- reading and marking

// The 64-bit cell of a flag map under a world position (row trunc(z /
// 1000), column trunc(x / 1000)); 0 outside the map and for a null map.
uint64_t ReadGridCell64(const CBattleFlagInfluenceMap* map, const hxgl::S_VECTOR4& position);

// A grid object of `width` x `height` cells at `position` added to `map`
// with its mask word and lifetime (ticks; 0 or less unlimited) set on the
// new object. The new object's id; -1 when the map refused it (then no
// other object's mask or lifetime is touched).
int32_t AddMaskedGridObject(CBattleInfluenceMap* map, const hxgl::S_VECTOR4& position, int32_t width, int32_t height,
                            uint32_t mask, int32_t lifetime);
