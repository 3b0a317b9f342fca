#pragma once
// Queries over the pair lists, and the visibility hand-over that lets two
// bound actors be shown together.

#include <cstdint>

#include "game/actor/core/act_pair_base.h"
#include "game/actor/core/actor_pair_registry.h"

class CActDataBase;
class CActModuleModelBase;
class CActModuleStatusBase;
struct ActorManager;

// Appends, for every pair of kind 2 or 17 in the all-pairs list whose
// IsPartner holds for the actor, the partner's index to `indices` (room
// for `capacity`); *count starts at 0 and ends at the number written.
void CollectHumanPairPartners(ActorManager* manager, CActDataBase* actor, int32_t* indices, int32_t capacity,
                              int32_t* count);
// The same over group 0's list for pairs of kinds 3, 5 and 7.
void CollectAttackPairPartners(ActorManager* manager, CActDataBase* actor, int32_t* indices, int32_t capacity,
                               int32_t* count);
// The two 16-bit keys a pair answers to, by pair kind (0..17) and level
// (0..3); the caller owns the table.
struct PairKeys {
  uint16_t first;
  uint16_t second;
};
using PairKeyTable = PairKeys[kPairKindCount][kPairLevelCount];
// The partner index of the first pair of the all-pairs list that has a
// partner, whose IsPartner holds for the actor and whose keys in `keys`
// are (first, second); -1 when none, without a manager, actor or table.
// A pair whose kind or level lies outside the table never matches.
int32_t FindPairPartner(ActorManager* manager, uint16_t first, CActDataBase* actor, uint16_t second,
                        const PairKeyTable* keys);
// `to` is culled in each view exactly where `from` is (flags 0x10 and 0x20,
// through the model step's SetActorCulling, which also marks the frame's
// visibility decided), and takes `from`'s display bits 0x80, 0x40,
// 0x20000000 and 0x40000000.
void CopyStatusDisplayFlags(CActModuleStatusBase* to, CActModuleStatusBase* from);
// Two bound actors are shown together: both are culled in both views when
// both were culled in both views, else both are shown in both.
void ShareStatusVisibility(CActModuleStatusBase* a, CActModuleStatusBase* b);
// The model's object is built and its skeleton is not waiting: a pair may
// hang a model on it or read its nodes.
bool IsModelSkeletonReady(CActModuleModelBase* model);
