#pragma once
// CActModuleActionItem: the action of an item lying on the battlefield
// (kind 122), the base of the dropped weapons' action. It has no motion
// nodes: the item pops out, falls, lands and rests; it expires unless told
// to stay. Actor kinds hold it by value, so its size is part of their
// pool's block size.

#include <cstdint>

#include "game/actor/core/act_module_action_base.h"

// The module's own bits of the action flags.
inline constexpr uint64_t kItemRemove = 0x1;       // set by the pick-up: removed at the next life step
inline constexpr uint64_t kItemFlying = 0x2;       // popped out, not landed yet
inline constexpr uint64_t kItemLanded = 0x4;
inline constexpr uint64_t kItemShowAgain = 0x8;    // dropped weapon: the hide flags go at the next life step
inline constexpr uint64_t kItemNeverExpires = 0x10;
inline constexpr uint64_t kItemAttracted = 0x20;

// The action time after which an item that may expire is removed.
inline constexpr float kItemLifeTime = 3600.0f;

class CActModuleActionItem : public CActModuleActionBase {
 public:
  CActModuleActionItem() = default;
  ~CActModuleActionItem() override;
  // Times to 0; flying when the spawn gave a move direction; never expires
  // in the gallery displays or for the special item.
  void Setup() override;
  // The frame step, held at 0 while the game mode stops the items.
  void AdvanceTime(float ticks) override;
  // The life step: the time grows, a taken or expired item is removed, a
  // landed flight ends.
  void AdvanceMotion(CActModuleMotionBase* motion) override;
  // The landing check of a flight.
  void Decide(bool eventControl) override;
  // The spin of a resting item: one degree per tick.
  void PositionStageA(CActModulePositionBase* position) override;
  // A landed flight stops every speed and the direction.
  void PositionStageB(CActModulePositionBase* position) override;
  // The flight's travel, or the rest above the ground.
  void PositionStageC(CActModulePositionBase* position) override;
  // The heights, then a flight kept above the ground.
  void AfterCollision(CActModulePositionBase* position) override;
  // On the ground under the spawn point, popping out when flying.
  void PlaceAfterSetup(CActModulePositionBase* position) override;
  // Half gravity while flying.
  void FinishPosition(CActModulePositionBase* position) override;

 protected:
  // The facing source when one is set, else the actor's position module.
  CActModulePositionBase* Active() const { return facingSource != nullptr ? facingSource : position; }
  // The higher of the ground and the grid under the active position.
  float GroundBelow() const;
  // How far above the ground a flight is held and the item rests.
  virtual float FlightFloorOffset() const { return 60.0f; }
  // Whether a flight touches down this step.
  virtual bool Touches(CActModulePositionBase* active) const;
  // Where a resting actor sits.
  virtual void Rest(CActModulePositionBase* active);
  // Out of the group slots, the lane told so the pairs naming it
  // dissolve, then the deletion queued.
  void Remove();
};
