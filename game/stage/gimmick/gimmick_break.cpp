/*
 * Runs breakable objects: barricades, whose debris parts all break together, and crates, which
 * break one part and may drop an item. A crate stays removed until SetBreakTarget gives it a
 * content, which GetBreakEntry uses to find the part to show and break. Hits arrive in OnAttacked,
 * but the break happens in Update, which sees the low durability and calls SetState(kBreaking).
 * SetState also serves requests and restored records, with kBroken as the silent way to the same
 * end.
 */
#include "game/stage/gimmick/gimmick_break.h"

#include "game/stage/gimmick/gimmick_hits.h"
#include "game/stage/gimmick/gimmick_services.h"
#include "game/stage/stage_gimmick_set.h"

namespace {

using hxgl::S_VECTOR4;

// Code 1 breaks with effects and code 2 without; both are reached in kBroken, because SetState
// never stores kBreaking.
constexpr GimmickRequest kBreakRequests[] = {
    {CGimmickBreak::kIntact, CGimmickBreak::kIntact},
    {CGimmickBreak::kBreaking, CGimmickBreak::kBroken},
    {CGimmickBreak::kBroken, CGimmickBreak::kBroken},
    {CGimmickBreak::kDisabled, CGimmickBreak::kDisabled},
};

bool IsValidTarget(int32_t content) { return content >= 0 && content <= 9; }

// Starts the effects of the parts that do not break (the barricade's
// standing parts).
void StartPlainEffects(CGimmickBasic* gimmick) {
  for (int32_t i = 0; StageObjectPart* p = GetGimmickPart(gimmick, i); ++i) {
    if (!HasGimmickDebrisDefinition(p)) StartPartEffects(p, false);
  }
}

// A barricade stands intact with every part that can break shown.
void ShowBreakableParts(CGimmickBasic* gimmick) {
  for (int32_t i = 0; StageObjectPart* p = GetGimmickPart(gimmick, i); ++i) {
    if (HasGimmickDebrisDefinition(p)) ShowGimmickPart(gimmick, i);
  }
}

}  // namespace

// True means that a breakable was found at the index. SetBreakTarget returns nothing, so a value
// it does not act on still gives true here.
bool SetBreakTargetByIndex(StageGimmickSet* set, int32_t objectIndex, int32_t value) {
  if (set == nullptr || objectIndex < 0 || objectIndex >= kStageGimmickBreaks) return false;
  CGimmickBasic* gimmick = set->breaksByIndex[objectIndex];
  // Crates are filed there (kinds 10 and 40); anything else is refused
  // rather than taken for one.
  if (gimmick == nullptr) return false;
  const GimmickClass_ID c = GimmickClassOfKind(gimmick->kind);
  if (c != GIMMICK_CLASS_BREAK && c != GIMMICK_CLASS_SHIP_BREAK) return false;
  auto* breakable = dynamic_cast<CGimmickBreak*>(gimmick);
  if (breakable == nullptr) return false;
  breakable->SetBreakTarget(value);
  return true;
}

bool HasGimmickDebrisDefinition(const StageObjectPart* part) {
  return part != nullptr && part->definition != nullptr && part->definition->debrisFlags != 0;
}

bool CGimmickBreak::IsCrate() const {
  return kind == kGimmickKindCrate || kind == kGimmickKindShipCrate || kind == kGimmickKindCrateInOrder;
}

// Finds the part that stands for the crate now, or -1 for none. With content 3, a plain or ship
// crate gives part 1, and an in-order crate gives part 0 until opened is set, then part 1. Content
// 12 is out of range and gives -1 unless an in-order crate is already opened.
int32_t CGimmickBreak::GetBreakEntry() const {
  if (kind == kGimmickKindCrate || kind == kGimmickKindShipCrate) return IsValidTarget(content) ? 1 : -1;
  if (kind == kGimmickKindCrateInOrder) {
    if (opened != 0) return 1;
    return IsValidTarget(content) ? 0 : -1;
  }
  return -1;
}

// Both branches write state directly, past the transition checks of SetState, because the base
// Attach has just set it to none.
void CGimmickBreak::Attach(StageObjectRecord* newOwner) {
  CGimmickBasic::Attach(newOwner);
  effects.suspended = 1;
  opened = 0;
  content = kContentNone;
  if (kind == kGimmickKindBarricade) {
    // Intact from the start: the breakable parts standing with collision.
    ShowBreakableParts(this);
    state = kIntact;
  } else {
    // A crate waits for its content before it shows.
    HideGimmickPart(this, kGimmickAllParts, true);
    state = kRemoved;
  }
}

void CGimmickBreak::SetBreakTarget(int32_t value) {
  if (!IsCrate()) return;
  // Stored before SetState, and opened cleared likewise, because the move to kIntact asks
  // GetBreakEntry which part to show. A value that is neither none nor 0..9 is kept but changes no
  // state.
  content = value;
  if (value == kContentNone) {
    SetState(kRemoved);
  } else if (IsValidTarget(value)) {
    if (kind == kGimmickKindCrateInOrder) opened = 0;
    SetState(kIntact);
  }
}

void CGimmickBreak::StopPlainPartEffects() {
  for (int32_t i = 0; StageObjectPart* p = GetGimmickPart(this, i); ++i) {
    if (!HasGimmickDebrisDefinition(p)) StopPartEffects(p);
  }
}

// A quiet break hides the parts and does nothing else: no effects, no passage notice, no dropped
// item. It must run before content or opened change, since they select the crate's part.
void CGimmickBreak::BreakParts(bool quiet) {
  if (owner == nullptr) return;
  if (kind == kGimmickKindBarricade) {
    bool obstacle = false;
    for (int32_t i = 0; StageObjectPart* p = GetGimmickPart(this, i); ++i) {
      if (!HasGimmickDebrisDefinition(p)) continue;
      HidePart(p, quiet);
      if (!quiet) StartPartEffects(p, false);
      // Collected over the loop so that a barricade with several obstacle parts sends one notice,
      // not one for each. The definition can be read here because HasGimmickDebrisDefinition has
      // ruled out null.
      obstacle = obstacle || p->definition->obstacle == 1;
    }
    if (!quiet && obstacle) {
      // The passage is told at the middle of the object's bounds.
      const S_VECTOR4 middle = owner->centre;
      GetGimmickServices().notifyPassageChange(true, &middle);
    }
    return;
  }
  StageObjectPart* part = GetGimmickPart(this, GetBreakEntry());
  if (part == nullptr) return;
  HidePart(part, quiet);
  if (quiet) return;
  StartPartEffects(part, false);
  // An in-order crate drops its content only while opened is 0; the other crates drop on each loud
  // break.
  const bool drops = kind != kGimmickKindCrateInOrder || opened == 0;
  if (drops && content >= 0 && content <= kMaxItem) {
    const S_VECTOR4 centre = owner->centre;
    GetGimmickServices().dropBattleItem(content, &centre);
  }
}

bool CGimmickBreak::SetState(int32_t newState) {
  if (newState == state) return true;
  switch (newState) {
    case kIntact: {
      if (state < kBroken || state > kDisabled) return false;
      const int32_t breakPart = GetBreakEntry();
      // A crate without a part to show keeps its present state and durability, as this comes
      // before the repair.
      if (IsCrate() && breakPart < 0) return false;
      // Update leaves a broken object at durability 0, so without this it would break again on its
      // first intact frame.
      Repair();
      if (kind == kGimmickKindBarricade) {
        ShowBreakableParts(this);
      } else if (breakPart >= 0) {
        ShowGimmickPart(this, breakPart);
      }
      effects.suspended = 1;
      break;
    }
    case kBroken:
      if (state != kIntact) return false;
      BreakParts(true);
      // The parts without debris stay visible after a break, so their effects have to be stopped
      // separately.
      StopPlainPartEffects();
      break;
    case kBreaking:
      if (state != kIntact) return false;
      BreakParts(false);
      StopPlainPartEffects();
      // kBreaking lasts only for this call; the object is broken as soon as its effects have been
      // started.
      newState = kBroken;
      break;
    case kRemoved:
      if (state < kIntact || state > kDisabled) return false;
      HideGimmickPart(this, kGimmickAllParts, true);
      break;
    case kDisabled:
      break;
    default:
      return false;
  }
  state = newState;
  return true;
}

void CGimmickBreak::Update(float) {
  if (state != kIntact) return;
  // At durability 0.4, for example, previousDurability becomes 0.4 and durability 0 before the
  // break. The return keeps the effect gate from running on a barricade that has just broken.
  if (IsBroken()) {
    previousDurability = durability;
    durability = 0.0f;
    SetState(kBreaking);
    return;
  }
  if (kind == kGimmickKindBarricade) StepGimmickEffectGate(this, &effects, StartPlainEffects);
}

void CGimmickBreak::OnAttacked(int32_t hit, int32_t part) {
  if (state != kIntact) return;
  if (kind == kGimmickKindBarricade) {
    S_VECTOR4 impulse{};
    if (!ApplyGimmickHit(this, 0, hit, part, &impulse)) return;
    // A hit on one part pushes all the debris parts, since they break together; a crate passes the
    // impulse to its current part alone.
    for (int32_t i = 0; StageObjectPart* p = GetGimmickPart(this, i); ++i) {
      if (HasGimmickDebrisDefinition(p)) p->impulse = impulse;
    }
    return;
  }
  const int32_t breakPart = GetBreakEntry();
  if (breakPart < 0 || part != breakPart) return;
  S_VECTOR4 impulse{};
  if (!ApplyGimmickHit(this, 0, hit, part, &impulse)) return;
  if (StageObjectPart* p = GetGimmickPart(this, breakPart)) p->impulse = impulse;
}

// Stays true for broken and removed objects too; OnAttacked is what ignores hits outside kIntact.
bool CGimmickBreak::CanBeAttacked() { return state != kDisabled; }

bool CGimmickBreak::IsRequestReached(int32_t request) { return IsGimmickRequestReached(this, kBreakRequests, request); }

bool CGimmickBreak::ApplyRequest(int32_t request) { return ApplyGimmickRequest(this, kBreakRequests, request); }

bool CGimmickBreak::GetSaveState(GimmickSaveRecord* out) {
  if (out == nullptr) return false;
  const int32_t saved = state == kBreaking ? kBroken : state;
  // Word 0 holds the content in its low half and the state in its high half: content 3 with a
  // state numbered 2 gives 0x00020003. The mask keeps a negative content from spilling into the
  // state.
  PutGimmickDurabilityRecord(
      this, static_cast<int32_t>((static_cast<uint32_t>(content) & 0xFFFFu) | (static_cast<uint32_t>(saved) << 16)), out);
  return true;
}

bool CGimmickBreak::RestoreState(const GimmickSaveRecord* record) {
  if (record == nullptr) return false;
  // A record of no state a breakable can be in, or with durabilities that
  // are not numbers, is refused before it changes anything.
  const uint32_t word = static_cast<uint32_t>(record->words[0]);
  // The state is compared unsigned, so a high half of 0xFFFF counts as 65535 and not as -1.
  if ((word >> 16) > kDisabled || !ApplyGimmickDurabilityRecord(this, record)) return false;
  // The int16_t cast restores the sign, so 0xFFFF becomes -1 again. The content must come first:
  // it takes a removed crate to kIntact, the one state from which the SetState below accepts
  // kBroken. That break is quiet, so loading a broken crate drops no item.
  SetBreakTarget(static_cast<int16_t>(word & 0xFFFFu));
  return SetState(static_cast<int32_t>(word >> 16));
}
