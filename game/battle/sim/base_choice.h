#pragma once
// The choice of a base of one side near a point, by route distance from
// the point and, with a reference base, by distance from that base: the
// shared base pick of the army AI's policies and reactions, the
// stratagem effects and the armies' random march.
//
// Reads the battle data block (bases, sides, grid, route nodes) and steps
// the shared random generator once per base that takes part. While the
// route-table build runs, the columns it reads are made ready first
// (ReadFirstRouteTableEntry with reset), so it runs where the build may
// run: the "ThreadUpdateAlgo" worker, or the stepping thread while that
// worker is idle.

#include <cstdint>

#include "engine/core/math/vector4.h"

struct RouteBuildState;

struct BaseChoiceQuery {
  int32_t side;                 // 0 or 1; other sides choose nothing
  bool allowNotInPlay = false;  // bases cut off from the main base take part too
  bool linkTest = false;        // only bases with a neighbour of another side
  int32_t referenceBase = 20;   // 20 none
  bool headquarters = false;    // a lost main base first; the main base's distance halved at the front
  bool linkedInPlay = false;    // with the link test: that neighbour must be in play
  hxgl::S_VECTOR4 point{0.0f, 0.0f, 0.0f, 1.0f};
};

// The base (0..19) of the query's side that scores highest: half the
// route distance from the reference base (0 without one) less the route
// distance from the point's node scaled by (50 + r mod 50) / 100, r a
// fresh draw; integer arithmetic, the first of equal scores. Only bases
// inside the battle world, owned by the side, not closed (flag 0x8), in
// play unless allowed, and passing the link test take part; an
// unreachable base is skipped before its draw. With the headquarters
// shortcut a main base owned by another side is the answer at once. 20
// when none; `outDistance` (when given) gets the route distance from the
// point's node to the answer's node, 0xFFFF for none.
int32_t ChooseBaseNearPosition(RouteBuildState* routes, const BaseChoiceQuery& query, uint16_t* outDistance);
