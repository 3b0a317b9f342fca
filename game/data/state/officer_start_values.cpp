/*
 * Fills the live state blocks of officers from scenario entries or from character and master data,
 * and answers whether an officer or person can be used. The loaders share one shape: they check
 * the table and list first, then walk a fixed officer range, applying an entry or writing cleared
 * values. The two battle setups instead read the global tables, and both pass their stats through
 * StoreOfficerBaseStats, so the same ranges hold for each. Range checks leave the old field in
 * place when a value is refused, so results can depend on what the block held before.
 */
#include "game/data/state/officer_start_values.h"

// Sections: the scenario officer entry, entry loaders, battle start values,
// person checks.

#include <algorithm>

#include "game/data/state/character_record.h"
#include "game/data/state/edit_screen_work_block.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/master_field.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/position_value_hook.h"
#include "game/data/state/weapon_id_lookup_hook.h"
#include "game/data/tables/serial_stream.h"

namespace {

constexpr int32_t kRegularOfficerEnd = 850;     // officers 0..849
constexpr int32_t kCreatedOfficerEnd = 2050;    // officers 850..2049
constexpr int32_t kRealmCreatedEnd = 1700;      // officers 850..1699 take entries
// Not the same as kRealmCreatedEnd: officers 1700 and 1701 lie between the two ranges and take an
// entry from neither start.
constexpr int32_t kLateFirstOfficer = 1702;     // officers 1702..2007
constexpr int32_t kWeaponIdCount = 4944;
constexpr int32_t kCharacterStatMax = 1000;
constexpr int32_t kStatW4Max = 1000;
constexpr int32_t kPercentageMax = 100;
constexpr uint32_t kTotalMax = 999999;
constexpr int32_t kScoreMax = 9999;

// The free battle's stand-by weapons and the type whose second weapon differs.
constexpr int32_t kStandByTypeA = 83;
constexpr int32_t kStandByTypeB = 30;
// Where the edit mode's test battle fields its officer.
constexpr int32_t kTestBattlePosition = 5;
constexpr int32_t kTestBattleLevel = 49;

bool IsWeaponId(int32_t id) { return id >= 0 && id < kWeaponIdCount; }

// Must run before the first record is touched, because the loops index the list without further
// checks. A longer list passes and its surplus entries are ignored.
bool HasEntries(const OfficerTable* table, std::span<const ScenarioOfficerEntry> entries,
                int32_t needed) {
  return table != nullptr && entries.data() != nullptr &&
         entries.size() >= static_cast<size_t>(needed);
}

OfficerStateBlock* LiveBlock(OfficerTable* table, int32_t officer) {
  return GetOfficerStateBlock(GetOfficerRecord(table, officer));
}

// The level alone, and the percentages cleared whatever the level.
void ApplyEntryLevel(OfficerStateBlock* block, const ScenarioOfficerEntry& entry) {
  SetOfficerStateField(block, OFFICER_STATE_LEVEL, entry.level);
  for (int32_t i = 0; i < 4; ++i) block->percentages[i] = 0;
}

}  // namespace

// ------------------------------------------------ the scenario officer entry

bool SerializeScenarioOfficerEntry(CArchive& archive, ScenarioOfficerEntry* entry) {
  // Moved through a copy: an entry cut short must not be half replaced.
  return SerializeThroughCopy(archive, entry, [&](ScenarioOfficerEntry& moved) {
    // The call order is the saved layout and must follow the struct's offsets: 6 bytes of words, 5
    // single bytes, 3 weapon slots, 3 styles, the flags and 2 tail bytes make 20. Style 3 comes
    // before style 2 here too; swapping them would exchange the two values on load.
    archive.SerializeU16(&moved.link);
    archive.SerializeU16(&moved.word2);
    archive.SerializeU16(&moved.score);
    archive.SerializeByte(&moved.state);
    archive.SerializeByte(&moved.level);
    archive.SerializeByte(&moved.officerClass);
    archive.SerializeByte(&moved.influence);
    archive.SerializeByte(&moved.extra);
    archive.SerializeArray(moved.weaponSlots);
    archive.SerializeByte(&moved.style1);
    archive.SerializeByte(&moved.style3);
    archive.SerializeByte(&moved.style2);
    archive.SerializeByte(&moved.flags);
    archive.SerializeArray(moved.tail);
  });
}

void ApplyScenarioOfficerEntry(OfficerStateBlock* block, const ScenarioOfficerEntry* entry) {
  if (block == nullptr || entry == nullptr) return;
  SetOfficerLink(block, entry->link);
  // The score is a plain assignment with no setter behind it, so its range is tested here. An
  // entry score of 10000 leaves the block's score as it was.
  if (entry->score >= -kScoreMax && entry->score <= kScoreMax) block->score = entry->score;
  // The entry byte is unsigned and the block's is signed, so 255 arrives as -1, the same value
  // ClearRealmOfficerStart writes.
  block->state = static_cast<int8_t>(entry->state);
  SetOfficerStateField(block, OFFICER_STATE_LEVEL, entry->level);
  block->officerClass = static_cast<int8_t>(entry->officerClass);
  SetOfficerStateField(block, OFFICER_STATE_INFLUENCE, entry->influence);
  block->extra = static_cast<int8_t>(entry->extra);
  for (int32_t slot = 0; slot < 3; ++slot) {
    SetOfficerStateField(block, OFFICER_STATE_WEAPON_SLOT, entry->weaponSlots[slot], slot);
  }
  SetOfficerStateField(block, OFFICER_STATE_STYLE, entry->style1, 0);
  // The index follows the style's number, not its place in the entry, where style 2 is stored
  // last.
  SetOfficerStateField(block, OFFICER_STATE_STYLE, entry->style2, 1);
  SetOfficerStateField(block, OFFICER_STATE_STYLE, entry->style3, 2);
  // Bits are written both ways, so a clear bit also removes a flag the block already had. Flags of
  // 5 set bits 0 and 2 and clear the other six.
  for (int32_t bit = 0; bit < 8; ++bit) {
    SetOfficerStateFlag(block, bit, ((entry->flags >> bit) & 1u) != 0);
  }
}

void ClearRealmOfficerStart(OfficerStateBlock* block) {
  if (block == nullptr) return;
  block->level = 0;
  block->state = -1;
  block->officerClass = -1;
  block->influence = -1;
  block->extra = -1;
  for (int8_t& style : block->styles) style = -1;
  block->link = kOfficerNoLink;
  block->score = 0;
}

// ------------------------------------------------------------ entry loaders

bool LoadRealmOfficers(OfficerTable* table, std::span<const ScenarioOfficerEntry> entries) {
  if (!HasEntries(table, entries, kScenarioOfficerEntryCount)) return false;
  for (int32_t i = 0; i < kRegularOfficerEnd; ++i) {
    // Officer number and entry number are the same here; created officers are left to the two Init
    // loaders.
    ApplyScenarioOfficerEntry(LiveBlock(table, i), &entries[i]);
  }
  return true;
}

bool InitRealmOfficers(OfficerTable* table, std::span<const ScenarioOfficerEntry> entries) {
  if (!HasEntries(table, entries, kScenarioOfficerEntryCount)) return false;
  for (int32_t officer = kFirstCreatedOfficer; officer < kCreatedOfficerEnd; ++officer) {
    OfficerStateBlock* block = LiveBlock(table, officer);
    if (officer < kRealmCreatedEnd) {
      // Officer 850 reads entry 0 and officer 1699 reads entry 849, the last one the size check
      // covers.
      ApplyScenarioOfficerEntry(block, &entries[officer - kFirstCreatedOfficer]);
    } else {
      ClearRealmOfficerStart(block);
    }
  }
  return true;
}

bool InitRealmOfficersLate(OfficerTable* table, std::span<const ScenarioOfficerEntry> entries) {
  // This start asks for 306 entries, not 850, so a list too short for the other loaders can still
  // serve it.
  if (!HasEntries(table, entries, kLateScenarioEntryCount)) return false;
  // 1702 + 306 = 2008, an exclusive end.
  const int32_t lateEnd = kLateFirstOfficer + kLateScenarioEntryCount;
  for (int32_t officer = kFirstCreatedOfficer; officer < kCreatedOfficerEnd; ++officer) {
    OfficerStateBlock* block = LiveBlock(table, officer);
    if (officer >= kLateFirstOfficer && officer < lateEnd) {
      ApplyScenarioOfficerEntry(block, &entries[officer - kLateFirstOfficer]);
    } else {
      // Reached for officers 850..1701 and 2008..2049, so values left by an earlier start don't
      // survive there.
      ClearRealmOfficerStart(block);
    }
  }
  return true;
}

bool LoadEditOfficerLevels(OfficerTable* table, std::span<const ScenarioOfficerEntry> entries) {
  if (!HasEntries(table, entries, kScenarioOfficerEntryCount)) return false;
  for (int32_t officer = kFirstCreatedOfficer; officer < kCreatedOfficerEnd; ++officer) {
    OfficerStateBlock* block = LiveBlock(table, officer);
    if (officer < kRealmCreatedEnd) {
      ApplyEntryLevel(block, entries[officer - kFirstCreatedOfficer]);
    } else {
      // Narrower than ClearRealmOfficerStart: state, class, link, score and styles keep their
      // values, since this loader deals with levels alone.
      block->level = 0;
      for (uint8_t& percentage : block->percentages) percentage = 0;
    }
  }
  return true;
}

bool LoadOfficerLevels(OfficerTable* table, std::span<const ScenarioOfficerEntry> entries) {
  if (!HasEntries(table, entries, kScenarioOfficerEntryCount)) return false;
  for (int32_t i = 0; i < kRegularOfficerEnd; ++i) ApplyEntryLevel(LiveBlock(table, i), entries[i]);
  return true;
}

// ------------------------------------------------------ battle start values

void SetUpFreeBattleOfficers() {
  OfficerTable* officers = GetOfficerTable();
  const CharacterTable* characters = GetCharacterTable();
  if (officers == nullptr || characters == nullptr) return;
  // Asked once: the answers do not change while the officers are set up.
  const int32_t standByA = FindWeaponId(kStandByTypeA, 1, 0);
  const int32_t standByB = FindWeaponId(kStandByTypeB, 1, 0);
  for (int32_t i = 0; i < kOfficerCount; ++i) {
    const CharacterRecord* character =
        GetCharacterRecord(characters, GetRootOfficerCharacter(i));
    if (character == nullptr) continue;
    OfficerRecord* record = GetOfficerRecord(officers, i);
    OfficerStateBlock* block = &record->live;

    const int32_t stat1 = GetCharacterStat(character, 1);
    const int32_t stat2 = GetCharacterStat(character, 2);
    const int32_t stat3 = GetCharacterStat(character, 3);
    // The stats are passed as 3, 1, 2 because the block's first word takes stat 3. The order also
    // picks the range: 0 is accepted for the first word and refused for the other two.
    StoreOfficerBaseStats(block, stat3, stat1, stat2);

    const int32_t type = GetWeaponTypeOf(character);
    const int32_t own = FindWeaponId(type, 0, 0);
    if (IsWeaponId(own)) {
      block->weapons[0] = static_cast<int16_t>(own);
    } else if (IsWeaponId(standByA)) {
      block->weapons[0] = static_cast<int16_t>(standByA);
    }
    // Keeps a type 83 officer from getting two weapons of that type. An officer of another type
    // that has no grade-0 weapon gets standByA in both places.
    const int32_t second = type == kStandByTypeA ? standByB : standByA;
    if (IsWeaponId(second)) block->weapons[1] = static_cast<int16_t>(second);

    for (int32_t element = 0; element < 2; ++element) {
      const int32_t value = record->master.byteGroup2[element];
      if (value < 0) continue;  // a signed byte: -1 (none) and 128..255 alike
      // Bits are only added here; flags set earlier stay. The skip above keeps the value in
      // 0..127, which fits both the 128-bit set and the signed byte.
      SetOfficerFlag128(block, value, true);
      block->byteGroup[element] = static_cast<int8_t>(value);
    }
  }
}

// The parameters are 64-bit so that a large sum is compared before it is narrowed. Each word is
// judged alone: 0, 0, 500 stores the first and third and keeps the block's second.
void StoreOfficerBaseStats(OfficerStateBlock* block, int64_t w1, int64_t w2, int64_t w3) {
  if (block == nullptr) return;
  if (w1 >= 0 && w1 <= kCharacterStatMax) block->statW1 = static_cast<uint16_t>(w1);
  if (w2 >= 1 && w2 <= kCharacterStatMax) block->statW2 = static_cast<uint16_t>(w2);
  if (w3 >= 1 && w3 <= kCharacterStatMax) block->statW3 = static_cast<uint16_t>(w3);
}

OfficerBaseStats GetOfficerBaseStats(int32_t officer) {
  const CharacterRecord* character =
      GetCharacterRecord(GetCharacterTable(), GetRootOfficerCharacter(officer));
  if (character == nullptr) return {0, 0, 0};
  return {GetCharacterStat(character, 1), GetCharacterStat(character, 2),
          GetCharacterStat(character, 3)};
}

bool ApplyEditBattleOfficerValues(int32_t officer) {
  OfficerRecord* record = GetOfficerRecord(GetOfficerTable(), officer);
  if (record == nullptr) return false;
  PositionValueInfo info{};
  // The last step that can fail. It has to stay above the first write to the block, or a false
  // result could leave the officer half changed.
  if (!FillPositionValueInfo(kTestBattlePosition, kTestBattleLevel, &info)) return false;

  const auto [s1, s2, s3] = GetOfficerBaseStats(officer);

  OfficerStateBlock* block = &record->live;
  block->level = static_cast<uint8_t>(kTestBattleLevel);
  // A total out of range is skipped without failing; the level and the remaining values are still
  // written.
  if (info.value >= 0 && static_cast<uint32_t>(info.value) <= kTotalMax) {
    block->total = static_cast<uint32_t>(info.value);
  }
  // Sums in 64 bits: the additions come from another subsystem's tables.
  const int64_t w1 = int64_t{s3} + info.statAdd[0];
  const int64_t w2 = int64_t{s1} + info.statAdd[1];
  const int64_t w3 = int64_t{s2} + info.statAdd[2];
  StoreOfficerBaseStats(block, w1, w2, w3);
  // Unlike the three words above, this one builds on the block's current value and is capped. With
  // word B at 50, a W4 of 300 becomes 350, and a second call makes it 400.
  block->statW4 = static_cast<uint16_t>(
      std::min<int32_t>(int32_t{block->statW4} + record->master.wordB, kStatW4Max));
  for (int32_t i = 0; i < 4; ++i) {
    block->percentages[i] =
        static_cast<uint8_t>(std::min<int32_t>(record->master.valueGroup[i], kPercentageMax));
  }
  return true;
}

// ------------------------------------------------------------ person checks

bool OfficerHasPerson(const OfficerRecord* record) {
  // The person is looked up by the record's index, in a root map separate from the character map,
  // so having a person says nothing about having a character.
  const int32_t index = GetOfficerIndex(record);
  return index >= 0 && GetRootOfficerPerson(index) >= 0;
}

bool IsOfficerPersonActive(const OfficerRecord* record) {
  // The person check comes first because it turns away a null record before the state is read.
  return OfficerHasPerson(record) && record->live.state == 1;
}

bool IsPersonUsable(int32_t person) {
  if (person >= kFirstCreatedOfficer && person < kRealmCreatedEnd) {
    // The sign is tested before the bit because a negative answer such as -1 also has bit 0 set
    // and would otherwise pass.
    const int32_t flags = GetEditScreenOfficerFlags(person - kFirstCreatedOfficer);
    return flags >= 0 && (flags & 1) != 0;
  }
  // From here on the person number is used directly as the officer number. The gaps 83..99 and
  // 838..849 are refused, as is anything from 1700 up.
  const bool listed = (person >= 0 && person <= 82) || (person >= 100 && person <= 837);
  if (!listed) return false;
  const OfficerRecord* record = GetOfficerRecord(GetOfficerTable(), person);
  if (!OfficerHasPerson(record)) return false;
  // A cleared officer has class -1 and state -1, so it fails here already.
  if (record->live.officerClass < 0 || record->live.officerClass > 9) return false;
  if (record->live.state != 1) return false;
  const CharacterRecord* character =
      GetCharacterRecord(GetCharacterTable(), GetRootOfficerCharacter(person));
  return character != nullptr && Character::IsSpecialGroup(character);
}
