#pragma once
// The actor budgets: one record of 39 words (B1..B39) that sizes the actor
// resource set's eight categories (B1-B22), the motion store (B23-B25),
// the work buffers (B26-B38) and the loader's request entries (B39), by
// the kind of scene the actor flag word describes.

#include <cstdint>

inline constexpr int32_t kActorBudgetWordCount = 39;

struct ActorBudgets {
  uint32_t words[kActorBudgetWordCount];

  // Word Bn, n = 1..39.
  uint32_t& B(int32_t n) { return words[n - 1]; }
  uint32_t B(int32_t n) const { return words[n - 1]; }
};

// The record the resource set, the work buffers and the loader read.
ActorBudgets& GetActorBudgets();

// The lead battle's officer counts (flag 0x1) from the lead officers'
// classes: n = low + 5, or 6 when both counts are 0, at most 10;
// m = playable + 7.
void LeadBattleBudgetCounts(int32_t low, int32_t playable, uint32_t* n, uint32_t* m);

// Writes the budget column of the first of the actor flags 0x1000, 0x1,
// 0x2, 0x4, 0x8 that is set (none set: the words keep the previous scene's
// values), then passes them to the resource set and starts the loader.
void ApplyActorBudgets();
// Sizes the resource set's lists, managers and motion store from `budgets`
// in the set's order: the eight lists, the eight managers, the store.
void ApplyActorResourceBudgets(const ActorBudgets& budgets);
