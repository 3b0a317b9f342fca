#pragma once
// The attack pairs that bind an attacker (the first actor) to an object its
// attack put into the world (the second):
// - CActPairLv1SimpleSSAttack (kind 7): a projectile-like object kept tied
//   to its owner, placed at its spawn point and counted in its enclosures;
// - CActPairLv1PairBlowObject (kind 4): a blown-away object that another
//   actor carries, throttled so that few of them are active in one frame;
// - CActPairLv1SSAttack (kind 5): a launched object: lobbed or arced to its
//   target point and paired with the actors it is meant to hit;
// - CActPairLv1PairObject (kind 3): an object its owner places every frame
//   (carried, swung or held at an offset), let go when the owner lets go.
// Each reads its definition as table[row] of the table its creation
// request passed, keeps its object in the owner's attack-object list and
// deletes the object when the pair ends.
//
// Still to come (they read action, position and collision state the
// modules do not keep yet): for the placed object its placement data
// along its action's progress, its visual position raised by its action's
// lift, a carried object's lift, the touch effect and the weapon collision
// column; for all, the motion-node link of the action step (the owner's
// linked node list), the return to the owner's hand, the separation and
// the contact marks of the finish step, and the carrier's countdown that
// holds a blown object.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/actor/pairs/act_pair_stepless.h"

struct AttackObjectDef;

inline constexpr int32_t kObjectPairKind = 3;
inline constexpr int32_t kBlowObjectPairKind = 4;
inline constexpr int32_t kSSAttackPairKind = 5;
inline constexpr int32_t kSimpleSSAttackPairKind = 7;

// The blown objects that may become active in one frame.
inline constexpr uint32_t kBlowBudgetPerFrame = 34;
// The frames an object rests after an active one.
inline constexpr uint32_t kBlowRestFrames = 2;

// What the attack pairs share: the object's handle and the definition.
class CActPairAttackObject : public CActPairStepless {
 public:
  void SetDefinition(const void* table, uint16_t id) override;  // 3: table and row
  bool MatchesDefinitionId(int32_t id) override;                // 11: the row

  // table[row]; null without a table or row record.
  const AttackObjectDef* Definition() const;

  uint32_t partnerHandle = 0xFFFFFFFFu;
  const AttackObjectDef* const* definitions = nullptr;
  uint32_t definitionId = 0;

 protected:
  // The set-up of every attack pair: the object's handle, the group's
  // limit (the oldest objects of the group over it deleted), the list and
  // the owner's counter.
  void SetupObject();
  // The object out of the list and the counter, deleted while it lives,
  // the definition forgotten.
  void ReleaseObject();
  // The definition's enclosure families: A by the second flags, and for
  // kind 7 the marker hand-over, B, C and D.
  void RegisterEnclosures(bool allFamilies);
  // Collision flag 0x2 on the object when the definition asks for it.
  void MarkObjectCollision();
  // The object's status point at the owner's spawn point.
  void PlaceAtSpawnPoint();
  // The object follows the owner's motion node that carries its group:
  // action flag 0x10 and the node's number; a clone owner's master's
  // node, when one carries the group, wins over the owner's.
  void LinkToOwnerNode();
};

class CActPairLv1SSAttack : public CActPairAttackObject {
 public:
  CActPairLv1SSAttack() = default;
  ~CActPairLv1SSAttack() override = default;

  void Setup() override { SetupObject(); }      // 1
  void Release() override { ReleaseObject(); }  // 2
  // The node link; with enclosure family A only after an enclosure of
  // the owner in the previous frame.
  void StepAction() override;                   // 15
  // The spawn point, then once: collision flag, lob and arc speed scales,
  // the damage pairs with the owner's target and the nearer player.
  void StepPrePhysics() override;               // 17
  bool PostUpdate() override;                   // 22: enclosure A, false
};

class CActPairLv1SimpleSSAttack : public CActPairAttackObject {
 public:
  CActPairLv1SimpleSSAttack() = default;
  ~CActPairLv1SimpleSSAttack() override = default;

  // The shared set-up; the object's action flag 0x80 when the
  // sub-definition row asks for it.
  void Setup() override;                        // 1
  void Release() override { ReleaseObject(); }  // 2
  void SetSubDefinition(uint16_t id) override { subDefinitionId = id; }  // 4
  void StepAction() override { LinkToOwnerNode(); }                       // 15
  // The spawn point every step when asked; the collision flag once.
  void StepPrePhysics() override;               // 17
  bool PostUpdate() override;                   // 22: the enclosure work, false

  uint32_t subDefinitionId = 0;
};

class CActPairLv1PairBlowObject : public CActPairLv1SimpleSSAttack {
 public:
  CActPairLv1PairBlowObject() = default;
  ~CActPairLv1PairBlowObject() override = default;

  void Setup() override;                        // 1: then restFrames 0
  // True for the live actor that carries the object.
  bool IsHeldBy(CActDataBase* actor) override;  // 13
  // The node link, then the throttle: the object rests (status flag
  // 0x1000) unless the frame's blow budget lets it be active.
  void StepAction() override;                   // 15
  // Once: the object onto its carrier, its velocity from the move.
  void StepPrePhysics() override;               // 17
  // Ends without an owner in the table, a carrier, a height below the
  // lift or a carrier that left its carrying state.
  bool PostUpdate() override;                   // 22

  uint32_t restFrames = 0;
};

class CActPairLv1PairObject : public CActPairAttackObject {
 public:
  CActPairLv1PairObject() = default;
  ~CActPairLv1PairObject() override = default;

  // The object marked placed and put on its owner's clock, then the shared
  // set-up; a riding owner's mount gives the offsets up and ahead.
  void Setup() override;                                   // 1
  void Release() override;                                 // 2: then distance and offsets 0
  void SetDistance(float value) override { distance = value; }  // 9
  // The let-go: the object's action flag 0x8 and status flag 0x1000 once
  // the owner let it go; then the node link.
  void StepAction() override;                              // 15
  // The object at its owner: the definition's offsets (not for a carried
  // object) and the mount offsets turned by the owner's heading, its
  // heading, a carried object's weight, its orbit, the ground it stands on
  // (probed on the first step), and its velocity.
  void StepPrePhysics() override;                          // 17
  void StepModel() override;                               // 20: shown with its owner, on its model
  bool PostUpdate() override { return false; }             // 22

  float distance = 0.0f;
  int16_t mountOffsetY = 0;
  int16_t mountOffsetZ = 0;

 private:
  // The orbit's turn 0..1 this frame: the object's own, or its place among
  // the owner's evenly spread orbiters.
  float OrbitTurn() const;
};

// A carried object's weight: the owner's object weight, doubled when the
// definition asks for it, at most 3.
float CarriedObjectWeight(CActModuleActionBase* ownerAction, const AttackObjectDef* def);

// The ground of a placed object at `point`: the higher of the terrain and
// the collision surfaces probed from 100 above it, within 0..30,000; 0
// outside the stage area.
float ProbePlacedObjectGround(const hxgl::S_VECTOR4& point);

// One throttle step of a blown object that is not held: true when the
// object rests this frame. A resting object counts its rest down; one that
// has rested takes a place of the frame's budget (and rests the next two
// frames) while the budget lasts.
bool StepBlowThrottle(uint32_t* restFrames, uint32_t* budget);
