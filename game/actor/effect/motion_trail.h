#pragma once
// The trail of the running motion: the first added state of kind 28 of a
// motion-node action carries its record (bytes 7 and 8 the effect id's
// hundreds and units, 9 the type, 10 the model bone, 11 the scale in
// percent). Read by the human effect module for body trails and by the
// weapon attachment pair for weapon trails.

#include <cstdint>

class CActModuleActionBase;

inline constexpr int32_t kTrailAddedStateKind = 28;
inline constexpr int32_t kBodyTrail = 0;
inline constexpr int32_t kWeaponTrail = 1;

// Without a trail: effect -1, bone -1, scale 1.0, type -1 (neither test
// holds).
struct MotionTrail {
  int32_t effect = -1;
  int32_t type = -1;
  int32_t bone = -1;
  float scale = 1.0f;
};

// The action's trail; the empty trail for an action without one (or one
// that is not a motion-node action).
MotionTrail GetMotionTrail(CActModuleActionBase* action);
inline bool IsBodyTrail(const MotionTrail& trail) { return trail.type == kBodyTrail; }
inline bool IsWeaponTrail(const MotionTrail& trail) { return trail.type == kWeaponTrail; }
