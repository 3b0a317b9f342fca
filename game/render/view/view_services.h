#pragma once
// ViewServices: what the camera view modules ask of the stage, the
// collision world, the battle, the screens and the actor manager parts that
// do not exist yet, in one set. The shell installs it at start-up
// (InstallGameServices) once those owners exist; tests install fakes
// through ScopedServices (tests/support/scoped_services.h). Every member
// starts as the answer the cameras meet without its owner: flat ground at
// height 0, nothing in the way, no ceiling below 30,000, no focus actor, no
// second player, no model shown. "Awaits" names the owner not built yet.
//
// What the actor core already answers (positions, anchors, handles, action
// tests) the modules read from it directly.

#include <cstdint>

#include "engine/core/math/vector4.h"

struct ViewServices {
  // ---- stage (awaits the stage root and its active set)
  // The terrain height under a point inside the stage area (0..30,000),
  // 0 outside (GetTerrainHeightAt).
  float (*terrainHeightAt)(const hxgl::S_VECTOR4* point) = [](const hxgl::S_VECTOR4*) { return 0.0f; };
  // The stage's 16-bit height grid at a point when the settings enable it;
  // false (out untouched) where there is none (GetStageGridHeightAt).
  bool (*stageGridHeightAt)(const hxgl::S_VECTOR4* point, float* out) = [](const hxgl::S_VECTOR4*, float*) {
    return false;
  };
  // The highest collision surface above a point; 30,000 where there is none
  // (GetTopCollisionHeightAt).
  float (*topCollisionHeightAt)(const hxgl::S_VECTOR4* point) = [](const hxgl::S_VECTOR4*) { return 30000.0f; };
  // The active layout's wall grid walked from `from` towards `to` with 4
  // steps per cell and the tolerance 1.1920929e-5 (TraceStageGridSegment on
  // GetCurStageSetSlot0): true at a wall, with the meeting point and the
  // wall's horizontal normal.
  bool (*traceStageWalls)(const hxgl::S_VECTOR4* from, const hxgl::S_VECTOR4* to, hxgl::S_VECTOR4* hit,
                          hxgl::S_VECTOR4* normal) =
      [](const hxgl::S_VECTOR4*, const hxgl::S_VECTOR4*, hxgl::S_VECTOR4*, hxgl::S_VECTOR4*) { return false; };

  // ---- collision world (awaits the actors' collision world)
  // A ray from `from` towards `to` through the collision world with the
  // kind mask 0x80c and the camera visitor (CastRayBetween with
  // CCameraVisitor): true when it hit an object (index 0..1,023), with the
  // hit point and the surface normal.
  bool (*castCameraRay)(const hxgl::S_VECTOR4* from, const hxgl::S_VECTOR4* to, hxgl::S_VECTOR4* hit,
                        hxgl::S_VECTOR4* normal) =
      [](const hxgl::S_VECTOR4*, const hxgl::S_VECTOR4*, hxgl::S_VECTOR4*, hxgl::S_VECTOR4*) { return false; };

  // ---- actor manager records not built yet (awaits the actor manager's
  // focus, time-scale and siege-weapon records)
  // The handle of the actor the battle focuses for a player (a duel or an
  // encounter); -1 none.
  int32_t (*focusActorHandle)(int32_t player) = [](int32_t) -> int32_t { return -1; };
  // 0 or 1 when the focused actor belongs to player 1 or 2, else -256
  // (GetFocusActorPlayerIndex).
  int32_t (*focusActorPlayerIndex)() = [] () -> int32_t { return -256; };
  // Multiplies the actors' per-frame time scale of this frame.
  void (*scaleActorTimeScale)(float factor) = [](float) {};
  // The player's character's height scale, around 1.0 from its model and
  // officer data (GetUnitActorHeightScale).
  float (*unitActorHeightScale)(int32_t player) = [](int32_t) { return 1.0f; };
  // The height of actor 0's model placement point (the model-viewer scenes'
  // framing); 0 without actor 0.
  float (*leadActorPlacementHeight)() = [] { return 0.0f; };

  // ---- battle (awaits the battle scene)
  // The battle has a second human player.
  bool (*battleHasSecondPlayer)() = [] { return false; };

  // ---- screens (awaits the model-display record of the viewer screens)
  // What the screen's model-display record shows (GetModelDisplayKind): 0
  // an officer, 1..4 entries of the other tables, 5 nothing; and its mode
  // word.
  int32_t (*modelDisplayKind)() = []() -> int32_t { return 5; };
  int32_t (*modelDisplayMode)() = []() -> int32_t { return 0; };
};

// The set in place: the installed one, else the defaults.
const ViewServices& GetViewServices();
// Null puts the defaults back. The set must outlive its installation.
void InstallViewServices(const ViewServices* services);
