#pragma once
// Filters of the edit mode's file lists (created officers, armies, the
// officers received from other players), of the lists of shared edit data
// downloaded from the store and of the scenario editor's officer lists.
// Each is a predicate (item, parameter) -> bool that a list's filtering
// manager asks for every candidate; it reads game state and changes
// nothing.
//
// Sections: downloads, edit officer files, armies, the scenario editor's
// officers.
//
// Officer ids of the scenario lists: 0..82 and 100..837 the realm's own
// officers, 0..99 the story officers, 850..1699 the officers made in the
// edit mode (edit officer n is officer 850 + n).
//
// Threads: the thread that steps the screens.

#include <cstdint>

// ----------------------------------------------------------------- downloads

namespace UiFilteringFunc {
// Line `line` of a download list: the leaderboard manager exists and the
// line is below the entry count of its download request (100 for a list
// of shared entries, 1 for one entry), compared unsigned.
namespace EditBushou {
bool IsValidDownLoad(int32_t line, int32_t parameter);
}  // namespace EditBushou
namespace EditArmy {
bool IsValidDownLoad(int32_t line, int32_t parameter);
}  // namespace EditArmy
namespace ScenarioEdit {
bool IsValidDownLoad(int32_t line, int32_t parameter);
}  // namespace ScenarioEdit
}  // namespace UiFilteringFunc

// -------------------------------------------------------- edit officer files

inline constexpr int32_t kEditFileCategories = 17;  // blocks of 50 slots
inline constexpr int32_t kReceivedOfficerFirst = 852;
inline constexpr int32_t kReceivedOfficerLast = 1157;

namespace UiFilteringFunc {
namespace EditBushou {
// Slot `slot` lies in block `block` (ScaleTo16Steps): block n is the slots
// 50n..50n + 49, block 16 also everything above.
bool IsMatchCategory(int32_t slot, int32_t block);
// Officer record `slot` of the edit table (the edit work block) is in use;
// the parameter is not read.
bool IsAddEditData(int32_t slot, int32_t parameter);
// Slot `slot` (0..1199) of the edit officer table is in use.
bool IsUseAllEditData(int32_t slot, int32_t parameter);
}  // namespace EditBushou
namespace ReceptBushou {
// Slots 852..1157 of the edit officer table that are in use.
bool IsMatchCategory(int32_t slot, int32_t parameter);
}  // namespace ReceptBushou
}  // namespace UiFilteringFunc

// -------------------------------------------------------------------- armies

namespace UiFilteringFunc {
namespace EditArmy {
// Every army is listed; the parameter is not read.
bool IsMatchCategory(int32_t army, int32_t parameter);
}  // namespace EditArmy
}  // namespace UiFilteringFunc

// ------------------------------------------------ the scenario editor's officers

inline constexpr int32_t kScenarioCharaCategories = 23;

namespace UiFilteringFunc {
namespace ScenarioEdit {
// The officer's position is not 9 (without influence). Ids outside
// 0..2102 have no position and are refused.
bool IsNotFreeOfficer(int32_t officer, int32_t parameter);
// Officer 0..2102 without a land (kept for every `land`, -1 included) or
// on land `land`.
bool IsInAnyLand(int32_t officer, int32_t land);
// Officer 0..2102 without a person, without an influence, or of influence
// `influence`.
bool IsInAnyInfluence(int32_t officer, int32_t influence);
// Categories 0..4: a realm officer (0..82, 100..837) of that kingdom;
// 5: the story officers 0..99; 6..22: the edit officers of block
// category - 6 (850..899 for 6, ..., 1650..1699 for 22). Anything else:
// false.
bool IsMatchCharaCategory(int32_t officer, int32_t category);
// Officer 0..2102 in a vagabond band (position 7 or 8).
bool IsVagavond(int32_t officer, int32_t parameter);
// Realm officers 0..82 and 100..837 in play; edit officers 850..1699 in
// play whose edit officer table slot is in use. Others never.
bool IsSelectableBushou(int32_t officer, int32_t parameter);
}  // namespace ScenarioEdit
}  // namespace UiFilteringFunc
