#include "game/data/state/growth_rules.h"

// Sections: services of the layers above, growth and skills, the realm
// unlock merge, list-screen queries.

#include <algorithm>

#include "engine/core/shared_random.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/clamped_counter.h"
#include "game/data/state/force_slot_record.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/growth_curve_block.h"
#include "game/data/state/growth_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/running_mode_hook.h"
#include "game/data/state/skill_record.h"
#include "game/data/state/state_services.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/weapon_type_record.h"

namespace {

constexpr int32_t kStratagemBits = 128;
constexpr int32_t kEquipItemBits = 128;
constexpr int32_t kRealmSet100Bits = 100;
constexpr int32_t kRealmSet256Bits = 256;


// Chances (in 100) of the level-up roll raising the first and the second
// growth value, by growth type 0..2; the third takes the rest.
struct GrowthChance {
  int32_t first;
  int32_t second;
};
constexpr GrowthChance kGrowthChances[3] = {{30, 50}, {30, 20}, {34, 33}};

// The growth-value raise of one level: +4 for every value, and +3 more for
// the value the roll picks. Values stop at 1,000.
void RaiseGrowthValue(GrowthLiveBlock* live, int32_t i, int32_t amount) {
  const int32_t value = GetGrowthLiveField(live, GROWTH_LIVE_VALUE, i);
  SetGrowthLiveField(live, GROWTH_LIVE_VALUE, std::min(value + amount, kGrowthValueMax), i);
}

// The roll is taken for every level, whatever the growth type, so that the
// shared sequence does not depend on whether the record's type is valid; a
// type outside 0..2 has no chances and gets no extra raise.
void RaiseOneLevel(GrowthRecord* record) {
  GrowthLiveBlock* live = GetGrowthLiveBlock(record);
  for (int32_t i = 0; i < 3; ++i) RaiseGrowthValue(live, i, 4);

  const int32_t roll = static_cast<int32_t>(NextRandom() % 100);
  const int32_t type = GetGrowthField(record, GROWTH_TYPE);
  if (type >= 0 && type <= 2) {
    const GrowthChance& chance = kGrowthChances[type];
    int32_t pick = 2;
    if (roll < chance.first) {
      pick = 0;
    } else if (roll - chance.first < chance.second) {
      pick = 1;
    }
    RaiseGrowthValue(live, pick, 3);
  }

  // The four percentages climb toward the master byte group, which holds
  // each one's cap.
  for (int32_t i = 0; i < 4; ++i) RaiseTowardCap(live->percentages, record->byteGroup, i);
}

// Marks a skill learned with its new mark, and queues its notice. False
// when the skill was learned already (or does not exist).
bool LearnSkill(SkillRecord* skill, int32_t skillIndex, int32_t side) {
  if (skill == nullptr || IsSkillLearned(skill)) return false;
  SetSkillLearned(skill, true);
  SetSkillField(skill, SKILL_NEW_MARK, 1);
  QueueSkillNotice(side, skillIndex);
  return true;
}

GameProgressCopy* LiveProgressCopy() { return SelectProgressCopy(GetGameProgressData(), false); }

OfficerStateBlock* LiveOfficerBlock(int32_t officer) {
  return GetOfficerStateBlock(GetOfficerRecord(GetOfficerTable(), officer));
}

}  // namespace

// ================================================ services of the layers above

bool ReadBattleRequest(BattleRequestView* view) {
  const BattleRequestQuery query = GetStateServices().battleRequest;
  return query != nullptr && view != nullptr && query(view);
}

bool HasGameModeFlags(uint32_t mask1, uint32_t mask2) {
  const GameModeFlagsTest test = GetStateServices().gameModeFlags;
  return test != nullptr && test(mask1, mask2);
}

bool QueueSkillNotice(int32_t side, int32_t skill) {
  const NoticeListHook& hook = GetStateServices().noticeList;
  if (hook.getList == nullptr || side < 0 || side >= kNoticeSides) return false;
  NoticeEntry* list = hook.getList(side);
  if (list == nullptr) return false;
  for (int32_t i = 0; i < kNoticeListEntries; ++i) {
    if (list[i].kind != kNoticeFree) continue;
    list[i] = {kNoticeKindSkill, skill, 0, -1};
    // A list that already holds notices is on screen or queued to be.
    if (i == 0 && hook.showList != nullptr) hook.showList(side);
    return true;
  }
  return false;
}

// ========================================================= growth and skills

// Growth record n belongs to officer n: the record's own index word is the
// officer the battle request, the skills and the name lists look for.
int32_t GetGrowthOwnerOfficer(const GrowthRecord* record) {
  if (record == nullptr || !IsOfficer(record->index)) return -1;
  return record->index;
}

int32_t AddGrowthExperience(GrowthRecord* record, int32_t gain) {
  GrowthLiveBlock* live = GetGrowthLiveBlock(record);
  if (live == nullptr) return 0;

  // 1. Every threshold the new experience reaches is a level, up to 98.
  const int32_t oldLevel = GetGrowthLiveField(live, GROWTH_LIVE_LEVEL);
  const int64_t reached =
      static_cast<int64_t>(GetGrowthLiveField(live, GROWTH_LIVE_EXPERIENCE)) + gain;
  const GrowthCurveBlock* curve = GetGrowthCurveBlock();
  int32_t gained = 0;
  while (curve != nullptr && oldLevel + gained < kGrowthLevelMax &&
         reached >= GetGrowthCurveThreshold(curve, oldLevel + gained + 1)) {
    RaiseOneLevel(record);
    ++gained;
  }

  // 2. Level and experience, each inside its range.
  const int32_t level = std::min(oldLevel + gained, kGrowthLevelMax);
  SetGrowthLiveField(live, GROWTH_LIVE_LEVEL, level);
  SetGrowthLiveField(live, GROWTH_LIVE_EXPERIENCE,
                     static_cast<int32_t>(std::clamp<int64_t>(reached, 0, kGrowthExperienceMax)));

  // 3. The side: the player side when the owner leads side 0 (in a shared
  // battle only when it leads both); an owner that leads side 0 of a shared
  // battle alone takes no skills here. An owner-less record leads nothing.
  const int32_t owner = GetGrowthOwnerOfficer(record);
  int32_t side = 1;
  BattleRequestView request{};
  if (owner >= 0 && ReadBattleRequest(&request) && owner == request.sideEntries[1]) {
    if (request.sharedBattle && owner != request.sideEntries[0]) return gained;
    side = 0;
  }

  // 4. The owner's personal skill. A record without an owner has none:
  // looking up officer -1 would find an unrelated skill.
  SkillTable* skills = GetSkillTable();
  if (owner >= 0 && level > kPersonalSkillLevel) {
    const int32_t skill = FindSkillOfOfficer(skills, owner);
    LearnSkill(GetSkillRecord(skills, skill), skill, side);
  }

  // 5. The group masters.
  CheckSkillGroupMasters(side);
  return gained;
}

int32_t AddGrowthExperienceById(int32_t id, int32_t gain) {
  return AddGrowthExperience(GetGrowthRecord(GetGrowthTable(), id), gain);
}

void CheckSkillGroupMasters(int32_t side) {
  SkillTable* skills = GetSkillTable();
  WeaponTypeTable* types = GetWeaponTypeTable();
  if (skills == nullptr || types == nullptr) return;

  int32_t total[kSkillGroups] = {};
  int32_t learned[kSkillGroups] = {};
  for (int32_t t = 0; t < kGroupedWeaponTypes; ++t) {
    const int32_t group = GetWeaponTypeGroup(GetWeaponTypeRecord(types, t));
    if (group < 0 || group >= kSkillGroups) continue;
    ++total[group];
    if (IsSkillLearned(GetSkillRecord(skills, kFirstWeaponTypeSkill + t))) ++learned[group];
  }

  for (int32_t g = 0; g < kSkillGroups; ++g) {
    // A group without weapon types has nothing to master.
    if (total[g] == 0 || learned[g] != total[g]) continue;
    const int32_t master = kFirstMasterSkill + g;
    LearnSkill(GetSkillRecord(skills, master), master, side);
  }
}

// ===================================================== the realm unlock merge

bool MergeRealmUnlocks() {
  if (GetRunningMode() != kRunningModeRealm) return false;
  GameProgressCopy* copy = LiveProgressCopy();
  if (copy == nullptr) return false;

  // The copy reports an achievement event for each weapon and gallery event;
  // those were earned (and reported) in the realm already.
  const AchievementActiveHook& hook = GetStateServices().achievementActive;
  const int32_t active = hook.get != nullptr ? hook.get() : -1;
  const bool switchOff = active >= 0 && hook.set != nullptr;
  if (switchOff) hook.set(0);

  const RealmPlayerRecord* realm = GetRealmPlayerRecord();
  if (realm != nullptr) {
    // 1. Weapons.
    for (int32_t weapon = 0; weapon < kRealmWeaponIds; ++weapon) {
      if (TestOwnedWeapon(realm, weapon)) SetWeaponFlag(copy, weapon);
    }
    // 2. The stratagems of the player's officer, when it is a person.
    const int32_t officer = GetRealmPlayerOfficer(realm);
    if (IsOfficer(officer) && GetRootOfficerPerson(officer) >= 0) {
      const OfficerStateBlock* block = LiveOfficerBlock(officer);
      for (int32_t bit = 0; bit < kStratagemBits; ++bit) {
        if (TestOfficerFlag128(block, bit)) SetProgressFlag(copy, PROGRESS_SET_STRATAGEM, bit);
      }
    }
    // 3. Equipment items.
    for (int32_t item = 0; item < kEquipItemBits; ++item) {
      if (TestOwnedEquipItem(realm, item)) SetProgressFlag(copy, PROGRESS_SET_EQUIP_ITEM, item);
    }
  }

  // 4. Gallery events of the achieved force slots.
  ForceSlotTable* forces = GetForceSlotTable();
  if (forces != nullptr) {
    for (int32_t n = 0; n < kForceSlotCount; ++n) {
      if (GetForceSlotAchieved(GetForceSlotRecord(forces, n)) != 0) {
        SetProgressFlag(copy, PROGRESS_SET_GALLERY_EVENT, n);
      }
    }
  }

  // 5. The realm's own sets, bit by bit so that nothing beyond a set's
  // last bit is carried over.
  if (realm != nullptr) {
    for (int32_t n = 0; n < kRealmSet100Bits; ++n) {
      if (TestValueBlockFlag(realm, n)) SetProgressFlag(copy, PROGRESS_SET_REALM_100, n);
    }
    for (int32_t n = 0; n < kRealmSet256Bits; ++n) {
      if (TestPlayerFlag256(realm, n)) SetProgressFlag(copy, PROGRESS_SET_REALM_256, n);
    }
  }
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  if (calendar != nullptr) {
    for (int32_t n = 0; n < kRealmSet100Bits; ++n) {
      if ((calendar->usedSet[n / 32] >> (n % 32)) & 1u) {
        SetProgressFlag(copy, PROGRESS_SET_CALENDAR_100, n);
      }
    }
  }

  if (switchOff) hook.set(static_cast<uint8_t>(active));
  return true;
}

// ====================================================== list-screen queries

bool IsBgmUnlocked(int32_t track, const GameProgressCopy* copy) {
  const bool additional = (track >= 150 && track <= 399) || (track >= 450 && track <= 599) ||
                          (track >= 700 && track <= 849);
  if (additional) {
    const BgmTrackQuery query = GetStateServices().bgmTrack;
    return query != nullptr && query(track);
  }
  return TestProgressFlag(copy, PROGRESS_SET_MUSIC, track);
}

void CountWeaponsByType() {
  WeaponTypeTable* types = GetWeaponTypeTable();
  const WeaponTable* weapons = GetWeaponTable();
  if (types == nullptr || weapons == nullptr) return;
  for (WeaponTypeRecord& type : types->records) SetWeaponTypeCount(&type, 0);
  for (const WeaponRecord& weapon : weapons->records) {
    const int32_t id = GetWeaponIndex(&weapon);
    WeaponTypeRecord* type = GetWeaponTypeRecord(types, GetWeaponType(&weapon));
    if (id < 0 || type == nullptr || !IsWeaponFlagSet(id)) continue;
    SetWeaponTypeCount(type, GetWeaponTypeCount(type) + 1);
  }
}

int32_t GetPlayerSlotEntry(int32_t selector) {
  if (GetRunningMode() == kRunningModeRealm && HasGameModeFlags(kGameModeRealmScreen, 0)) {
    return selector == 0 ? GetPlayerOfficerIndex() : -1;
  }
  if (selector != 0 && selector != 1) return -1;
  const BattleSetup* setup = GetBattleSetup();
  if (setup == nullptr) return -1;
  for (int32_t slot = 0; slot < kBattleSideSlots; ++slot) {
    if (GetSlotKind(setup, 0, slot) == selector + 1) return GetSlotOfficer(setup, 0, slot);
  }
  return -1;
}

bool IsStratagemOwned(int32_t stratagem, int32_t selector) {
  if (GetRunningMode() != kRunningModeRealm) {
    return TestProgressFlag(LiveProgressCopy(), PROGRESS_SET_STRATAGEM, stratagem);
  }
  const int32_t officer = GetPlayerSlotEntry(selector);
  if (!IsOfficer(officer) || stratagem < 0) return false;
  const OfficerStateBlock* block = LiveOfficerBlock(officer);
  return block != nullptr && TestOfficerFlag128(block, stratagem);
}
