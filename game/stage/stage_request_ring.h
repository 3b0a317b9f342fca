#pragma once
// The stage request ring: 40 request records on the program heap, taken in
// turn by the stage's requests (the next one after the last used, wrapping
// at 40), with two template records beside them; the first template is
// what a request starts from. One ring exists per process, made once and
// kept in its global until it is destroyed.
//
// The meaning of a record's sub-records belongs to the requests that fill
// them; here they are only set to their resting values.

#include <cstdint>

inline constexpr int32_t kStageRequestRecords = 40;
inline constexpr int32_t kStageRequestSubRecords = 8;
inline constexpr int32_t kStageRequestTemplates = 2;

// A sub-record at rest: vector (0, 0, 0, 1), four zero floats, three zero
// words, the word 256 and the word -1.
struct StageRequestSubRecord {
  float vector[4];
  float values[4];
  int32_t words[3];
  int32_t flagWord;   // 256 at rest
  int32_t linkIndex;  // -1 at rest
};
static_assert(sizeof(StageRequestSubRecord) == 52);

struct StageRequestRecord {
  float vector[4];
  StageRequestSubRecord sub[kStageRequestSubRecords];
  int32_t trailing[2];
};
static_assert(sizeof(StageRequestRecord) == 440);

struct alignas(16) StageRequestRing {
  StageRequestRecord records[kStageRequestRecords];
  StageRequestRecord templates[kStageRequestTemplates];
  // The record the last request took (0 after a reset).
  int32_t index;
};

// Vector (0, 0, 0, 1), every sub-record at rest, trailing words 0.
// Nothing for null.
void InitStageRequestRecord(StageRequestRecord* record);
// Every ring record's vector back to (0, 0, 0, 1) and its trailing words
// to 0 (their sub-records stay as the last request left them); index 0.
// Nothing for null.
void ResetStageRequestRing(StageRequestRing* ring);
// The global ring, made on the program heap when none exists (records and
// templates initialised, then reset); null, and no global, when the heap
// has no room.
StageRequestRing* CreateStageRequestRing();
// The global ring, or null.
StageRequestRing* GetStageRequestRing();
// Returns the global ring's block and clears the global.
void DestroyStageRequestRing();
// The record a new request takes: (index + 1) mod 40, which becomes the
// index, filled from the first template. Null for a null ring or a ring
// whose index lies outside 0..39 (nothing taken).
StageRequestRecord* TakeStageRequestRecord(StageRequestRing* ring);
