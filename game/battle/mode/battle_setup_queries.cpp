/*
 * Answers questions about the current battle by fetching the published set-up at the moment of the
 * call and handing it to the block-taking tests. Nothing is cached here, so an answer follows
 * whichever set-up is in place. The side name falls back in steps, from influence to officer to a
 * fixed text row.
 */
#include "game/battle/mode/battle_setup_queries.h"

#include "game/data/state/battle_setup.h"
#include "game/data/tables/tables_services.h"
#include "game/data/tables/text_tables.h"

namespace {

constexpr int32_t kLastInfluenceName = 57;
constexpr int32_t kLastOfficer = 2102;
constexpr int32_t kPersons = 2270;
// The name of a side that has neither an influence nor a named officer.
constexpr int32_t kNoOfficerTextRow = 23;

bool HasPerson(int32_t officer) {
  const auto person = GetTablesServices().officerPerson;
  // Without the lookup service no officer counts as having a person, so GetSideName ends at the
  // system text row.
  if (person == nullptr) return false;
  const int32_t id = person(officer);
  return id >= 0 && id < kPersons;
}

}  // namespace

bool IsBattleSceneType() { return IsBattleTypeEven(GetBattleSetup()); }
bool IsSceneRequestTypeOdd() { return IsBattleTypeOdd(GetBattleSetup()); }
bool IsSceneRequestTypeOddB() { return IsSceneRequestTypeOdd(); }
// Being a plain negation, this is true whenever the odd test is false, a missing set-up included.
bool IsNoSetupOrNotOddType() { return !IsSceneRequestTypeOdd(); }
bool IsSetupType2Or3() { return IsBattleTypePair0(GetBattleSetup()); }
bool IsSetupType4Or5() { return IsBattleTypePair1(GetBattleSetup()); }
bool IsSetupType6Or7() { return IsBattleTypePair2(GetBattleSetup()); }
bool IsSetupType8Or9() { return IsBattleTypePair3(GetBattleSetup()); }
bool IsSetupType10() { return IsBattleType10(GetBattleSetup()); }
bool IsSetupType11() { return IsBattleType11(GetBattleSetup()); }

bool FindSetupSlotByKey(int32_t* slot, int32_t key, int32_t side) {
  const BattleSetup* setup = GetBattleSetup();
  for (int32_t i = 0; setup != nullptr && i < kBattleSideSlots; ++i) {
    const BattleSlot* entry = GetBattleSlot(setup, side, i);
    if (entry == nullptr) break;
    // The officer test keeps an empty slot with a matching key from being found.
    if (HasSlotOfficer(setup, side, i) && entry->positionKey == key) {
      if (slot != nullptr) *slot = i;
      return true;
    }
  }
  if (slot != nullptr) *slot = kBattleSideSlots;
  return false;
}

bool FindSideSlot(int32_t a) { return FindSideSlot(a, GetBattleSetup()); }

const char* GetSideName(int32_t side) {
  const BattleSetup* setup = GetBattleSetup();
  if (setup == nullptr || side < 0 || side >= kBattleSides) return "";
  const int32_t influence = GetSideNameId(setup, side);
  if (influence >= 0 && influence <= kLastInfluenceName) return GetInfluenceName(influence);
  const int32_t officer = GetSideOfficer(setup, side);
  // Tested before the person lookup: 2103 gives the empty text, while -1 or an officer without a
  // person drops through to row 23.
  if (officer > kLastOfficer) return "";
  if (officer >= 0 && HasPerson(officer)) return GetOfficerNameAlt(officer);
  return GetSystemText(kNoOfficerTextRow);
}
