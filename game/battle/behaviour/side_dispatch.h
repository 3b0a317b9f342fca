#pragma once
// The sides' request records on the main thread: each frame the period
// counter of each side runs the side's stratagem request step once every 60
// ticks, and a countdown hands the side's pending requests to
// ProcessDispatchRequest once every 60 ticks (plus the frame that reloads
// it), then gives the finished entries' indices back to the free ring.
//
// ProcessDispatchRequest picks up to `wanted` armies of the side that hold
// the request's stratagem in an item slot and posts one army order each;
// the order queue of the battle data (StoreReserveEntry) is the caller's
// `postOrder`.
//
// Threads: the thread that steps the battle frame, inside the simulation
// phase (before the algorithm worker is kicked).

#include <cstdint>

#include "engine/core/math/vector4.h"

struct SideRequestRecord;
struct SideRequestEntry;

inline constexpr int32_t kSideDispatchPeriod = 60;
// Armies 42 and above have no set-up entry, so no item slots.
inline constexpr int32_t kDispatchArmyLimit = 42;
inline constexpr int32_t kDispatchMostCandidates = 21;
inline constexpr int32_t kDispatchNoPoint = 40;
// Order codes posted for order kinds 0 and 1.
inline constexpr int32_t kDispatchOrderKind0Code = 35;
inline constexpr int32_t kDispatchOrderKind1Code = 3;
// The army AI state in which an army is never sent.
inline constexpr int32_t kDispatchBusyArmyState = 35;

// One army order as the dispatch posts it, fields in the order queue's
// order.
struct DispatchArmyOrder {
  hxgl::S_VECTOR4 destination;  // w 1
  int32_t army;
  int32_t value10;  // 10
  int32_t orderCode;  // 35 for order kind 0, 3 for order kind 1
  int32_t targetArmy;
  int32_t zeroA;
  int32_t duration;  // 18,000
  uint8_t byte2;     // 2
  uint8_t targetBase;
  uint8_t area;
  float zeroF;
  int32_t itemSlot;  // the first item slot of the army holding the stratagem
  int32_t zeroB;
};

// What the dispatch needs of owners it cannot reach itself.
struct SideDispatchOps {
  // The side's stratagem request step (RequestSideStratagem of the side
  // AI), run once every 60 ticks while the period counter runs.
  void (*requestSideStratagem)(SideRequestRecord* record) = nullptr;
  // Puts an order into the battle data's army order queue
  // (StoreReserveEntry).
  void (*postOrder)(const DispatchArmyOrder& order) = nullptr;
  // Entry `index` of side `side`'s battle point list (entry 0 when the
  // index is past the list) into `out`; false without such a list.
  bool (*sidePoint)(int32_t side, int32_t index, hxgl::S_VECTOR4* out) = nullptr;
};

// Side 0 then side 1: the period counter (when not negative) rises by
// `frameTicks` and at 60 or more is set to 0 and runs the request step;
// the countdown at 0 or below is set to 60 (and nothing else this frame),
// else falls by `frameTicks` and, once it reaches 0 or below, the entries
// active at that moment that are pending go to ProcessDispatchRequest in
// list order, then the done ones leave the active list (last first) and
// their indices join the free ring unless it is full. `frameTicks` below 0
// counts as 0.
void StepSideRequestTimers(SideRequestRecord records[2], int32_t frameTicks, const SideDispatchOps& ops);

// One pending request of side record `record`: nothing before its due time
// (word 17 of the game-mode state); else the armies are chosen and their
// orders posted, and the request is marked done (also when no army
// qualified or its order kind is neither 0 nor 1).
void ProcessDispatchRequest(SideRequestRecord* record, SideRequestEntry* request, const SideDispatchOps& ops);

// The request's destination into `out`: the target army's target position
// (below 250), else the target base's position (below 20), else entry
// `pointIndex` of the side's battle point list (below 40, when the list
// answers), else the request's point when neither its x nor its z is 0
// within 1.1920929e-5. False, with (0, 0, 0, 1), when none applies.
bool ResolveDispatchPoint(hxgl::S_VECTOR4* out, const SideRequestEntry& request, const SideRequestRecord& record,
                          const SideDispatchOps& ops);
