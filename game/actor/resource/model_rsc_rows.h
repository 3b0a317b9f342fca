#pragma once
// The model resource rows of the actor resource set (its eighth table, one
// 104-byte row per resource id, GetResourceId of the Status module) as the
// pairs read them: the four bone adjustments at bytes 66..81, the eight
// seat nodes at bytes 82..89 and the weapon flags at byte 103; and the
// weapon attach table (its sixth table: 100 rows of four entries, one per
// weapon-set slot), which gives a held weapon its model variant and the
// holder's node. Without the running set no row answers.

#include <cstdint>

inline constexpr int32_t kModelRscRowBytes = 104;
inline constexpr int32_t kModelRscRowCount = 3600;
inline constexpr int32_t kModelRscSeatCount = 8;
inline constexpr int32_t kModelRscBoneAdjustCount = 4;
inline constexpr uint8_t kModelRscGripSlide = 0x1;
inline constexpr uint8_t kModelRscChainReach = 0x2;
inline constexpr int32_t kWeaponAttachRows = 100;
inline constexpr int32_t kWeaponAttachSlots = 4;

// One bone adjustment of a weapon's row: bone (negative: unused), type (0
// a rotation, 1 a translation), axis (0 x, 1 y, 2 z) and amount in steps
// of 5 (degrees or units).
struct ModelRscBoneAdjust {
  int8_t bone;
  int8_t type;
  int8_t axis;
  int8_t amount;
};

// The model variant (0..7 valid) and the holder's node of a weapon held
// in one slot.
struct WeaponAttachEntry {
  int16_t variant;
  int16_t node;
};

// Seat node `seat` (0..7) of row `row` (0..3,599): a signed byte, negative
// for a missing seat. False, out untouched, without the set or outside.
bool ModelRscSeatNode(int32_t row, int32_t seat, int8_t* out);
// Bone adjustment `index` (0..3) of row `row`; false, out untouched,
// without the set or outside.
bool ModelRscBoneAdjustment(int32_t row, int32_t index, ModelRscBoneAdjust* out);
// The weapon flag byte of row `row` (kModelRscGripSlide,
// kModelRscChainReach); false, out untouched, without the set or outside.
bool ModelRscWeaponFlags(int32_t row, uint8_t* out);
// Entry (row 0..99, slot 0..3) of the weapon attach table; false, out
// untouched, without the set or outside.
bool ReadWeaponAttachEntry(int32_t row, int32_t slot, WeaponAttachEntry* out);

// The model id tables of the event actors' weapons in the battle parameter
// block: C and A by weapon type (125 entries each), D and B by chara type
// (255 entries each), signed 16-bit model ids.
enum EVENT_WEAPON_MODEL_TABLE_ID : int32_t {
  EventWeaponModelsC = 0,
  EventWeaponModelsA = 1,
  EventWeaponModelsD = 2,
  EventWeaponModelsB = 3,
};
inline constexpr int32_t kEventWeaponModelsByType = 125;
inline constexpr int32_t kEventWeaponModelsByChara = 255;
// Entry `index` of table `table`; -1 (no model) without the set, for
// another table or an index outside it.
int32_t EventWeaponModelId(int32_t table, int32_t index);
