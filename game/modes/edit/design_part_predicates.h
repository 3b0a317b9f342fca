#pragma once
// Filters of the designers' part catalogues: which body parts, armour,
// voices, symbols, presets and EX actions a designer list offers. Part of
// each catalogue is always there and part arrives with additional content:
// a content-gated entry is shown while its content item is registered
// (DlcRegistry::IsItemRegistered). The gender-dependent catalogues take
// the gender (0 or 1) as their parameter and read the block of content ids
// of that gender; any other parameter reads as 1.
//
// Sections: the catalogues, the predicates, voices, presets and EX slots.
//
// The catalogue rules take the registry as an argument so that they can
// be asked about any registry; the predicates ask the process's.
//
// Threads: the thread that steps the screens.

#include <cstdint>

class DlcRegistry;

// ------------------------------------------------------------ the catalogues

enum DESIGN_PART_ID : int32_t {
  DESIGN_PART_SOLDIER_ARMOUR = 0,
  DESIGN_PART_HORSE,
  DESIGN_PART_FLAG_LOGO,
  DESIGN_PART_FLAG_SYMBOL,
  DESIGN_PART_FLAG_DESIGN,
  DESIGN_PART_MAKE_UP,
  DESIGN_PART_BEARD,
  DESIGN_PART_MUSTACHE,
  DESIGN_PART_HAIR,
  DESIGN_PART_OUTLINE,
  DESIGN_PART_EYEBROW,
  DESIGN_PART_EYE,
  DESIGN_PART_NOSE,
  DESIGN_PART_MOUTH,
  DESIGN_PART_ACCESSORY1,
  DESIGN_PART_ACCESSORY2,
  DESIGN_PART_COUNT,
};

// Whether catalogue `part` shows `item` for `gender` with the content of
// `dlc` (null: none registered). Catalogues without gender ignore it.
// False for another part.
bool IsDesignPartShown(const DlcRegistry* dlc, int32_t part, int32_t item, int32_t gender);

// The banner symbol types 0, 1 and 3 always; type 2 while any of the logo
// contents 8939..8978 is registered.
bool IsFlagSymbolTypeShown(const DlcRegistry* dlc, int32_t type);

// Voices 0..79 in blocks of ten: group 0 has the even blocks, group 1 the
// odd ones; blocks 0..3 are always there, blocks 4..7 need content
// voice + 6609. Another group or voice: none.
bool IsVoiceShown(const DlcRegistry* dlc, int32_t voice, int32_t group);

// Presets of category 0..2 (p): 100 + 10p..109 + 10p and 160 + 10p..
// 169 + 10p; category 3: 220..233 with content preset + 6569. Presets
// 0..99 and any other category: none.
bool IsCommonPresetShown(const DlcRegistry* dlc, int32_t preset, int32_t category);

// ------------------------------------------------------------- the predicates
// Each asks IsDesignPartShown (or its sister rule) of the process's
// registry.

namespace UiFilteringFunc {
namespace Soldier {
bool IsHaveParts(int32_t item, int32_t parameter);
}  // namespace Soldier
namespace Horse {
bool IsValidEditHorse(int32_t item, int32_t parameter);
}  // namespace Horse
namespace FlagLogo {
bool IsOwn(int32_t item, int32_t parameter);
}  // namespace FlagLogo
namespace FlagSymbol {
bool IsOwn(int32_t item, int32_t parameter);
}  // namespace FlagSymbol
namespace FlagSymbolType {
bool IsValidType(int32_t item, int32_t parameter);
}  // namespace FlagSymbolType
namespace FlagDesign {
bool IsOwn(int32_t item, int32_t parameter);
}  // namespace FlagDesign
namespace EditMakeUp {
bool IsValid(int32_t item, int32_t parameter);
}  // namespace EditMakeUp
namespace EditBeard {
bool IsOwnParts(int32_t item, int32_t parameter);
}  // namespace EditBeard
namespace EditMustache {
bool IsOwnParts(int32_t item, int32_t parameter);
}  // namespace EditMustache
namespace EditHair {
bool IsValidEachGender(int32_t item, int32_t gender);
}  // namespace EditHair
namespace EditOutLine {
bool IsValidEachGender(int32_t item, int32_t gender);
}  // namespace EditOutLine
namespace EditEyebrow {
bool IsValidEachGender(int32_t item, int32_t gender);
}  // namespace EditEyebrow
namespace EditEye {
bool IsValidEachGender(int32_t item, int32_t gender);
}  // namespace EditEye
namespace EditNose {
bool IsValidEachGender(int32_t item, int32_t gender);
}  // namespace EditNose
namespace EditMouth {
bool IsValidEachGender(int32_t item, int32_t gender);
}  // namespace EditMouth
namespace EditAccessory1 {
bool IsValidEachGender(int32_t item, int32_t gender);
}  // namespace EditAccessory1
namespace EditAccessory2 {
bool IsValidEachGender(int32_t item, int32_t gender);
}  // namespace EditAccessory2
}  // namespace UiFilteringFunc

// ------------------------------------------------- voices, presets and EX slots

inline constexpr int32_t kExSlotCount = 5;

namespace UiFilteringFunc {
namespace Voice {
bool IsMatchCategory(int32_t voice, int32_t group);
}  // namespace Voice
namespace PresetEditBushou {
bool IsCommonEachTypeCategory(int32_t preset, int32_t category);
}  // namespace PresetEditBushou
namespace Ex {
// EX slot `slot` (0..4) of the officer being edited (the edit table's
// current officer e, character row e + 850): the EX entry of the row's
// weapon type at the slot names an EX action 0..139. No slot without an
// officer being edited, for a row outside 0..2359 or a weapon type outside
// 0..124.
bool IsMatchCategory(int32_t slot, int32_t parameter);
}  // namespace Ex
}  // namespace UiFilteringFunc
