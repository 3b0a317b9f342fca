#pragma once
// The contact results of the groups: what the group AI's contact code
// turns into once a second per group (the abstract fight against the
// engaged group, the attack on a battle object, the hand-over of members
// to an escort record), and the bookkeeping of lost members (strength,
// member masks, spent groups, retired armies) that the unit defeat rules
// also call after any loss.
//
// A member is unfielded when its slot is set in the group's occupied mask
// and clear in its bound mask: a soldier of the group not on the field as
// a unit. The abstract fight wears down only those and, when the leader is
// one of them, the leader factor.
//
// Runs on the "ThreadUpdateAlgo" worker inside its step (UpdateGroupResults);
// writes the group, army and side records of the battle data block, the
// group and army AI records and the escort records, and draws from the
// shared generator. The main thread's simulation phase has ended before the
// worker is kicked; no lock is taken.

#include <cstdint>

struct BattleGroupRecord;

// Member slot `slot` (0..31) of the group is unfielded.
bool IsMemberUnfielded(const BattleGroupRecord& group, int32_t slot);
// The unfielded troops (the member counter) plus 1 for an unfielded
// leader.
int32_t CountUnfieldedMembers(const BattleGroupRecord& group);

// The group's contact acts once a second, in its phase step: a step over
// ticks tick .. tick + ticksPerFrame - 1 whose tick mod 60 reaches the
// group's index mod 60 without passing 59.
bool IsGroupContactStep(uint32_t tick, int32_t group, int32_t ticksPerFrame);

// The contact of group `group` (0..599) in this step: 1 when the group
// fought, attacked a battle object or handed over members, else 0. Only an
// active computer group of an army not anchored, in its phase step, acts;
// a held-back army's group then drops its unfielded members.
uint8_t ResolveGroupContact(int32_t group, int32_t ticksPerFrame);

// The abstract fight of `group` against its engaged group; false when they
// cannot fight.
bool FightEngagedGroup(int32_t group);
// Both AI records active, `a` may engage, `b`'s army is targetable, both
// have unfielded members, their sides are hostile and `b` is within `a`'s
// reach.
bool CanFightGroup(int32_t a, int32_t b);
// `damage` from `attacker` on `defender`: split between the defender's
// unfielded leader and its troops, with the leader's floors and the
// troops' strength pool.
void ApplyGroupDamage(int32_t attacker, int32_t defender, uint32_t damage);
// The group's leader factor has reached 0: the leader leaves the group.
void ResolveLeaderLoss(int32_t group, int32_t attacker);
// The unfielded members the troop damage `troopDamage` and the strength
// pool's deficit cost the group.
void RemoveMembersByStrength(int32_t group, int32_t troopDamage);
// Removes up to `count` unfielded members from the top slots down (never
// the leader), each with a falling chance; returns how many are left to
// remove.
int32_t RemoveTopMembers(int32_t group, int32_t count);
// Removes up to `count` unfielded members at random; returns how many are
// left to remove.
int32_t RemoveRandomMembers(int32_t group, int32_t count);
// Every unfielded member leaves the group, quietly (a leader leaving here
// does not defeat the group); the strength pool empties.
void DropAbsentMembersQuiet(int32_t group);
// After a loss: a group with nobody present becomes spent (flag byte bit
// 2) and its AI record inactive; an army all of whose groups are spent is
// retired. Nothing for a spent group or one out of range.
void StepGroupAfterLoss(int32_t group);
// The army has no group on the field: its map markers go, its first flag
// 0x4 is set, an escort it accompanied restarts and its AI record becomes
// inactive. Nothing while game-mode flag 4 is set or out of range.
void RetireArmy(int32_t army);

// The group's attack on its target battle object; false (and the target
// dropped) when the object is free, of the group's own side or none.
bool AttackTargetObject(int32_t group);
// The group's army accompanies another: its unfielded members join the
// escort record of the accompanied army. True when the army accompanies.
bool CheckEscortArrival(int32_t group);
void RegisterEscortMembers(int32_t group);
