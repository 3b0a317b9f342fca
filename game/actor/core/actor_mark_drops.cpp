/*
 * Turns requests to drop an attacker's marks into immediate work or into entries served later.
 * PassLaneOf makes the choice: with no pass running it answers -1 and the Request function changes
 * the holders' lists itself, otherwise the request goes into a lane of ActorMarkDrops.
 * FinishMarkDrops later runs the same Now functions over the recorded entries. It does not test
 * whether a pass is still running, so the caller must have joined the pass first.
 */
#include "game/actor/core/actor_mark_drops.h"

#include <cstdint>

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"

namespace {

// The marks of one attacker gathered over the category-0 actors; gathering
// stops at this many.
constexpr int32_t kMarkGatherCapacity = 146;
thread_local int32_t t_currentPassLane = -1;

void ReleaseGroupNow(ActorManager* manager, int32_t index) {
  CActDataBase* const* list = manager->category0;
  for (int32_t i = 0; i < kCategoryListLimits[0] && list[i] != nullptr; ++i) {
    // Marks the actor holds for its own index stay. The others are asked for a count first, so
    // ProcessAddedStates runs only on real holders.
    if (list[i]->GetStatus()->index == index) continue;
    CActModuleActionBase* other = list[i]->GetAction();
    if (other != nullptr && other->CountAddedStates(index) > 0) other->ProcessAddedStates(index);
  }
}

void CapMarksNow(ActorManager* manager, int32_t attackerIndex) {
  CActModuleActionBase* gathered[kMarkGatherCapacity];
  int32_t total = 0;
  CActDataBase* const* list = manager->category0;
  for (int32_t i = 0; i < kCategoryListLimits[0] && list[i] != nullptr && total < kMarkGatherCapacity; ++i) {
    if (list[i]->GetStatus()->index == attackerIndex) continue;
    CActModuleActionBase* action = list[i]->GetAction();
    if (action == nullptr) continue;
    const int32_t marks = action->CountAddedStates(attackerIndex);
    // An actor is entered once per mark, so total counts marks, not holders: three marks on one
    // actor fill three entries.
    for (int32_t k = 0; k < marks && total < kMarkGatherCapacity; ++k) gathered[total++] = action;
  }
  if (total <= kAttackerMarkLimit) return;
  CActModuleActionBase* first = nullptr;
  float smallest = kNoMarkTime;
  for (int32_t i = 0; i < total; ++i) {
    const float time = gathered[i]->GetAddedStateTime(attackerIndex);
    // The strict comparison lets the first holder in list order win a tie. A time at or above
    // kNoMarkTime is never chosen, and if no time is below it, first stays null and nothing is
    // dropped.
    if (time < smallest) {
      smallest = time;
      first = gathered[i];
    }
  }
  if (first != nullptr) first->ProcessAddedStates(attackerIndex);
}

void ConsumeMarksNow(ActorManager* manager, int32_t holderIndex, int32_t attackerIndex) {
  // The holder is looked up when the request is served, so an index with no actor by then is
  // skipped.
  CActDataBase* holder = ActorAtIndex(manager, holderIndex);
  CActModuleActionBase* action = holder != nullptr ? holder->GetAction() : nullptr;
  if (action != nullptr) action->ProcessAddedStates(attackerIndex);
}

// The lane a request made on this thread is recorded in during a pass; -1
// outside one. The stepping thread's own lane, not the asker's: an actor
// may ask on behalf of another actor stepping in another lane.
int32_t PassLaneOf(const ActorManager* manager, CActDataBase* asker) {
  if (manager->passRunning.load(std::memory_order_acquire) == 0) return -1;
  int32_t lane = t_currentPassLane;
  if (lane < 0) {
    if (asker == nullptr) return -1;
    lane = asker->GetStatus()->passLane;
  }
  // A lane outside the range is turned into lane 0, so the result can index the lane arrays
  // directly.
  return lane >= 0 && lane < kPassLaneCount ? lane : 0;
}

// Records a release of `index` in the lane once; a full lane drops it.
void AppendRelease(ActorMarkDrops* drops, int32_t lane, int32_t index) {
  int16_t* entries = drops->groupRelease[lane];
  int32_t& count = drops->groupCount[lane];
  for (int32_t i = 0; i < count; ++i) {
    if (entries[i] == index) return;
  }
  if (count < kMarkDropLaneCapacity) entries[count++] = static_cast<int16_t>(index);
}

// Records a cap for the attacker in the lane; each new mark may need its
// own cap, so a repeat counts once more.
void AppendCap(ActorMarkDrops* drops, int32_t lane, int32_t attacker) {
  MarkCapRequest* entries = drops->markCaps[lane];
  int32_t& count = drops->markCapCount[lane];
  for (int32_t i = 0; i < count; ++i) {
    if (entries[i].attacker == attacker) {
      // The count stops at INT16_MAX so that it cannot wrap to a negative number, which would make
      // the serving loop run no caps at all.
      if (entries[i].times < INT16_MAX) ++entries[i].times;
      return;
    }
  }
  if (count < kMarkDropLaneCapacity) entries[count++] = MarkCapRequest{static_cast<int16_t>(attacker), 1};
}

}  // namespace

void SetCurrentPassLane(int32_t lane) { t_currentPassLane = lane; }

int32_t CurrentPassLane() { return t_currentPassLane; }

void ResetActorMarkDrops(ActorMarkDrops* drops) {
  for (int32_t lane = 0; lane < kPassLaneCount; ++lane) {
    drops->groupCount[lane] = 0;
    drops->markCapCount[lane] = 0;
    drops->markConsumeCount[lane] = 0;
  }
}

void RequestGroupRelease(ActorManager* manager, CActDataBase* actor) {
  if (manager == nullptr || actor == nullptr) return;
  // The index is taken now and recorded instead of the pointer, so serving does not need the
  // asking actor.
  const int32_t index = actor->GetStatus()->index;
  const int32_t lane = PassLaneOf(manager, actor);
  if (lane < 0) {
    ReleaseGroupNow(manager, index);
    return;
  }
  AppendRelease(&manager->markDrops, lane, index);
}

void RequestMarkCap(ActorManager* manager, CActDataBase* asker, int32_t attackerIndex) {
  if (manager == nullptr || attackerIndex < 0 || attackerIndex > kLastActorIndex) return;
  const int32_t lane = PassLaneOf(manager, asker);
  if (lane < 0) {
    CapMarksNow(manager, attackerIndex);
    return;
  }
  AppendCap(&manager->markDrops, lane, attackerIndex);
}

void RequestMarkConsume(ActorManager* manager, CActDataBase* asker, int32_t holderIndex, int32_t attackerIndex) {
  if (manager == nullptr || holderIndex < 0 || holderIndex > kLastActorIndex || attackerIndex < 0 ||
      attackerIndex > kLastActorIndex) {
    return;
  }
  const int32_t lane = PassLaneOf(manager, asker);
  if (lane < 0) {
    ConsumeMarksNow(manager, holderIndex, attackerIndex);
    return;
  }
  int32_t& count = manager->markDrops.markConsumeCount[lane];
  // Repeats are not merged here, so asking twice for the same holder and attacker takes two
  // entries.
  if (count < kMarkDropLaneCapacity) {
    manager->markDrops.markConsumes[lane][count++] =
        MarkConsumeRequest{static_cast<int16_t>(holderIndex), static_cast<int16_t>(attackerIndex)};
  }
}

void FinishMarkDrops(ActorManager* manager) {
  if (manager == nullptr) return;
  ActorMarkDrops& drops = manager->markDrops;
  // The order is by lane, then by type: a lane's releases, caps and consumes all finish before the
  // next lane starts. The order across lanes therefore does not depend on how the threads were
  // timed.
  for (int32_t lane = 0; lane < kPassLaneCount; ++lane) {
    for (int32_t i = 0; i < drops.groupCount[lane]; ++i) ReleaseGroupNow(manager, drops.groupRelease[lane][i]);
    for (int32_t i = 0; i < drops.markCapCount[lane]; ++i) {
      const MarkCapRequest& request = drops.markCaps[lane][i];
      // Each round recounts the marks. With 12 marks and times 2, dropping a holder of one leaves
      // 11 and the next such drop leaves 10; had the first holder carried two, the second round
      // would find 10 and return.
      for (int32_t k = 0; k < request.times; ++k) CapMarksNow(manager, request.attacker);
    }
    for (int32_t i = 0; i < drops.markConsumeCount[lane]; ++i) {
      ConsumeMarksNow(manager, drops.markConsumes[lane][i].holder, drops.markConsumes[lane][i].attacker);
    }
    drops.groupCount[lane] = 0;
    drops.markCapCount[lane] = 0;
    drops.markConsumeCount[lane] = 0;
  }
}
