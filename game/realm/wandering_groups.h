#pragma once
// Wandering groups as the scenario editor writes them: an influence record
// whose ruler stands in position 7 (the leader) and whose members stand in
// position 8. The group holds no land; its officers stand in one land.
//
// A change is checked whole before anything is written, so a refused change
// leaves the realm tables as they were. Officers that leave a group become
// officers without influence (position 9) in the land they stood in.
//
// Threads: the thread that steps the realm or the edit screens.

#include <cstdint>

inline constexpr int32_t kWanderingGroupSlots = 10;
inline constexpr int32_t kWanderingLeaderPosition = 7;
inline constexpr int32_t kWanderingMemberPosition = 8;

// One placement slot: an officer 0..2102 (-1 empty) and its position code.
struct WanderingGroupSlot {
  int32_t officer = -1;
  int32_t position = -1;
};

// A new wandering group in land 0..23 from `slots` (kWanderingGroupSlots
// entries): slot 0 must hold the leader with code 7, every other occupied
// slot code 8; each officer needs a person, may appear once and may not
// belong to an influence. The group's number, or -1 when the slots, the
// land or the free influence records refuse it.
int32_t CreateWanderingGroup(int32_t land, const WanderingGroupSlot* slots);
// Rewrites group `group` (a wandering group 0..39) from the first `count`
// slots (0..kWanderingGroupSlots) under the rules of CreateWanderingGroup,
// except that the officers may already belong to this group. Its officers
// that are in no slot leave it. Without a leader in slot 0 the whole group
// is dissolved. False, with nothing changed, for a refused change.
bool UpdateWanderingGroup(const WanderingGroupSlot* slots, int32_t group, int32_t land, int32_t count);
// The group's officers leave it and the record is freed; false for an
// influence that is no wandering group.
bool DissolveWanderingGroup(int32_t group);
// Wandering groups among influences 0..29.
int32_t CountWanderingGroups();
