/*
 * Owns the single start record and prices the start bonuses. The record exists between
 * CreateStartRecord and FreeStartRecord, and a write outside that span does nothing. The cost
 * functions work on the caller's array and need no record.
 */
#include "game/realm/startup/start_record.h"

#include <algorithm>

#include "engine/core/memory/program_heap.h"
#include "game/realm/realm_progress.h"

namespace {

StartRecord* g_record = nullptr;

constexpr int32_t kOnOffCosts[4][2] = {{0, 4000}, {0, 2000}, {0, 4000}, {0, 4000}};
constexpr int32_t kLevelCosts[4] = {0, 500, 1000, 1500};

}  // namespace

// ----------------------------------------------------------------- its life

bool CreateStartRecord() {
  // Frees an earlier record first, so repeated calls do not leak; a failed allocation then leaves
  // no record at all.
  FreeStartRecord();
  g_record = NewOnProgramHeap<StartRecord>();
  if (g_record == nullptr) return false;
  *g_record = StartRecord{};
  g_record->words[START_WORD_DIFFICULTY] = -1;
  // The same word that WriteStartRecord stores for option 1 at value 0.
  g_record->words[START_WORD_OPTION1] = 1;
  return true;
}

StartRecord* GetStartRecord() { return g_record; }

void FreeStartRecord() {
  DeleteOnProgramHeap(g_record);
  g_record = nullptr;
}

void WriteStartRecord(const StartConfigChoice& choice) {
  if (g_record == nullptr) return;
  int32_t* words = g_record->words;
  words[START_WORD_DIFFICULTY] = choice.difficulty;
  // Stored inverted: value 0 gives 1, value 1 gives 0.
  words[START_WORD_OPTION1] = choice.options[1] == 0 ? 1 : 0;
  for (int32_t option = 2; option < kStartOptions; ++option) words[option] = choice.options[option];
  for (int32_t bonus = 0; bonus < kStartBonuses; ++bonus) words[START_WORD_BONUS0 + bonus] = choice.bonuses[bonus];
  // A difficulty outside the range is still stored in the record but leaves the realm's own
  // unchanged.
  if (choice.difficulty >= 0 && choice.difficulty <= kRealmDifficultyMax) SetRealmDifficulty(choice.difficulty);
}

// ------------------------------------------------------------ the bonus costs

int32_t StartBonusCost(const int32_t bonuses[kStartBonuses]) {
  int32_t cost = 0;
  // Clamping keeps the table index in bounds. Bonuses {1, 0, 0, 0, 2, 3} cost 4000 + 1000 + 1500 =
  // 6500.
  for (int32_t bonus = 0; bonus < 4; ++bonus) cost += kOnOffCosts[bonus][std::clamp(bonuses[bonus], 0, 1)];
  for (int32_t bonus = 4; bonus < kStartBonuses; ++bonus) cost += kLevelCosts[std::clamp(bonuses[bonus], 0, 3)];
  return cost;
}

bool IsBonusAffordable(const int32_t bonuses[kStartBonuses], int32_t points) {
  return points >= StartBonusCost(bonuses);
}
