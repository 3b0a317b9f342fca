#pragma once
// AiStateTable: the handlers of the battle AI in one table of 95 entries:
// the army states (entries 0..33, entry = state), the army orders (34..73,
// entry = 34 + order), the army policies (74..83, entry = 74 + policy) and
// the group states (84..94, entry = 84 + group state).
//
// The army entries take the army AI context of the simulation block, the
// group entries the group AI context. Lookups by state, order or policy
// read a value outside its level as none: an out-of-range state or order
// gets the empty handler, an out-of-range policy no handler at all (a
// policy of 10 and above is "no policy").

#include <cstdint>

#include "game/battle/sim/battle_sim_block.h"

struct GroupAiContext;

using ArmyStateHandler = void (*)(ArmyAiContext&);
using GroupStateHandler = void (*)(GroupAiContext&);

inline constexpr int32_t kAiStateTableEntries = 95;
inline constexpr int32_t kArmyAiStates = 34;
inline constexpr int32_t kArmyAiOrders = 40;
inline constexpr int32_t kArmyAiPolicies = 10;
inline constexpr int32_t kGroupAiStates = 11;
inline constexpr int32_t kAiFirstOrderEntry = kArmyAiStates;                      // 34
inline constexpr int32_t kAiFirstPolicyEntry = kAiFirstOrderEntry + kArmyAiOrders;  // 74
inline constexpr int32_t kAiFirstGroupEntry = kAiFirstPolicyEntry + kArmyAiPolicies;  // 84
inline constexpr int32_t kAiArmyEntries = kAiFirstGroupEntry;
static_assert(kAiFirstGroupEntry + kGroupAiStates == kAiStateTableEntries);

struct AiStateTable {
  ArmyStateHandler army[kAiArmyEntries];
  GroupStateHandler group[kGroupAiStates];
};

// The one table of the battle AI.
const AiStateTable& GetAiStateTable();

// The handler of an army entry (0..83) and of a group entry (84..94), null
// for an index outside its range.
ArmyStateHandler GetArmyAiEntry(int32_t entry);
GroupStateHandler GetGroupAiEntry(int32_t entry);

// The handler of army state `state` and of army order `order`; the empty
// handler for a value outside 0..33 and 0..39.
ArmyStateHandler GetArmyStateHandler(int32_t state);
ArmyStateHandler GetArmyOrderHandler(int32_t order);
// The handler of policy `policy`; null for a policy outside 0..9 (none).
ArmyStateHandler GetArmyPolicyHandler(int32_t policy);
// The handler of group state `state`; the empty group handler outside
// 0..10.
GroupStateHandler GetGroupStateHandler(int32_t state);

// The entries that do nothing by design (states 22, 24..28, orders 22..33,
// policy 8), and what a group state outside 0..10 runs.
void RunEmptyArmyEntry(ArmyAiContext& context);
void RunEmptyGroupEntry(GroupAiContext& context);
