#pragma once
// The damage collisions: the short-lived record that settles one hit of a
// shot on a unit in the damage resolution. Built on the stack for one
// (attacker, target) pair, asked whether the hit counts, then dropped.
//
// The attacker is always a shot (its action the shot action, its current
// row the attack record, never written here); the target a unit with a
// motion-node action, which receives the reaction. Two classes: a shot
// without a master (NoMaster) and a shot whose owner (its master) decides
// the ally rules and command effects (Obj2Unit).
//
// The sides: every actor that attacks has a hostile-side mask (bit s: it
// fights side s), read from the battle data's side records through the
// actor services; a hit counts when the target's side bit is in the mask.
//
// The damage resolution runs on the thread that steps the post-collision
// phase, after the parallel pass; nothing here locks.

#include <cstdint>

#include "engine/core/math/vector4.h"

class CActDataBase;
class CActModuleActionAAD;
class CActModuleActionBase;
class CActModuleActionMotNode;
class CActModulePositionBase;
class CActModuleStatusUnitCommon;
struct ActorRscTables;
struct ActorServices;
struct DamageRecord;

// The added-state kind that makes a unit (or the objects it owns) fight
// everyone.
inline constexpr int32_t kAddedStateFightsAll = 57;
// The side of an actor that is neither a unit nor an object.
inline constexpr int32_t kNeitherSide = 2;

// Row bits the damage collisions read (word A at byte 0, B at 4, D at 80,
// C at 148).
inline constexpr uint32_t kDamageRowTargetsAllies = 0x1;        // B: ally effect
inline constexpr uint32_t kDamageRowRefusedByState15 = 0x10000;  // B
inline constexpr uint32_t kDamageRowHitKind1 = 0x100000;         // B
inline constexpr uint32_t kDamageRowValueEffect = 0x800000;      // B
inline constexpr uint32_t kDamageRowCommandEffect = 0x4000000;   // B
inline constexpr uint32_t kDamageRowAcceptedByNodeBit = 0x10000;  // A
inline constexpr uint32_t kDamageRowKeepsMasterTarget = 0x200;    // A
inline constexpr uint32_t kDamageRowAnySide = 0x8000000;          // D
inline constexpr uint16_t kDamageRowSlows = 0x1;                  // C
inline constexpr uint16_t kDamageRowUnconditional = 0x800;        // C

// The attacker's hostile-side mask: a unit's (kinds 0..46) is its side's
// record mask (sides 0 and 1; another side has none); an object's (kinds
// 107..121) by its side code: 0 none, 1 both sides (3), 2 the two sides
// side 0 does not fight, 3 the sides side 0 fights (SideModeMask), another
// code its owner's mask; an owner of kinds 67..86 (a clone) passes on its
// master's. Other kinds, and an object without an owner, have none.
// The actor's unit Status; null for no actor or an actor of another Status.
CActModuleStatusUnitCommon* DamageUnitStatus(CActDataBase* actor);
// Whether the actor's Status flags mark an officer; false for no actor.
bool IsOfficerActor(CActDataBase* actor);
uint32_t HostileSideMask(CActDataBase* actor);
// The target's side: a unit's side index, an object's owner's (2 without
// one), 2 for every other kind.
int32_t DamageTargetSide(CActDataBase* actor);
// Whether the target's side bit is set in the attacker's hostile-side mask
// (in its complement with `invert`). Before the mask: a unit other than
// the target whose motion-node action holds an added state of kind 57
// fights it; so does an object whose side code is not 0..3 and whose owner
// is not the target, when the owner's action holds such a state or the
// object flies by row 91 with row word B bit 0x100000. A side outside
// 0..31 is never hostile.
bool IsTargetHostile(CActDataBase* attacker, CActDataBase* target, bool invert);

// The shot's hit count is below its row's hit limit (unsigned: a negative
// limit never stops it) and its travelled amount below the row's range.
// False for a shot without a row.
bool HitWindowOpen(const CActModuleActionAAD* shot);
// Whether the target's state takes a hit of the shot: the target's status,
// its current node's flags, its action flags and added states of kinds 23
// and 56, with the row exceptions of row word A bit 0x10000 and the
// special rows 105, 107..109. False for an action that is not a
// motion-node action or a shot without a row.
bool TargetAcceptsHit(CActModuleActionBase* targetAction, const CActModuleActionAAD* shot);
// The shot's hit kind: 1 with row word B bit 0x100000, else 0. (The shot
// carries no node attribute record whose own kind would take the row's
// place: the emission's node-attribute word holds none.) So the kinds 2, 4
// and 7 that other tests ask about never come yet.
int32_t GetHitKind(const CActModuleActionAAD* shot);
// Whether a hit chooses the master's target: never with row word A bit
// 0x200; for hit kind 1, and for hit kind 2 with hit shape kind 3.
bool HitSelectsTarget(const CActModuleActionAAD* shot);
// Whether the actor index is in the shot's hit set (indices past the set
// never are).
bool IsInHitSet(const CActModuleActionAAD* shot, int32_t index);
// The yaw from one point to another, atan2(dx, dz), in (-pi, pi].
float DamageYawBetween(const hxgl::S_VECTOR4& from, const hxgl::S_VECTOR4& to);
// Whether the candidate should replace the master's current target: the
// current one is 1,500 or more away; else, when exactly one of the two is
// an officer (Status bit 31), the candidate when it is; else when the
// current one lies further off the master's facing. False without a
// candidate (or without a current target or master).
bool PreferNewTarget(CActDataBase* current, CActDataBase* master, CActDataBase* candidate);

// Whether the shot's row asks for a target on the ground (row word A 0x4:
// the target's state 2 must hold) and, with row word B 0x8000, answers
// that state 2 does not hold; true otherwise.
bool AttackMatchesTargetQuery2(const CActModuleActionAAD* shot, CActModuleActionBase* targetAction);
// A target of kind 0..31 in none of the states 29, 16, 1 and 0 takes
// combo hits.
bool TargetAcceptsCombo(CActModuleActionBase* targetAction);
// 0, then 0, 1, 5 or 6 for an added state of kind 7, 8, 9 or 10 (the last
// present kind wins).
int32_t GetAddedStateCode(const CActModuleActionMotNode* targetAction);

// The bucket 0..4 the damage resolution settles a pair in: 4 for a shot
// without an owner or with a computer owner (and for a pair whose actors
// are gone); 1 for a player-1 owner, 3 for a player-2 owner, one less for
// an officer target (Status bit 31). An owner that left the table counts
// as none; the shots of row word B 0x100000 with rows 85..95 and 97..121
// also drop their link to it.
int32_t DamagePairBucket(CActDataBase* attacker, CActDataBase* target);
// Lists the frame's queued damage pairs (at most 600) by their index in
// the record, bucket by bucket from 0 to 4, in queue order within a
// bucket; the count written (at most `capacity`).
int32_t OrderDamagePairs(const DamageRecord* record, int16_t* order, int32_t capacity);
// The battle statistics' hit record of a killer and a victim index and,
// for a killer that is a unit (0..149), the reverse record. Nothing for a
// negative index: the statistics count by index.
void RecordHitStatistics(int32_t killer, int32_t victim);

// The action sound a hit plays for the record's hit sound: none (-1)
// outside 0..838; 603 on a victim of kinds 43 and 44; else the hit sound,
// replaced through the weapon sound table of `tables` (kept without
// tables) for an attacker whose object Status names a weapon (0..4,943).
int32_t ChooseHitSound(const ActorRscTables* tables, CActDataBase* attacker, CActDataBase* victim, int32_t hitSound);

// The result record shared by every damage collision (initial values as
// the resolution expects them).
class CActCollideDamageBase {
 public:
  CActCollideDamageBase() = default;
  CActCollideDamageBase(const CActCollideDamageBase&) = delete;
  CActCollideDamageBase& operator=(const CActCollideDamageBase&) = delete;
  virtual ~CActCollideDamageBase() = default;  // 0

  const uint8_t* attackRecord = nullptr;
  int32_t result = -1;   // 2: the reaction is applied; 0: no reaction
  int32_t hitType = -1;  // 0 ordinary, 1 critical, 2 guarded, 3 clash, 4 deflected
  hxgl::S_VECTOR4 spare{0.0f, 0.0f, 0.0f, 1.0f};
  int32_t hitLevel = -1;
  float hitAngle = 6.2831855f;       // target towards the attacker (or owner)
  float relativeAngle = 6.2831855f;  // hitAngle less the target's yaw
  float attackerHeight = 0.0f;
  int32_t reactionIndex = -1;  // 0..27
  float reactionParam1 = 0.0f;
  float reactionParam2 = 0.0f;
  float blowDirection = 6.2831855f;
  float blowScale = 1.0f;
  float damage = 0.0f;
  uint8_t reactionApplied = 0;
};

// A shot without a master hits a unit.
//
// Slots in table order (slot 0 is the destructor). Resolve (slot 1) is the
// resolution's driver. The result: 0 the hit felled the target, 1 it was
// down already, 2 it took the hit and lives.
//
// What a resolved pair does now: the hit tests, the hit effects, the
// angles, a clash (with a master), the guard (reactions 15 and 16, or 14
// and 5 for a guarding target the hit felled) with its input signal, the
// armoured hit (reaction 17, the armour taking the damage first), the
// critical roll, the blow, the hand-over of a reaction, the side effects
// (the master's marks, gauges, attribute states, hit effects and marker,
// spirit), the master's target, hit-stop and stun, the officer notice and
// the player contact. The guard result and the side effects live in
// act_collide_damage_effects.cpp.
//
// What waits, keeping the family's neutral answer until its rule is built:
// - The ordinary and critical hit's reaction from the attack record: the
//   reaction kinds and their parameters A and B (ground, air, guard), the
//   downed target's kind 14 (no Status answers "downed"), the record's
//   hit sound (PlayHitSound waits for it), and for a victim that lives the
//   flinch and forced-stun decision: it has its victim side
//   (IsFlinchSuppressed) but neither the attack action's flinch rule nor
//   the forced stun's chain-index test. The record's layout for these
//   fields is not given yet, so a victim that lives hands no reaction and
//   stores no entry; a felled one gets what ChooseHitReaction decides.
// - Reaction parameter A (the guard parameter, or the air parameters for
//   the state-15 kind 5) for the same reason: the guarded and armoured
//   hits' stored entry is (0, 0, angle, 1), which the next pass resets
//   only when its angle is above 0.
// - The guard result reads the victim's current node attributes as its
//   motion record (flag word 0 the low node flags, 1 the high ones). Flag
//   word 6 (bit 0x10: result 0) has no place in the node attributes, so
//   that step never answers; the knockback class and strength have none
//   in the shot row, so no hit counts as knocking back and the skill-15
//   step never answers.
// - The guard damage and the fixed amounts of the damage (nothing gives
//   their context or the actions' fields yet).
// - Of the side effects (act_collide_damage_effects.cpp): the chain
//   (ExtendChain: the chain frame, limit and flags, the follow-up byte and
//   the shot's chain count have no place in the shot row and action), the
//   kind-119 hit marks of OnHitByMaster (the model module's hit-mark
//   operation), the gauge-full sound 147 (the status answers no fill
//   state), the mount masters' hit counter and timer, the awake count of
//   attack kind 4 (the attribute-level byte), the ranbu clearing of the
//   extra flags 2 and the requests between actors (14..18, 21), the
//   special-move hand-over, the combo marks, the stun start and the unit
//   mark of the skill table in ApplyAttributeStates; in AttributeFires the
//   victim motion record's reaction slot (attributes 1 and 7) and the
//   master action's roll modifiers (the records and actions keep neither).
// - The group-filter cannot-die rule of the with-master ApplyDamage: the
//   master action's group filter with the victim's group outside the
//   master's group mask (the actions keep neither the byte nor the mask).
// - The with-master reaction hand-over's master steps beyond the victim's
//   flag for row word B 0x400 and the jump target: the master action told
//   of its hit, the follow-up source of row word B 0x20000000 (the actions
//   keep neither, and the records no follow-up id) and the realm class
//   rule that lets the jump chase officers of 127 and below.
// - Receivers that still answer neutrally: no input module overrides
//   SignalHit, no status overrides GetStoredValue/AddStoredValue (a value
//   effect ends the pair with nothing added) or OnPlayerContact, and
//   nothing counts the hit markers' remaining time down.
class CActCollideDamageNoMasterObj2Unit : public CActCollideDamageBase {
 public:
  // The attacker's shot action and current row, the target's motion-node
  // action (null when its action is none).
  CActCollideDamageNoMasterObj2Unit(CActDataBase* attacker, CActDataBase* target);

  // Settles the pair: CanHit, the hit effects, the hit computation (angles,
  // level, clash, guard, critical, blow), the input's hit signal, the
  // hand-over of a reaction (a guard's, an armour's, or the one an
  // ordinary hit chooses for a felled victim) and its follow-ups, then the
  // score and contact for a target that lives, or the finish for one the
  // hit felled. A clash ends the pair after OnClash. The result stays in
  // the record.
  virtual void Resolve();  // 1
  // The target is hostile (inverted for a reflected shot), not both of
  // Status 0x10 and 0x20, the hit window is open, the target accepts the
  // hit and is not in the hit set.
  virtual bool CanHit();  // 2
  // Guard-breaking rows (word A 0x8000) at hit level 2 or below break the
  // guard of a computer target, and of a player's unless the weapon has
  // skill 38.
  virtual bool BreaksGuard();  // 3
  virtual bool IsClash() { return false; }  // 4 (no master: never)
  virtual bool IsCriticalHit() { return false; }  // 5
  // 0..4 for the victim's guard against this hit (side -1).
  virtual int32_t GetGuardResult(bool knockback, bool guardFlag);  // 6
  // The blow's direction from hitAngle: with row word A 0x20 towards the
  // attacker, else with row word B 0x200 along the attacker's velocity
  // (its yaw), else away from the attacker (back = hitAngle + pi); then the
  // row's angle offset (degrees, byte 98). Wrapped into (-pi, pi].
  virtual float GetBlowDirection();  // 7
  virtual float GetBlowScale() { return 1.0f; }  // 8
  // Deals the hit's damage and answers the result: 1 for a target already
  // down (Status 0x100), else 2. The amount (damage amount, power 300)
  // goes to the target's Status, which keeps at least 1 life: a shot
  // without a master never fells. (Only its fixed amounts of the victim's
  // life may fell, crediting the kill to nobody (150); the attack record
  // carries no fixed amount or extra flags yet.) An armoured hit's damage
  // goes to the victim action's armour amount first, and the victim takes
  // only what the armour could not hold.
  virtual int32_t ApplyDamage();  // 9
  virtual int32_t ApplyGuardDamage() { return 2; }  // 10
  // The yaw from the target to the attacker.
  virtual float GetHitAngle();  // 11
  virtual void OnClash() {}     // 12
  virtual bool TryHitEffects() { return false; }  // 13
  // A reaction 0..27 becomes the target's action request when the target
  // has none running or a later one (a larger index), unless state 31
  // holds and the row's reaction byte lacks 0x2; the hit is recorded
  // either way.
  virtual void ApplyHitReaction();  // 14
  virtual void OnHitByMaster() {}  // 15
  virtual void GainGaugesOnHit() {}  // 16
  virtual void ApplyAttributeStates() {}  // 17
  // The attribute-2 flourish (action effects 22 and 21 at the victim);
  // then, unless row word B 0x400 or a deflected hit, the victim's hit
  // effects and voice (OnActionEvent with the ChooseReactionCode kind)
  // and the hit marker (RequestHitMarker) at the hit point.
  virtual void SpawnHitEffects();  // 18
  virtual void UpdateMasterTarget() {}  // 19
  virtual void NotifyHitOfficer() {}  // 20
  virtual void ReduceSpirit() {}  // 21
  virtual bool IsHitSuppressed() { return false; }  // 22
  virtual void ExtendChain(bool) {}  // 23
  virtual void ApplyAttackerHitStop() {}  // 24
  virtual void NotifyPlayerContact() {}  // 25
  // -1 with row word C 0x8; else 7 when the result is 0, -1 otherwise.
  virtual int32_t ChooseReactionCode();  // 26
  virtual void RequestHitMarker(hxgl::S_VECTOR4*) {}  // 27
  virtual void RollHitEffect() {}  // 28
  virtual void ApplyPlayerSkillsOnHit(int32_t*) {}  // 29
  virtual void ApplyPlayerSkillStun() {}  // 30
  virtual void ClearEffectFlags() { effectFlags = 0; }  // 31
  virtual void CheckAttributeTrigger3() {}  // 32
  virtual void CheckAttributeTriggers() {}  // 33
  // A critical hit, or a hit of kind 7. While GetHitKind answers only 0
  // or 1 the kind-7 branch cannot fire: this is a critical hit alone.
  virtual bool IsForcedReaction();  // 34
  // For a target the hit felled: controller 4 of the target stops; a held
  // kind-8 added state ends (flag word bit 0x80, unlinked, back to the
  // pool).
  virtual void FinishWithoutReaction();  // 35

  // The hit comes from the front (|relativeAngle| <= pi/2), or the target
  // is a player whose weapon has skill 1.
  bool IsFrontalHit();
  // The target guards (state 4 or 49), is not a type-179 unit in state 31,
  // the row may be guarded (no word A 0x80) and the hit is frontal.
  bool IsGuardingHit();
  // An added state of kind 27 and a frontal hit.
  bool IsAutoGuardHit();
  // Tells the target's Input of the hit: 4 for a guarded hit; for an
  // ordinary or critical one 5 with a reaction, else 3 at hit level 1..4.
  void SignalHitToInput();
  // The guard result for an attacker of side 0 or 1 (-1: none), in the
  // order of its rules: 4 for motion flag word 1 0x4; 3 in the special
  // state; 1 for motion flag word 0 0x10000, a guard lock or a victim that
  // cannot guard; 1 for an officer the side's relation rates 2; 2 by the
  // auto-guard rolls (the action's byte with battle constant 42, a
  // player's side rate); 1 for a player's skills 15 (with knockback) and
  // 16 (motion flag word 0 0x2000) and for the guard flag; else 1 once the
  // guard count of window 5 reaches battle constant 92 / 1000, 0 below it.
  int32_t GuardResultFor(int32_t side, bool knockback, bool guardFlag);
  // Whether the hit knocks back (the skill-15 guard): the record's
  // knockback class and strength have no place in the shot row, so no hit
  // knocks back yet.
  bool HasKnockback() const;
  // Whether the victim shrugs off a hit it lives through, whatever the
  // attack's flinch rule: a player in state 15 whose side holds ability 0
  // or 3, a victim action with its no-flinch byte, and a player taking
  // below 5 % of its maximum life (outside state 31; a life that is not a
  // positive number shrugs nothing off). True without a victim action.
  bool IsFlinchSuppressed();
  // Plays the hit's sound (ChooseHitSound with the running resource
  // set's tables) at the hit point through the battle sound manager, for
  // the victim; nothing for none.
  void PlayHitSound(int32_t hitSound);
  // Where the shot meets the victim: the contact point PlaceDamageContact
  // puts on the victim's sphere; (0, 0, 0, 1) without a target.
  hxgl::S_VECTOR4 HitPoint() const;

  CActDataBase* attacker = nullptr;
  CActModuleActionAAD* attackerAction = nullptr;
  CActDataBase* target = nullptr;
  CActModuleActionMotNode* targetAction = nullptr;
  uint8_t effectFlags = 0;

 protected:
  // The common tail of both classes' CanHit: Status 0x30, the hit window,
  // the target's state and the hit set.
  bool PassesHitChecks() const;
  // The blow rows both classes share (word A 0x20, word B 0x200, back) and
  // the row's angle offset on top.
  float SharedBlowDirection() const;
  float WithAngleOffset(float direction) const;
  // Step 3 of Resolve: angles, height, level, then clash, guard, armour
  // or hit.
  void ComputeHit();
  // A guarded or armoured hit whose target is down after it (result 0 or
  // 1): reaction 5 in state 15, else 14.
  void FallWhenDown();
  // The ordinary or critical hit's reaction once its damage is dealt: only
  // for a victim the hit felled or found felled (result 0 or 1). In the
  // air (state 3) the air step (ApplyPlayerSkillStun); else the player's
  // skills and the fired attributes (ApplyPlayerSkillsOnHit on
  // reactionIndex), then reaction 5 for a victim in state 15. True when
  // the hit's reaction was decided, which row word B's sign bit marks on
  // the victim action (its high flag 0x1000000).
  bool ChooseHitReaction();
};

// The rates of a side the damage side effects ask (ActorServices::
// sideDamageRate): at the hit's percent of the victim's life for the three
// gains, percentages for the chances, amounts for the kill values. (Code 5, the
// gauge loss of a player victim, has no caller while the requests between
// actors wait.)
inline constexpr int32_t kSideRateDrain = 0;
inline constexpr int32_t kSideRateRanbu = 1;
inline constexpr int32_t kSideRateThirdGauge = 2;
inline constexpr int32_t kSideRateAutoGuard = 3;
inline constexpr int32_t kSideRateHitEffect = 4;
inline constexpr int32_t kSideRateKillDrain = 6;
inline constexpr int32_t kSideRateKillRanbu = 7;
inline constexpr int32_t kSideRateKillGauge = 8;

// What the battle statistics keep of a player master's kill: the hit's
// attack class (GetHitKind) and the states of both sides as the kill
// found them.
struct DamageKillRecord {
  uint8_t valid = 0;
  uint8_t victimSpecial = 0;
  uint8_t attackClass4 = 0;
  uint8_t attackClass7 = 0;
  uint8_t attackClass5 = 0;
  uint8_t attackClass3 = 0;
  uint8_t victimMotionBit12 = 0;  // the victim node's low flag 0x1000
  int32_t relation = 1;           // the master's side to an officer victim's affinity
  uint8_t victimStateBytes[3] = {};  // no rule fills them yet
  uint8_t victimRiding = 0;       // state 16
  uint8_t attackClass1 = 0;
  uint8_t attackClass2 = 0;
  uint8_t masterLifeLow = 0;      // at or below a fifth of its maximum
  uint8_t masterSpecialClass4 = 0;
  uint8_t victimState53 = 0;
  uint8_t victimState54 = 0;
  uint8_t chainAttack = 0;        // row word B 0x100000 with rows 85..95, 97..121
  uint8_t victimTest300 = 0;      // no rule fills them yet
  uint8_t victimTest600 = 0;
  uint8_t anyStateByte = 0;
};

// The spirit an officer loses to a hit: 0 unless the relation is 0; then
// the attack kind's row at difficulty g (0..5; others lose nothing), plus
// the state-3 bonus of g for a victim in the air.
float SpiritLossValue(int32_t relation, int32_t attackKind, bool victimInAir, int32_t difficulty);

// A shot whose owner (the master) hits a unit; its side effects after the
// reaction (act_collide_damage_effects.cpp) act through the master.
class CActCollideDamageObj2Unit : public CActCollideDamageNoMasterObj2Unit {
 public:
  // The master is the shot's owner, or that owner's owner for an owner of
  // kinds 67..86, as the actor table holds it at that index; the owner
  // position is the direct owner's Position module.
  CActCollideDamageObj2Unit(CActDataBase* attacker, CActDataBase* target);

  // The ally rules (row word B 0x1), the unconditional rows (word C
  // 0x800), the value and command effects on allies, and the side rule
  // with row word D bit 27; then the common checks and the master's
  // pending request.
  bool CanHit() override;  // 2
  // As the shot without a master; an officer master (Status bit 31) whose
  // side's guard value reaches the battle setting's thousandth also breaks
  // without a guard-breaking row, the level limit aside.
  bool BreaksGuard() override;  // 3
  // Master and target meet head on: neither dead, both officers (Status
  // bit 31), a player on either side, game-mode flag 2 clear, neither in
  // state 16 or 29 nor in its special state, both motions clash with the
  // same class 1 or 2, different sides, at most 50 apart beyond both body
  // radii, at most 20 apart in height, and each faces the other within
  // pi/6. The motion's clash data waits for the motion record
  // (CanMotionClash answers no until then).
  bool IsClash() override;  // 4
  // Only for a player master and a hit not of kind 4: one roll below the
  // player's critical ability value (ability code 6).
  bool IsCriticalHit() override;  // 5
  // The owner's facing rows first (word A 0x8: 1.2 times the turn from
  // back to the owner's yaw; 0x40: towards 500 ahead of the owner, or
  // square to the owner's facing once the target is more than 500 ahead;
  // 0x10: towards 300 ahead), then the shared rows.
  float GetBlowDirection() override;  // 7
  // A player master's weapon skill 41 strengthens the blow (the skill at
  // level 10 while the master holds a kind-44 added state); 1.0 otherwise.
  float GetBlowScale() override;  // 8
  // 1 for a target already down; 2 for an ally of an ally-effect row (word
  // B 0x1); else the damage amount with the master as attacker goes to the
  // target's Status, which may die unless row word A 0x200000 (not against
  // objects, nor for a player-driven object) or the target's Status flag
  // 0x400000 against a computer master spares it (a master gone from the
  // table spares it too: the hit is a shot's without one), nor when the
  // victim action's cannot-die byte is set; an armoured hit's armour takes
  // the damage first, as without a master. A kill: a player
  // master's kill record (FillKillRecord) and rewards (ApplyKillRewards),
  // the credit (CreditKill, without a record for another master), then the
  // target flagged down (0). The hit goes into the battle statistics both
  // ways (the reverse only for a master below 150). 2 while it lives.
  int32_t ApplyDamage() override;  // 9
  // The guard result with the master's side (-1 for the shots of row
  // word B 0x100000 with rows 85..95 and 97..121).
  int32_t GetGuardResult(bool knockback, bool guardFlag) override;  // 6
  // 1 for a target already down, else 2 (the guard damage waits).
  int32_t ApplyGuardDamage() override;  // 10
  // The yaw from the target to the owner's position.
  float GetHitAngle() override;  // 11
  // Both actions count a contact and refuse further hits this frame; the
  // clash goes into the master's side's clash log.
  void OnClash() override;  // 12
  // The value effect, the ally rows, the slowing state and a player
  // target's reflection; true when any applied.
  bool TryHitEffects() override;  // 13
  // The shot-without-master reaction hand-over, then the master's steps:
  // the jump aimed at the victim (AimMasterJumpAtVictim), and row word B
  // 0x400 marks the victim action (its high flag 0x20000).
  void ApplyHitReaction() override;  // 14
  // A hit that selects targets hands the hit target to a master that takes
  // targets (unless it prefers its current one); the master turns for 8
  // ticks.
  void UpdateMasterTarget() override;  // 19
  // A player master's hit on an officer marks the victim's action (0x800000
  // for side 0, else 0x1000000; 0x2000000 with row word B 0x80000 outside
  // guarded and deflected hits) and sets game-mode event flag 121
  // (relation 0) or 122 (relation 2).
  void OnHitByMaster() override;  // 15
  // Ordinary and critical hits (not the rows of word B 0x100000): the
  // master's awakening by attack kind, both sides' ranbu gauges (0.5), the
  // master's combo, and for a player master not in state 20 the side's
  // drain, ranbu and third-gauge gains at p = damage in percent of the
  // victim's maximum life (at most 100), with their gain bits.
  void GainGaugesOnHit() override;  // 16
  // Ordinary and critical hits: the fired attributes' added states (7, 8,
  // 11, 9 and the summing 10, which ends past 99), the mark of row word B
  // 0x8000000/0x10000000, and the shake of rows with word B 0x100000 and
  // 0x200000.
  void ApplyAttributeStates() override;  // 17
  // A player master's hit on an officer (not with row word A 0x40000000):
  // the victim loses SpiritLossValue (x 0.2 for character 49's side),
  // keeping one point with row word A 0x20000000.
  void ReduceSpirit() override;  // 21
  // A rushing master takes an officer whose spirit is spent as its rush
  // target, when it is a player's (side 0 or 1) and its side's relation to
  // the officer's affinity is 0.
  void NotifyHitOfficer() override;  // 20
  // For ordinary and critical hits: the target's slow-down (controller 2,
  // by its state 3 and the row's two percentages; not on a player with
  // row word A 0x1000), the hit-stop timers of the master (modes 1, 2)
  // and the target (modes 0, 2) while the master's node time is within the
  // hit-stop, and the stun (controller 6), stopped when the row has none.
  void ApplyAttackerHitStop() override;  // 24
  // A player on either side of the hit tells the other's Status.
  void NotifyPlayerContact() override;  // 25
  // A player master, a row without word B 0x100000 and a victim of kinds
  // 0..42 or 49..66: one roll of the side's hit-effect chance starts the
  // victim's action effect 12 at the hit point and reports the roll.
  void RollHitEffect() override;  // 28
  // Attribute 3 (bit 3), and attributes 1, 0, 2, 4, 5, 6, 7 in that order,
  // for victims of kinds 0..42 and 49..66: each fails on a critical hit,
  // a victim with Status 0x200000 or an attribute outside the master
  // action's mask; else its level (0 fails) and roll decide. Attributes 1
  // and 7 need a victim outside states 0, 1, 3 and 15; attribute 2 also a
  // node without low flags 0x400, 0x800, 0x1000 and high flag 0x2000.
  void CheckAttributeTrigger3() override;  // 32
  void CheckAttributeTriggers() override;  // 33
  // One roll; 7 for result 0; none for no reaction, reactions 20..23, row
  // word C 0x8, guarded or deflected hits; then by the master's reaction
  // flags (which nothing sets yet), else, once the master unit status's
  // cooldown is 0 (it restarts it at 120; a master without a unit status
  // answers none), 5 or 4, or 6 in a node of class 2 or 4.
  int32_t ChooseReactionCode() override;  // 26
  // For a player master: a marker 120 above the target's ground in the
  // first free of the manager's 20 marker slots, styled by the reaction
  // code.
  void RequestHitMarker(hxgl::S_VECTOR4* point) override;  // 27
  // For a player master and a row without word B 0x100000: the weapon's
  // skills 30 (mark the target's officer record) and 31 (code 7), the stun
  // skill, and the collected effect flags (0x4: code 7; 0x82: reaction 14).
  void ApplyPlayerSkillsOnHit(int32_t* code) override;  // 29
  // For a player master and a row without word B 0x100000: skill 32's
  // roll or row word B 0x200000 slows the target (controller 3).
  void ApplyPlayerSkillStun() override;  // 30
  // As the shot without a master, and also a hit of a player master on an
  // officer whose affinity its side's relation table rates 0.
  bool IsForcedReaction() override;  // 34
  // Row word B 0x2000000 on an officer past 127: the master's weapon
  // target becomes the point 100 above the victim (with A.hi 0x200) when
  // it lies within 2000 of the master in the x-z plane.
  void AimMasterJumpAtVictim();
  // The row's two command values, the master's yaw and handle handed to
  // the target's action with its command bit; the hit recorded. Only
  // while the hit window is open and the master is known.
  void GrantCommandEffect();
  // The kill handling the damage steps run when the victim's status
  // reports a kill. FillKillRecord: the record of a player master's kill.
  // ApplyKillRewards: a living player master's side kill values (life,
  // with the ability-5 amount in state 15; ranbu; the third gauge), with
  // their gain bits, and the two draws of the kill voice of weapon skill
  // 48. CreditKill: the actor credited (150 without a master; a mount
  // master's rider, kinds 46, 47 and 90; 150 for kind 48, whose credit
  // goes to the actor of the player record its behaviour names, which no
  // behaviour keeps yet; the master otherwise) handed to the battle
  // statistics with the record; the credited index.
  void FillKillRecord(DamageKillRecord* record);
  void ApplyKillRewards();
  int32_t CreditKill(const DamageKillRecord* record);
  // Whether attribute 0..7 fires on this hit (the victim conditions
  // aside); `mode` 1 adds the victim conditions, 2 the stricter ones.
  bool AttributeFires(int32_t attribute, int32_t mode);

  CActDataBase* master = nullptr;
  CActModuleActionBase* masterAction = nullptr;
  CActModulePositionBase* ownerPosition = nullptr;
  uint8_t flags = 0;  // gain bits of this hit: 0x1 life drained, 0x2 ranbu, 0x4 third gauge
};

// The weapon-skill value of player slot 0 or 1 (level L 0..10, V the
// skill's per-level value): L x V for 30..32 and 42, L x V x 0.01 for
// 33..35, 1 + L x V x 0.0001 for 41, 1.0 or 0 whether the weapon has 1,
// 37 or 38; 0 for other skills, slots or without the skill (1.0 for 41).
float PlayerWeaponSkillValue(int32_t slot, int32_t skill);
// The side bonus of level v 0..20 (levels above 20 read as 20, below 0 as
// 0): 100, 150, 180, ... 400.
int32_t GetSideBonusValue(int32_t level);
// Battle officer 0..149's side record hit value of type 3, 4 or 5; 0
// otherwise.
int32_t GetSideHitValue(int32_t officer, int32_t type);

// What the damage computation scales.
struct DamageModifierRecord {
  const uint8_t* attackRecord = nullptr;
  CActDataBase* owner = nullptr;  // may be none
  CActDataBase* target = nullptr;
  CActModuleActionBase* targetAction = nullptr;
  float damage = 0.0f;
  int32_t rateRow = -1;  // a row of the damage-rate table; outside 0..127 none
};
// Halving on a downed target, the owner's attack factor and side bonus,
// the target's defence factor and guard, the mount owners' tenth, the
// difficulty's rate and the fixed 1,000 of byte E 0x10 on type 128.
void ApplyDamageModifiers(DamageModifierRecord* record);

// A shot without a master hits the victim: its damage collision built on
// the stack and resolved; an accepted reaction 0..27 goes into the
// victim's reaction entry of the record (victims 0..149; none for a null
// record). True when one was stored.
bool ResolveNoMasterDamage(CActDataBase* victim, CActDataBase* attacker, DamageRecord* record);
// The same for a shot with an owner, resolved with its master; nothing
// for a shot without an owner.
bool ResolveObjectDamage(CActDataBase* attacker, CActDataBase* victim, DamageRecord* record);
// The choice between the two: a shot whose side code is 0..3 without a
// master, else one with an owner with its master.
bool ResolveDamagePair(CActDataBase* attacker, CActDataBase* target, DamageRecord* record);
// The frame's damage pass: used reaction entries back to (0, 0, 0, 1); the
// queued pairs, unless the game mode drops them (flags 0x4, 0x8,
// 0x400000), settled in bucket order (a victim in state 16 handing the hit
// to its mount, pairs the owner cannot reach skipped); then the queue and
// its hit matrix emptied for the next frame.
void ResolveDamagePairs(DamageRecord* record);

// Puts the hostility test (for the action code's area targets), the
// frame's damage pass and the attribute level and roll of the side effects
// into the actor services; the shell installs them with the other
// libraries'.
void InstallActorCollisionServices(ActorServices* services);
