/*
 * Answers which actors are paired with a given one by scanning the registry's pair lists, and
 * brings two status modules to a common visibility. A scan runs from the front and ends at the
 * first null entry or at kPairCapacity, since a full list has no null to stop at. Every scan tests
 * a pair's partner for null before reading it. The visibility functions write culling only through
 * SetActorCulling and leave both modules alone when either is null.
 */
#include "game/actor/pairs/actor_pair_queries.h"

#include <initializer_list>

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_pair_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_model_step.h"
#include "game/actor/core/actor_pair_registry.h"

namespace {

constexpr uint32_t kCulledInFirstView = 0x10;
constexpr uint32_t kCulledInSecondView = 0x20;
constexpr uint32_t kSharedDisplayBits = 0x80 | 0x40 | 0x20000000 | 0x40000000;

bool KindIsOneOf(int32_t kind, std::initializer_list<int32_t> kinds) {
  for (int32_t k : kinds) {
    if (kind == k) return true;
  }
  return false;
}

// Zeroes *count before the other checks, so a caller with a valid count reads 0 when the list,
// actor or buffer is missing. Pairs past the capacity are dropped without a sign, and an index is
// not checked against those already written.
void CollectPartners(CActPairBase* const* list, CActDataBase* actor, std::initializer_list<int32_t> kinds,
                     int32_t* indices, int32_t capacity, int32_t* count) {
  if (count == nullptr) return;
  *count = 0;
  if (list == nullptr || actor == nullptr || indices == nullptr) return;
  for (int32_t i = 0; i < kPairCapacity && list[i] != nullptr && *count < capacity; ++i) {
    CActPairBase* pair = list[i];
    if (!KindIsOneOf(pair->kind, kinds) || pair->partner == nullptr || !pair->IsPartner(actor)) continue;
    indices[(*count)++] = pair->partner->GetStatus()->index;
  }
}

}  // namespace

int32_t FindPairPartner(ActorManager* manager, uint16_t first, CActDataBase* actor, uint16_t second,
                        const PairKeyTable* keys) {
  if (manager == nullptr || actor == nullptr || keys == nullptr) return -1;
  CActPairBase* const* list = manager->pairs.allPairs;
  for (int32_t i = 0; i < kPairCapacity && list[i] != nullptr; ++i) {
    CActPairBase* pair = list[i];
    // Kind and group index the key table below, so a pair outside its bounds must be skipped
    // before the lookup.
    if (pair->kind < 0 || pair->kind >= kPairKindCount || pair->group < 0 || pair->group >= kPairLevelCount) continue;
    if (pair->partner == nullptr || !pair->IsPartner(actor)) continue;
    const PairKeys& entry = (*keys)[pair->kind][pair->group];
    if (entry.first == first && entry.second == second) return pair->PartnerIndex();
  }
  return -1;
}

void CollectHumanPairPartners(ActorManager* manager, CActDataBase* actor, int32_t* indices, int32_t capacity,
                              int32_t* count) {
  CollectPartners(manager != nullptr ? manager->pairs.allPairs : nullptr, actor, {2, 17}, indices, capacity, count);
}

void CollectAttackPairPartners(ActorManager* manager, CActDataBase* actor, int32_t* indices, int32_t capacity,
                               int32_t* count) {
  // Only group 0's list is walked, so a pair of these kinds in another group is not reported, nor
  // is one of kind 4.
  CollectPartners(manager != nullptr ? manager->pairs.levelLists[0] : nullptr, actor, {3, 5, 7}, indices, capacity,
                  count);
}

void CopyStatusDisplayFlags(CActModuleStatusBase* to, CActModuleStatusBase* from) {
  if (to == nullptr || from == nullptr) return;
  const uint32_t source = from->FirstFlags();
  SetActorCulling(to, (source & kCulledInFirstView) != 0, (source & kCulledInSecondView) != 0);
  // Clears the shared bits the source lacks, then sets those it has. For source flags 0x90, bits
  // 0x40, 0x20000000 and 0x40000000 are cleared and 0x80 is set; 0x10 is masked out here because
  // SetActorCulling has dealt with it.
  to->ClearFlags(kSharedDisplayBits & ~source, 0);
  to->SetFlags(kSharedDisplayBits & source, 0);
}

void ShareStatusVisibility(CActModuleStatusBase* a, CActModuleStatusBase* b) {
  if (a == nullptr || b == nullptr) return;
  // Culled in one view is the normal lot of an actor (with one view in play
  // the other culls everyone), so only two actors culled in both views are
  // hidden together.
  constexpr uint32_t kBothViews = kCulledInFirstView | kCulledInSecondView;
  // Decided from both modules before either is written. With a at 0x30 and b at 0x10 the common
  // bits are 0x10, not 0x30, so both are shown in both views.
  const bool hidden = (a->FirstFlags() & b->FirstFlags() & kBothViews) == kBothViews;
  SetActorCulling(a, hidden, hidden);
  SetActorCulling(b, hidden, hidden);
}

// The model must not be null. The skeleton is asked about only once the model is loaded.
bool IsModelSkeletonReady(CActModuleModelBase* model) { return model->IsLoaded() && !model->IsSkeletonPending(); }
