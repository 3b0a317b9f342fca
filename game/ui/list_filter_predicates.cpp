/*
 * Decides which items stay in several lists and which icon stands for a list kind. The music test
 * runs from unlock state through the game mode to the category; the armour test ends in a lookup
 * of registered content; the officer and body shape tests are plain comparisons. Nothing is cached
 * here: progress, game mode and registered content are read on each call that needs them, so the
 * same item can pass at one time and fail at another.
 */
#include "game/ui/list_filter_predicates.h"

// Sections: the loading-music list, the list kind icons.

#include <algorithm>
#include <iterator>

#include "game/data/state/game_progress_data.h"
#include "game/data/dlc/dlc_registry.h"
#include "game/data/state/growth_rules.h"
#include "game/data/state/officer_record.h"
#include "game/ui/menu_item_icon.h"
#include "sound/managers/bgm_manager.h"

namespace {

// Event pieces a realm game keeps out of the loading-music list.
constexpr int32_t kRealmUnlistedSingles[] = {59, 60, 61, 67, 600, 616};
struct MusicRange {
  int32_t first;
  int32_t last;
};
// Both ends belong to the range: 69 and 77 are unlisted, 68 and 78 are not.
constexpr MusicRange kRealmUnlistedRanges[] = {{69, 77}, {400, 403}, {411, 413}};

bool RealmUnlisted(int32_t music) {
  if (std::find(std::begin(kRealmUnlistedSingles), std::end(kRealmUnlistedSingles), music) !=
      std::end(kRealmUnlistedSingles)) {
    return true;
  }
  return std::any_of(std::begin(kRealmUnlistedRanges), std::end(kRealmUnlistedRanges),
                     [music](const MusicRange& r) { return music >= r.first && music <= r.last; });
}

constexpr int32_t kListKindIconCodes[kListKindIcons] = {7, 2, 25, 15, 12, 8, 16};
constexpr int32_t kPlainKind = 3;
constexpr int32_t kPlainKindOutsideScreens = 14;

}  // namespace

// ------------------------------------------------------ the loading-music list

namespace UiFilteringFunc {
namespace LoadBgm {

bool IsMatchCategory(int32_t music, int32_t category) {
  // These two must be tested first, since the number check below stops at 849 and would drop them.
  if (music == kLoadBgmFixedItems[0] || music == kLoadBgmFixedItems[1]) return true;
  if (music < 0 || music >= kBgmTrackCount) return false;
  if (!IsBgmUnlocked(music, SelectProgressCopy(GetGameProgressData(), false))) return false;
  if (GetBgmManager() == nullptr) return false;
  const BgmEntry* entry = GetBgmEntry(music);
  if (entry == nullptr) return false;
  // The two modes read listFlag in opposite ways: a realm game keeps entries where it is 0, any
  // other game those where it is not, so no entry is listed in both.
  if (HasGameModeFlags(kListModeRealmGame, 0)) {
    if (entry->listOrder == -1 || entry->listFlag != 0 || RealmUnlisted(music)) return false;
  } else if (entry->listFlag == 0) {
    return false;
  }
  // Read as signed, a category byte of 255 compares as -1 and matches none of the categories
  // 0..17.
  return static_cast<int8_t>(entry->category) == category;
}

}  // namespace LoadBgm
}  // namespace UiFilteringFunc

// ------------------------------------------------------- the list kind icons

int32_t GetListKindIconCode(int32_t kind) {
  if (kind < 0 || kind >= kListKindIcons) return -1;
  // The table's 15 for kind 3 is reached only with one of these flags set.
  if (kind == kPlainKind && !HasGameModeFlags(kListModeEquipScreen | kListModeRealmGame, 0)) {
    return kPlainKindOutsideScreens;
  }
  return kListKindIconCodes[kind];
}

bool DrawListKindIcon(int32_t kind, Point2D anchor, CPrimSprt* sprite, bool highlighted, bool enabled) {
  // An unknown kind's -1 is a code without a picture.
  return DrawIconByCode(GetListKindIconCode(kind), anchor, sprite, highlighted, enabled);
}

// ------------------------------------------------------------ the armour list

bool IsArmourItemForGender(const DlcRegistry* dlc, int32_t item, int32_t gender) {
  if (gender != 0 && gender != 1) return false;
  // Items 66 and 67 are the second gender's own.
  const int32_t ownItems = gender == 0 ? 66 : kArmourFirstContentItem;
  if (item < ownItems) return true;
  if (item < kArmourFirstContentItem || item >= kArmourItemCount || dlc == nullptr) return false;
  // Each content block holds 132 ids for gender 0, then 132 for gender 1. Item 70 of gender 1
  // gives 2 + 132 = 134, so the first id tried is 7551 + 134 = 7685. The largest offset, 263 for
  // item 199, ends at 7814, just before the next block at 7815.
  const int32_t offset = item - kArmourFirstContentItem + gender * kArmourContentGenderStride;
  return std::any_of(std::begin(kArmourContentBlocks), std::end(kArmourContentBlocks), [&](int32_t block) {
    return dlc->IsItemRegistered(static_cast<uint32_t>(block + offset));
  });
}

namespace UiFilteringFunc {
namespace Protector {

bool IsHaveParts(int32_t, int32_t) { return true; }

bool IsValidEachGender(int32_t item, int32_t gender) {
  return IsArmourItemForGender(&GetDlcRegistry(), item, gender);
}

}  // namespace Protector
}  // namespace UiFilteringFunc

// ------------------------------------------------------ officers by kingdom

namespace UiFilteringFunc {
namespace Bushou {

bool IsMatchKingdom(int32_t officer, int32_t tab) {
  const OfficerRecord* record = GetOfficerRecord(GetOfficerTable(), officer);
  return record != nullptr && GetSoldierType(record) == tab;
}

}  // namespace Bushou
}  // namespace UiFilteringFunc

// ----------------------------------------------------- the officer body shapes

namespace UiFilteringFunc {
namespace EditBushou {

bool IsValidMaleShape(int32_t item, int32_t) { return item >= 0 && item <= 5; }
bool IsValidFemaleShape(int32_t item, int32_t) { return item >= 6 && item <= 11; }

}  // namespace EditBushou
}  // namespace UiFilteringFunc
