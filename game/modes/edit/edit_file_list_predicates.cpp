/*
 * Decides, one candidate at a time, whether an item belongs in a list, and keeps no state of its
 * own, so an answer can change between calls as the game state does. The download filters share
 * one line test, and the filters on edit officer slots share one in-use test. Two numberings meet
 * here: the file lists pass table slots, the scenario lists pass officer ids, and an edit
 * officer's id has 850 subtracted before it is used as a slot. Parameters left unnamed exist only
 * to fit the common predicate signature.
 */
#include "game/modes/edit/edit_file_list_predicates.h"

// Sections: downloads, edit officer files, armies, the scenario editor's
// officers.

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/app/ranking_manager.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/officer_record.h"
#include "game/realm/realm_accessors.h"

namespace {

bool InRange(int32_t v, int32_t first, int32_t last) { return v >= first && v <= last; }

bool IsDownloadedLine(int32_t line) {
  const CRankingManager* ranking = GetRankingManager();
  return ranking != nullptr &&
         static_cast<uint32_t>(line) < static_cast<uint32_t>(ranking->GetDownload().requestedCount);
}

// A slot for which the table gives no entry counts as unused, so callers need no null check.
bool IsEditOfficerSlotUsed(int32_t slot) {
  const EditOfficerData* data =
      GetEditOfficerEntry(static_cast<const EditOfficerTable*>(GetEditOfficerTable()), slot);
  return data != nullptr && IsEditOfficerInUse(data);
}

// The realm's own officers, of the two bands that carry a kingdom.
bool IsRealmOfficer(int32_t officer) { return InRange(officer, 0, 82) || InRange(officer, 100, 837); }

// The story band overlaps the realm band: officer 50 can match both a kingdom category and the
// story category.
constexpr int32_t kStoryOfficerLast = 99;
constexpr int32_t kEditOfficerFirst = 850;
constexpr int32_t kEditOfficerLast = 1699;
constexpr int32_t kKingdomCategories = 5;
constexpr int32_t kStoryCategory = 5;
// The edit categories fill the rest of the range: 6 plus the 17 blocks gives
// kScenarioCharaCategories, 23, so these constants must change together.
constexpr int32_t kFirstEditCategory = 6;

constexpr int32_t kFreePosition = 9;
constexpr int32_t kVagabondRulerPosition = 7;
constexpr int32_t kVagabondMemberPosition = 8;

}  // namespace

// ----------------------------------------------------------------- downloads

namespace UiFilteringFunc {
namespace EditBushou {
bool IsValidDownLoad(int32_t line, int32_t) { return IsDownloadedLine(line); }
}  // namespace EditBushou
namespace EditArmy {
bool IsValidDownLoad(int32_t line, int32_t) { return IsDownloadedLine(line); }
}  // namespace EditArmy
namespace ScenarioEdit {
bool IsValidDownLoad(int32_t line, int32_t) { return IsDownloadedLine(line); }
}  // namespace ScenarioEdit
}  // namespace UiFilteringFunc

// -------------------------------------------------------- edit officer files

namespace UiFilteringFunc {
namespace EditBushou {

bool IsMatchCategory(int32_t slot, int32_t block) { return ScaleTo16Steps(slot) == block; }

bool IsAddEditData(int32_t slot, int32_t) { return IsEditRecordInUse(slot, EDIT_KIND_OFFICER); }

bool IsUseAllEditData(int32_t slot, int32_t) { return IsEditOfficerSlotUsed(slot); }

}  // namespace EditBushou

namespace ReceptBushou {
bool IsMatchCategory(int32_t slot, int32_t) {
  return InRange(slot, kReceivedOfficerFirst, kReceivedOfficerLast) && IsEditOfficerSlotUsed(slot);
}
}  // namespace ReceptBushou
}  // namespace UiFilteringFunc

// -------------------------------------------------------------------- armies

namespace UiFilteringFunc {
namespace EditArmy {
bool IsMatchCategory(int32_t, int32_t) { return true; }
}  // namespace EditArmy
}  // namespace UiFilteringFunc

// ------------------------------------------------ the scenario editor's officers

namespace UiFilteringFunc {
namespace ScenarioEdit {

bool IsNotFreeOfficer(int32_t officer, int32_t) {
  // The id check must come first: the position test is negative, so any value other than 9 for a
  // bad id would let it through.
  return IsOfficer(officer) && GetOfficerPosition(officer) != kFreePosition;
}

bool IsInAnyLand(int32_t officer, int32_t land) {
  if (!IsOfficer(officer)) return false;
  const int32_t own = GetOfficerLand(officer);
  // Asked for land -1, both tests agree and only officers without a land pass.
  return own == -1 || own == land;
}

bool IsInAnyInfluence(int32_t officer, int32_t influence) {
  if (!IsOfficer(officer)) return false;
  // -1 both for an officer without a person and for one without influence.
  const int32_t own = GetOfficerInfluence(officer);
  return own == -1 || own == influence;
}

bool IsMatchCharaCategory(int32_t officer, int32_t category) {
  if (InRange(category, 0, kKingdomCategories - 1)) {
    // Officers 83 to 99 stop here, before any record is looked up; they are listed under the story
    // category only.
    if (!IsRealmOfficer(officer)) return false;
    const OfficerRecord* record = GetRealmOfficer(officer);
    return record != nullptr && GetSoldierType(record) == category;
  }
  if (category == kStoryCategory) return InRange(officer, 0, kStoryOfficerLast);
  if (InRange(category, kFirstEditCategory, kScenarioCharaCategories - 1)) {
    // Officer 1000 is slot 150, which lies in block 3 and so matches category 9.
    return InRange(officer, kEditOfficerFirst, kEditOfficerLast) &&
           ScaleTo16Steps(officer - kEditOfficerFirst) == category - kFirstEditCategory;
  }
  return false;
}

bool IsVagavond(int32_t officer, int32_t) {
  if (!IsOfficer(officer)) return false;
  const int32_t position = GetOfficerPosition(officer);
  return position == kVagabondRulerPosition || position == kVagabondMemberPosition;
}

// Ids in the gaps, 83..99 and 838..849, fall through to false. Edit officer 900 needs slot 50 in
// use as well as being in play.
bool IsSelectableBushou(int32_t officer, int32_t) {
  if (IsRealmOfficer(officer)) return IsOfficerInPlay(officer);
  if (InRange(officer, kEditOfficerFirst, kEditOfficerLast)) {
    return IsEditOfficerSlotUsed(officer - kEditOfficerFirst) && IsOfficerInPlay(officer);
  }
  return false;
}

}  // namespace ScenarioEdit
}  // namespace UiFilteringFunc
