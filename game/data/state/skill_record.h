#pragma once
// SkillRecord: the 104 skills, with a two-byte live state (learned flag,
// new mark) and its saved copy.
//
// Sections: record, table lifecycle, access, serialiser, queries.

#include <cstddef>
#include <cstdint>

#include "game/data/state/game_state_table.h"
#include "game/data/tables/serial_stream.h"

struct SkillRecord {
  int16_t words[4];  // word 3: an officer 0..2102
  int8_t byte;       // 0..6
  uint8_t flags;     // bits 0..7
  uint8_t liveFlags;  // bit 0: learned
  uint8_t newMark;
  int32_t index;
  uint16_t savedState;  // the two live bytes, as they lie in memory
  uint8_t pad[2];
};
static_assert(sizeof(SkillRecord) == 20);
static_assert(offsetof(SkillRecord, byte) == 8);
static_assert(offsetof(SkillRecord, liveFlags) == 10);
static_assert(offsetof(SkillRecord, index) == 12);
static_assert(offsetof(SkillRecord, savedState) == 16);

inline constexpr int32_t kSkillRecordCount = 104;
inline constexpr uint32_t kSkillRowBytes = 17;

struct SkillTable {
  SkillRecord records[kSkillRecordCount];
};

// ------------------------------------------------------- table lifecycle
// Words and byte -1, flags and live state 0, index -1, saved = live.
void ConstructSkillTable(SkillTable* table);
void ResetSkillTable(SkillTable* table);
bool AllocateSkillTable();
void ReleaseSkillTable();
SkillTable* GetSkillTable();
void SaveSkillRecordState(SkillRecord* record);
void RevertSkillRecordState(SkillRecord* record);
void SaveSkillTableState(SkillTable* table);
void RevertSkillTableState(SkillTable* table);
extern const GameStateTableOps kSkillTableOps;

// ------------------------------------------------------------------ access
SkillRecord* GetSkillRecord(SkillTable* table, int32_t n);
const SkillRecord* GetSkillRecord(const SkillTable* table, int32_t n);

enum SKILL_FIELD_ID : uint8_t {
  SKILL_WORD,      // element 0..3, as stored
  SKILL_OFFICER,   // word 3 when 0..2102, else -1
  SKILL_BYTE,      // 0..6, else -1
  SKILL_NEW_MARK,  // live new-mark byte
  SKILL_INDEX,     // 0..103, else -1
  SKILL_FIELD_COUNT,
};
int32_t GetSkillField(const SkillRecord* record, SKILL_FIELD_ID id, int32_t element = 0);
void SetSkillField(SkillRecord* record, SKILL_FIELD_ID id, int32_t value, int32_t element = 0);
bool TestSkillFlag(const SkillRecord* record, int32_t bit);  // bits 0..7
void SetSkillFlag(SkillRecord* record, int32_t bit, bool on);
bool IsSkillLearned(const SkillRecord* record);
void SetSkillLearned(SkillRecord* record, bool on);

// -------------------------------------------------------------- serialiser
// 104 rows of 17 bytes; each record gets its index, then loses its learned
// bit and new mark.
bool SerializeSkillTable(CArchive& archive, SkillTable* table);

// ----------------------------------------------------------------- queries
// The first skill whose word 3 (read as -1 outside 0..2102) equals the
// officer, else -1.
int32_t FindSkillOfOfficer(const SkillTable* table, int32_t officer);
