#pragma once
// Copies that move loaded set-up data into battle records: the checked
// copy of a slot setting, the area byte entries from a stage layout's 24
// bytes, and the set-up rows converted into placement records (the
// process-wide placement table of 16).

#include <cstdint>

struct BattleDataBlock;

// A slot setting of nine values: 0 a battle purpose (0..99; -1 none), 1 a
// mode (0..2; -1), 2 an officer (0..2102; -1); the others copy always.
// Each of the three checked values is copied only inside its range, the
// destination keeping its own otherwise. Then, when the destination's
// purpose is 0..99 and that purpose's kind (its second word) is 2, value 5
// takes value 4. The game data's StateServices::slotSettingCopy; true once
// copied, false for a null pointer.
bool CopyCheckedSlotSetting(const int32_t* source, int32_t* destination);

// Each side's six set-up values (its first pair, the pair after it and its
// second pair) from the six 16-bit values of that side's header in the
// current battle set-up, in order; nothing without a block or a set-up.
void CopySetupSidePairs(BattleDataBlock* block);

// Area entry i (0..23) takes layout byte i as its code and clears its two
// trailing bytes; its base stays.
void SetByteEntriesFromLayout(BattleDataBlock* block, const uint8_t layout[24]);

// A set-up row: value 0 its id, 1 its kind, 11 and 12 a point in units of
// 100 world units, 13 a direction in steps of 45 degrees.
inline constexpr int32_t kPlacementRowValues = 26;
inline constexpr int32_t kPlacementRowKind = 1;
inline constexpr int32_t kPlacementRowX = 11;
inline constexpr int32_t kPlacementRowZ = 12;
inline constexpr int32_t kPlacementRowDirection = 13;
struct PlacementRecord {
  int32_t values[kPlacementRowValues];
  int32_t state;  // 2
  float weight;   // 0.0
  int32_t index;  // -1
  int32_t id;     // a copy of value 0
};
static_assert(sizeof(PlacementRecord) == 30 * 4);

// Copies the row; for kinds 0 and 1 the point becomes world units clamped
// to 0..127999 and the direction degrees clamped to 0..360, then brought
// into (-180, 180]. Other kinds keep their values.
void ConvertPlacementRow(const int32_t row[kPlacementRowValues], PlacementRecord* record);
// 16 rows of 26 values into 16 records.
inline constexpr int32_t kPlacementRows = 16;
void ConvertPlacementRows16(const int32_t rows[][kPlacementRowValues], PlacementRecord records[kPlacementRows]);
// The process-wide placement table and its fill from 16 set-up rows.
PlacementRecord* GetPlacementTable();
void ConvertRowsToPlacementTable(const int32_t rows[][kPlacementRowValues]);
