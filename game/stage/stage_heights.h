#pragma once
// The stage's height answers: where the ground is under a point, what
// ceiling lies above it, the terrain's own height, the height objects'
// walkable tops and the plane through the layout's cell centres.
//
// Every height lies in 0..30000, the vertical range of a stage (30000 also
// means "no ceiling"); a result that is not a number gives 0. Points
// outside the stage area give the answers of an empty stage: ground 0
// with the up normal and no hit group (-1), no ceiling (30000). Nothing
// fails and no null out is written.
//
// The deployment queries tell where units may be placed: on the terrain,
// or on a stage object whose model is marked deployable.
//
// The terrain, grid and plane heights read loaded records only; the
// collision heights cast rays through the game's collision world, seeing
// only the stage objects the height visitor accepts. All are read-only
// and may be asked from any thread while the stage stays loaded.

#include <cstdint>

#include "engine/core/math/vector4.h"

struct StageLayout;
struct StageTerrain;

inline constexpr float kStageHeightMin = 0.0f;
inline constexpr float kStageHeightMax = 30000.0f;
// The hit group of no collision object.
inline constexpr int32_t kStageNoHitGroup = -1;

// 0..30000; a NaN gives 0.
float ClampStageHeight(float height);

// x and z within the active layout's cells x 500 (128000 without a
// layout), both bounds inclusive; false for no point.
bool IsInsideStageArea(const hxgl::S_VECTOR4* point);
// The stage boundary test of a circle of `radius` about the probe point:
// true when the circle reaches past the stage area's edges (the extent of
// IsInsideStageArea), with the probe moved back so that the circle lies
// inside (x, z only; y and w kept). A radius wider than half the area
// puts the probe on the area's middle line. False, out untouched, for a
// probe already inside, no point or a NaN.
bool StageBoundaryTest(const hxgl::S_VECTOR4* probe, float radius, hxgl::S_VECTOR4* outProbe);

// --- the terrain ---

// The terrain record's height map at x and z; 0 without a record, a
// terrain object or a height map (unclamped).
float GetTerrainMapHeight(const hxgl::S_VECTOR4* point, const StageTerrain* terrain);
// The same on the active terrain.
float GetTerrainMapHeightXZ(float x, float z);
// The height and surface normal of the record's height map at x and z; 0
// and the up normal without one (unclamped).
float GetTerrainRecordHeight(const StageTerrain* terrain, float x, float z, hxgl::S_VECTOR4* outNormal);
// The active terrain's height at the point, clamped; 0 outside the stage
// area.
float GetTerrainHeightAt(const hxgl::S_VECTOR4* point);
// The same with the surface normal (the up normal outside the area).
float GetTerrainHeightAndNormalAt(const hxgl::S_VECTOR4* point, hxgl::S_VECTOR4* outNormal);

// --- the height objects and the cell plane ---

// False at once, with the out untouched, unless the active settings switch
// the height objects on. Otherwise the height walk on the active object
// set; the out (when given) gets its height clamped (0 when nothing was
// found) and the result tells whether a top of 0 or more lies over the
// point.
bool GetStageGridHeightAt(const hxgl::S_VECTOR4* point, float* outHeight);
// The height of the plane through the three cell-centre heights of the
// layout around the point (a cell outside the grid counts as height 0);
// 30000 when x or z lies outside 0..128000.
float GetCellPlaneHeightAt(const hxgl::S_VECTOR4* point, const StageLayout* layout);

// --- the collision world ---

// The highest walkable stage surface below the point: a ray cast down from
// 50 above it (never from below 0) to 0 through the height visitor. It
// runs only where the active layout marks collision surfaces within one
// 100-unit square of the point; a hit counts above 0 with an upward
// normal. The normal and the hit object's group (its owner number) go to
// the outs; 0, the up normal and -1 when nothing counts.
float GetCollisionHeightAt(const hxgl::S_VECTOR4* point, hxgl::S_VECTOR4* outNormal, int32_t* outHitGroup);
// The ceiling above the point: the cell plane of the active layout (30000
// without one), lowered to a downward-facing stage surface between the
// point and it where the battle grid marks the point's cell covered. 30000
// outside the area and on stages 110..139.
float GetTopCollisionHeightAt(const hxgl::S_VECTOR4* point);
// The ground: the higher of the terrain and the collision height. The
// terrain wins only when strictly higher, and then the hit group is -1.
float GetGroundHeightAt(const hxgl::S_VECTOR4* point, hxgl::S_VECTOR4* outNormal, int32_t* outHitGroup);
// The battle grid cell of the point is of kind 5 (split by a surface above
// the ground) and the point lies in its lower part (the cell test answers
// the cell's second code).
bool IsInCoveredGridCell(const hxgl::S_VECTOR4* point);

// --- deployment ---

// The collision ids units of one target may be placed on: ids first ..
// first + count - 1.
struct StageDeployTarget {
  int32_t firstId = 0;
  int32_t count = 0;
};
inline constexpr int32_t kStageDeployTargetCount = 16;
struct StageDeployTargetList {
  int32_t count = 0;  // 0..16
  StageDeployTarget targets[kStageDeployTargetCount];
};

// The highest surface a unit could be placed on at the point's x and z: a
// ray from 30000 down to 0 through the deployment visitor (the kinds 2
// and 3); its height and hit group when it hits above 0, else 0 and -1.
// With `requireDeployable` the object hit must be marked deployable, or
// there is no hit.
float DeployHeightQuery(const hxgl::S_VECTOR4* point, int32_t* outHitGroup, bool requireDeployable);
// DeployHeightQuery's height into the out, and the first target whose ids
// hold the group hit; -1 when nothing of a target was hit, and (height 0)
// for an empty or missing list.
int32_t GetDeployHeightAt(float* outHeight, const StageDeployTargetList* targets, const hxgl::S_VECTOR4* point);
// Whether a unit may stand at the point: inside the area, on a cell whose
// class is not one of the closed ones (3, 7, 11, 13, 14, 15), and either
// on the terrain or on a deployable stage object above it (the first stage
// surface a ray from 30000 meets). The height it would stand at goes to
// the out (0 when it may not), and whether that is the terrain.
bool CanDeployAt(const hxgl::S_VECTOR4* point, bool* outOnTerrain, float* outHeight);
// Whether something may be placed at the point: its 250-unit square is not
// marked closed in the layout, a unit may stand there, and the ceiling is
// at least 1,000 above the point.
bool IsOpenForPlacement(const hxgl::S_VECTOR4* point);
