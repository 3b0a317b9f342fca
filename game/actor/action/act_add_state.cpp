/*
 * Gives the added-state records their lifetimes and hands out the pool blocks they live in.
 * CreateAddedState builds a record with kind -1, the initialiser that fits its class sets kind and
 * value, Step runs it until it returns true, and ReleaseAddState takes it back. The timeline
 * classes share StepTimeline, while the interval classes work out a pulse flag that their getters
 * read. The pool's lock covers the free list alone, not the fields of a record.
 */
#include "game/actor/action/act_add_state.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "engine/core/memory/dx9_critical_section.h"
#include "game/actor/core/actor_manager.h"

// Sections: value bits, the classes, the pool.

// ---------------------------------------------------------------- value bits

float CActAddStateBase::ValueFloat() const { return std::bit_cast<float>(valueBits); }

// Stores the bit pattern, not a converted number: 1.0f becomes 0x3F800000, which ValueInt reads as
// 1065353216. A value must be read in the form it was written in.
void CActAddStateBase::SetValueFloat(float v) { valueBits = std::bit_cast<uint32_t>(v); }

void CActAddStateBase::Reset() {
  kind = -1;
  valueBits = 0;
}

// --------------------------------------------------------------- the classes

void CActAddStateConst::InitInt(int32_t k, int32_t v) {
  kind = k;
  SetValueInt(v);
}

void CActAddStateConst::InitFloat(int32_t k, float v) {
  kind = k;
  SetValueFloat(v);
}

void CActAddStateTL::Reset() {
  CActAddStateBase::Reset();
  timeline = AddStateTimeline{};
}

// Returns true once the timeline is over and zeroes both fields. With {3, 3} and dt 1, remaining
// goes 2, 1, 0 and the third call returns true; later calls see total 0 and return true at once.
bool CActAddStateTL::StepTimeline(float dt) {
  if (timeline.total <= 0.0f) return true;
  timeline.remaining -= dt;
  if (timeline.remaining <= 0.0f) {
    timeline = AddStateTimeline{};
    return true;
  }
  return false;
}

// Restarts only when n exceeds what is left: {30, 10} refreshed with 20 becomes {20, 20}, so the
// elapsed time drops to 0, while a refresh with 5 changes nothing.
void CActAddStateTL::Refresh(float n) {
  if (timeline.remaining < n) timeline = AddStateTimeline{n, n};
}

void CActAddStateTL::ExtendRemaining(float n) { timeline.remaining = std::max(n, timeline.remaining); }

void CActAddStateTL::InitTimed(int32_t k, float n, float v) {
  InitTimedPlain(k, n);
  SetValueFloat(v);
}

void CActAddStateTL::InitTimedInt(int32_t k, float n, int32_t v) {
  InitTimedPlain(k, n);
  SetValueInt(v);
}

void CActAddStateTL::InitTimedPlain(int32_t k, float n) {
  kind = k;
  timeline = AddStateTimeline{n, n};
}

float CActAddStateTL::GetElapsedRatio() {
  // A timeline that is off has run no part of itself (and 0/0 is no ratio).
  if (timeline.total <= 0.0f) return 0.0f;
  return (timeline.total - timeline.remaining) / timeline.total;
}

void CActAddStateTL::GetTimes(float* value, float* elapsed, float* total) {
  *value = ValueFloat();
  *elapsed = timeline.total - timeline.remaining;
  *total = timeline.total;
}

void CActAddStateTL::InitFull(int32_t k, float v, float remaining, float total) {
  kind = k;
  SetValueFloat(v);
  timeline = AddStateTimeline{total, remaining};
}

void CActAddStateSed::Reset() {
  CActAddStateTL::Reset();
  record = nullptr;
}

// Takes the record if its length is at least the time left. Equality counts, so a timeline just
// refreshed to this same length accepts its record. The pointer is kept without a copy, so the
// bytes must outlive their use here.
void CActAddStateSed::OfferRecord(const uint8_t* offered) {
  if (offered == nullptr) return;
  uint16_t length = 0;
  memcpy(&length, offered + 4, sizeof length);
  if (timeline.remaining <= static_cast<float>(length)) record = offered;
}

void CActAddStateSed::InitWithRecord(int32_t k, float n, const uint8_t* given) {
  kind = k;
  timeline = AddStateTimeline{n, n};
  record = given;
}

void CActAddStateInterval::Reset() {
  CActAddStateBase::Reset();
  period = countdown = elapsed = 0.0f;
  pulse = 0;
}

// With period 3 and dt 2, countdown goes 3, 1, then -1, which sets pulse and wraps to 2. A period
// of 0 or less ends the state.
bool CActAddStateInterval::Step(float dt) {
  pulse = countdown - dt <= 0.0f ? 1 : 0;
  elapsed += dt;
  if (period <= 0.0f) return true;
  countdown -= dt;
  // The overshoot carries into the next period.
  if (countdown <= 0.0f) countdown += period;
  return false;
}

void CActAddStateInterval::ExtendRemaining(float n) {
  pulse = 0;
  countdown = std::max(n, countdown);
}

void CActAddStateInterval::InitTimedPlain(int32_t k, float n) {
  kind = k;
  period = countdown = n;
  elapsed = 0.0f;
  pulse = 0;
}

void CActAddStateInterval::InitTimed(int32_t k, float n, float v) {
  InitTimedPlain(k, n);
  SetValueFloat(v);
}

void CActAddStateInterval::InitTimedInt(int32_t k, float n, int32_t v) {
  InitTimedPlain(k, n);
  SetValueInt(v);
}

void CActAddStateTLInterval::Reset() {
  CActAddStateTL::Reset();
  period = countdown = 0.0f;
  pulse = 0;
}

// The pulse is set before the timeline runs, so the step that ends the state can still show its
// value.
bool CActAddStateTLInterval::Step(float dt) {
  pulse = countdown - dt <= 0.0f ? 1 : 0;
  if (period > 0.0f) {
    countdown -= dt;
    if (countdown <= 0.0f) countdown += period;
  }
  return StepTimeline(dt);
}

void CActAddStateTLInterval::InitTimedInterval(int32_t k, float n, float p, float v) {
  kind = k;
  timeline = AddStateTimeline{n, n};
  period = countdown = p;
  SetValueFloat(v);
  pulse = 0;
}

void CActAddStateTLInterval::InitTimedIntervalInt(int32_t k, float n, float p, int32_t v) {
  InitTimedInterval(k, n, p, 0.0f);
  SetValueInt(v);
}

// ------------------------------------------------------------------- the pool

namespace {

enum class AddStateClass { kNone, kConst, kTimeline, kSed, kInterval, kTimelineInterval };

// The class chosen here decides which initialisers work: one the class does not override is an
// empty base method and leaves kind at -1.
AddStateClass ClassOfKind(int32_t kind) {
  if (kind < 0 || kind >= kAddedStateKindCount) return AddStateClass::kNone;
  switch (kind) {
    case 10: case 11: case 36: return AddStateClass::kConst;
    case 18: case 19: case 20: case 21: case 23: case 25: case 28: return AddStateClass::kSed;
    case 7: case 31: return AddStateClass::kInterval;
    case 35: case 53: case 54: return AddStateClass::kTimelineInterval;
    default: return AddStateClass::kTimeline;
  }
}

}  // namespace

uint32_t AddedStateBlockSize() {
  const size_t largest = std::max({sizeof(CActAddStateConst), sizeof(CActAddStateTL), sizeof(CActAddStateSed),
                                   sizeof(CActAddStateInterval), sizeof(CActAddStateTLInterval)});
  return static_cast<uint32_t>(largest);
}

CActAddStateBase* CreateAddedState(int32_t kind, ActorManager* pool) {
  const AddStateClass type = ClassOfKind(kind);
  if (type == AddStateClass::kNone || pool == nullptr) return nullptr;
  // A pool built with blocks too small for the records would be written
  // past; it gives nothing instead.
  if (pool->addedStatePool.elementSize < AddedStateBlockSize()) return nullptr;
  EnterLockOrGlobal(pool->addedStateLock);
  void* block = PopFree(&pool->addedStatePool);
  LeaveLockOrGlobal(pool->addedStateLock);
  if (block == nullptr) return nullptr;
  switch (type) {
    case AddStateClass::kConst: return new (block) CActAddStateConst();
    case AddStateClass::kSed: return new (block) CActAddStateSed();
    case AddStateClass::kInterval: return new (block) CActAddStateInterval();
    case AddStateClass::kTimelineInterval: return new (block) CActAddStateTLInterval();
    default: return new (block) CActAddStateTL();
  }
}

void ReleaseAddState(CActAddStateBase* state, ActorManager* pool) {
  if (state == nullptr || pool == nullptr) return;
  // Destroyed before the push: once the block is on the free list, another thread may take it and
  // build a new record there.
  state->~CActAddStateBase();
  EnterLockOrGlobal(pool->addedStateLock);
  PushFree(&pool->addedStatePool, state);
  LeaveLockOrGlobal(pool->addedStateLock);
}
