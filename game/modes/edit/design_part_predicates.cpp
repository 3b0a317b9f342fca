/*
 * Decides which entries the designers' lists offer. Each body-part and banner catalogue is one row
 * of a constant table: an item in the row's gated run depends on the content registry, any other
 * item on the row's fixed settings. Symbol types, voices and common presets have rules of their
 * own beside the table. The filter predicates at the end mostly feed these rules the process's
 * registry; the EX slot filter works from the edit and character tables instead.
 */
#include "game/modes/edit/design_part_predicates.h"

// Sections: the catalogues, the predicates, voices, presets and EX slots.

#include <limits>

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/dlc/dlc_registry.h"
#include "game/data/state/character_record.h"

namespace {

// Both ends are inclusive, so a run whose last is below its first matches nothing.
bool InRange(int32_t v, int32_t first, int32_t last) { return v >= first && v <= last; }

bool IsRegistered(const DlcRegistry* dlc, int32_t content) {
  // Negative ids land above the registry's range and read as absent.
  return dlc != nullptr && dlc->IsItemRegistered(static_cast<uint32_t>(content));
}

// A bound that takes in every negative id ("below n").
constexpr int32_t kFromBelow = std::numeric_limits<int32_t>::min();
// An always-shown run that holds nothing.
constexpr int32_t kNoneFirst = 0;
constexpr int32_t kNoneLast = -1;

// One catalogue: the items always shown (per gender; the same for both in
// the catalogues without gender), the content-gated items and their
// content ids (item + offset, per gender). `othersShown` marks the
// catalogues that show every item outside the gated run.
struct PartRule {
  // The two-element arrays are indexed by gender, 0 or 1. The gated run has no such index: both
  // genders share its item numbers and differ only in the content ids.
  int32_t alwaysFirst[2];
  int32_t alwaysLast[2];
  int32_t gatedFirst;
  int32_t gatedLast;
  int32_t contentOffset[2];
  bool othersShown;
};

// Both gender slots get the same values, so the gender passed in makes no difference. Items
// outside both runs are hidden.
constexpr PartRule Plain(int32_t first, int32_t last, int32_t gatedFirst, int32_t gatedLast, int32_t offset) {
  return {{first, first}, {last, last}, gatedFirst, gatedLast, {offset, offset}, false};
}
// The always-shown run is left empty because othersShown already lets through every item outside
// the gated run, negative ones included.
constexpr PartRule AllBut(int32_t gatedFirst, int32_t gatedLast, int32_t offset) {
  return {{kNoneFirst, kNoneFirst}, {kNoneLast, kNoneLast}, gatedFirst, gatedLast, {offset, offset}, true};
}
// `below` is both the end of the always-shown run (exclusive) and the first gated item, so no gap
// can open between them. Hair with 68 shows everything up to 67 and gates 68..124.
constexpr PartRule ByGender(int32_t below, int32_t gatedLast, int32_t offset0, int32_t offset1) {
  return {{kFromBelow, kFromBelow}, {below - 1, below - 1}, below, gatedLast, {offset0, offset1}, false};
}
// The always-shown run ends at a different item per gender while the gated run starts at the same
// one, which can leave a gap. In the first accessories gender 0 stops at 45 and gating starts at
// 48, so items 46 and 47 are never shown for gender 0.
constexpr PartRule ByGenderRuns(int32_t last0, int32_t last1, int32_t gatedFirst, int32_t gatedLast,
                                int32_t offset0, int32_t offset1) {
  return {{0, 0}, {last0, last1}, gatedFirst, gatedLast, {offset0, offset1}, false};
}

// Indexed by DESIGN_PART_ID, so the rows must stay in the enum's order. A row missing at the end
// would still compile and be filled with zeros. The per-gender offsets place the two content
// blocks back to back: hair 68..124 maps to 7219..7275 for gender 0 and to 7276..7332 for gender
// 1.
constexpr PartRule kPartRules[DESIGN_PART_COUNT] = {
    AllBut(10, 59, 6729),                        // soldier armour
    Plain(0, 7, 8, 57, 6681),                    // horses
    Plain(kNoneFirst, kNoneLast, 120, 159, 8819),  // banner logos
    Plain(0, 79, 80, 119, 8819),                 // banner symbols
    AllBut(11, 21, 8877),                        // banner designs
    Plain(0, 4, 5, 9, 6925),                     // make-up
    Plain(0, 7, 8, 44, 7500),                    // beards
    Plain(0, 7, 8, 50, 7457),                    // moustaches
    ByGender(68, 124, 7151, 7208),               // hair
    ByGender(3, 9, 6786, 6793),                  // face outlines
    ByGender(16, 31, 6877, 6893),                // eyebrows
    ByGender(54, 91, 6763, 6801),                // eyes
    ByGender(27, 91, 6908, 6973),                // noses
    ByGender(27, 91, 7038, 7103),                // mouths
    ByGenderRuns(45, 47, 48, 70, 7285, 7308),    // first accessories
    ByGenderRuns(15, 27, 28, 70, 7351, 7394),    // second accessories
};

// The same ids that the banner logo row yields for its gated items: 120 + 8819 = 8939 up to 159 +
// 8819 = 8978. The two must change together.
constexpr int32_t kLogoContentFirst = 8939;
constexpr int32_t kLogoContentLast = 8978;
constexpr int32_t kGatedSymbolType = 2;
constexpr int32_t kSymbolTypeCount = 4;

constexpr int32_t kVoiceCount = 80;
constexpr int32_t kVoicesPerBlock = 10;
constexpr int32_t kAlwaysVoiceBlocks = 4;
constexpr int32_t kVoiceContentOffset = 6609;

constexpr int32_t kPresetRunsPerCategory = 10;
constexpr int32_t kPresetFirstRun = 100;
constexpr int32_t kPresetSecondRun = 160;
constexpr int32_t kCommonPresetCategories = 3;
constexpr int32_t kContentPresetCategory = 3;
constexpr int32_t kContentPresetFirst = 220;
constexpr int32_t kContentPresetLast = 233;
constexpr int32_t kPresetContentOffset = 6569;

constexpr int32_t kEditOfficerCharacterRow = 850;
constexpr int32_t kLastCharacterRow = 2359;
constexpr int32_t kLastWeaponType = 124;
constexpr int32_t kLastExAction = 139;

// The registry is asked again on each call and no answer is kept, so a change in the registered
// content shows at the next filtering.
bool Shown(DESIGN_PART_ID part, int32_t item, int32_t gender) {
  return IsDesignPartShown(&GetDlcRegistry(), part, item, gender);
}

}  // namespace

// ------------------------------------------------------------ the catalogues

bool IsDesignPartShown(const DlcRegistry* dlc, int32_t part, int32_t item, int32_t gender) {
  if (part < 0 || part >= DESIGN_PART_COUNT) return false;
  const PartRule& rule = kPartRules[part];
  const int32_t g = gender == 0 ? 0 : 1;
  // The gated run is tested first and its answer is final, so an unregistered item stays hidden
  // even where othersShown is set. Example: eyes item 60 for gender 1 asks for content 60 + 6801 =
  // 6861.
  if (InRange(item, rule.gatedFirst, rule.gatedLast)) return IsRegistered(dlc, item + rule.contentOffset[g]);
  return rule.othersShown || InRange(item, rule.alwaysFirst[g], rule.alwaysLast[g]);
}

bool IsFlagSymbolTypeShown(const DlcRegistry* dlc, int32_t type) {
  if (type != kGatedSymbolType) return InRange(type, 0, kSymbolTypeCount - 1);
  // One registered logo content is enough to offer the type; with none of them the logo list would
  // be empty, as that catalogue has no always-shown items.
  for (int32_t content = kLogoContentFirst; content <= kLogoContentLast; ++content) {
    if (IsRegistered(dlc, content)) return true;
  }
  return false;
}

bool IsVoiceShown(const DlcRegistry* dlc, int32_t voice, int32_t group) {
  // The range check must come before the division: that rounds towards zero, so voice -5 would
  // otherwise land in block 0 and pass as always shown.
  if (!InRange(voice, 0, kVoiceCount - 1) || (group != 0 && group != 1)) return false;
  const int32_t block = voice / kVoicesPerBlock;
  if (block % 2 != group) return false;
  // Voice 45 is in block 4, so it belongs to group 0 and needs content 45 + 6609 = 6654. Voice 35
  // is in block 3 and shows in group 1 without content.
  return block < kAlwaysVoiceBlocks || IsRegistered(dlc, voice + kVoiceContentOffset);
}

bool IsCommonPresetShown(const DlcRegistry* dlc, int32_t preset, int32_t category) {
  if (InRange(category, 0, kCommonPresetCategories - 1)) {
    // Each category owns one run of ten in either range: category 1 has 110..119 and 170..179.
    const int32_t first = kPresetFirstRun + kPresetRunsPerCategory * category;
    const int32_t second = kPresetSecondRun + kPresetRunsPerCategory * category;
    return InRange(preset, first, first + kPresetRunsPerCategory - 1) ||
           InRange(preset, second, second + kPresetRunsPerCategory - 1);
  }
  if (category == kContentPresetCategory) {
    // The contents run from 220 + 6569 = 6789 to 233 + 6569 = 6802. These are also the ids the
    // face outline row computes for its gated items 3..9 over both genders, so one content item
    // unlocks a preset and an outline together.
    return InRange(preset, kContentPresetFirst, kContentPresetLast) &&
           IsRegistered(dlc, preset + kPresetContentOffset);
  }
  return false;
}

// ------------------------------------------------------------- the predicates

namespace UiFilteringFunc {
namespace Soldier {
// The filters share one signature of item and parameter. Catalogues without gender drop the
// parameter and pass 0, which is harmless because their rows hold equal values for both genders.
bool IsHaveParts(int32_t item, int32_t) { return Shown(DESIGN_PART_SOLDIER_ARMOUR, item, 0); }
}  // namespace Soldier
namespace Horse {
bool IsValidEditHorse(int32_t item, int32_t) { return Shown(DESIGN_PART_HORSE, item, 0); }
}  // namespace Horse
namespace FlagLogo {
bool IsOwn(int32_t item, int32_t) { return Shown(DESIGN_PART_FLAG_LOGO, item, 0); }
}  // namespace FlagLogo
namespace FlagSymbol {
bool IsOwn(int32_t item, int32_t) { return Shown(DESIGN_PART_FLAG_SYMBOL, item, 0); }
}  // namespace FlagSymbol
namespace FlagSymbolType {
bool IsValidType(int32_t item, int32_t) { return IsFlagSymbolTypeShown(&GetDlcRegistry(), item); }
}  // namespace FlagSymbolType
namespace FlagDesign {
bool IsOwn(int32_t item, int32_t) { return Shown(DESIGN_PART_FLAG_DESIGN, item, 0); }
}  // namespace FlagDesign
namespace EditMakeUp {
bool IsValid(int32_t item, int32_t) { return Shown(DESIGN_PART_MAKE_UP, item, 0); }
}  // namespace EditMakeUp
namespace EditBeard {
bool IsOwnParts(int32_t item, int32_t) { return Shown(DESIGN_PART_BEARD, item, 0); }
}  // namespace EditBeard
namespace EditMustache {
bool IsOwnParts(int32_t item, int32_t) { return Shown(DESIGN_PART_MUSTACHE, item, 0); }
}  // namespace EditMustache
namespace EditHair {
// From here on the list's parameter is the gender and must be passed through, since it selects the
// content block and, for accessories, the length of the always-shown run.
bool IsValidEachGender(int32_t item, int32_t gender) { return Shown(DESIGN_PART_HAIR, item, gender); }
}  // namespace EditHair
namespace EditOutLine {
bool IsValidEachGender(int32_t item, int32_t gender) { return Shown(DESIGN_PART_OUTLINE, item, gender); }
}  // namespace EditOutLine
namespace EditEyebrow {
bool IsValidEachGender(int32_t item, int32_t gender) { return Shown(DESIGN_PART_EYEBROW, item, gender); }
}  // namespace EditEyebrow
namespace EditEye {
bool IsValidEachGender(int32_t item, int32_t gender) { return Shown(DESIGN_PART_EYE, item, gender); }
}  // namespace EditEye
namespace EditNose {
bool IsValidEachGender(int32_t item, int32_t gender) { return Shown(DESIGN_PART_NOSE, item, gender); }
}  // namespace EditNose
namespace EditMouth {
bool IsValidEachGender(int32_t item, int32_t gender) { return Shown(DESIGN_PART_MOUTH, item, gender); }
}  // namespace EditMouth
namespace EditAccessory1 {
bool IsValidEachGender(int32_t item, int32_t gender) { return Shown(DESIGN_PART_ACCESSORY1, item, gender); }
}  // namespace EditAccessory1
namespace EditAccessory2 {
bool IsValidEachGender(int32_t item, int32_t gender) { return Shown(DESIGN_PART_ACCESSORY2, item, gender); }
}  // namespace EditAccessory2
}  // namespace UiFilteringFunc

// ------------------------------------------------- voices, presets and EX slots

namespace UiFilteringFunc {
namespace Voice {
bool IsMatchCategory(int32_t voice, int32_t group) { return IsVoiceShown(&GetDlcRegistry(), voice, group); }
}  // namespace Voice

namespace PresetEditBushou {
bool IsCommonEachTypeCategory(int32_t preset, int32_t category) {
  return IsCommonPresetShown(&GetDlcRegistry(), preset, category);
}
}  // namespace PresetEditBushou

namespace Ex {
bool IsMatchCategory(int32_t slot, int32_t) {
  if (!InRange(slot, 0, kExSlotCount - 1)) return false;
  const int32_t edited = GetEditCurrent(EDIT_CURRENT_OFFICER);
  // Compared before the 850 is added, so the sum cannot overflow: the highest accepted officer is
  // 2359 - 850 = 1509, which gives row 2359.
  if (edited < 0 || edited > kLastCharacterRow - kEditOfficerCharacterRow) return false;
  const CharacterRecord* row = GetCharacterRecord(
      static_cast<const CharacterTable*>(GetCharacterTable()), edited + kEditOfficerCharacterRow);
  const int32_t type = GetWeaponTypeOf(row);
  // The weapon type is checked before it is used to look up the EX entry; a type out of range
  // hides all the slots of this officer.
  if (!InRange(type, 0, kLastWeaponType)) return false;
  // The entry itself decides: a value outside 0..139 names no action, so the slot is left out of
  // the list.
  return InRange(GetEditExType(type, slot), 0, kLastExAction);
}
}  // namespace Ex
}  // namespace UiFilteringFunc
