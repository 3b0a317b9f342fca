#pragma once
// A circle swept through the stage's walls: where a moving body (an actor,
// the camera's target) is stopped by the wall-segment index, and the
// queries that actors and cameras use on the active layout.
//
// A sweep moves a circle of the given radius from start to end in the x/z
// plane; a wall is hit when the move crosses it or when the end point comes
// within the radius of it. The body stops at the hit point pushed out
// along the wall's normal so that it keeps its radius (at least 0.1). A
// second sweep checks the corrected move against the other walls, so a
// corner stops it too.
//
// The sweep writes nothing shared: any thread may sweep one layout at the
// same time as another.

#include <cstdint>

#include "engine/core/math/vector4.h"

struct StageWallIndex;

// Masks of the queries: actor movement meets walls of attribute bit 2,
// the camera bit 4 (lower-level walls only), the one-way test the shaped
// walls (8 and 16).
inline constexpr uint32_t kStageSweepZoneMask = 2;
inline constexpr uint32_t kStageSweepCameraMask = 4;
inline constexpr uint32_t kStageSweepOneWayMask = 0x18;

// Sweeps the circle from start to end through the walls whose attribute
// meets the mask. Both points must lie in [0, 128000) in x and z, else
// false with nothing written. A move of no horizontal length gives the end
// point and false. Otherwise the out position is the corrected position
// (the end point when nothing was hit, with the end point's y and w), the
// wall kind the edge type of the wall last hit (8 when none), the wall type
// its attribute (0 when none) and, when asked for, the normal the body was
// pushed along ((0, 0, 0, 0) when none). Null outs are skipped.
bool SweepStageWalls(const StageWallIndex* index, const hxgl::S_VECTOR4* start, const hxgl::S_VECTOR4* end,
                     float radius, hxgl::S_VECTOR4* outPosition, int32_t* outWallKind, int32_t* outWallType,
                     uint32_t mask, hxgl::S_VECTOR4* outNormal = nullptr);

// The sweeps on the active layout, only on a battle stage (stage numbers
// 0..32 and 140..149): false otherwise, nothing written. Actor movement
// uses mask 2, the cameras mask 4.
bool QueryStageZoneAt(const hxgl::S_VECTOR4* start, const hxgl::S_VECTOR4* end, float radius,
                      hxgl::S_VECTOR4* outPosition, hxgl::S_VECTOR4* outNormal);
bool QueryStageCameraWalls(const hxgl::S_VECTOR4* start, const hxgl::S_VECTOR4* end, float radius,
                           hxgl::S_VECTOR4* outPosition, hxgl::S_VECTOR4* outNormal);
// Mask 0x18. On a hit the blocked-side flag tells whether the move goes
// into the wall's solid side; the answer is true for a two-sided wall and
// otherwise that flag.
bool QueryStageOneWayWalls(const hxgl::S_VECTOR4* start, const hxgl::S_VECTOR4* end, float radius,
                           hxgl::S_VECTOR4* outPosition, hxgl::S_VECTOR4* outNormal, bool* outBlocked);

// ---- the answers the camera views and the actors are given.
// The active layout's lower-level walls (mask 4) traced from `from` to
// `to`: the crossing and the wall's normal; false without a stage.
bool TraceActiveStageCameraWalls(const hxgl::S_VECTOR4* from, const hxgl::S_VECTOR4* to, hxgl::S_VECTOR4* hit,
                                 hxgl::S_VECTOR4* normal);
// QueryStageCameraWalls for a sphere of `radius`: its stop point on a hit.
bool SweepActiveStageCameraSphere(const hxgl::S_VECTOR4* from, const hxgl::S_VECTOR4* to, float radius,
                                  hxgl::S_VECTOR4* stop);
// Whether a wall of the mask `mode` lies on the x/z segment of the active
// layout, traced with `tolerance` (segments no longer than it meet
// nothing). The trace has no width: `width` is not used.
bool IsActiveStageSegmentBlocked(const hxgl::S_VECTOR4* from, const hxgl::S_VECTOR4* to, int32_t width,
                                 int32_t mode, float tolerance);
