#pragma once
// Queries over the pair lists, and the visibility hand-over that lets two
// bound actors be shown together.

#include <cstdint>

class CActDataBase;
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
// `to` is culled in each view exactly where `from` is (flags 0x10 and 0x20,
// through the model step's SetActorCulling, which also marks the frame's
// visibility decided), and takes `from`'s display bits 0x80, 0x40,
// 0x20000000 and 0x40000000.
void CopyStatusDisplayFlags(CActModuleStatusBase* to, CActModuleStatusBase* from);
