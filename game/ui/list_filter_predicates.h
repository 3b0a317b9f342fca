#pragma once
// Filters of the lists that read the music rows, and the list kind icons.
// A filter is a predicate (item, parameter) -> bool that a list's
// filtering manager calls for every candidate; it changes nothing.
//
// Sections: the loading-music list, the list kind icons, the armour list,
// officers by kingdom, the officer body shapes.

#include <cstdint>

#include "game/ui/emit_2d.h"

class CPrimSprt;

// ------------------------------------------------------ the loading-music list

// Game-mode flag (first word) of a running realm game, and of the
// equipment screen the kind icons also read.
inline constexpr uint32_t kListModeRealmGame = 0x1000;
inline constexpr uint32_t kListModeEquipScreen = 0x80;
// The two items after the 850 music numbers, kept in every category.
inline constexpr int32_t kLoadBgmFixedItems[2] = {850, 851};

namespace UiFilteringFunc {
namespace LoadBgm {
// Music `music` in category `category` (0..17): 850 and 851 always stay.
// Otherwise the music must be unlocked (IsBgmUnlocked over the live
// progress copy), a BGM manager must exist and the number be 0..849. In a
// realm game its list order must not be -1, its listed byte must be 0 and
// it must not be one of the event pieces 59..61, 67, 69..77, 400..403,
// 411..413, 600 and 616; outside one its listed byte must be set. Then it
// stays when its category byte equals `category`.
bool IsMatchCategory(int32_t music, int32_t category);
}  // namespace LoadBgm
}  // namespace UiFilteringFunc

// ------------------------------------------------------- the list kind icons

inline constexpr int32_t kListKindIcons = 7;
// The icon code of list kind 0..6 (7, 2, 25, 15, 12, 8, 16); kind 3 shows
// 14 while neither game-mode flag 0x80 nor 0x1000 is set. -1 for another
// kind.
int32_t GetListKindIconCode(int32_t kind);
// Sets `sprite` to kind `kind`'s picture (DrawIconByCode, which it
// answers); false with the sprite untouched for a kind outside 0..6 or
// while the picture's sheet is not loaded.
bool DrawListKindIcon(int32_t kind, Point2D anchor, CPrimSprt* sprite, bool highlighted, bool enabled);

// ------------------------------------------------------------ the armour list

class DlcRegistry;

// Armour items of the officer editor and the armour selection: 0..199.
inline constexpr int32_t kArmourItemCount = 200;
// Items from here on need additional content: item i of gender g is
// present when any of the five content ids (i - 68) + kArmourContentBlocks[b]
// + 132 g is registered.
inline constexpr int32_t kArmourFirstContentItem = 68;
inline constexpr int32_t kArmourContentGenderStride = 132;
inline constexpr int32_t kArmourContentBlocks[5] = {7551, 7815, 8079, 8343, 8607};

// Whether armour item `item` is offered to gender `gender` (0 or 1) with
// the additional content of `dlc` (null: none registered): gender 0 has
// items 0..65, gender 1 items 0..67, both the content items 68..199 whose
// content for their gender is registered; any other gender has none.
bool IsArmourItemForGender(const DlcRegistry* dlc, int32_t item, int32_t gender);

namespace UiFilteringFunc {
namespace Protector {
// Keeps every item.
bool IsHaveParts(int32_t item, int32_t parameter);
// IsArmourItemForGender over the process's registry.
bool IsValidEachGender(int32_t item, int32_t gender);
}  // namespace Protector
}  // namespace UiFilteringFunc

// ------------------------------------------------------ officers by kingdom

namespace UiFilteringFunc {
namespace Bushou {
// Officer 0..2,102 under kingdom tab `tab`: tabs 0..3 hold the officers of
// kingdom byte 0..3, tab 4 those of any other byte. False without the
// officer's record.
bool IsMatchKingdom(int32_t officer, int32_t tab);
}  // namespace Bushou
}  // namespace UiFilteringFunc

// ----------------------------------------------------- the officer body shapes

namespace UiFilteringFunc {
namespace EditBushou {
// Body shapes 0..5 are a male officer's, 6..11 a female officer's; the
// parameter is not read.
bool IsValidMaleShape(int32_t item, int32_t parameter);
bool IsValidFemaleShape(int32_t item, int32_t parameter);
}  // namespace EditBushou
}  // namespace UiFilteringFunc
