#pragma once
// TutorialRecord: the 256 tutorial entries, six bytes each, with no index
// and no state. Entry i owns bit i of the progress data's tutorial set.

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"
#include "game/data/tables/serial_stream.h"

struct TutorialRecord {
  uint8_t bytes[6];  // byte 3: 0..49
};
static_assert(sizeof(TutorialRecord) == 6);

inline constexpr int32_t kTutorialRecordCount = 256;
inline constexpr uint32_t kTutorialRowBytes = 6;

struct TutorialTable {
  TutorialRecord records[kTutorialRecordCount];
};
static_assert(sizeof(TutorialTable) == 1536);

void ConstructTutorialTable(TutorialTable* table);  // all zero
void ResetTutorialTable(TutorialTable* table);      // all zero
bool AllocateTutorialTable();
void ReleaseTutorialTable();
TutorialTable* GetTutorialTable();
extern const GameStateTableOps kTutorialTableOps;

TutorialRecord* GetTutorialRecord(TutorialTable* table, int32_t n);
const TutorialRecord* GetTutorialRecord(const TutorialTable* table, int32_t n);

enum TUTORIAL_FIELD_ID : uint8_t {
  TUTORIAL_BYTE,   // element 0..5, 0..255 as stored
  TUTORIAL_BYTE3,  // 0..49, else -1
  TUTORIAL_FIELD_COUNT,
};
// -1 for a null record or an element outside the field.
int32_t GetTutorialField(const TutorialRecord* record, TUTORIAL_FIELD_ID id, int32_t element = 0);
void SetTutorialField(TutorialRecord* record, TUTORIAL_FIELD_ID id, int32_t value,
                      int32_t element = 0);

// 256 rows of the six bytes.
bool SerializeTutorialTable(CArchive& archive, TutorialTable* table);
