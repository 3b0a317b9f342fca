/*
 * Derives a unit's model, costume, size and flags from its actor index: the index gives the
 * character id, and the character record is read together with the kind, the status flags and the
 * system flags. Setup runs these steps in order, because the resource check near its end needs the
 * finished costume. Side and strength are read from the unit status record of the same index at
 * each call. After set-up, RefreshBattleFlags, StepPendingVoice and StepTimers carry the changing
 * state forward.
 */
#include "game/actor/status/act_module_status_unit_common.h"

#include <cmath>

#include "engine/core/frame_timer.h"
#include "game/actor/core/actor_kind_choice.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/status_kind_sets.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/actor/resource/chara_rsc_requests.h"
#include "game/actor/status/unit_status_queries.h"
#include "game/data/state/character_queries.h"
#include "game/data/state/character_record.h"
#include "game/data/state/content_availability.h"

// Sections: helpers, set-up and reset, model and costume, body, voice,
// unit record, battle flags and timers.

// ------------------------------------------------------------------ helpers

namespace {

const CharacterRecord* CharaRecord(int32_t chara) { return GetCharacterRecord(GetCharacterTable(), chara); }

// The relaxed load gives a whole value but orders no other memory, so a flag seen here does not
// prove that data written alongside it is visible.
uint32_t ActorSystemFlags() { return GetActorSystemGlobals().frameFlags.load(std::memory_order_relaxed); }

bool InRange(int32_t v, int32_t first, int32_t last) { return v >= first && v <= last; }

// The costume byte of a character record, 0..12; -1 for any other value.
int32_t RecordCostume(const CharacterRecord* record) {
  const int32_t costume = GetCharacterField(record, CHARACTER_COSTUME);
  return InRange(costume, 0, 12) ? costume : -1;
}

// Percent by size class: class 0 is 60, class 4 the neutral 100 and class 9 is 150.
constexpr int32_t kSizeTable[10] = {60, 70, 80, 90, 100, 110, 120, 130, 140, 150};

}  // namespace

// ------------------------------------------------------ set-up and reset

void CActModuleStatusUnitCommon::Setup() {
  ResetFunctions();
  const int32_t chara = GetCharaId();
  const CharacterRecord* record = CharaRecord(chara);
  SetupModel(chara);
  charaTypeId = GetCharacterField(record, CHARACTER_TYPE_CODE);
  UpdateCostumeId();
  ResetHoldTimeA();
  StoreLife();
  UpdateSizePercent();

  const int32_t officer = GetCharacterField(record, CHARACTER_OFFICER);
  // Officer 42 gets the officer flag and 0x1 in the second word, officer 120 the officer flag
  // alone, and a negative number neither.
  if (officer >= 0) SetFlags(kStatusOfficer, officer <= 99 ? 0x1 : 0);
  if (HasUnitIndex() && (UnitStatusRecordOf(index).flags & (0x4 | 0x20)) != 0) SetFlags(0, 0x10);

  // Kinds 127 to 130 skip the resource check, so they are not parked here.
  if (!InRange(kind, 127, 130)) {
    CharaRscLoader* loader = GetCharaRscLoader();
    bool held = false;
    if (loader != nullptr) {
      // Kinds 49 to 66 only ask whether the resources are ready; the other kinds place a request.
      // Both use the costume getter, not the field, so a designed soldier asks for the costume its
      // slot answers.
      held = InRange(kind, 49, 66) ? IsCharaRscRequestReady(loader, chara, GetCostumeId())
                                   : RequestCharaRscForId(loader, chara, GetCostumeId(), GetSpawnParam());
    }
    // Without its resources the actor stays in its slot but out of play.
    if (!held) SetFlags(kStatusInactiveSet, 0);
  }
  if (IsSpecialOfficerChara(chara)) SetFlags(0, 0x100);
  if ((ActorSystemFlags() & 0x20) != 0 && InRange(chara, 2303, 2305)) SetFlags(0, 0x8000);
  // The ranges overlap: with system flag 0x20, character 2304 gets 0x8000 and 0x80000, while 2301
  // gets only the latter.
  if (InRange(chara, 2300, 2305)) SetFlags(0, 0x80000);
}

int32_t CActModuleStatusUnitCommon::Reset() {
  ResetFunctions();
  ResetUnitFields();
  return CActModuleStatusBase::Reset();
}

void CActModuleStatusUnitCommon::ResetUnitFields() {
  ClearPendingVoice();
  charaTypeId = -1;
  costumeId = -1;
  sizePercent = 100;
  actionIds[0] = actionIds[1] = -1;
  actionWord = 0;
}

// ---------------------------------------------------- model and costume

void CActModuleStatusUnitCommon::SetPlayerFlag(int32_t chara) {
  // These two ids stand for player slots 0 and 1; any other id leaves the flags as they were.
  if (chara == 2308) SetFlags(0x1, 0);
  if (chara == 2309) SetFlags(0x2, 0);
}

void CActModuleStatusUnitCommon::SetPartsFromCharaResources(int32_t chara, int32_t mode) {
  for (int32_t part = 0; part < 14; ++part) SetModelPartId(part, GetCharaRscIdForType(chara, part, mode));
}

// Kinds outside the main set get a single model id, those inside it fourteen part ids. The sub set
// is tested before the soldier marks, so a kind in it takes its character's own parts even when
// its record is marked.
void CActModuleStatusUnitCommon::SetupModel(int32_t chara) {
  const CharacterRecord* record = CharaRecord(chara);
  if (!IsStatusKindInMainSet(this)) {
    if (TestStatusFlags(this, 0, kStatusSecondEditData)) {
      // Designed soldier n (the spawn parameter) is read where the actor
      // resources read it, so the unit shows the model its slot loads.
      SetModelId(GetEditSoldierAppearanceRow(GetSpawnParam()));
    } else {
      SetPlayerFlag(chara);
      SetModelId(GetCharacterField(record, CHARACTER_KIND));  // the model id; above 2917: -1
    }
  } else if (IsStatusKindInSubSet(this)) {
    SetPlayerFlag(chara);
    SetPartsFromCharaResources(chara, 0);
  } else if (GetCharacterFlagByte(record, CHARACTER_CLASS_FLAGS) > 7 ||
             (GetCharacterFlagByte(record, CHARACTER_MARK_FLAGS) & 0x8) != 0) {
    // A generic soldier wears the parts of its army's soldier variant.
    const int32_t code = GetUnitArmyCode(index);
    for (int32_t part = 0; part < 14; ++part) SetModelPartId(part, GetSoldierPartId(code, part, chara));
  } else {
    SetPlayerFlag(chara);
    SetPartsFromCharaResources(chara, 0);
  }
}

void CActModuleStatusUnitCommon::RefreshModelParts() {
  const uint32_t systemFlags = ActorSystemFlags();
  if ((systemFlags & (0x2 | 0x8)) == 0 || !IsStatusKindInSubSet(this)) return;
  // Flag 0x8 wins when both are set: system flags 0xA give mode 1, and 0x2 alone gives mode 0.
  SetPartsFromCharaResources(GetCharaId(), (systemFlags & 0x8) != 0 ? 1 : 0);
}

int32_t CActModuleStatusUnitCommon::GetCostumeId() {
  const bool editSoldier = (InRange(kind, 0, 42) || InRange(kind, 49, 66)) && !TestStatusFlags(this, kStatusOfficer, 0) &&
                           TestStatusFlags(this, 0, kStatusSecondEditData) && !IsStatusKindInMainSet(this);
  // The same costume read as the designed soldier's resource slot answers.
  return editSoldier ? GetEditSoldierCostumeOf(GetSpawnParam()) : costumeId;
}

void CActModuleStatusUnitCommon::UpdateCostumeId() {
  // Indexes 300 to 449 take the scene's costume or -1, and no later rule applies to them.
  if (InRange(index, 300, 449)) {
    int32_t costume = -1;
    costumeId = GetActorServices().eventActorCostume(index, &costume) ? costume : -1;
    return;
  }
  const int32_t chara = GetCharaId();
  // For the two player ids the stored costume stays as it is.
  if (chara == 2308 || chara == 2309) return;
  const CharacterRecord* record = CharaRecord(chara);
  const int32_t officer = GetCharacterField(record, CHARACTER_OFFICER);
  // Testing the record's number as well as the flag matters during Setup, which calls this before
  // it sets the officer flag.
  if ((officer < 0 || officer >= 100) && !TestStatusFlags(this, kStatusOfficer, 0)) {
    const uint32_t systemFlags = ActorSystemFlags();
    // The order decides when several flags are set: with 0xC, character 200 takes the event
    // costume, or the army's if there is none, and the 0x4 rule is not reached.
    if ((systemFlags & 0x2) != 0) {
      costumeId = RecordCostume(record);
    } else if ((systemFlags & 0x8) != 0) {
      int32_t costume = -1;
      costumeId = GetActorServices().eventActorCostume(index, &costume) ? costume : GetArmyCostumeId();
    } else if ((systemFlags & 0x4) != 0 && InRange(chara, 100, 849)) {
      costumeId = RecordCostume(record);
    } else {
      costumeId = GetArmyCostumeId();
    }
    return;
  }
  costumeId = record != nullptr ? GetAvailableCostume(record) : -1;
}

// -------------------------------------------------------------------- body

float CActModuleStatusUnitCommon::GetBodyHeight() { return static_cast<float>(GetSizePercent()) * 0.01f * 200.0f; }

// Goes through the size getter, so at 120 percent the radius is 60, just as the height is 240.
float CActModuleStatusUnitCommon::GetBodyRadius() { return static_cast<float>(GetSizePercent()) * 0.01f * 50.0f; }

float CActModuleStatusUnitCommon::GetSizeRate() { return (FirstFlags() & kStatusPlayerMask) != 0 ? 1.2f : 1.0f; }

void CActModuleStatusUnitCommon::UpdateSizePercent() {
  const int32_t sizeClass = GetCharacterField(CharaRecord(GetCharaId()), CHARACTER_BYTE36);
  // A class outside the table counts as the neutral 100 %: 0 % would give
  // the unit no height, no radius and no size rate.
  int32_t value = InRange(sizeClass, 0, 9) ? kSizeTable[sizeClass] : 100;
  // The unit's own class overrides the character's unless it is neutral: character class 2 (80)
  // with unit class 6 gives 120, but with unit class 4 it stays 80.
  if (HasUnitIndex()) {
    const int32_t unitClass = UnitStatusRecordOf(index).sizeClass;
    if (InRange(unitClass, 0, 9) && kSizeTable[unitClass] != 100) value = kSizeTable[unitClass];
  }
  sizePercent = value;
}

// ------------------------------------------------------------------- voice

void CActModuleStatusUnitCommon::StepPendingVoice(float ticks) {
  if (InRange(voiceId, 0, kUnitVoiceCount - 1)) {
    bool play = true;
    // The delay only tells whether to wait; the remaining time is what counts down. With 5
    // remaining and 2 ticks a step it goes 3, 1, -1 and plays on the third step.
    if (voiceDelay > 0.0f) {
      voiceRemaining -= ticks;
      play = voiceRemaining <= 0.0f;
    }
    if (play) {
      GetActorServices().playUnitVoice(voiceId, voiceParameter, 1);
      // Clearing sets the id to -1 so the voice plays once. It also zeroes the cooldown.
      ClearPendingVoice();
    }
  }
  // The cooldown counts calls, not ticks.
  if (cooldown > 0) --cooldown;
}

void CActModuleStatusUnitCommon::ClearPendingVoice() {
  voiceDelay = 0.0f;
  voiceRemaining = 0.0f;
  cooldown = 0;
  voiceId = -1;
  voiceParameter = -1;
}

// ------------------------------------------------------------- unit record

int32_t CActModuleStatusUnitCommon::GetCharaId() { return ResolveActorSlotId(index); }

int32_t CActModuleStatusUnitCommon::GetSide() { return UnitStatusRecordOf(index).side; }

int32_t CActModuleStatusUnitCommon::GetSideCode() { return UnitStatusRecordOf(index).sideCode; }

float CActModuleStatusUnitCommon::GetLife() { return UnitStatusRecordOf(index).strength; }

float CActModuleStatusUnitCommon::GetMaxLife() { return UnitStatusRecordOf(index).maxStrength; }

int32_t CActModuleStatusUnitCommon::GetArmyCostumeId() { return UnitStatusRecordOf(index).armyCostume; }

// True only when this call brings the unit to full: life 90 of 100 healed by 10 gives true. A unit
// already full gives false, though the strength is still passed on. The tolerance absorbs float
// rounding.
bool CActModuleStatusUnitCommon::Heal(float x) {
  if (!HasUnitIndex()) return false;
  const float max = GetMaxLife();
  const bool wasFull = std::fabs(GetLife() - max) <= kLifeTolerance;
  GetActorServices().addUnitStrength(index, x);
  if (wasFull) return false;
  return std::fabs(GetLife() - max) <= kLifeTolerance;
}

bool CActModuleStatusUnitCommon::Damage(float x, bool keepAlive) {
  if (!HasUnitIndex()) return false;
  const ActorServices& services = GetActorServices();
  // Decides by the strength the service answers after the loss. True means the unit is beaten;
  // with keepAlive it is put back to 1 and the answer is false.
  if (services.addUnitStrength(index, -x) > 0.0f) return false;
  if (!keepAlive) return true;
  services.setUnitStrength(index, 1.0f);
  return false;
}

float CActModuleStatusUnitCommon::GetMoveSpeed() {
  const float factor = HasUnitIndex() ? UnitStatusRecordOf(index).speedFactor : 1.0f;
  const int32_t slot = PlayerSlotFromFlags();
  float base = slot >= 0 ? GetActorServices().playerMoveSpeed(slot) : -1.0f;
  // No player speed kept (or not a player): the character's own speed A, so
  // a player's actor never stands still for want of a figure.
  if (!(base >= 0.0f)) base = static_cast<float>(GetCharacterSpeed(CharaRecord(GetCharaId()), CHARACTER_SPEED_A));
  return base * factor * 0.1f;
}

// Speeds B and C share the scale of one tenth but take neither the unit's factor nor a player's
// speed.
float CActModuleStatusUnitCommon::GetSpeedB() {
  return static_cast<float>(GetCharacterSpeed(CharaRecord(GetCharaId()), CHARACTER_SPEED_B)) * 0.1f;
}

float CActModuleStatusUnitCommon::GetSpeedC() {
  return static_cast<float>(GetCharacterSpeed(CharaRecord(GetCharaId()), CHARACTER_SPEED_C)) * 0.1f;
}

// ---------------------------------------------------- battle flags, timers

void CActModuleStatusUnitCommon::RefreshBattleFlags() {
  // Non-officers refresh in turn, one thirtieth of them a frame: the
  // battle-state query is the costly part.
  if (!TestStatusFlags(this, kStatusOfficer, 0)) {
    const int64_t frame = static_cast<int64_t>(GetActorSystemGlobals().frameCounter % 30);
    // Unit 65 refreshes on frames whose remainder is 5. In between, its flags keep their last
    // values, so they may lag the battle by up to 29 frames.
    if (frame != index % 30) return;
  }
  // The masks cover exactly the bits set below, so a state that has ended drops out and other
  // flags survive.
  ClearFlags(0x0FF00000u, 0x20002u);
  const uint64_t b = GetActorServices().unitBattleStateBits(index);
  uint32_t first = 0;
  uint32_t second = 0;
  static constexpr uint32_t kFirstBits[8] = {0x100000, 0x200000, 0x400000, 0x800000,
                                             0x1000000, 0x2000000, 0x4000000, 0x8000000};
  // State bit n becomes flag bit 20 + n: bit 3 gives 0x800000.
  for (int32_t bit = 0; bit < 8; ++bit) {
    if ((b & (uint64_t{1} << bit)) != 0) first |= kFirstBits[bit];
  }
  // The character's mark 0x1 raises the same flag as state bit 3 even while that bit is clear.
  if ((b & 0x8) == 0 && (GetCharacterFlagByte(CharaRecord(GetCharaId()), CHARACTER_MARK_FLAGS) & 0x1) != 0) {
    first |= 0x800000;
  }
  if ((b & 0x100) != 0) second |= 0x2;
  if ((b & 0x200) != 0) second |= 0x20000;
  SetFlags(first, second);
}

// Two clocks run here: the hold times and the spirit timer advance by dt, the rush timer and the
// combo by the frame's ticks. A hold time falls back as soon as its hold ends, so it measures one
// unbroken hold.
void CActModuleStatusUnitCommon::StepTimers(float dt, bool holdA, bool holdB, bool keepAwake, bool noDrain) {
  const float ticks = static_cast<float>(GetCurrentTicksPerFrame());
  if (holdA) {
    AddHoldTimeA(dt);
  } else {
    ResetHoldTimeA();
  }
  if (holdB) {
    AddHoldTimeB(dt);
  } else {
    ResetHoldTimeB();
  }
  if (IsRushTimerActive()) StepRushTimer(ticks);
  if (IsSpiritTimerActive()) StepSpiritTimer(dt);
  if (IsAwake()) StepAwake(keepAwake);
  // This step depends on the two arguments alone, not on IsAwake.
  if (keepAwake && !noDrain) StepRanbu();
  StepCombo(ticks);
}
