#pragma once
// Dynamic objects: stage objects whose gimmick the battle places and drives
// at run time (kind 55 plain, kind 56 a battle object that can be broken,
// such as a camp). IGimmickDynamicBase is what they share with the base
// flags; CGimmickDynamicBase the object itself.

#include <cstdint>

#include "game/stage/gimmick/gimmick_basic.h"

namespace hxgl {
class IMemoryAllocator;
}  // namespace hxgl

class IGimmickDynamicBase : public CGimmickBasic {
 public:
  // Durability, state none, object number 0, every part in its collision
  // group (11 for kind 55, 3 otherwise), hidden and without collision.
  void Attach(StageObjectRecord* owner) override;
  // Runs the effect gimmick the owner carries (kinds 8 and 9), if any.
  void Update(float dt) override;
  // A group the base was given at run time (ownedGroup, made on
  // groupAllocator) is taken down first: its gimmick, when it has one
  // other than this base, back to the constructed values, the group's
  // block given back to its allocator. Then both pointers are cleared and
  // the common reset runs. A group without its allocator is not ours to
  // free and is only forgotten.
  void Reset() override;

  StageObjectGroup* ownedGroup = nullptr;
  hxgl::IMemoryAllocator* groupAllocator = nullptr;
  int32_t objectNumber = 0;  // the battle object id
  // The attached model object's handle (-1 none).
  int32_t modelHandle = -1;
  StageObjectPart* part0 = nullptr;
};

class CGimmickDynamicBase : public IGimmickDynamicBase {
 public:
  enum State : int32_t {
    kIdle = 0,
    kStanding = 1,
    kActive = 2,
    kRemoved = 3,
    kDestroyed = 4,  // becomes 0
    kDisabled = 5,
  };
  static constexpr float kTimerDefault = 2.0f;
  // Played at the object's placement when a battle object is raised.
  static constexpr int32_t kRaiseEffect = 1467;
  static constexpr GimmickKind kKindBattleObject = 56;

  void Attach(StageObjectRecord* owner) override;
  // Its own values back to the constructed ones, then the shared reset.
  void Reset() override;
  bool GetSaveState(GimmickSaveRecord* out) override;
  bool RestoreState(const GimmickSaveRecord* record) override;
  void Update(float dt) override;
  void OnAttacked(int32_t hit, int32_t part) override;
  bool CanBeAttacked() override;
  bool SetState(int32_t state) override;
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;

  float timerDefaults[2] = {kTimerDefault, kTimerDefault};
  uint8_t visible = 0;
  // The value hits are read through (the owner's hit filter 5 refuses
  // attacks of this owner value).
  int32_t filterValue = 0;
  // The battle was told of this loss by the hit that caused it; the
  // destruction step does not tell it again (the battle would count the
  // loss twice). Cleared when the object is raised.
  uint8_t lossReported = 0;
  // The battle's value of the base's slot (GetBaseSlotValue); -1 until the
  // battle gives one.
  int32_t slotValue = -1;

 private:
  bool IsBattleObject() const { return kind == kKindBattleObject; }
  void StopPlainPartEffects();
};

// Placing a dynamic object at run time (the battle puts its bases where the
// battle data says). `MoveDynamicBase`: the owner's position and centre
// and every part's position become the point. `RotateDynamicBase`: the
// owner's and every part's rotation become the quaternion of the Euler
// angles (radians). `RebuildDynamicBaseEntries`: every part's world matrix,
// bounds and collision taken again from its position and rotation. Nothing
// for a gimmick without owner or a null argument.
void MoveDynamicBase(const hxgl::S_VECTOR4* position, IGimmickDynamicBase* base);
void RotateDynamicBase(IGimmickDynamicBase* base, const hxgl::S_VECTOR4* angles);
void RebuildDynamicBaseEntries(IGimmickDynamicBase* base);
