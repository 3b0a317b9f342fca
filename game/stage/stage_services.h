#pragma once
// What the stage's object code needs from the libraries above it: the
// views' camera positions, the gimmick parts' collision, the flag designs,
// the gimmicks' restart and the placement of timed objects. Every member
// defaults to a do-nothing answer (no camera, no collision made, nothing
// placed). No owner installs them yet; their owners are the camera slots
// (positions), the gimmick part services (collision), the banner code (flag
// designs), the gimmick set (restart), the stage collision world (placing)
// and the event scenes (the demo event test).
// Tests install fakes through ScopedServices.

#include <cstdint>

#include "engine/core/math/vector4.h"

struct StageObjectEntry;
struct StageObjectGroup;
struct StageTimedObjectSlot;

struct StageServices {
  // View v's (0 or 1) camera position; false when the view has none.
  bool (*viewPosition)(int32_t view, hxgl::S_VECTOR4* out) = [](int32_t, hxgl::S_VECTOR4*) { return false; };
  // Split-screen play: view 1 sees the stage too.
  bool (*secondViewInUse)() = [] { return false; };
  // A part's collision made (true when it has it afterwards) or released.
  bool (*createPartCollision)(StageObjectEntry* part) = [](StageObjectEntry*) { return false; };
  void (*releasePartCollision)(StageObjectEntry* part) = [](StageObjectEntry*) {};
  // The object's flag design after the level-of-detail pass.
  void (*applyObjectFlagDesign)(StageObjectGroup* group) = [](StageObjectGroup*) {};
  // Every placed gimmick of the active set started again.
  void (*restartGimmicks)() = [] {};
  // A demo event of type 6 runs (the event scenes' IsDemoEventType6).
  bool (*isDemoEventType6)() = [] { return false; };
  // Places a timed object against the stage; false when it cannot stand.
  bool (*placeTimedObject)(StageTimedObjectSlot* slot) = [](StageTimedObjectSlot*) { return false; };
};

const StageServices& GetStageServices();
// Installs `services` (null: the do-nothing set); they must outlive their
// use.
void InstallStageServices(const StageServices* services);
