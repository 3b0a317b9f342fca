#pragma once
// CViewModuleFlyThrough (view kind 2): flies a camera along a short
// scripted path and hands the camera back. The eye follows a smooth curve
// through up to eight eye way-points, the target moves in straight lines
// through up to eight target way-points; each way-point first waits its
// delay, then travels to the next one over its duration. When both paths
// are used up, the slot goes back to the kind it came from.
//
// The paths live in the view-module slots (one per slot), so a request
// writes its path before the module exists (RequestFlyThrough).

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/render/view/view_module_base.h"

inline constexpr int32_t kFlyThroughWayPointCount = 8;

struct FlyThroughWayPoint {
  float x = -1.0f;
  float y = -1.0f;
  float z = 0.0f;
  uint16_t delay = 0xffff;     // ticks waited at the point
  uint16_t duration = 0xffff;  // ticks to the next point
};
static_assert(sizeof(FlyThroughWayPoint) == 16);

struct FlyThroughPath {
  FlyThroughWayPoint eye[kFlyThroughWayPointCount];
  FlyThroughWayPoint target[kFlyThroughWayPointCount];
  // The next way-point to take; 8 = none.
  int32_t eyeCursor = kFlyThroughWayPointCount;
  int32_t targetCursor = kFlyThroughWayPointCount;

  // Every entry unused (x and y -1, delay and duration 0xffff), both
  // cursors 8.
  void Reset();
};

// A way-point is in use when its x, y and z are all 0 or more.
bool IsFlyThroughWayPointInUse(const FlyThroughWayPoint& point);
// Fill the first entry not in use; a full path drops the point.
void AddEyeWayPoint(FlyThroughPath* path, const hxgl::S_VECTOR4& point, uint16_t delay, uint16_t duration);
void AddTargetWayPoint(FlyThroughPath* path, const hxgl::S_VECTOR4& point, uint16_t delay, uint16_t duration);
// The target's point t ticks into the segment that starts at the way-point
// before the cursor: a straight line to the next way-point. Where the path
// ends (the cursor past the eighth entry, or at one not in use) the point
// rests on the way-point before the cursor. False, `out` untouched, when
// no segment runs from the cursor (cursor 0, or its way-point not in use).
bool GetTargetPathPoint(const FlyThroughPath& path, float t, hxgl::S_VECTOR4* out);
// The eye's point t ticks into its segment: a cubic spline through the
// neighbouring way-points (mirrored at the ends of the path); the path's
// end and the false result as for the target.
bool GetEyePathPoint(const FlyThroughPath& path, float t, hxgl::S_VECTOR4* out);

class CViewModuleFlyThrough : public CViewModuleBase {
 public:
  // Takes the next way-points whose segments are done.
  void Update() override;
  // Places target and eye on their paths; ends the fly-through when
  // neither segment runs.
  void Apply() override;
  // Finishes the camera; running and waiting segments advance by the step.
  void Commit() override;
  void Enter(uint8_t keepCamera) override;
  // Clears game-mode flag 0x400000 (by request) when it is set.
  void Leave() override;

  hxgl::S_VECTOR4 targetStart{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 targetEnd{0.0f, 0.0f, 0.0f, 1.0f};
  float targetTime = 0.0f;
  float targetDuration = 0.0f;
  hxgl::S_VECTOR4 eyeStart{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 eyeEnd{0.0f, 0.0f, 0.0f, 1.0f};
  float eyeTime = 0.0f;
  float eyeDuration = 0.0f;

 private:
  FlyThroughPath* Path() const;
  void Finish();
};

// Camera flag bit 0 of the fly-through: Enter was asked to keep the camera.
inline constexpr uint32_t kFlyThroughKeptCamera = 0x1;
