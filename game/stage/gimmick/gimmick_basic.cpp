/*
 * Supplies the neutral behaviour that gimmick classes override, and the helpers they share for
 * requests, save records and timers. Requests and one-word records both end in the virtual
 * SetState, so the class's own transition rules decide the result. Attach fills durability and
 * clears state but leaves kind alone, so kind has to be set beforehand by whoever attaches a class
 * that reads it.
 */
#include "game/stage/gimmick/gimmick_basic.h"

#include <cmath>

bool ApplyGimmickRequest(CGimmickBasic* gimmick, std::span<const GimmickRequest> table, int32_t request) {
  if (gimmick == nullptr || request < 0 || static_cast<size_t>(request) >= table.size()) return false;
  return gimmick->SetState(table[static_cast<size_t>(request)].setState);
}

// Compares with doneState and not setState: a code that starts a passing state is reached only
// when the gimmick has settled in the state that follows.
bool IsGimmickRequestReached(const CGimmickBasic* gimmick, std::span<const GimmickRequest> table, int32_t request) {
  if (gimmick == nullptr || request < 0 || static_cast<size_t>(request) >= table.size()) return false;
  return gimmick->state == table[static_cast<size_t>(request)].doneState;
}

// Derived parts are already destroyed here, so the base Reset is named outright; an override could
// not run.
CGimmickBasic::~CGimmickBasic() { CGimmickBasic::Reset(); }

void CGimmickBasic::Attach(StageObjectRecord* newOwner) {
  owner = newOwner;
  timer = 0.0f;
  const StageObjectDefinition* definition = newOwner != nullptr ? newOwner->definition : nullptr;
  // Without a definition the durability is 1.0, which is just enough not to count as broken, since
  // IsBroken tests for less than 1.0.
  const float value = definition != nullptr ? GetStartingDurability(definition->durabilityClass) : 1.0f;
  durability = value;
  previousDurability = value;
  maximumDurability = value;
  state = kGimmickStateNone;
}

void CGimmickBasic::Activate() {}

void CGimmickBasic::Reset() {
  owner = nullptr;
  timer = 0.0f;
  durability = 0.0f;
  previousDurability = 0.0f;
  maximumDurability = 0.0f;
  kind = kGimmickKindNone;
  setIndex = -1;
  state = kGimmickStateNone;
  linkId = -1;
  group = -1;
  member = 0;
}

bool CGimmickBasic::GetSaveState(GimmickSaveRecord*) { return false; }

bool CGimmickBasic::RestoreState(const GimmickSaveRecord*) { return false; }

void CGimmickBasic::Update(float) {}

void CGimmickBasic::OnAttacked(int32_t, int32_t) {}

bool CGimmickBasic::CanBeAttacked() { return false; }

void CGimmickBasic::OnActorTouch(int32_t, int32_t, const hxgl::S_VECTOR4*) {}

bool CGimmickBasic::HasActorTouch() { return false; }

bool CGimmickBasic::HitTest(hxgl::S_VECTOR4*, hxgl::S_VECTOR4*, const hxgl::S_VECTOR4*, const hxgl::S_VECTOR4*,
                           int32_t) {
  return false;
}

bool CGimmickBasic::SetState(int32_t newState) {
  state = newState;
  return true;
}

bool CGimmickBasic::IsRequestReached(int32_t) { return false; }

bool CGimmickBasic::ApplyRequest(int32_t) { return false; }

// The order matters: with durability 0 and maximum 50, previousDurability becomes 0 and durability
// 50.
void CGimmickBasic::Repair() {
  previousDurability = durability;
  durability = maximumDurability;
}

bool PutGimmickDurabilityRecord(const CGimmickBasic* gimmick, int32_t savedState, GimmickSaveRecord* out) {
  if (gimmick == nullptr || out == nullptr) return false;
  out->words[0] = savedState;
  out->words[1] = gimmick->owner != nullptr ? gimmick->owner->battleWord : -1;
  out->PutFloat(2, gimmick->durability);
  out->PutFloat(3, gimmick->maximumDurability);
  return true;
}

bool ApplyGimmickDurabilityRecord(CGimmickBasic* gimmick, const GimmickSaveRecord* record) {
  if (gimmick == nullptr || record == nullptr) return false;
  const float current = record->GetFloat(2);
  const float maximum = record->GetFloat(3);
  // Both values are tested before the first write. A NaN would make IsBroken false for good, since
  // every comparison with it fails. Word 0, the state, is left to the caller.
  if (!std::isfinite(current) || !std::isfinite(maximum)) return false;
  gimmick->durability = current;
  gimmick->previousDurability = maximum;
  gimmick->maximumDurability = maximum;
  if (gimmick->owner != nullptr) gimmick->owner->battleWord = record->words[1];
  return true;
}

bool PutGimmickStateRecord(int32_t savedState, GimmickSaveRecord* out) {
  if (out == nullptr) return false;
  out->words[0] = savedState;
  return true;
}

bool ApplyGimmickStateRecord(CGimmickBasic* gimmick, const GimmickSaveRecord* record) {
  if (record == nullptr) return false;
  return gimmick->SetState(record->words[0]);
}

// The timer is not clamped: 0.010 less a step of 0.016 leaves -0.006 and returns true, as does a
// rounding remainder of 0.000005. Further calls keep returning true until the timer is set again.
bool CountDownGimmickTimer(CGimmickBasic* gimmick, float dt) {
  gimmick->timer -= dt;
  return gimmick->timer < kGimmickReachEpsilon;
}
