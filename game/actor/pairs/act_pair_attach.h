#pragma once
// The pairs that carry a held thing on another actor's model: the first
// actor (the holder) leads, the second (the held thing) follows its step
// time, its visibility and view distances, and hangs on a node of its
// model.
//
// CActPairAttachBase holds those shared steps. CActPairLv1AttachEventObjectActor
// (pair kind 16) hangs an event object on node 22 of an event actor; the
// object outlives its pair, and the pair ends only through a release
// request, mostly the holder's deletion: the object is then taken off the
// holder's model, which goes with the holder. Still to come for kind 16: the event scene's effect requests
// played on the object and stopped again (the event scene keeps no request
// lists yet).
//
// CActPairLv1AttachWeapon (pair kind 0) binds a unit to the weapon actor of
// one slot of its weapon set: the weapon takes its holder, weapon id,
// variant, node and costume at set-up, hangs on the node the weapon attach
// table gives the slot, and shows the effect of the holder's weapon-effect
// added state. Release deletes the weapon. Still to come for kind 0: the
// weapon's own motion, the element pick of the signal effects, the edit
// soldier of the army weapon; and the event actor's weapon (kind 1),
// which reads the event scene.

#include <cstdint>

#include "game/actor/pairs/act_pair_stepless.h"

class CActModuleModelBase;

inline constexpr int32_t kAttachWeaponPairKind = 0;
inline constexpr int32_t kAttachEventObjectPairKind = 16;
inline constexpr int32_t kEventObjectNode = 22;
inline constexpr uint32_t kAttachPairBound = 0x2;  // the held model hangs on the holder's model
inline constexpr uint32_t kAttachPairStateEffect = 0x20;  // kind 0: the added-state effect runs
// The army weapon: its costume follows the holder's army.
inline constexpr int32_t kArmyWeaponId = 4941;

class CActPairAttachBase : public CActPairStepless {
 public:
  bool IsBound() const { return (flags & kAttachPairBound) != 0; }

 protected:
  // The held thing's action runs on the holder's clock: its previous step
  // takes its current one, its current step the holder's.
  void FollowStepTime();
  // Shown exactly when the holder is, at the holder's view distances.
  void ShareVisibility();
  // The held model hung on the holder's model at `node` once the holder's
  // model objects exist, hung again after the holder's model was reloaded,
  // and counted unbound once the holder's model objects are gone.
  void BindModelAtNode(int32_t node);
  // The held model taken off the holder's model when it still follows it,
  // also after the holder has gone.
  void Unbind();

  CActModuleModelBase* hungOn = nullptr;  // the model the held one was hung on
};

class CActPairLv1AttachEventObjectActor : public CActPairAttachBase {
 public:
  CActPairLv1AttachEventObjectActor() = default;
  ~CActPairLv1AttachEventObjectActor() override = default;

  void Setup() override;                                   // 1
  void Release() override { Unbind(); }                    // 2: the object stays
  void StepAction() override { FollowStepTime(); }         // 15
  void StepPostCollision() override { BindModelAtNode(node); }  // 18
  void StepModel() override { ShareVisibility(); }         // 20
  bool PostUpdate() override { return false; }             // 22

  int32_t node = -1;  // the holder's node; 22 after Setup
};

class CActPairLv1AttachWeapon : public CActPairAttachBase {
 public:
  CActPairLv1AttachWeapon() = default;
  ~CActPairLv1AttachWeapon() override = default;

  // The weapon takes its holder's weapon id, the slot's variant and node,
  // its costume, and starts; then the holder's clock.
  void Setup() override;                                   // 1
  // The added-state effect stopped, the weapon out of its group slot, its
  // pairs released and the weapon deleted.
  void Release() override;                                 // 2
  // `data` is the weapon data record (byte 3: the attach-table row),
  // `value` the weapon-set slot 0..3.
  void SetAttachData(const void* data, int8_t value) override;  // 5
  void StepAction() override { FollowStepTime(); }         // 15
  // The weapon row's bone adjustments while the holder's aura shows, and
  // the weapon's aura request with them.
  void StepLateModel() override;                           // 16
  void StepPostCollision() override { BindModelAtNode(AttachNode()); }  // 18
  // The chain reach to the holder's weapon target, then the grip slide of
  // a weapon whose row asks for it: the weapon's bones moved along its
  // axis to meet the holder's hand (node 35).
  void StepFinish() override;                              // 19
  // Visibility and view distances; a holder of weapon type 68 shows as
  // many of the weapon's drawn forms as it has counted attack objects.
  void StepModel() override;                               // 20
  // The holder's signal effects on the weapon, then the effect of the
  // holder's weapon-effect added state, started, swapped
  // or stopped as the state comes, changes and goes.
  void StepLateFinish() override;                          // 21
  bool PostUpdate() override { return false; }             // 22

  // The holder node of the slot's attach-table entry; -1 without one.
  int32_t AttachNode() const;

  const uint8_t* weaponData = nullptr;
  int32_t slot = -1;
  int32_t stateEffect = -1;

 private:
  void StopStateEffect();
};
