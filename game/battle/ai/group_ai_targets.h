#pragma once
// The group AI's target choice: whom a group fights (an enemy group, else
// a battle object), the engagement tests between two groups and their
// distance tests by the army's situation.
//
// Sections: the per-step target upkeep; the searches; the engagement tests;
// a player's group.
//
// Runs on the "ThreadUpdateAlgo" worker inside the tick (see group_ai.h).

#include <cstdint>

#include "game/battle/sim/battle_distances.h"
#include "game/battle/sim/battle_sim_block.h"

// ------------------------------------------------------------ upkeep

// The group's engaged group or battle object chosen anew (only while the
// group is due, flag 0x4), with its miss counter: 10 searches in a row
// without a target set flag 0x1000. A group that may not seek loses its
// target at once.
void UpdateGroupTargets(GroupAiContext& context);
// The group may look for a target at all.
bool CanGroupSeek(GroupAiContext& context);
// ... and its army lets it start a fight.
bool CanGroupAiEngage(GroupAiContext& context);

// ------------------------------------------------------------ searches

// The group to fight, null when none; clears the due flag.
GroupAiRecord* FindGroupToEngage(GroupAiContext& context);
// The cheapest engageable group among army `army`'s first six.
GroupAiRecord* FindEngageGroupOfArmy(GroupAiContext& context, int32_t army);
// The cheapest engageable group of the armies of every hostile side.
GroupAiRecord* FindEngageGroupWide(GroupAiContext& context);
// Distance to the candidate plus its distance to the army's move goal,
// with 3000 for each of: the candidate keeps its points unrouted, the
// candidate fights another group, this group fights another group.
float GroupEngageCost(const GroupAiRecord& group, const GroupAiRecord& candidate);
// The battle object (0..39) to attack; 40 when none (clears the due flag).
int32_t FindObjectToAttack(GroupAiContext& context);

// ------------------------------------------------------ engagement tests

// `candidate` may be fought by `group`: a targetable group of a hostile
// side, not a pool-only group against an all-unit one (by the battle
// records' occupied and bound slot masks, unless `group` is fortified),
// on a node near `group`'s with an open way there, within the distance
// test of the group's army.
bool CanGroupEngage(GroupAiContext& context, const GroupAiRecord* candidate, const GroupAiRecord& group);
// The wide search's test: `candidate` active, not in a narrow cell, and
// (unless the group's type ignores routes) reachable over the route
// network, then its army's distance test.
bool CanEngageWide(GroupAiContext& context, const GroupAiRecord& candidate, const GroupAiRecord& group);
// Active, its army visible and in play, not standing in a narrow cell.
bool IsGroupTargetable(const GroupAiRecord& record);
// `group`'s side fights `candidate`'s side.
bool IsGroupHostile(const GroupAiRecord& group, const GroupAiRecord& candidate);
// The distance test chosen by `group`'s army: post, hold, follow,
// pursuit, else the radius test.
bool PassesEngageDistance(GroupAiContext& context, const GroupAiRecord& candidate, const GroupAiRecord& group);
// The radius test is the distances' IsWithinEngageRadius (battle_distances.h):
// within 8000 when `candidate` is `group`'s engaged group, else 6000.
bool EngageTestPursuit(const GroupAiRecord& candidate, const GroupAiRecord& group);
bool EngageTestFollow(const GroupAiRecord& candidate, const GroupAiRecord& group);
bool EngageTestPost(const GroupAiRecord& candidate, const GroupAiRecord& group);
bool EngageTestHold(GroupAiContext& context, const GroupAiRecord& candidate, const GroupAiRecord& group);
// `candidate` is a friendly group whose officer leads (master row flag
// bit 3), outside gates and walls, and reachable from `group`'s node.
bool CanFollowGroup(GroupAiContext& context, const GroupAiRecord& group, const GroupAiRecord* candidate);
// The point's grid cell is set in either cell set of the simulation block.
bool IsCellBlocked(const hxgl::S_VECTOR4& point);
// For a garrison group: its engaged group stands in one of the two route
// areas of the group's cell. Always for other armies.
bool IsEngagedInGarrisonArea(const GroupAiRecord& record);

// ------------------------------------------------------ a player's group

// The player's unit's live target's group becomes the engaged group; a
// target that is no longer active is cleared from the unit.
void UpdatePlayerGroupTarget(GroupAiContext& context);
