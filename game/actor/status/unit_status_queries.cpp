/*
 * Answers questions about units, characters and players from the battle, character and resource
 * tables, and tests shots and ground heights on the stage. The functions keep no state of their
 * own; battle data comes through ActorServices callbacks, and ground heights from a source the
 * caller passes in. The weapon, part and officer lookups answer -1 when a step fails. The two
 * ground snaps share one guard and one probe but differ in probe height, in the sign of the
 * distance and in when they write.
 */
#include "game/actor/status/unit_status_queries.h"

#include <cmath>

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/battle_grid_walk.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/actor/resource/actor_rsc_tables.h"
#include "game/actor/status/act_module_status_unit_common.h"
#include "game/data/state/character_queries.h"
#include "game/data/state/character_record.h"
#include "game/data/state/content_availability.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/weapon_type_record.h"

int32_t GetUnitArmyCode(int32_t index) {
  if (index >= 300 && index <= 449) return GetActorServices().eventActorCode(index);
  return UnitStatusRecordOf(index).lookCode;
}

int32_t GetSoldierPartId(int32_t code, int32_t part, int32_t chara) {
  // The army code comes from the battle tables; a negative one names no
  // variant and must not index before the table.
  if ((part != 0 && part != 1) || code < 0) return -1;
  // The same cell the random soldier infos load their part rows from.
  int32_t body = -1;
  int32_t head = -1;
  // Codes wrap over the 12 variants, so 25 picks the same one as 1; body and head are fetched
  // together and one is dropped.
  if (!GetRandomPartRows(GetActorRscTables(), code % kRandomPartVariants, GetCharaClassFromFlags(chara), &body,
                         &head)) {
    return -1;
  }
  return part == 0 ? body : head;
}

// ------------------------------------------------------ weapons of a unit

namespace {

constexpr int32_t kLastWeaponEntry = 466;  // weapon entries 0..466

const CharacterRecord* CharaRecordOf(int32_t chara) { return GetCharacterRecord(GetCharacterTable(), chara); }

}  // namespace

int32_t GetCharaWeaponId(int32_t chara) {
  const int32_t weapon = GetCharacterField(CharaRecordOf(chara), CHARACTER_WEAPON);
  return weapon >= 0 && weapon < kWeaponCount ? weapon : -1;
}

int32_t GetCharaWeaponTypeId(int32_t chara) {
  const int32_t type = GetCharacterField(CharaRecordOf(chara), CHARACTER_WEAPON_TYPE);
  return type >= 0 && type < kWeaponTypeCount ? type : -1;
}

int32_t GetSlotWeaponId(int32_t chara, int32_t index) {
  CActDataBase* actor = ActorAt(index);
  if (actor == nullptr || actor->GetAction() == nullptr) return -1;
  // The slot comes from the actor, the entry from chara's record; nothing here checks that the two
  // belong together.
  const int32_t slot = actor->GetAction()->GetWeaponSlot();
  if (slot < 1 || slot > 4) return -1;
  // Slots count from 1 and look words from 0, so slot 4 reads word 3.
  const int32_t entry = GetCharacterField(CharaRecordOf(chara), CHARACTER_LOOK_WORD, slot - 1);
  if (entry < 0 || entry > kLastWeaponEntry) return -1;
  return GetActorServices().extraPartWeapon(entry);
}

int32_t GetPlayerEquippedWeapon(int32_t playerSlot, int32_t weaponSlot) {
  ActorBattlePlayerRecord record;
  if ((playerSlot != 0 && playerSlot != 1) || !GetActorServices().battlePlayerRecord(playerSlot, &record) ||
      !record.hasEquipment) {
    return -1;
  }
  // Any negative weaponSlot means the held one; the range test follows this choice because the
  // record's own slot also indexes weaponIds.
  const int32_t slot = weaponSlot < 0 ? record.heldWeaponSlot : weaponSlot;
  if (slot != 0 && slot != 1) return -1;
  const int32_t weapon = record.weaponIds[slot];
  return weapon >= 0 && weapon < kWeaponCount ? weapon : -1;
}

// ------------------------------------------------------- unit resources

int32_t GetUnitOfficerCostume(int32_t unit, int32_t* costume) {
  int32_t officer = -1;
  int32_t costumeWord = -1;
  if (unit < 0 || unit >= 250 || !GetActorServices().unitOfficer(unit, &officer, &costumeWord)) return -1;
  if (officer < 0) return -1;
  const CharacterRecord* row = CharaRecordOf(officer);
  const int32_t rowCostume = GetCharacterField(row, CHARACTER_COSTUME);
  // The row's costume only decides the source: 0..99 takes GetAvailableCostume's answer, not the
  // number itself, while 100 takes the unit's costumeWord.
  if (costume != nullptr) *costume = rowCostume >= 0 && rowCostume <= 99 ? GetAvailableCostume(row) : costumeWord;
  return officer;
}

// ---------------------------------------------------------- battle AI

bool CanShootBetween(const hxgl::S_VECTOR4& from, const hxgl::S_VECTOR4& to) {
  constexpr float kNearest = 500.0f;
  constexpr float kFarthest = 8000.0f;
  constexpr float kSame = 1.1920929e-05f;
  // The shot's wall trace: width 8, the lower-level walls.
  constexpr int32_t kTraceWidth = 8;
  constexpr int32_t kWallMode = 4;
  const float dx = to.x - from.x;
  const float dy = to.y - from.y;
  const float dz = to.z - from.z;
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Has to precede the range test, which would turn a zero distance down as nearer than 500.
  if (std::fabs(d) <= kSame) return true;
  // NaN fails both range tests the other way round: it is no distance.
  if (!(d >= kNearest && d <= kFarthest)) return false;
  hxgl::S_VECTOR4 stop{};
  // The stop point is an output that goes unused; the wall test is reached only when the walk
  // succeeds.
  if (!WalkBattleGrid(from, to, &stop)) return false;
  return !GetActorServices().stageGridSegmentBlocked(&from, &to, kTraceWidth, kWallMode, kSame);
}

// ----------------------------------------------------------- ground snap

namespace {

bool HasNan(const hxgl::S_VECTOR4& p) { return std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z); }

// The ground under the position probed from `lift` above it.
float ProbeGround(GroundHeightSource source, const hxgl::S_VECTOR4& position, float lift) {
  // Starting above the point lets a downward search find ground that lies somewhat higher than it.
  const hxgl::S_VECTOR4 probe{position.x, position.y + lift, position.z, 1.0f};
  hxgl::S_VECTOR4 normal{};
  int32_t kind = -1;
  return source(&probe, &normal, &kind);
}

bool CanSnap(GroundHeightSource source, const hxgl::S_VECTOR4& position, const float* distance,
             const hxgl::S_VECTOR4* snapped) {
  return source != nullptr && distance != nullptr && snapped != nullptr && !HasNan(position);
}

}  // namespace

bool SnapToGroundBelow(GroundHeightSource source, const hxgl::S_VECTOR4& position, float limit, float* distance,
                       hxgl::S_VECTOR4* snapped) {
  if (!CanSnap(source, position, distance, snapped)) return false;
  const float ground = ProbeGround(source, position, 100.0f);
  // Only a rise is limited: with y 50, limit 20 and ground -1000, -1050 <= 20 holds and the
  // distance is 1050, while ground 71 fails. The negated form also turns down a NaN height.
  if (!(ground - position.y <= limit)) return false;
  *distance = std::fabs(ground - position.y);
  *snapped = position;
  snapped->y = ground;
  return true;
}

bool SnapToGroundNear(GroundHeightSource source, const hxgl::S_VECTOR4& position, float limit, float* distance,
                      hxgl::S_VECTOR4* snapped) {
  if (!CanSnap(source, position, distance, snapped)) return false;
  const float ground = ProbeGround(source, position, 1100.0f);
  // No ground to move to: a NaN height must not reach the caller's position.
  if (std::isnan(ground)) return false;
  // Answered before the writes: `snapped` may be the position itself.
  const float signedDistance = position.y - ground;
  // The limit has a slack of 1: y 100 over ground 88 with limit 11 gives 12 - 11 = 1 and passes; y
  // 101 gives 2 and fails, yet is snapped all the same.
  const bool within = std::fabs(signedDistance) - limit <= 1.0f;
  *distance = signedDistance;
  *snapped = position;
  snapped->y = ground;
  return within;
}
