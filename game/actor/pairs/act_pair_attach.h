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
// holder's model, which goes with the holder. The event scene's effects
// addressed to the holder play on the object while its model lives and are
// taken down once it is gone.
//
// CActPairLv1AttachWeapon (pair kind 0) binds a unit to the weapon actor of
// one slot of its weapon set: the weapon takes its holder, weapon id,
// variant, node and costume at set-up, hangs on the node the weapon attach
// table gives the slot, and shows the effect of the holder's weapon-effect
// added state. Release deletes the weapon. Still to come for kind 0: the
// weapon's own motion (the weapon data's motion references and the
// holder's weapon motion await the motion library).
//
// CActPairLv1AttachWeaponActor (pair kind 1) does the same for the weapon
// of an event actor: its model and weapon come from the event actor's
// character and weapon tables when the actor takes part in the running
// event scene, else model, node and weapon from the event scene's weapon
// lists; it plays the event scene's effects as the event object does. A
// taking-part actor's node waits for a weapon data record of the chosen
// model: the weapon model list keeps model files and slots, not records.
// Its weapon's own motion waits with kind 0's.

#include <cstdint>

#include "game/actor/pairs/act_pair_stepless.h"

class CActModuleModelBase;
struct WeaponAttachEntry;

inline constexpr int32_t kAttachWeaponPairKind = 0;
inline constexpr int32_t kAttachWeaponActorPairKind = 1;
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
  // The event scene's effects addressed to the holder: played on the held
  // model while its model objects exist, else stopped.
  void StepEventEffects();
  // The held weapon out of its group slot, its pairs released and the
  // weapon deleted.
  void DeleteHeldWeapon();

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
  void StepLateFinish() override { StepEventEffects(); }   // 21
  bool PostUpdate() override { return false; }             // 22

  int32_t node = -1;  // the holder's node; 22 after Setup
};

class CActPairLv1AttachWeaponActor : public CActPairAttachBase {
 public:
  CActPairLv1AttachWeaponActor() = default;
  ~CActPairLv1AttachWeaponActor() override = default;

  // The event weapon set-up: node and weapon id from the holder's tables
  // or the event scene's lists, then the weapon starts on the holder's
  // clock. A holder whose model id is out of range or whose resources the
  // loader refuses leaves the weapon as it is.
  void Setup() override;                                   // 1
  void Release() override;                                 // 2: the weapon deleted
  void SetAttachSlot(int32_t s) override { variant = s; }  // 8
  void StepAction() override { FollowStepTime(); }         // 15
  void StepPostCollision() override { BindModelAtNode(node); }  // 18
  void StepModel() override { ShareVisibility(); }         // 20
  void StepLateFinish() override { StepEventEffects(); }   // 21
  bool PostUpdate() override { return false; }             // 22

  int32_t variant = -1;  // the model variant 0..7
  int32_t node = -1;     // the holder's node
};

// The model id of an event actor's weapon: by the holder's weapon type
// from table A or C, or by its chara type from table B or D, as the actor
// system's mode flags (0x4, 0x8) and the holder's chara type and spawn
// parameter choose; -1 when the chosen table has none.
int32_t ChooseEventWeaponModelId(int32_t weaponType, int32_t charaType, int32_t spawnParam, uint32_t systemFlags);
// The first of the four attach entries of the weapon data record's row
// whose variant (0..7) is `variant`; false, out untouched, without one.
bool FindEventWeaponEntry(const uint8_t* weaponData, int32_t variant, WeaponAttachEntry* out);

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
