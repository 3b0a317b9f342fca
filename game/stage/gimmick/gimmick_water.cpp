/*
 * Moves all parts of a stage object together between two heights. SetState starts a movement by
 * loading the timer, Update turns the time left into a ratio, and PoseWater maps that ratio to a
 * height which PlaceAt writes to the parts. A finished movement goes back through SetState, which
 * sets the exact end height. In the free state Update does nothing and SetWaterLevel places the
 * parts instead.
 */
#include "game/stage/gimmick/gimmick_water.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/easing.h"
#include "game/stage/gimmick/gimmick_entry_motion.h"
#include "game/stage/gimmick/gimmick_mechanism.h"
#include "game/stage/gimmick/gimmick_parts.h"
#include "game/stage/gimmick/gimmick_services.h"
#include "game/stage/stage_root.h"

namespace {

constexpr GimmickRequest kWaterRequests[] = {
    {CGimmickWater::kStateLow, CGimmickWater::kStateLow},
    {CGimmickWater::kStateHigh, CGimmickWater::kStateHigh},
    {CGimmickWater::kStateFalling, CGimmickWater::kStateLow},
    {CGimmickWater::kStateRising, CGimmickWater::kStateHigh},
    {CGimmickWater::kStateFree, CGimmickWater::kStateFree},
};

}  // namespace

CGimmickWater::~CGimmickWater() { lowLevel = 0.0f; }

void CGimmickWater::Attach(StageObjectRecord* newOwner) {
  CGimmickBasic::Attach(newOwner);
  state = kStateLow;
  const StageObjectPart* first = GetGimmickPart(this, 0);
  lowLevel = first != nullptr ? first->position.y : 0.0f;
  float high = kDefaultHighLevel;
  // A high level that is not finite falls back to the default too, as it would otherwise spread
  // into every part's position.
  highLevel = GetGimmickServices().waterHighLevel(linkId, &high) && std::isfinite(high) ? high : kDefaultHighLevel;
}

void CGimmickWater::Activate() { SetState(kStateLow); }

bool CGimmickWater::GetSaveState(GimmickSaveRecord* out) {
  // SetState takes falling only from high, so a water restored while low could not resume a fall,
  // whereas it can start a rise again.
  return PutGimmickStateRecord(state == kStateFalling ? kStateLow : state, out);
}

bool CGimmickWater::RestoreState(const GimmickSaveRecord* record) {
  return ApplyGimmickStateRecord(this, record);
}

void CGimmickWater::Update(float dt) {
  if (state == kStateRising) {
    if (CountDownGimmickTimer(this, dt)) {
      SetState(kStateHigh);
    } else {
      // The timer runs from 3 down to 0, so 2.25 seconds left gives ratio 0.25.
      PoseWater((kDuration - timer) / kDuration);
    }
  } else if (state == kStateFalling) {
    if (CountDownGimmickTimer(this, dt)) {
      SetState(kStateLow);
    } else {
      // The ratio is the time left itself, 2.25 seconds giving 0.75, so a fall retraces the rise's
      // curve backwards.
      PoseWater(timer / kDuration);
    }
  }
}

// Always true: the event scripts that drive water ask for a level and then
// wait on the request; a movement that cannot start from where the water
// stands (or a state water does not know) leaves it as it is.
bool CGimmickWater::SetState(int32_t newState) {
  // Asking again for a running movement must not reload its timer.
  if (newState == state) return true;
  switch (newState) {
    case kStateLow:
    // Low and free are taken from any state, cutting a movement short.
    case kStateFree:
      PoseWater(0.0f);
      break;
    case kStateHigh:
      PoseWater(1.0f);
      break;
    case kStateRising:
      if (state != kStateLow) return true;
      timer = kDuration;
      break;
    case kStateFalling:
      // A fall asked for during a rise is dropped, not queued.
      if (state != kStateHigh) return true;
      timer = kDuration;
      break;
    default:
      return true;
  }
  state = newState;
  return true;
}

bool CGimmickWater::IsRequestReached(int32_t request) { return IsGimmickRequestReached(this, kWaterRequests, request); }

bool CGimmickWater::ApplyRequest(int32_t request) { return ApplyGimmickRequest(this, kWaterRequests, request); }

void CGimmickWater::PlaceAt(float height) {
  if (owner == nullptr || owner->firstEntry == nullptr) return;
  for (int32_t i = 0; i < owner->entryCount; ++i) {
    StageObjectPart* part = &owner->firstEntry[i];
    part->position.y = height;
    RebuildEntryMatrix(part, true);
  }
  // The object's bounds depend on its parts, so they follow once every part has moved.
  UpdateObjectBounds(owner);
}

void CGimmickWater::PoseWater(float r) {
  PlaceAt(EaseOutLerp(lowLevel, highLevel, std::clamp(r, 0.0f, 1.0f)));
}

bool CGimmickWater::SetWaterLevel(float height) {
  // Outside the free state the height belongs to SetState and Update.
  if (state != kStateFree || !std::isfinite(height)) return false;
  PlaceAt(height);
  return true;
}

bool SetWaterLevelByLink(StageGimmickSet* set, int32_t linkId, float height) {
  if (set == nullptr) return false;
  bool found = false;
  for (CGimmickBasic* gimmick : set->table) {
    // Several waters may share a link id, so the search goes on after a match.
    if (gimmick == nullptr || gimmick->kind != CGimmickWater::kKind || gimmick->linkId != linkId) continue;
    auto* water = dynamic_cast<CGimmickWater*>(gimmick);
    if (water == nullptr) continue;
    found = true;
    water->SetWaterLevel(height);
  }
  return found;
}

bool SetActiveWaterLevel(int32_t linkId, float height) {
  return SetWaterLevelByLink(GetCurStageSetSlot7(), linkId, height);
}
