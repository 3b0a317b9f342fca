/*
 * Gives the action code short answers about actors, units, characters, items and weapon skills,
 * and makes small changes to them. Lookups by actor index go through ActorAt, and an empty slot
 * ends in a neutral result instead of a read through null. Battle data is reached through the
 * function table of GetActorServices, mostly after an index or side has been range-tested here.
 * The weapon-skill rates combine a level from those services with the word GetWeaponSkillValue
 * reads. The motion-node helpers work directly on the action's request, slot ids and rate
 * controllers and accept a null action.
 */
#include "game/actor/action/action_shared_ops.h"

#include <algorithm>

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/resource.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/action_skill_values.h"
#include "game/actor/action/f_rate_controller.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_behavior_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_contact_lists.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_work_memory.h"
#include "game/actor/core/status_kind_sets.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_set_access.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/actor/status/act_module_status_object.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/character_record.h"
#include "game/data/state/item_record.h"
#include "game/data/state/weapon_record.h"

namespace {

constexpr int32_t kLastReactionKind = 27;
constexpr int32_t kRealmOfficerCount = 2103;
constexpr int32_t kControllerTimed = 3;
constexpr int32_t kControllerValue = 6;
// Characters of kinds up to this one may be taken note of on contact.
constexpr int32_t kLastContactKind = 46;

}  // namespace

// ----------------------------------------------------- lookups and tests

int32_t FindActorIndex(const ActorManager* manager, const CActDataBase* actor) {
  // The search compares pointers and never reads through actor, so it also serves to test whether
  // a pointer is still in the table. The distance from the table's start is the index: a match at
  // manager->actors + 3 answers 3.
  if (manager == nullptr || actor == nullptr) return -1;
  const auto* end = manager->actors + kActorSlotCount;
  const auto* found = std::find(manager->actors, end, actor);
  return found != end ? static_cast<int32_t>(found - manager->actors) : -1;
}

bool IsIdAvailable(int32_t id) {
  const ActorManager* manager = GetActorManager();
  return manager == nullptr || !TestActorMark(&manager->contacts, id);
}

int32_t GetUnitActorIndex(int32_t unit) {
  ActorUnitRecord record;
  // The range test short-circuits the service call, and record is read only after the service has
  // reported success.
  if (unit < 0 || unit > 149 || !GetActorServices().unitRecord(unit, &record)) return -1;
  return record.actor;
}

bool IsCharacterIndexRealmOfficer(int32_t character) {
  const CharacterRecord* record = GetCharacterRecord(GetCharacterTable(), character);
  return record != nullptr && record->officer < kRealmOfficerCount;
}

bool IsKnownModelEntry(int32_t character) {
  const CharacterRecord* record = GetCharacterRecord(GetCharacterTable(), character);
  if (record == nullptr) return false;
  const int32_t model = GetCharacterField(record, CHARACTER_MODEL);
  // The ranges 149..188 and 189..228 touch, so one comparison covers both. Model 120 falls in the
  // gap and is refused, and a negative model fails both tests.
  return (model >= 0 && model <= 99) || (model >= 149 && model <= 228);
}

bool IsItemEffectKindRate(int32_t item) {
  const ItemRecord* record = GetItemRecord(GetItemTable(), item);
  if (record == nullptr) return false;
  const int32_t kind = GetItemEffectKind(record);
  return kind >= 4 && kind <= 6;
}

bool IsVehicleLinkOfType(CActDataBase* actor, int32_t test) {
  if (actor == nullptr) return false;
  CActModuleStatusBase* status = actor->GetStatus();
  // heldLink is consulted only after the kind has passed this test; other kinds leave before it is
  // read.
  if (status->kind < 94 || status->kind > 121) return false;
  CActDataBase* linked = status->heldLink;
  // Kinds 107..121 without a link answer by the status word after the
  // link, which no Status keeps yet: no test holds for them.
  if (linked == nullptr) return status->kind < 107 && test == 3;
  // The linked actor is known to exist from here on, so test 3, which asks for a missing link,
  // falls to the default and answers false.
  switch (test) {
    case 0: return linked->GetStatus()->PlayerSlotFromFlags() >= 0;
    case 1: return linked->GetStatus()->kind == 43 || linked->GetStatus()->kind == 44;
    default: return false;
  }
}

namespace {

// The next actor up an owner chain; null where the chain ends.
CActDataBase* OwnerChainStep(CActModuleStatusBase* status) {
  // Each kind family keeps its owner in a different place, so the kind decides which link is
  // followed. Only one step is taken; GetOwnerSide repeats it and limits the climb.
  const int32_t kind = status->kind;
  if (kind >= 94 && kind <= 121) {
    // Only the object status has ownerLink, so the cast must succeed before it is read. When the
    // cast fails or the link gives no actor, the held link is used instead.
    if (const auto* object = dynamic_cast<const CActModuleStatusObject*>(status)) {
      if (CActDataBase* owner = object->ownerLink.Get()) return owner;
    }
    return status->heldLink;
  }
  // Bit 0 of objectFlags decides whether the held link counts; with the bit clear the chain ends
  // here even if heldLink still holds a pointer.
  if (kind == 44) return (status->objectFlags & 0x1u) != 0 ? status->heldLink : nullptr;
  if (IsMountKind(status)) return status->GetRider();
  return nullptr;
}

}  // namespace

bool GetOwnerSide(CActDataBase* actor, int32_t* side) {
  *side = -1;
  // Each actor is tested before its owner is sought, so a player's own actor answers at step 0.
  // With the limit at 8 the loop looks at nine actors at most, the first and eight owners. For an
  // object of kind 100 whose owner has player slot 1, step 0 finds no slot and climbs, and step 1
  // answers side 1. Links that form a loop run out of steps and give false.
  for (int32_t step = 0; actor != nullptr && step <= kOwnerChainLimit; ++step) {
    CActModuleStatusBase* status = actor->GetStatus();
    const int32_t slot = status->PlayerSlotFromFlags();
    if (slot >= 0) {
      *side = slot;
      return true;
    }
    actor = OwnerChainStep(status);
  }
  return false;
}

int32_t GetCharacterClassCode(int32_t character) {
  constexpr uint32_t kFlagBit7 = 0x80;
  const CharacterRecord* record = GetCharacterRecord(GetCharacterTable(), character);
  if (record == nullptr) return 130;
  const bool flag7 = (record->flags & kFlagBit7) != 0;
  // Which of the two properties wins depends on the character. With both set, a special character
  // answers 127 because flag7 is tested first, while any other answers 130 because below100 is
  // tested first. A special character with neither falls through to the last line and answers 130.
  const bool below100 = Character::IsLinkBelow100(record);
  // Any selector but 0 and 1 accepts both special characters.
  if (Character::IsLinkedSpecialCharacter(record, -1)) {
    if (flag7) return 127;
    if (below100) return 128;
  }
  if (below100) return 130;
  return flag7 ? 129 : 130;
}

bool IsFreeOfModeFlags() { return !TestGameModeFlags(0x4 | 0x8 | 0x400000, 0); }

float GetActorDistance(int32_t a, int32_t b) {
  CActDataBase* first = ActorAt(a);
  CActDataBase* second = ActorAt(b);
  // A missing actor gives the same 0.0 as two actors standing on one point, so a caller that must
  // tell the cases apart has to check the indices itself.
  if (first == nullptr || second == nullptr) return 0.0f;
  const hxgl::S_VECTOR4& p = first->GetPosition()->Position;
  const hxgl::S_VECTOR4& q = second->GetPosition()->Position;
  const float dx = p.x - q.x;
  const float dy = p.y - q.y;
  const float dz = p.z - q.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void SetDefeatFlagByIndex(int32_t index, bool which) {
  CActDataBase* actor = ActorAt(index);
  if (actor == nullptr) return;
  actor->GetStatus()->SetFlags(which ? 0x40000000u : 0x20000000u, 0);
}

void MarkUnitRecord(int32_t index) {
  if (index >= 0 && index < kUnitActorLimit) GetActorServices().setUnitRecordMark(index);
}

int32_t GetUnitRecordValue(int32_t index) {
  if (index < 0 || index >= kUnitActorLimit) return -1;
  return GetActorServices().unitArmyByte(index);
}

void ClearUnitWords(int32_t index) {
  if (index >= 0 && index < kUnitActorLimit) GetActorServices().clearUnitWords(index);
}

void InitScaleRecord(float* record) {
  if (record == nullptr) return;
  // The fill stops one word short of the end, leaving the last word for the 1.0 below. The
  // caller's buffer must have room for kScaleRecordWords floats.
  std::fill(record, record + kScaleRecordWords - 1, 0.0f);
  record[kScaleRecordWords - 1] = 1.0f;
}

float GetTenTimes(const float* record) { return record != nullptr ? record[4] * 10.0f : 0.0f; }

int32_t GetObjectClassForSlot(int32_t id) {
  constexpr int32_t kFirstEventObjectClass = 120;
  constexpr int32_t kSecondEventObjectClass = 121;
  // Ids outside the shot range are settled here, so the service is asked only about ids within it.
  if (id < kFirstShotIndex || id > kLastShotIndex) return kFirstEventObjectClass;
  return GetActorServices().eventObjectSecondClass(id) ? kSecondEventObjectClass : kFirstEventObjectClass;
}

void TrackActorEffect(ActorManager* manager, int32_t handle) {
  if (manager != nullptr) StoreStageId(manager, handle);
}

void SetLeadActorBlendFlag(ActorManager* manager, bool on, bool mark) { SetLeadActorActionBit(manager, on, mark); }

// ------------------------------------------------- registry accessors

int32_t GetRegistryMotionWord(int32_t index) {
  return ReadActorRscTableValue(GetActorRscTables(), CharaMotionIdTable, index);
}

int32_t GetRegistryRowWord(int32_t index, int32_t row) {
  // The lookup takes the row first and the index second, the reverse of this function's own
  // parameters; both are int32_t, so a mix-up would compile.
  return GetWeaponTypeRscValue(GetActorRscSet(), row, index);
}

// ------------------------------------------------ resources and locks

void ReleaseResourceRef(hxgl::CSafeResource** slot) {
  if (slot != nullptr) ReleaseAndClear(slot);
}

void LeaveLock(hxgl::CDX9CriticalSection* const* slot) {
  // The caller must have entered this lock before. The slot keeps its pointer, so the same lock
  // can be entered and left again.
  if (slot != nullptr && *slot != nullptr) (*slot)->Leave();
}

// The result cycles 0, 1, 2: frame counts 7, 8 and 9 give 1, 2 and 0.
int32_t GetFrameCounterMod3() { return static_cast<int32_t>(GetActorSystemGlobals().frameCounter % 3); }

void AddToTimerIfRunning(float* timer, float a) {
  // Exactly 0.0 means stopped, so this call cannot start a timer. A timer at 2.5 with a = -1.0
  // goes to 1.5, and a sum that lands exactly on 0.0 counts as stopped at the next call.
  if (timer != nullptr && *timer != 0.0f) *timer += a;
}

const hxgl::S_VECTOR4* GetActorRotation(int32_t index) {
  CActDataBase* actor = ActorAt(index);
  // This points into the actor's live Position module and is no copy: it follows later turns and
  // must not be kept beyond the actor's life.
  return actor != nullptr ? &actor->GetPosition()->Rotation : nullptr;
}

void SetActorGroundHeight(int32_t index, float x) {
  if (CActDataBase* actor = ActorAt(index)) actor->GetPosition()->SetGroundHeight(x);
}

bool IsQueueBacklogLarge(ActorManager* manager) { return HasModelMemoryRoom(manager); }

void NoteContactedUnit(CActDataBase* a, CActDataBase* b) {
  if (a == nullptr || b == nullptr || a == b) return;
  const ActorServices& services = GetActorServices();
  if (!services.unitKindFlag()) return;
  CActModuleStatusBase* sa = a->GetStatus();
  CActModuleStatusBase* sb = b->GetStatus();
  if (sa == nullptr || sb == nullptr || (sa->FirstFlags() & kStatusPlayerMask) == 0) return;
  if (sb->kind < 0 || sb->kind > kLastContactKind) return;
  // The status index doubles as the unit number, so it must lie below kUnitActorLimit before the
  // service is asked about it.
  const int32_t unit = sb->index;
  if (unit < 0 || unit >= kUnitActorLimit || (sb->FirstFlags() & kStatusPlayerMask) != 0) return;
  const int32_t army = services.contactNoteArmy(GetActorSideFromFlags(sa), unit);
  if (army < 0) return;
  CActModuleBehaviorBase* behavior = a->GetBehavior();
  // An equal user value means this army is the one already noted, so touching it again hands
  // nothing over.
  if (behavior == nullptr || behavior->GetUserValue() == army) return;
  behavior->SetPendingActor(unit);
}

// --------------------------------------------------- weapon-skill rates

float WeaponSkillRate(int32_t side, int32_t skill, float x) {
  if (side != 0 && side != 1) return 0.0f;
  // Levels above 10 count as 10 and negative ones as 0, which then answers 0.0 below.
  const int32_t level = std::clamp(GetActorServices().playerWeaponSkillLevel(side, skill), 0, 10);
  if (level == 0) return 0.0f;
  const auto l = static_cast<float>(level);
  const int32_t v = GetWeaponSkillValue(skill);
  // With level 3 and a table word of 50, skill 0 gives 3 / 50 = 0.06, skill 17 with x = 2 gives
  // 0.12 and skill 20 gives 150. The zero tests matter because GetWeaponSkillValue also answers 0
  // when it finds no record.
  switch (skill) {
    case 0: return v != 0 ? l / static_cast<float>(v) : 0.0f;
    case 17:
    case 18:
    case 19: return v != 0 ? x * l / static_cast<float>(v) : 0.0f;
    case 20:
    case 21:
    case 22:
    case 23: return static_cast<float>(level * v);
    // These skills are on or off: a level that got past the zero test gives a flat 1.0, whatever
    // its size.
    case 1:
    case 24:
    case 25:
    case 26:
    case 27: return 1.0f;
    default: return 0.0f;
  }
}

float GetSkill43Factor(int32_t level) {
  // The table word is a percentage per level: level 5 with a word of 4 gives 1 + 5 x 4 x 0.01 =
  // 1.2. A missing record reads as 0 and leaves the neutral factor 1.0.
  return 1.0f + static_cast<float>(level) * static_cast<float>(GetWeaponSkillValue(43)) * 0.01f;
}

float GetSkill42Value(int32_t level) {
  return static_cast<float>(level) * static_cast<float>(GetWeaponSkillValue(42));
}

float GetSideSpeedFactor(int32_t player) {
  if (player != 0 && player != 1) return 1.0f;
  const int32_t level = GetActorServices().playerWeaponSkillLevel(player, 7);
  // A level of 0 or less means no bonus, so the result never drops below 1.0 through a negative
  // level.
  if (level <= 0) return 1.0f;
  return 1.0f + static_cast<float>(level) * static_cast<float>(GetWeaponSkillValue(7)) * 0.01f;
}

namespace {

const WeaponRecord* PlayerWeapon(int32_t player) {
  if (player != 0 && player != 1) return nullptr;
  // The result may be null; both callers hand it on untested because their getters accept that.
  return GetActorServices().playerWeaponRecord(player);
}

}  // namespace

// A null record reads -1 from both getters.
int32_t GetPlayerWeaponSkillRow(int32_t player) { return GetWeaponType(PlayerWeapon(player)); }

int32_t GetPlayerWeaponSkill(int32_t player, int32_t column) { return GetWeaponSkill(PlayerWeapon(player), column); }

// ------------------------------------------------- motion-node helpers

bool IsRequestKindAbove(const CActModuleActionMotNode* action, int32_t a) {
  if (action == nullptr) return false;
  const int32_t kind = action->actionRequest.requestKind;
  // Kinds outside the range skip the comparison, so -1 answers true although it is the smaller
  // number. Inside it the test is strict: kind 9 is above 5 but not above 9.
  if (kind < 0 || kind > kLastReactionKind) return true;
  return a < kind;
}

bool IsSelector(const CActModuleActionMotNode* action, int32_t a) { return action != nullptr && action->selector == a; }

bool IsRequestKind(const CActModuleActionMotNode* action, int32_t a) {
  return action != nullptr && action->actionRequest.requestKind == a;
}

bool IsDirectionClass(const CActModuleActionMotNode* action, int32_t n) {
  return action != nullptr && GetDirectionClass(action->actionRequest.requestDirection) == n;
}

void ResetSlotIds(CActModuleActionMotNode* action) {
  if (action != nullptr) std::fill(std::begin(action->slotIds), std::end(action->slotIds), -1);
}

void ResetRateControllers(CActModuleActionMotNode* action) {
  if (action != nullptr) action->StopRateControllers();
}

void StartRateController6(CActModuleActionMotNode* action, float d, float r) {
  if (CFRateController* controller = action != nullptr ? action->RateController(kControllerValue) : nullptr) {
    controller->Start(d, r, nullptr);
  }
}

// Takes r before d, the reverse of StartRateController6, while both pass d first to Start. Both
// are floats, so swapped arguments would go unnoticed by the compiler.
void StartRateController3(CActModuleActionMotNode* action, float r, float d) {
  if (CFRateController* controller = action != nullptr ? action->RateController(kControllerTimed) : nullptr) {
    controller->Start(d, r, nullptr);
  }
}

// Stops this one controller and leaves the others running; ResetRateControllers is the call that
// stops the whole list.
void ResetRateController6(CActModuleActionMotNode* action) {
  if (CFRateController* controller = action != nullptr ? action->RateController(kControllerValue) : nullptr) {
    controller->Stop();
  }
}
