/*
 * Brings a received player-made officer into the realm as a free officer. EnterPendingEditOfficers
 * gathers the free officers in play as templates and passes the received set to EnterEditOfficers,
 * which looks for a place and lets EnterEditSet fill it. The new officer's look comes from the
 * set, his level and experience counters from one template drawn at random, and his stats, weapons
 * and skills are worked out from these and the officer's master data. A pending set is used up
 * whether or not it found a place.
 */
#include "game/realm/residence/edit_officer_entry.h"

#include <algorithm>
#include <cstring>

#include "engine/core/shared_random.h"
#include "game/app/auto_fetch.h"
#include "game/data/state/character_record.h"
#include "game/data/state/clamped_counter.h"
#include "game/data/state/created_officer_ops.h"
#include "game/data/state/edit_data_block.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/weapon_id_lookup_hook.h"
#include "game/realm/edit_officer_sync.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/residence/residence_month_rules.h"

namespace {

constexpr int32_t kEntryLands = 24;
constexpr int32_t kEntryFreePosition = 9;
constexpr int8_t kEntryInPlay = 1;
// States 0 to 3 count as a place in use; a negative state, or 4 and above, leaves the place free.
constexpr int8_t kEntryLastPlacedState = 3;
constexpr int32_t kEntryAbilities = 4;
constexpr int32_t kEntryAbilityMax = 100;
constexpr int32_t kEntrySkills = 2;
constexpr int32_t kEntrySkillBits = 128;
constexpr int32_t kEntryFriendshipLowest = 1;
constexpr int32_t kEntryFriendshipHighest = 10;
// The stand-by weapon types: 83 for every officer whose own type has no
// grade-0 weapon, and 30 as the second weapon of a type-83 officer.
constexpr int32_t kEntryStandByType = 83;
constexpr int32_t kEntrySecondStandByType = 30;
constexpr int32_t kEntryStandByVariant = 1;
constexpr uint8_t kEntryPendingBit = 0x1u;
constexpr uint16_t kEntryReceivedOfficerMark = 0x00FFu;

bool EntryIsPlace(int32_t place) { return place >= kFirstEditPlace && place <= kLastEditPlace; }

// An officer of a place that holds nobody: out of the realm or never in it.
bool EntryIsPlaceFree(int32_t place) {
  const OfficerRecord* record = GetRealmOfficer(place + kEditPlaceOfficerOffset);
  return record != nullptr && (record->live.state < 0 || record->live.state > kEntryLastPlacedState);
}

// The place's look part is its officer's character; the realm marks the
// looks of the player-made officers it has taken in.
bool EntryIsRegistered(int32_t place) {
  const CharacterRecord* look =
      GetCharacterRecord(static_cast<const CharacterTable*>(GetCharacterTable()), place + kEditPlaceOfficerOffset);
  return look != nullptr && (look->flags & kEditEntryRegistered) != 0;
}

// The place the set enters at, -1 when a registered (or, for the second
// set, an unregistered) place already holds it or no place is free.
int32_t FindEntryPlace(const EditOfficerRecord& set, bool registered) {
  const EditOfficerTable* table = GetEditOfficerTable();
  if (table == nullptr) return -1;
  for (int32_t place = kFirstEditPlace; place <= kLastEditPlace; ++place) {
    const EditOfficerData* entry = GetEditOfficerEntry(table, place);
    // The match is tested before the vacancy, so a free place that still holds the same set, with
    // the registration asked for, ends the search with -1 instead of being filled again.
    if (EntryIsRegistered(place) == registered && IsSameEditOfficer(entry, &set.data)) return -1;
    if (EntryIsPlaceFree(place)) return place;
  }
  return -1;
}

const OfficerRecord* EntryDrawTemplate(std::span<const int32_t> templates) {
  // The draw needs at least one entry to index; without templates the officer still enters, at
  // level 0.
  if (templates.empty()) return nullptr;
  const uint32_t pick = RandomInt(static_cast<uint32_t>(templates.size()));
  return GetRealmOfficer(templates[pick]);
}

int16_t EntryWeaponOrNone(int32_t weapon) { return static_cast<int16_t>(weapon >= 0 ? weapon : -1); }

// The first slot takes the type's own grade-0 weapon or else the stand-by, the second the
// stand-by, except for type 83, which would otherwise carry its own type twice. A type 12 without
// a grade-0 weapon therefore gets the type 83 stand-by in both slots. An id that is not found is
// stored as -1.
void EntryGiveWeapons(OfficerStateBlock* live, int32_t type) {
  const int32_t standBy = FindWeaponId(kEntryStandByType, 0, kEntryStandByVariant);
  const int32_t own = FindWeaponId(type, 0, 0);
  live->weapons[0] = EntryWeaponOrNone(own >= 0 ? own : standBy);
  live->weapons[1] = EntryWeaponOrNone(type == kEntryStandByType ? FindWeaponId(kEntrySecondStandByType, 0, kEntryStandByVariant) : standBy);
}

void EntryGiveSkills(OfficerStateBlock* live, const OfficerMasterPart& master) {
  // The flags of whoever held the place before must go first, since the loop only sets bits; a
  // skill outside 0..127 is skipped.
  std::memset(live->flagSet, 0, sizeof live->flagSet);
  for (int32_t i = 0; i < kEntrySkills; ++i) {
    const int32_t skill = master.byteGroup2[i];
    if (skill >= 0 && skill < kEntrySkillBits) SetOfficerFlag128(live, skill, true);
  }
}

void EntryTakeTemplate(OfficerStateBlock* live, const OfficerRecord* model) {
  // Cleared before the model is looked at, so that a missing model gives a beginner and not the
  // values left in the record.
  live->level = 0;
  live->counters = CounterBlock{};
  if (model == nullptr) return;
  live->level = static_cast<uint8_t>(std::min<int32_t>(model->live.level, kLevelMax));
  live->counters.counter0 = std::min(model->live.counters.counter0, kCounterMax);
  live->counters.counter1 = std::min(model->live.counters.counter1, kCounterMax);
  live->counters.counter2 = std::min(model->live.counters.counter2, kCounterMax);
}

// The look's stats 3, 1 and 2 are the set's bonuses to stats 1, 2 and 3,
// as everywhere a player-made officer takes the field.
void EntryGrowFromLevel(OfficerStateBlock* live, const EditAppearanceBlock& look) {
  // Reads live->level, so the template must have been taken before. Each of the first three stats
  // is the look's bonus plus level times the row's growth: a bonus of 20 at level 10 with growth 5
  // gives 70. The fourth has no bonus from the look, only growth.
  const PositionGrowthRow* row = GetPositionGrowthRow(kEntryFreePosition);
  const int64_t level = live->level;
  StoreOfficerBaseStats(live, look.stats[2] + level * row->stat1, look.stats[0] + level * row->stat2,
                        look.stats[1] + level * row->stat3);
  AddOfficerStatExtra(&live->statW4, static_cast<int32_t>(level * row->stat4));
}

bool EntryIsPending(const EditOfficerRecord* set) { return set != nullptr && (set->data.flags & kEntryPendingBit) != 0; }

}  // namespace

// ------------------------------------------------------------------ the entry

bool EnterEditSet(int32_t place, const EditOfficerRecord& set, std::span<const int32_t> templates) {
  const int32_t officer = place + kEditPlaceOfficerOffset;
  OfficerRecord* record = GetRealmOfficer(officer);
  // Everything that can refuse the entry is tested here, before the random draw and the first
  // write, so a false return leaves the place as it was.
  if (!EntryIsPlace(place) || record == nullptr || GetEditOfficerTable() == nullptr ||
      GetCharacterRecord(GetCharacterTable(), officer) == nullptr) {
    return false;
  }
  const OfficerRecord* model = EntryDrawTemplate(templates);
  // The set names the officer it had where it was made; here its look and
  // values belong to the place's officer and to no other.
  EditOfficerRecord entering = set;
  // Changed in the local copy only; the caller's set keeps its own officer number.
  entering.appearance.officer = static_cast<int16_t>(officer);
  StoreEditOfficerSlot(place, &entering);

  OfficerStateBlock* live = &record->live;
  // State 1 lies within 0..3, so from here on EntryIsPlaceFree reports the place as taken.
  live->state = kEntryInPlay;
  EntryTakeTemplate(live, model);
  live->officerClass = kEntryFreePosition;
  EntryGrowFromLevel(live, entering.appearance);
  for (int32_t i = 0; i < kEntryAbilities; ++i) {
    // Capped at 100 before the narrowing to a byte, which would otherwise wrap large master
    // values.
    live->percentages[i] = static_cast<uint8_t>(std::min<int32_t>(record->master.valueGroup[i], kEntryAbilityMax));
  }
  EntryGiveWeapons(live, entering.appearance.weaponType);
  EntryGiveSkills(live, record->master);
  live->total = kEnteringOfficerCounters;
  live->counterA = kEnteringOfficerCounters;
  live->counterB = kEnteringOfficerCounters;
  // He belongs to no influence on entry; the land drawn below, 0..23, goes into `extra`.
  live->influence = -1;
  live->link = -1;
  live->extra = static_cast<int8_t>(RandomInt(kEntryLands));
  const int32_t friendship = GetParameterAInt(kParamEnteringFriendship);
  // A parameter outside 1..10 is ignored and `rank` keeps the value it had.
  if (friendship >= kEntryFriendshipLowest && friendship <= kEntryFriendshipHighest) live->rank = static_cast<uint8_t>(friendship);
  return true;
}

// At most one officer enters per call: the second set is tried only when the first was not pending
// or could not enter, and after a success it stays pending for a later call.
bool EnterEditOfficers(const PendingEditSets& sets, std::span<const int32_t> templates) {
  if (EntryIsPending(sets.first)) {
    const int32_t place = FindEntryPlace(*sets.first, true);
    const bool entered = place >= 0 && EnterEditSet(place, *sets.first, templates);
    // Must follow EnterEditSet, which reads the set by reference. It also runs after a failed
    // entry, so a duplicate or a full realm does not bring the same set back every turn.
    EditOfficer::InitForFile(sets.first);
    if (entered) return true;
  }
  if (sets.secondPending == nullptr || *sets.secondPending == 0) return false;
  bool entered = false;
  if (sets.second != nullptr) {
    const int32_t place = FindEntryPlace(*sets.second, false);
    entered = place >= 0 && EnterEditSet(place, *sets.second, templates);
  }
  *sets.secondPending = 0;
  return entered;
}

// ------------------------------------------------------------ the turn's entry

void EnterPendingEditOfficers() {
  EditOfficerRecord* received = GetEditSpareOfficer2(GetEditDataBlock());
  if (!EntryIsPending(received)) return;
  // Static, so entries of an earlier call remain in it; only the first `count` are valid, and the
  // span is cut to that length.
  static int32_t templates[kOfficerCount];
  int32_t count = 0;
  const int32_t player = GetPlayerOfficerIndex();
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    // The player is left out even when he is a free officer himself, so his level and counters are
    // never the ones copied.
    if (officer != player && IsOfficerInPlay(officer) && GetOfficerPosition(officer) == kEntryFreePosition) {
      templates[count++] = officer;
    }
  }
  PendingEditSets sets;
  sets.first = received;
  (void)EnterEditOfficers(sets, std::span<const int32_t>(templates, static_cast<size_t>(count)));
  // The exchange fetches no further officer until the realm has taken this
  // one.
  AutoFetchState& fetch = GetAutoFetchState();
  // Reached for each pending set, entered or not, because the set has been used up in both cases.
  fetch.fetched[AUTO_FETCH_OFFICER] = 0;
  // Clears the low eight bits and keeps the rest: 0x0103 becomes 0x0100.
  fetch.received = static_cast<uint16_t>(fetch.received & ~kEntryReceivedOfficerMark);
}
