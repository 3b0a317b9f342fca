#pragma once
// The motion ids of a character's six motion slots, read from the motion
// table of the actor resource set (CharaMotionIdTable): eight rows of 255
// ids by motion type (W0..W7), two rows of 125 ids by weapon type (C1 and
// its alternative C2), and two rows of 468 ids by extra part number (the
// part table and its alternative). The alternative rows serve the actor
// mode flags 4 and 8.
//
// A motion id outside 0..1,296 means none; every lookup answers -1 for an
// index outside its row.

#include <cstdint>

inline constexpr int32_t kCharaMotionSlotCount = 6;
inline constexpr int32_t kCharaMotionLastId = 1296;

// Where each row starts, in 16-bit cells of the table.
inline constexpr int32_t kMotionTypeRowLength = 255;
inline constexpr int32_t kWeaponTypeRowFirst = 2040;   // C1
inline constexpr int32_t kWeaponTypeRowAltFirst = 2165;  // C2
inline constexpr int32_t kWeaponTypeRowLength = 125;
inline constexpr int32_t kExtraPartRowFirst = 2290;
inline constexpr int32_t kExtraPartRowAltFirst = 2758;
inline constexpr int32_t kExtraPartRowLength = 468;
// The motion every officer's last slot plays.
inline constexpr int32_t kOfficerSlot5Motion = 415;

// Row W`row` (0..7) at motion type `motionType` (0..254).
int32_t GetMotionTypeRowId(int32_t row, int32_t motionType);

// Motion `slot` (0..5) of an officer's set: slot 0 by weapon type, slots
// 1..4 by the extra parts 0..3, slot 5 fixed. `extraParts` holds four part
// numbers (0..467; others none). The officer motion value is carried for
// the callers and picks nothing.
int32_t GetActorRscIdByType(int32_t slot, const int32_t* extraParts, int32_t weaponType,
                            int32_t officerMotionValue);
// Motion `slot` (0..5) of a motion type's set: slot 0 by weapon type for
// motion types 0..99 (or an edit count 0..1,199), else by motion type;
// slots 1..5 by motion type.
int32_t GetActorRscIdByTypeB(int32_t motionType, int32_t slot, int32_t weaponType, int32_t count);

// The six motion ids of character `id`: from its extra parts when it is
// linked to an officer (0..2,102), else from its motion type; all -1 for an
// id without a record.
void GetCharaMotionIds(int32_t id, int32_t* out6);
// Bit t (0..5) set for each of the character's six motion sets
// (GetCharaMotionIds) that the running resource set's motion manager holds
// made; unset ids and ids above 1,296 count as not loaded. 0 without a
// resource set or a record.
uint32_t CheckCharacterMotionSetsLoaded(int32_t id);
// Any of the character's six motions lies on the loader's pass side 1.
bool GetCharaVariantBits(int32_t id);
