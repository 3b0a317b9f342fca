#pragma once
// The units' waypoint steering: the next point (and the area it lies in)
// a unit walks to in a straight line on its way to a goal point in a goal
// area. Chosen on three levels: the area route (the next area on the
// cheapest way), the passage between two areas (a crossing cell, or a
// spawn spot such as a gate that joins them) and the free 250-unit coarse
// cells of the occupancy bitmap, on which straight lines and openings are
// searched.
//
// Sections: cells and lines, areas and spots, the waypoint.
//
// Threads: the thread that steps the battle frame (the unit step).

#include <cstdint>

#include "engine/core/math/vector4.h"

struct BehaviourContext;
struct SpawnSpot;
struct UnitRuntimeRecord;

// Flag bits of UnitRuntimeRecord::flags the steering reads or writes
// (bits 3 and 4, the fine and coarse destinations, are the unit step's).
inline constexpr uint32_t kUnitNoWayFound = 1u << 6;
// Set by the unit step while the unit stands on a stage surface
// (UpdateUnitSurfaceFlag); the formation kinds read it as their hold request.
inline constexpr uint32_t kUnitOnSurface = 1u << 16;
inline constexpr uint32_t kUnitPassingSpot = 1u << 30;
// Second flag word: the unit takes no spawn spot on its way.
inline constexpr uint32_t kUnitSkipsSpots = 1u << 15;
// No stage surface.
inline constexpr int32_t kNoStageSurface = 999;

// A waypoint: where to walk next, and the area it is taken in.
struct UnitWaypoint {
  hxgl::S_VECTOR4 point;
  int32_t area;
};

// ---------------------------------------------------------- cells and lines

// Whether coarse cell (column, row) is closed to a walk between areas a
// and b: in a cell two areas share (grid kind 5), closed unless one of
// its areas is a or b, then when occupied; elsewhere when the stage blocks
// it or it is occupied. A cell outside the 512 x 512 lattice is closed.
bool IsCoarseCellBlockedForAreas(int32_t column, int32_t row, int32_t areaA, int32_t areaB);
// Whether the coarse line between two cells is open for areas a and b:
// both ends, then every cell a step along the longer axis (the other
// coordinate moved by the slope, truncated after adding 0.5).
bool IsLineWalkable(int32_t column0, int32_t row0, int32_t column1, int32_t row1, int32_t areaA, int32_t areaB);
// IsLineWalkable between the coarse cells of two world points.
bool IsLineWalkableBetween(const hxgl::S_VECTOR4& from, const hxgl::S_VECTOR4& to, int32_t areaA, int32_t areaB);
// Open for a walk inside one area: the coarse cell's grid cell names the
// area as one of its two, and the cell is not unavailable for it.
bool IsCellOpenForArea(int32_t column, int32_t row, int32_t area);

// The scans over the coarse cells that look for a way past a closed cell.
// "Free" is not IsCoarseCellBlockedForAreas for the two areas (strict);
// the relaxed forms ask IsCellOpenForArea for one area and stop at the
// first cell whose grid cell is not of that area. A cell outside the
// lattice ends every scan.
//
// The first free cell of a row (column) from `from` to `to`, both
// included, either direction: its column (row); -1 when none.
int32_t ScanRowForFree(int32_t row, int32_t from, int32_t to, int32_t areaA, int32_t areaB);
int32_t ScanColumnForFree(int32_t column, int32_t from, int32_t to, int32_t areaA, int32_t areaB);
int32_t ScanRowForFreeRelaxed(int32_t row, int32_t from, int32_t to, int32_t area);
int32_t ScanColumnForFreeRelaxed(int32_t column, int32_t from, int32_t to, int32_t area);
// On the line from (c0, r0) toward (c1, r1): the nearest free cell, in the
// row (column) of its first closed cell and at most 5 cells to either
// side (the goal's side first at equal reach), that (c0, r0) reaches in a
// free straight line. `strict` picks the two-area test, else the relaxed
// one for areaA. False when the line is free or no opening is found.
bool FindRowOpening(int32_t c0, int32_t r0, int32_t c1, int32_t r1, int32_t areaA, int32_t areaB, bool strict,
                    int32_t* column, int32_t* row);
bool FindColumnOpening(int32_t c0, int32_t r0, int32_t c1, int32_t r1, int32_t areaA, int32_t areaB, bool strict,
                       int32_t* column, int32_t* row);
// The first cell of the line toward the goal when free, else the free one
// of its two neighbours across the line (the goal's side first).
bool ScanLineForOpening(int32_t c0, int32_t r0, int32_t c1, int32_t r1, int32_t areaA, int32_t areaB, bool strict,
                        int32_t* column, int32_t* row);
// Past a closed run on the line from (c0, r0) toward (c1, r1): from the
// cell before its first closed cell, along the run's edge toward the run's
// end nearer the goal, the first edge cell whose cell across the run is
// free, when (c0, r0) reaches it in a free straight line. False when the
// line is free, the edge closes first or no end is found.
bool FollowBlockEdge(int32_t c0, int32_t r0, int32_t c1, int32_t r1, int32_t areaA, int32_t areaB, int32_t* column,
                     int32_t* row);
bool FollowBlockEdgeRelaxed(int32_t c0, int32_t r0, int32_t c1, int32_t r1, int32_t area, int32_t* column,
                            int32_t* row);
// The marches of FollowBlockEdge: from `fromRow` (exclusive) one row at a
// time by `step` down column `edgeColumn` while its cells are free, to the
// first row whose cell in `blockedColumn` is free; -1 when the edge closes
// or the lattice ends first. MarchBlockColumns is the same along a row.
// `strict` picks the two-area test, else the relaxed one for areaA.
int32_t MarchBlockRows(int32_t edgeColumn, int32_t blockedColumn, int32_t fromRow, int32_t step, int32_t areaA,
                       int32_t areaB, bool strict);
int32_t MarchBlockColumns(int32_t edgeRow, int32_t blockedRow, int32_t fromColumn, int32_t step, int32_t areaA,
                          int32_t areaB, bool strict);
// Where unit `unit` stands inside coarse cell (column, row): one of 49
// places of a 7 x 7 pattern 25 apart around the cell's centre (y 0, w 1).
// Returns unit / 49.
int32_t CellPlacePoint(int32_t column, int32_t row, int32_t unit, hxgl::S_VECTOR4* out);

// --------------------------------------------------------- areas and spots

// True when either area is 128 or more; false when a = b; true when a has
// no link slot toward b; else whether the link's open byte is 0.
bool IsLinkClosedBetween(int32_t a, int32_t b);
// Whether the point (inside the battle world) lies in `area` (1..127):
// one of the two areas of its grid cell (GetCellAreasAt).
bool IsPointInArea(const hxgl::S_VECTOR4& point, int32_t area);
// In the stage-surface mode (game-mode flag 0x4000; else false): whether
// the area of the cell under the reference point of grid cell (x, z)'s
// main area is closed (state 5).
bool IsCellInState5Area(int32_t x, int32_t z);
// The stage surface under a point, kNoStageSurface for none; and whether a
// surface is of kind 2 (one a unit may not walk off toward another area).
int32_t FindSurfaceUnder(const hxgl::S_VECTOR4& point);
bool IsSurfaceKind2(int32_t surface);
// The first flagged live spawn spot whose area byte is a and second area
// byte b: its index, its position into `out`; -1 when none.
int32_t FindSpotBetweenAreas(const SpawnSpot* spots, hxgl::S_VECTOR4* out, int32_t a, int32_t b);
// The spawn spot between the unit's area and the next area toward
// `goalArea` (table B for an army with flag 0x800 or a unit of kind 6,
// else table A): its index with its position and the unit's area as the
// waypoint; -1 when the next area is the unit's own or none.
int32_t FindSpotRouteStep(BehaviourContext* context, UnitWaypoint* out, int32_t goalArea);

// ----------------------------------------------------------------- the waypoint

// The route step. True when `out` is final (a spot's position, or the
// unit's own position when there is no way on); false when `out` is a
// route-level waypoint the direct step is to steer toward.
// `crossingClosed` reports a crossing cell whose link mask lacks the link.
bool PlanRouteWaypoint(BehaviourContext* context, const hxgl::S_VECTOR4& goal, int32_t goalArea, UnitWaypoint* out,
                       bool* crossingClosed);
// The straight or scanned way from the unit toward `goal` on the coarse
// cells; true when the goal itself is the waypoint because nothing nearer
// was found or the unit's own cell is closed.
bool ChooseDirectWaypoint(BehaviourContext* context, UnitWaypoint* out, const hxgl::S_VECTOR4& goal, int32_t goalArea,
                          bool strict);
// The next waypoint of the context's unit toward `goal` in `goalArea`;
// always fills `out`. A unit on a kind-2 surface whose goal is in another
// area or off every surface stays where it is.
bool ComputeNextWaypoint(BehaviourContext* context, const hxgl::S_VECTOR4& goal, int32_t goalArea,
                         UnitWaypoint* out);
