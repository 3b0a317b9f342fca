#pragma once
// Filters of the character and emblem designers' lists: preset officers,
// ability types, soldier shapes, the soldier, horse and banner
// files, banner shapes, imported pictures and the four Ranbu move lists.
// Each is a predicate (item, parameter) -> bool that a list's filtering
// manager asks for every candidate; it reads game state and changes
// nothing. Several ignore their parameter or keep a fixed range.
//
// Sections: preset officers, shapes and abilities, edit files, banner
// shapes and pictures, Ranbu moves.
//
// Threads: the thread that steps the screens.

#include <cstdint>

// ------------------------------------------------------------ preset officers

// Presets 0..82 are the story officers, 83..99 the rest of the story band;
// the stock presets follow, a run for each gender.
inline constexpr int32_t kPresetStoryOfficerLast = 82;
inline constexpr int32_t kPresetStoryBandLast = 99;

namespace UiFilteringFunc {
namespace PresetEditBushou {
// Presets 0..99 (the story band); the parameter (0..3) is not read.
bool IsVordaBushouCategory(int32_t preset, int32_t parameter);
// Whether preset `preset` suits gender `gender` (0 or 1): a story officer
// 0..82 by its officer record's gender byte, 83..99 never; 100..159 and
// 220..226 are gender 0's, 160..219 and 227..233 gender 1's. Any other
// preset or gender: false.
bool IsValidEachGender(int32_t preset, int32_t gender);
}  // namespace PresetEditBushou
}  // namespace UiFilteringFunc

// ------------------------------------------------------ shapes and abilities

// The body shapes' filters are the list filters' own
// (game/ui/list_filter_predicates.h).

namespace UiFilteringFunc {
namespace Ability {
// The 13 ability rows 0..12, whatever the parameter.
bool IsMatchCategory(int32_t row, int32_t parameter);
}  // namespace Ability
namespace Soldier {
// Soldier shapes 0..5.
bool IsValidShape(int32_t shape, int32_t parameter);
}  // namespace Soldier
}  // namespace UiFilteringFunc

// ---------------------------------------------------------------- edit files
// The soldier, horse and banner file lists of the designers and of the
// realm's look windows list every slot; the parameter is not read.

namespace UiFilteringFunc {
namespace Soldier {
bool IsMatchCategory(int32_t slot, int32_t parameter);
}  // namespace Soldier
namespace Horse {
bool IsMatchCategory(int32_t slot, int32_t parameter);
}  // namespace Horse
namespace Flag {
bool IsMatchCategory(int32_t slot, int32_t parameter);
}  // namespace Flag
}  // namespace UiFilteringFunc

// ----------------------------------------------- banner shapes and pictures

namespace UiFilteringFunc {
namespace FlagShape {
// Item below 7 or above 13, compared unsigned: of the 14 shapes 0..6.
bool IsOwn(int32_t shape, int32_t parameter);
}  // namespace FlagShape
namespace FlagImportStill {
// Item below 80 or above 119, compared unsigned: every item of the
// 20-item list.
bool IsOwn(int32_t item, int32_t parameter);
}  // namespace FlagImportStill
namespace ImportImage {
// Item below the number of pictures the import scan found (signed); none
// while no import state exists.
bool IsEnable(int32_t item, int32_t parameter);
}  // namespace ImportImage
namespace ImportDevice {
// Never: the device list's one item is not offered.
bool IsEnable(int32_t item, int32_t parameter);
}  // namespace ImportDevice
}  // namespace UiFilteringFunc

// --------------------------------------------------------------- Ranbu moves
// Move ids 0..467 fall into bands: 0..101 and 194..290 the first- and
// second-move lists, 102..193 the air moves, 291..387 the awakening moves,
// 388..467 four groups of 20 that no list shows.

inline constexpr int32_t kRanbuMoveCount = 468;
inline constexpr int32_t kRanbuListedMoves = 388;

namespace UiFilteringFunc {
namespace Ranbu {
bool IsMatchRanbuFst(int32_t move, int32_t parameter);
bool IsMatchRanbuScd(int32_t move, int32_t parameter);
bool IsMatchRanbuAir(int32_t move, int32_t parameter);
bool IsMatchRanbuAwake(int32_t move, int32_t parameter);
// Moves 388..467: never. Otherwise kind 0 keeps every move, and another
// kind the moves whose weapon type (the signed byte of the Ranbu parameter
// block at the move) has that kind byte (0..8).
bool IsMatchCategory(int32_t move, int32_t kind);
}  // namespace Ranbu
}  // namespace UiFilteringFunc
