#pragma once
// CActPairLv1RideUnit (pair kind 6): a rider (the first actor) on a mount
// (the second): a horse-like mount (kinds 46, 47, 48, 90) or an operated
// machine (kind 44).
//
// The mount's rider link is this pair's record: Setup writes it, Release
// clears it. The link is a handle (the vehicle's rider, the arms' operator),
// so a rider released before the pair is dissolved reads as none at once;
// the pair then meets a null first actor (the release unlinks it) and ends.
//
// The set-up, the release, the state flags of the pre-action step with the
// burst flag, the action's hold on the mount's position module, the
// carried position and rotation, the heights and contact test, the rider
// model hung on the mount's and scaled against the mount's size, the
// shared visibility, the end test and the dismount's model reset are here,
// as are a player's riding ability on a horse-like mount and the machine's
// operated aim, its player's control and display and the operator's step
// off beside it.

#include <cstdint>

#include "game/actor/core/act_pair_base.h"

class CActDataBase;
class CActModulePositionBase;

// The size class (byte 16) of edit mount record `mount` (0..199); -1 for a
// number outside the records or without the edit records.
int32_t GetMountSizeClass(int32_t mount);
// The scale of a mount size class 0..11 in x; 1.0 for any other class (a
// mount of no known size leaves its rider as it is).
float MountSizeScale(int32_t sizeClass);

inline constexpr int32_t kRidePairKind = 6;
inline constexpr uint32_t kRidePairAttached = 0x2;  // rider model hung on the mount
inline constexpr uint32_t kRidePairInert = 0x10;    // the mount had a rider: the pair does nothing

class CActPairLv1RideUnit : public CActPairBase {
 public:
  CActPairLv1RideUnit() = default;
  ~CActPairLv1RideUnit() override = default;

  void Setup() override;            // 1
  void Release() override;          // 2: the dismount
  void StepPreAction() override;    // 14: the rider's flags; an inert pair's rider is reset
  void StepAction() override {}     // 15
  void StepLateModel() override {}  // 16
  void StepPrePhysics() override;   // 17: the rider onto the mount
  void StepPostCollision() override;  // 18: the rider's model on the mount's
  void StepFinish() override;        // 19: the rider's contacts and heights
  void StepModel() override;       // 20: shown together
  void StepLateFinish() override {}  // 21
  bool PostUpdate() override;        // 22: ends once the rider left riding

  bool IsInert() const { return (flags & kRidePairInert) != 0; }
  // The horse-like mount's burst counter has reached its vehicle record's
  // count (at most 500); false for other mounts and without a record.
  bool IsMountBurstFull() const;
  // The mount's node the rider's model hangs on: the mount status's model
  // attribute for a machine or a horse-like mount, 0 for other mounts.
  int32_t GetMountAttachNode() const;

  // The rider's bearing around a kind-44 mount, relative to its heading.
  // The dismount puts the rider back on that side.
  float angleOffset = 0.0f;
  // The mount's position module handed to the rider's action until the
  // pre-physics step; null while the action holds none of the pair's.
  CActModulePositionBase* handedPosition = nullptr;

 private:
  // The operator put beside the machine at its bearing, facing as the
  // machine does.
  void StepOffMachine(CActDataBase* rider, CActDataBase* machine) const;
};
