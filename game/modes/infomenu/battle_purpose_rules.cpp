/*
 * Draws random purposes that suit the current battle, copies some into the player's own slots, and
 * writes the texts that describe them. Facts from the battle setup and definitions from the
 * purpose table decide which kinds are eligible; the drawn ones fill the shared candidate slots,
 * are thinned by the number of enemy armies, and only then serve as the source for the own slots.
 * A purpose is a plain array of int32 words addressed by the kPurposeWord constants. Random
 * numbers come from the shared generator, so adding or moving a draw changes the results that
 * follow.
 */
#include "game/modes/infomenu/battle_purpose_rules.h"

#include <cstdint>
#include <cstring>

#include "engine/core/format_text.h"
#include "engine/core/shared_random.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_purpose_slots.h"
#include "game/battle/mode/battle_record_copies.h"
#include "game/battle/mode/battle_setup_queries.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/battle_purpose_record.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/tables/text_tables.h"

// Sections: definitions and facts, the generator, choosing, the filters,
// the texts.

namespace {

constexpr int32_t kCategories = 10;
constexpr int32_t kKindTargetArmy = 21;
constexpr int32_t kKindTargetBase = 22;
constexpr int32_t kSiegeBattleKind = 12;
constexpr int32_t kPlayerMember = 1;
constexpr uint32_t kModeNoGeneration = 0x20000;
constexpr uint32_t kModeNoOwnDraw = 0x200;
constexpr uint32_t kModeNoOwnDrawB = 0x400;
constexpr int32_t kTicksPerSecond = 60;
constexpr int32_t kUnitTexts = 508;
constexpr int32_t kDescriptionTexts = 20778;
constexpr int32_t kLastMainRow = 22745;
// Definition flag bits: 0..9 the categories, 10 and 11 the battle kinds.
constexpr int32_t kEvenKindsFlag = 10;
constexpr int32_t kOddKindsFlag = 11;

// The purposes whose required value counts side 1's armies.
bool CountsEnemyArmies(int32_t kind) { return kind == 1 || kind == 3 || kind == 5 || kind == 18; }

// One draw of an index below `count` (0 when fewer than two remain).
int32_t DrawIndex(int32_t count) { return count < 2 ? 0 : static_cast<int32_t>(NextRandom() % static_cast<uint32_t>(count)); }

// Closes the gap by moving later values down, which keeps their order: removing index 1 from 2, 5,
// 9, 11 leaves 2, 9, 11 and a count of 3.
void RemoveAt(int32_t* values, int32_t* count, int32_t index) {
  for (int32_t i = index; i + 1 < *count; ++i) values[i] = values[i + 1];
  --*count;
}

void CopyPurpose(const int32_t* from, int32_t* to) { std::memcpy(to, from, sizeof(int32_t) * kSlotSettingValues); }

// The player's level byte for a purpose kind (kept per kind in the realm
// player record); 0 without the record.
int32_t PurposeLevelByte(int32_t kind) {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  return player != nullptr && kind >= 0 && kind < kPurposeKinds ? player->byteArea[kind] : 0;
}

void FillCandidate(int32_t kind, const PurposeBattleFacts& facts, int32_t* slot) {
  PurposeDefinition definition;
  // The result can be ignored because a failed read still leaves a default definition behind.
  ReadPurposeDefinition(kind, &definition);
  ClearBattlePurpose(slot);
  slot[kPurposeWordKind] = kind;
  slot[kPurposeWordOfficer] = facts.officer;
  // The byte holds ten steps per level, so 37 counts as level 3.
  const int32_t level = PurposeLevelByte(kind) / 10;
  const int32_t range = definition.variationRange < 2 ? 0 : definition.variationRange;
  // The roll is made before the alternative time is looked at, so the use of random numbers
  // depends on the range alone. A range below 2 takes no draw and gives 0.
  const int32_t roll = range == 0 ? 0 : static_cast<int32_t>(NextRandom() % static_cast<uint32_t>(range));
  // At level 3 with a range of 5, rolls 0, 1 and 2 choose the alternative, 3 chances in 5. Level 0
  // cannot exceed a roll, so level - 1 below is not negative. With a base value of 10 and 2 per
  // level, the alternative asks for 14 and the ordinary form for 16.
  if (definition.alternativeTime != 0 && level > roll) {
    slot[kPurposeWordValue] = definition.baseValue + definition.valuePerLevel * (level - 1);
    slot[kPurposeWordTime] = definition.alternativeTime * kTicksPerSecond;
  } else {
    slot[kPurposeWordValue] = definition.baseValue + definition.valuePerLevel * level;
    // The table's times are in seconds; the slot keeps ticks.
    slot[kPurposeWordTime] = definition.time * kTicksPerSecond;
  }
  // The reward follows the full level in both forms, even where the alternative lowers the
  // required value.
  slot[kPurposeWordReward] = definition.baseReward + definition.rewardPerLevel * level;
  // Other kinds keep the target words as ClearBattlePurpose left them.
  if (kind == kKindTargetArmy) {
    slot[kPurposeWordTarget] = facts.targetArmy;
    slot[kPurposeWordTargetOfficer] =
        facts.targetOfficer >= 0 && facts.targetOfficer <= kLastOfficer ? facts.targetOfficer : -1;
  } else if (kind == kKindTargetBase) {
    slot[kPurposeWordTarget] = facts.targetBase;
  }
}

}  // namespace

// ------------------------------------------------------ definitions and facts

bool ReadPurposeDefinition(int32_t kind, PurposeDefinition* out) {
  if (out == nullptr) return false;
  *out = PurposeDefinition{};
  const BattlePurposeRecord* record =
      kind >= 0 && kind < kPurposeKinds ? GetBattlePurposeRecord(GetBattlePurposeTable(), kind) : nullptr;
  if (record == nullptr) return false;
  // The position in this list is the word number in the record, from word 0 for disabled to word 8
  // for rewardPerLevel. Reordering it would load values into the wrong fields.
  int32_t* fields[] = {&out->disabled,       &out->unitKind, &out->baseValue,       &out->valuePerLevel,
                       &out->variationRange, &out->time,     &out->alternativeTime, &out->baseReward,
                       &out->rewardPerLevel};
  for (int32_t w = 0; w < static_cast<int32_t>(sizeof(fields) / sizeof(fields[0])); ++w) {
    *fields[w] = GetBattlePurposeWord(record, w);
  }
  for (int32_t c = 0; c < kCategories; ++c) {
    if (TestBattlePurposeFlag(record, c)) out->categories |= 1u << c;
  }
  out->evenKinds = TestBattlePurposeFlag(record, kEvenKindsFlag);
  out->oddKinds = TestBattlePurposeFlag(record, kOddKindsFlag);
  return true;
}

bool ReadPurposeBattleFacts(PurposeBattleFacts* facts) {
  if (facts == nullptr) return false;
  *facts = PurposeBattleFacts{};
  const BattleSetup* setup = GetBattleSetup();
  if (setup == nullptr) return false;
  const BattleSlot* player = nullptr;
  // The search ends at the first slot of side 0 whose kind matches; without one there are no facts
  // and nothing is generated.
  for (int32_t s = 0; s < kBattleSideSlots && player == nullptr; ++s) {
    const BattleSlot* slot = GetBattleSlot(setup, 0, s);
    if (slot != nullptr && slot->kind == kPlayerMember) player = slot;
  }
  if (player == nullptr) return false;
  // The slot's first spare byte carries the officer's battle category.
  facts->category = static_cast<uint8_t>(player->bytes[0]);
  facts->officer = player->officer;
  facts->evenKind = IsBattleSceneType();
  facts->oddKind = IsSceneRequestTypeOdd();
  facts->targetArmy = FindPurposeTargetArmy();
  const BattleArmyRecord* army = GetArmyRecord(facts->targetArmy);
  facts->targetOfficer = army != nullptr ? army->officer : -1;
  facts->targetBase = FindPurposeTargetBase();
  facts->side1OfficerArmies = CountSide1OfficerArmies();
  facts->pickOwn = !TestGameModeFlags(kModeNoOwnDraw, kModeNoOwnDrawB) && GetBattleType(setup) != kSiegeBattleKind;
  return true;
}

bool IsPurposeEligible(int32_t kind, const PurposeBattleFacts& facts) {
  PurposeDefinition definition;
  if (!ReadPurposeDefinition(kind, &definition) || definition.disabled != 0) return false;
  // The range is tested before the shift, since shifting by a negative or oversized category would
  // be undefined.
  if (facts.category < 0 || facts.category >= kCategories || (definition.categories >> facts.category & 1u) == 0) {
    return false;
  }
  // One matching pair is enough: an even-kinds definition in an even battle, or an odd-kinds
  // definition in an odd one. A definition with neither flag is not eligible anywhere.
  if (!(definition.evenKinds && facts.evenKind) && !(definition.oddKinds && facts.oddKind)) return false;
  // The two target kinds make sense only when the battle really offers a target, so a missing army
  // or base rules them out here, before FillCandidate stores it.
  if (kind == kKindTargetArmy && !(facts.targetArmy >= 0 && facts.targetArmy < kBattleNoArmy)) return false;
  if (kind == kKindTargetBase && !(facts.targetBase >= 0 && facts.targetBase < kBattleBases)) return false;
  return true;
}

// -------------------------------------------------------------- the generator

void GenerateBattlePurposes(const PurposeBattleFacts& facts) {
  BattlePurposeSlots* slots = GetBattlePurposeSlots();
  if (slots == nullptr) return;
  int32_t eligible[kPurposeKinds];
  int32_t remaining = 0;
  for (int32_t kind = 0; kind < kPurposeKinds; ++kind) {
    if (IsPurposeEligible(kind, facts)) eligible[remaining++] = kind;
  }
  int32_t n = remaining < kCandidatePurposes ? remaining : kCandidatePurposes;
  for (int32_t i = 0; i < n; ++i) {
    // Each drawn kind is removed from the list, so no kind appears twice among the candidates.
    const int32_t index = DrawIndex(remaining);
    const int32_t kind = eligible[index];
    RemoveAt(eligible, &remaining, index);
    FillCandidate(kind, facts, slots->candidates[i]);
  }
  // Slots beyond the drawn ones may still hold purposes from an earlier generation, so they are
  // emptied.
  for (int32_t i = n; i < kCandidatePurposes; ++i) ClearBattlePurpose(slots->candidates[i]);
  // Purposes that ask for more enemy armies than the battle has go.
  for (int32_t i = 0; i < n;) {
    const int32_t* candidate = slots->candidates[i];
    // A purpose asking for 3 armies stays when side 1 has 3, and one asking for 4 goes.
    if (!CountsEnemyArmies(candidate[kPurposeWordKind]) || candidate[kPurposeWordValue] <= facts.side1OfficerArmies) {
      ++i;
      continue;
    }
    // The later candidates move down over the rejected one and i stays where it is, so the one
    // moved in is tested next. From A, B, C with B rejected, A and C remain, n is 2 and C is
    // examined at index 1. No replacement is drawn.
    for (int32_t j = i; j + 1 < kCandidatePurposes; ++j) CopyPurpose(slots->candidates[j + 1], slots->candidates[j]);
    ClearBattlePurpose(slots->candidates[kCandidatePurposes - 1]);
    --n;
  }
  // Without own picks the candidates are still ready, and the own slots are not touched.
  if (!facts.pickOwn) return;
  int32_t picks[kCandidatePurposes];
  int32_t left = 0;
  // Candidate positions are collected instead of copies, so a position can be struck out once
  // picked and no candidate lands in two own slots.
  for (int32_t i = 0; i < n; ++i) {
    if (IsBattlePurposeSet(slots->candidates[i])) picks[left++] = i;
  }
  for (int32_t own = 0; own < kOwnPurposes && left > 0; ++own) {
    const int32_t index = DrawIndex(left);
    CopyPurpose(slots->candidates[picks[index]], slots->own[own]);
    // The copy brings the candidate's state word along, so it is reset for the own purpose.
    slots->own[own][kPurposeWordState] = 0;
    RemoveAt(picks, &left, index);
  }
}

void GenerateBattlePurposes() {
  // The mode flag is tested before anything is read, so the existing slots stay as they are in
  // such a mode.
  if (TestGameModeFlags(kModeNoGeneration, 0)) return;
  PurposeBattleFacts facts;
  if (!ReadPurposeBattleFacts(&facts)) return;
  GenerateBattlePurposes(facts);
}

// ------------------------------------------------------------------ choosing

void ChooseCandidatePurpose(int32_t candidate, int32_t slot) {
  const int32_t* from = GetCandidateBattlePurpose(candidate);
  int32_t* to = GetOwnBattlePurpose(slot);
  // Either number may be out of range; the own slot is then left unchanged.
  if (from == nullptr || to == nullptr) return;
  CopyCheckedSlotSetting(from, to);
  to[kPurposeWordState] = 0;
}

void ClearOwnPurpose(int32_t slot) { ClearBattlePurpose(GetOwnBattlePurpose(slot)); }

// ------------------------------------------------------------------- filters

namespace UiFilteringFunc::BattlePurpose {

bool IsOwn(int32_t, int32_t) { return true; }

// No category is compared here, as that was settled when the candidates were generated. What
// counts is that the candidate is set and that no own slot already has its kind.
bool IsMatchCategory(int32_t item, int32_t) {
  const int32_t* candidate = GetCandidateBattlePurpose(item);
  if (!IsBattlePurposeSet(candidate)) return false;
  for (int32_t own = 0; own < kOwnPurposes; ++own) {
    const int32_t* purpose = GetOwnBattlePurpose(own);
    if (purpose != nullptr && purpose[kPurposeWordKind] == candidate[kPurposeWordKind]) return false;
  }
  return true;
}

}  // namespace UiFilteringFunc::BattlePurpose

// ------------------------------------------------------------------ the texts

namespace {

// The description's arguments by kind: T time, V value, O officer, P
// target officer.
const char* DescriptionArguments(int32_t kind) {
  // The letters stand in the order in which the description text takes its arguments. A kind not
  // listed gets none, and its text is used as it stands.
  switch (kind) {
    case 0: case 1: case 2: case 3: case 6: case 7: case 15: case 16: case 17: case 18: case 19:
      return "TOV";
    case 4: case 5: case 8: case 14: case 20:
      return "TV";
    case 9: case 10: case 48: case 50: case 51:
      return "OV";
    case 11: case 13: case 40: case 42: case 46:
      return "V";
    case 12: case 22:
      return "VO";
    case 21:
      return "VOP";
    case 49:
      return "O";
    default:
      return "";
  }
}

}  // namespace

void ComposePurposeTexts(const int32_t* purpose, PurposeTexts* out) {
  if (out == nullptr) return;
  // Emptied first, so an unset purpose yields three empty strings and not leftovers of the
  // previous one.
  out->name[0] = out->value[0] = out->description[0] = '\0';
  if (!IsBattlePurposeSet(purpose)) return;
  const int32_t kind = purpose[kPurposeWordKind];
  PurposeDefinition definition;
  ReadPurposeDefinition(kind, &definition);
  FormatText(out->name, sizeof(out->name), "%s", GetBattlePurposeText(kind));
  FormatText(out->value, sizeof(out->value), "%w%s", purpose[kPurposeWordValue],
             GetSystemText(kUnitTexts + definition.unitKind));
  // The argument array below points into these two buffers, so they must live until the
  // description has been formatted.
  char time[32];
  char value[32];
  // Back from ticks to whole seconds: 10,800 ticks read as 180.
  FormatText(time, sizeof(time), "%w", purpose[kPurposeWordTime] / kTicksPerSecond);
  FormatText(value, sizeof(value), "%w", purpose[kPurposeWordValue]);
  const char* texts[3] = {"", "", ""};
  int32_t count = 0;
  // Kind 21 has "VOP", which puts the value, the officer's name and the target officer's name into
  // texts 0, 1 and 2. The count limit matches the array's three places.
  for (const char* a = DescriptionArguments(kind); *a != '\0' && count < 3; ++a) {
    switch (*a) {
      case 'T': texts[count++] = time; break;
      case 'V': texts[count++] = value; break;
      case 'O': texts[count++] = GetOfficerNameAlt(purpose[kPurposeWordOfficer]); break;
      default: texts[count++] = GetOfficerNameAlt(purpose[kPurposeWordTargetOfficer]); break;
    }
  }
  const int32_t row = kDescriptionTexts + kind;
  // A row past the last one of the main texts is not looked up; the description then stays empty.
  const char* format = row <= kLastMainRow ? GetMainText(row) : "";
  FormatTextWithTexts(out->description, sizeof(out->description), format, texts, count);
}
