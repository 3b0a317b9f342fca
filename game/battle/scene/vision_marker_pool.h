#pragma once
// The battle's vision markers: the marks a shot leaves on the map. A
// marker waits its delay, ages up to its duration, then leaves its list;
// markers of the first list then mark their place on the vision map's
// influence layer (read by the strength rules as a strike on the marker's
// side) and show an effect there. Markers of the second list only expire.
//
// Sections: the pool, its life, adding, the step.
//
// One pool per battle, on the program heap from the battle systems'
// allocation to their release; stepped on the thread that steps the scene.

#include <cstdint>

#include "engine/core/math/vector4.h"

// ------------------------------------------------------------------ the pool

inline constexpr int32_t kVisionMarkers = 60;
inline constexpr int32_t kVisionMarkerLists = 2;
inline constexpr int32_t kVisionMarkerListCapacity = 40;
// A new marker's delay in ticks.
inline constexpr int16_t kVisionMarkerDelay = 24;
// The effect a first-list marker shows where it expires.
inline constexpr int32_t kVisionMarkerEffect = 67;
// The influence layer's flags of a first-list marker by its side flag.
inline constexpr uint32_t kVisionMarkerFlagsSet = 0x20000400u;
inline constexpr uint32_t kVisionMarkerFlagsClear = 0x40000400u;

struct VisionMarker {
  int16_t delay;     // ticks
  int16_t age;       // ticks, up to the duration
  int16_t duration;  // ticks
  uint8_t sideFlag;
  float position[3];
  float radius;  // grid cells: the side of the square its object marks
};

// Marker indexes in the order they were added (the oldest first).
struct VisionMarkerList {
  uint8_t entries[kVisionMarkerListCapacity];
  int32_t count;
};

struct VisionMarkerPool {
  VisionMarker markers[kVisionMarkers];
  VisionMarkerList lists[kVisionMarkerLists];
  // The free marker indexes: a ring of `freeCount` from `freeHead`.
  uint8_t freeRing[kVisionMarkers];
  int32_t freeHead;
  int32_t freeCount;
};

// ------------------------------------------------------------------ its life

// Every marker free, both lists empty.
void InitVisionMarkerPool(VisionMarkerPool* pool);
// The battle's pool, taken from the program heap and initialised when
// there is none; null when the heap has no room.
VisionMarkerPool* AllocVisionMarkerPool();
// The battle's pool; null outside the battle systems' life.
VisionMarkerPool* GetVisionMarkerPool();
// Returns the battle's pool to the program heap and clears its pointer.
void ReleaseMarkerPool();

// ------------------------------------------------------------------- adding

// What a shot leaves: where, how far it reaches, how long it lasts, and
// the side flag that chooses its flags on the influence layer.
struct VisionMarkerShot {
  hxgl::S_VECTOR4 position;
  float radius;
  int16_t duration;
  bool sideFlag;
};
// A marker for the shot at the end of list `list` (0 or 1), with the
// standard delay. When every marker is in use or the list is full, the
// list's oldest marker is dropped first (it leaves no mark). The new
// marker's index; -1 for a bad list or pool.
int32_t AddVisionMarker(VisionMarkerPool* pool, int32_t list, const VisionMarkerShot& shot);

// ----------------------------------------------------------------- the step

// What an expiring first-list marker does beyond the pool. A null member
// is a part not built; that part of the mark is then not made.
struct VisionMarkerOps {
  // A grid object on the vision map's influence layer.
  void (*addInfluenceObject)(const hxgl::S_VECTOR4& position, float radius, uint32_t flags, int32_t lifetime) =
      nullptr;
  // An effect shown at a position with its two parameters.
  void (*spawnEffect)(int32_t effect, const hxgl::S_VECTOR4& position, int32_t a, int32_t b) = nullptr;
};
// One frame of `frameTicks` (1 or 2) ticks for every marker of both lists,
// each list from its newest marker.
void UpdateVisionMarkers(VisionMarkerPool* pool, int32_t frameTicks, const VisionMarkerOps& ops);
