/*
 * Keeps each action's linked list of added states together with a counter per kind, and turns
 * ailments, item effects and contacts into records on that list. A typical give looks for a linked
 * record of the kind and extends or initialises it again; failing that it takes one from the actor
 * manager's pool, initialises it and links it last. Removal runs the other way: unlink, then
 * release to the pool. Linking and unlinking hold the list lock, while the lookups here take none.
 * Work that touches other actors' lists is only requested here.
 */
#include "game/actor/action/mot_node_added_states.h"

#include <algorithm>
#include <cmath>

#include "engine/core/memory/dx9_critical_section.h"
#include "game/actor/action/act_add_state.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/action_skill_values.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_mark_drops.h"
#include "game/actor/core/actor_queries.h"
#include "game/data/state/item_record.h"

// Sections: the list, the kind-42 slots, the entry points, the givers.

namespace {

constexpr int32_t kMarkKind = 42;
constexpr uint16_t kFreezeEnded = 0x80;
constexpr int32_t kFreezeController = 4;

// Guards every use of a kind as an index into addedStateCount; callers may pass any integer,
// including -1.
bool IsKind(int32_t kind) { return kind >= 0 && kind < kAddedStateKindCount; }

ActorManager* Pool() { return GetActorManager(); }

// Higher ailment levels pulse more often: 10 at level 0 down to 1 from 9.
int32_t AilmentFactor(int32_t level) { return level >= 9 ? 1 : 10 - std::max(level, 0); }

// Takes a new record of the kind from the pool; null when it has none.
CActAddStateBase* Take(int32_t kind) { return CreateAddedState(kind, Pool()); }

// Unlinking comes first because it still reads the record's kind and next pointer, which belong to
// the pool after the release.
void Drop(CActModuleActionMotNode* action, CActAddStateBase* state) {
  UnlinkAddState(action, state);
  ReleaseAddState(state, Pool());
}

void DropKind(CActModuleActionMotNode* action, int32_t kind) {
  if (CActAddStateBase* state = FindAddState(action, kind)) Drop(action, state);
}

}  // namespace

// ------------------------------------------------------------------- the list

hxgl::CDX9CriticalSection* AddedStateLock(ActorManager* manager) {
  return manager != nullptr ? manager->addedStateLock : nullptr;
}

CActAddStateBase* FindAddState(CActModuleActionMotNode* action, int32_t kind) {
  // The counter decides before the list is walked, so a kind whose counter is 0 is reported as
  // absent at no cost. The range test must stay in front of it, since it protects the array index.
  if (!IsKind(kind) || action->addedStateCount[kind] == 0) return nullptr;
  for (CActAddStateBase* s = action->actionRequest.addedStates; s != nullptr; s = s->next) {
    if (s->kind == kind) return s;
  }
  return nullptr;
}

bool HasAddState(const CActModuleActionMotNode* action, int32_t kind) {
  return IsKind(kind) && action->addedStateCount[kind] != 0;
}

void CountAddStateKind(CActModuleActionMotNode* action, CActAddStateBase* state) {
  if (state == nullptr) return;
  const LockOrGlobalScope listEdit(AddedStateLock(GetActorManager()));
  // The record becomes the new end of the list, so its link must be null; the tail walk here and
  // the walks elsewhere stop only at a null next.
  state->next = nullptr;
  // Walking the address of the link rather than the record makes an empty list the same case as a
  // filled one: tail then still points at the head field.
  CActAddStateBase** tail = &action->actionRequest.addedStates;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = state;
  // A record with a kind outside the counters is linked all the same, but FindAddState cannot
  // return it; ReleaseAllAddStates still reaches it through the head.
  if (!IsKind(state->kind)) return;
  CountAddStateIn(action->addedStateCount[state->kind], state->kind);
}

void UnlinkAddState(CActModuleActionMotNode* action, CActAddStateBase* state) {
  if (state == nullptr) return;
  const LockOrGlobalScope listEdit(AddedStateLock(GetActorManager()));
  // link is the pointer that leads to the record, either the head field or a predecessor's next,
  // so removing the first record needs no separate branch.
  for (CActAddStateBase** link = &action->actionRequest.addedStates; *link != nullptr; link = &(*link)->next) {
    if (*link != state) continue;
    *link = state->next;
    state->next = nullptr;
    // The counter changes only once the record has been found, so unlinking the same record a
    // second time leaves the count alone.
    if (IsKind(state->kind)) CountAddStateOut(action->addedStateCount[state->kind], state->kind);
    return;
  }
}

// Each Drop takes the current head, so the loop moves on without a next pointer of its own. It
// bypasses EndAddStateKind, and so StopFreeze does not run for a kind-8 record.
void ReleaseAllAddStates(CActModuleActionMotNode* action) {
  while (CActAddStateBase* state = action->actionRequest.addedStates) Drop(action, state);
  action->ClearAddedStateCounts();
}

void StopFreeze(CActModuleActionMotNode* action) {
  if (CFRateController* freeze = action->rateControllerList[kFreezeController]) freeze->Stop();
  action->flagWord |= kFreezeEnded;
}

bool EndAddStateKind(CActModuleActionMotNode* action, int32_t kind) {
  // The freeze ends even when no kind-8 record is linked, so a false return for kind 8 does not
  // mean that nothing changed.
  if (kind == 8) StopFreeze(action);
  CActAddStateBase* state = FindAddState(action, kind);
  if (state == nullptr) return false;
  Drop(action, state);
  return true;
}

// A result of 0 can mean no record or a record holding 0; HasAddState tells the two apart.
int32_t GetAddedState10Value(CActModuleActionMotNode* action) {
  CActAddStateBase* state = FindAddState(action, 10);
  return state != nullptr ? state->GetValueInt() : 0;
}

float GetAddedStateFloat(CActModuleActionMotNode* action, int32_t kind) {
  CActAddStateBase* state = FindAddState(action, kind);
  return state != nullptr ? state->GetValue() : 0.0f;
}

void ExtendAddedState27(CActModuleActionMotNode* action, float x) {
  // Kind 27's record class is fixed: a timeline state.
  auto* state = static_cast<CActAddStateTL*>(FindAddState(action, 27));
  if (state != nullptr) state->timeline.remaining += x;
}

// On false the three outputs are left untouched, so the caller must not read them without testing
// the result.
bool GetAddStateTimes(CActModuleActionMotNode* action, int32_t kind, float* value, float* elapsed, float* total) {
  if (kind < 0 || kind > 2) return false;
  CActAddStateBase* state = FindAddState(action, kind);
  if (state == nullptr) return false;
  state->GetTimes(value, elapsed, total);
  return true;
}

// ----------------------------------------------------------- the kind-42 slots

int32_t CActModuleActionMotNode::CountAddedStates(int32_t key) {
  // The key is the attacker's index that GiveMarkedByAttacker stores as the record's integer
  // value. One actor can hold several marks with the same key. No lock is taken here: code that
  // counts another actor's marks during the pass holds the list lock around the call.
  if (addedStateCount[kMarkKind] == 0) return 0;
  int32_t count = 0;
  for (CActAddStateBase* s = actionRequest.addedStates; s != nullptr; s = s->next) {
    if (s->kind == kMarkKind && s->GetValueInt() == key) ++count;
  }
  return count;
}

float CActModuleActionMotNode::GetAddedStateTime(int32_t key) {
  // Two answers stand for no mark: 0 when the action holds no kind-42 record at all, and
  // kNoMarkTime when it holds some but none with this key.
  if (addedStateCount[kMarkKind] == 0) return 0.0f;
  float smallest = kNoMarkTime;
  for (CActAddStateBase* s = actionRequest.addedStates; s != nullptr; s = s->next) {
    if (s->kind == kMarkKind && s->GetValueInt() == key) smallest = std::min(smallest, s->GetRemaining());
  }
  return smallest;
}

void CActModuleActionMotNode::ProcessAddedStates(int32_t key) {
  CActAddStateBase* s = actionRequest.addedStates;
  while (s != nullptr) {
    // The successor is read before Drop, because unlinking sets the record's next to null and
    // would end the walk early.
    CActAddStateBase* next = s->next;
    if (s->kind == kMarkKind && s->GetValueInt() == key) Drop(this, s);
    s = next;
  }
}

// ------------------------------------------------------------ the entry points

void ApplyAilment(CActModuleActionMotNode* action, int32_t kind, int32_t level) {
  if (kind < 7 || kind > 11) return;
  CActAddStateBase* state = FindAddState(action, kind);
  // Remembers whether the record is already in the list. Appending it a second time would cut off
  // the records behind it and leave it pointing at itself.
  const bool linked = state != nullptr;
  if (!linked) state = Take(kind);
  if (state == nullptr) return;
  switch (kind) {
    case 7: {
      // The value is the pulse period in frames.
      state->InitTimed(7, static_cast<float>(GetWeaponSkillValue(9) * AilmentFactor(level)), 1.0f);
      break;
    }
    // Level 0 gives 55 frames and level 3 gives 4 * 45 + 10 = 190.
    case 8: state->InitTimedInt(8, static_cast<float>((level + 1) * 45 + 10), 0); break;
    // Level 0 gives 45 frames and level 3 gives 180; the level travels along as the integer value.
    case 9: state->InitTimedInt(9, static_cast<float>((level + 1) * 45), level); break;
    // Kind 10 adds up: a linked value of 2 given level 3 becomes 5. The old value is read before
    // InitInt replaces it. Kind 11 below just takes the new level.
    case 10: state->InitInt(10, linked ? level + state->GetValueInt() : level); break;
    default: state->InitInt(11, level); break;
  }
  if (!linked) CountAddStateKind(action, state);
  // Kind 8 displaces kinds 7 and 9, and kind 7 displaces only kind 9. This also happens when a
  // linked record was initialised again, but not after the early return for an empty pool.
  if (kind == 8 && HasAddState(action, 7)) EndAddStateKind(action, 7);
  if (kind == 7 || kind == 8) DropKind(action, 9);
}

float GetAilment9Tick(int32_t level, float elapsed, float step) {
  constexpr float kLastPulse = 3600.0f;
  // The floor of 1 keeps the division below defined when the skill word is 0.
  const float period = static_cast<float>(std::max(1, GetWeaponSkillSecondWord(14) * AilmentFactor(level)));
  // The first multiple of the period at or after elapsed. With period 40, elapsed 79.5 and step 1
  // the pulse is 80, inside [79.5, 80.5), so the answer is 1; at elapsed 80.5 the next pulse is
  // 120 and the answer is 0. Elapsed 0 pulses at once.
  const float pulse = std::ceil(std::max(elapsed, 0.0f) / period) * period;
  return pulse < kLastPulse && pulse >= elapsed && pulse < elapsed + step ? 1.0f : 0.0f;
}

void ApplyAddState(CActModuleActionMotNode* action, int32_t kind, float value) {
  // Looked up before the kind test, so the list of accepted kinds limits new records only.
  // Extending passes on the time and leaves the record's value as it was first given.
  if (CActAddStateBase* linked = FindAddState(action, kind)) {
    linked->ExtendRemaining(value);
    return;
  }
  const bool accepted = kind == 0 || kind == 1 || kind == 2 || (kind >= 43 && kind <= 47);
  if (!accepted) return;
  CActAddStateBase* state = Take(kind);
  if (state == nullptr) return;
  if (kind == 2) {
    // The factor expresses a flat gain of 6 in speed: at speed 12 it is 18 / 12 = 1.5. It is
    // worked out once, when the record is made, and does not follow later speed changes.
    const float h = action->status != nullptr ? action->status->GetMoveSpeed() : 0.0f;
    // Without a speed there is nothing to scale: the plain rate.
    state->InitTimed(2, value, h != 0.0f ? (h + 6.0f) / h : 1.0f);
  } else if (kind <= 1) {
    state->InitTimed(kind, value, 2.0f);
  } else {
    state->InitTimedPlain(kind, value);
  }
  CountAddStateKind(action, state);
}

void ApplyAddStateHigh(CActModuleActionMotNode* action, int32_t kind, float value, float value2) {
  if (kind < 49 || kind > 60) return;
  if (CActAddStateBase* linked = FindAddState(action, kind)) {
    linked->ExtendRemaining(value);
    return;
  }
  CActAddStateBase* state = Take(kind);
  if (state == nullptr) return;
  // These two kinds pulse every 30 frames with value2 as the amount, as ApplyInterval sets them
  // up; the others hold value2 directly.
  if (kind == 53 || kind == 54) {
    state->InitTimedInterval(kind, value, 30.0f, value2);
  } else {
    state->InitTimed(kind, value, value2);
  }
  CountAddStateKind(action, state);
}

void ApplyAddStateHigh(CActModuleActionMotNode* action, int32_t kind, float value) {
  ApplyAddStateHigh(action, kind, value, 0.0f);
}

namespace {

void ApplyInterval(CActModuleActionMotNode* action, int32_t kind, float duration, float amount) {
  if (CActAddStateBase* linked = FindAddState(action, kind)) {
    // Only the duration is passed on, so a second poison or burn lengthens the first and its own
    // amount is dropped.
    linked->ExtendRemaining(duration);
    return;
  }
  CActAddStateBase* state = Take(kind);
  if (state == nullptr) return;
  state->InitTimedInterval(kind, duration, 30.0f, amount);
  CountAddStateKind(action, state);
}

}  // namespace

void ApplyIntervalPoison(CActModuleActionMotNode* action, float percent, float duration) {
  // 20 percent gives 0.2 * 500 = 100 per pulse.
  ApplyInterval(action, 54, duration, percent / 100.0f * 500.0f);
}

void ApplyIntervalBurn(CActModuleActionMotNode* action, CActDataBase* source, float percent, float duration) {
  const int32_t unit = source != nullptr ? source->GetStatus()->index : -1;
  ApplyInterval(action, 53, duration, percent / 100.0f * GetUnitMaxStrength(unit));
}

int32_t ItemEffectAddedStateKind(int32_t itemEffect) {
  if (itemEffect < 0 || itemEffect >= kItemCount) return -1;
  const ItemRecord* item = GetItemRecord(GetItemTable(), itemEffect);
  if (item == nullptr) return -1;
  switch (item->effectKind) {
    case 4: return 0;
    case 5: return 1;
    case 6: return 2;
    // The five effect kinds map in order: 16 gives 43 + 2 = 45.
    case 14: case 15: case 16: case 17: case 18: return 43 + (item->effectKind - 14);
    default: return -1;
  }
}

bool IsItemEffectActive(const CActModuleActionMotNode* action, int32_t itemEffect) {
  const int32_t kind = ItemEffectAddedStateKind(itemEffect);
  return kind >= 0 && action->addedStateCount[kind] > 0;
}

void ApplyItemEffectState(CActDataBase* actor, CActModuleActionMotNode* action, int32_t itemEffect) {
  const int32_t kind = ItemEffectAddedStateKind(itemEffect);
  // A kind of 0 or more proves that the item index is in range and its record exists, which is why
  // item is used below without a null test.
  if (kind < 0) return;
  const ItemRecord* item = GetItemRecord(GetItemTable(), itemEffect);
  // An amount of 30 becomes 1800 frames.
  float duration = static_cast<float>(item->amount) * 60.0f;
  if (actor != nullptr) {
    const uint32_t flags = actor->GetStatus()->FirstFlags();
    // The two bonuses exclude each other: with both flag bits set only rate 0 applies.
    if ((flags & 0x1) != 0) duration *= GetItemBonusRate(0);
    else if ((flags & 0x2) != 0) duration *= GetItemBonusRate(1);
  }
  ApplyAddState(action, kind, duration);
}

// ------------------------------------------------------------------ the givers

namespace {

// A new timed record of the kind, initialised plain and linked; nothing
// from an empty pool.
void GivePlain(CActModuleActionMotNode* action, int32_t kind, float n) {
  CActAddStateBase* state = Take(kind);
  if (state == nullptr) return;
  state->InitTimedPlain(kind, n);
  CountAddStateKind(action, state);
}

}  // namespace

void GiveMarkedByAttacker(CActModuleActionMotNode* action, int32_t attackerIndex, bool force) {
  ActorManager* manager = GetActorManager();
  CActDataBase* attacker = ActorAtIndex(manager, attackerIndex);
  // Marks are given only for attackers that carry a player flag; an index without an actor ends
  // here too.
  if (attacker == nullptr || (attacker->GetStatus()->FirstFlags() & kStatusPlayerMask) == 0) return;
  // Without force, a mark from any attacker blocks a new one. With force marks pile up, which is
  // why the cap is requested below even when nothing was added.
  if (force || !HasAddState(action, kMarkKind)) {
    CActAddStateBase* state = Take(kMarkKind);
    if (state != nullptr) {
      // The mark runs 600 frames, and the attacker's index is the key that CountAddedStates and
      // ProcessAddedStates compare.
      state->InitTimedInt(kMarkKind, 600.0f, attackerIndex);
      CountAddStateKind(action, state);
    }
  }
  // The cap may take marks from other actors: it waits for the pass's end.
  RequestMarkCap(manager, action->status != nullptr ? action->status->owner : nullptr, attackerIndex);
}

void ReleaseFromGroupList(CActModuleActionMotNode* action) {
  if (action->status == nullptr) return;
  // The other actors drop their marks once the pass has joined.
  RequestGroupRelease(GetActorManager(), action->status->owner);
}

void GiveKind38(CActModuleActionMotNode* action) {
  if (CActAddStateBase* linked = FindAddState(action, 38)) {
    linked->InitTimedPlain(38, 60.0f);
    return;
  }
  GivePlain(action, 38, 60.0f);
}

void GiveKind36(CActModuleActionMotNode* action) {
  CActAddStateBase* state = Take(36);
  if (state == nullptr) return;
  state->InitFloat(36, 1.3f);
  CountAddStateKind(action, state);
}

void RemoveKind36(CActModuleActionMotNode* action) {
  // Unlike the give functions, this one accepts a null action.
  if (action == nullptr || action->addedStateCount[36] == 0) return;
  EndAddStateKind(action, 36);
}

void GiveKind40(CActModuleActionMotNode* action) { GivePlain(action, 40, 30.0f); }

void GiveKind33(CActModuleActionMotNode* action) { GivePlain(action, 33, 30.0f); }

void GiveTimedKind(CActModuleActionMotNode* action, int32_t kind, float n, float percent) {
  if (kind != 52 && (kind < 55 || kind > 60)) return;
  if (CActAddStateBase* linked = FindAddState(action, kind)) {
    linked->ExtendRemaining(n);
    return;
  }
  CActAddStateBase* state = Take(kind);
  if (state == nullptr) return;
  // For kind 52 a percent of 20 gives the factor 1.2; the other kinds carry 0 and ignore percent.
  // A linked record only gains time above, so a new percent has no effect on it.
  state->InitTimed(kind, n, kind == 52 ? PercentFactor(percent) : 0.0f);
  CountAddStateKind(action, state);
}

void GiveTimedState(CActModuleActionMotNode* action, int32_t kind, float n) {
  if (CActAddStateBase* linked = FindAddState(action, kind)) {
    // Restarts the record at n frames instead of adding to what is left, unlike GiveTimedKind.
    linked->InitTimedPlain(kind, n);
    return;
  }
  GivePlain(action, kind, n);
}

void GiveIntervalState(CActModuleActionMotNode* action, int32_t kind, float period, float value) {
  if (CActAddStateBase* linked = FindAddState(action, kind)) {
    // The period takes the place of the duration in InitTimed, the same use that ApplyAilment
    // makes of it for kind 7.
    linked->InitTimed(kind, period, value);
    return;
  }
  CActAddStateBase* state = Take(kind);
  if (state == nullptr) return;
  state->InitTimed(kind, period, value);
  CountAddStateKind(action, state);
}

void GiveTimedIntervalState(CActModuleActionMotNode* action, int32_t kind, float n, float period, float value) {
  if (CActAddStateBase* linked = FindAddState(action, kind)) {
    linked->InitTimedInterval(kind, n, period, value);
    return;
  }
  CActAddStateBase* state = Take(kind);
  if (state == nullptr) return;
  state->InitTimedInterval(kind, n, period, value);
  CountAddStateKind(action, state);
}
