#include "game/data/state/outcome_roll.h"

#include "engine/core/shared_random.h"

namespace {

// How each kind reads its roll: the threshold r must reach for a 1, and
// which answer raises the out flag (-1 none).
struct OutcomeRule {
  int32_t threshold;
  int32_t flaggedAnswer;
};

constexpr OutcomeRule kOutcomeRules[kOutcomeKindCount] = {
    {50, -1}, {80, 1}, {20, 0}, {50, -1}, {50, -1}, {20, 0}, {80, 1}, {50, -1},
};

bool IsFlag(int32_t value) { return value == 0 || value == 1; }

}  // namespace

int32_t OutcomeKindFromFlags(int32_t a, int32_t b, int32_t c) {
  if (!IsFlag(a) || !IsFlag(b) || !IsFlag(c)) return -1;
  return a + 2 * b + 4 * c;
}

int32_t RollOutcomeByKind(uint8_t* outFlag, uint32_t kind) {
  if (outFlag != nullptr) *outFlag = 0;
  if (kind >= static_cast<uint32_t>(kOutcomeKindCount)) return 0;
  const OutcomeRule& rule = kOutcomeRules[kind];
  const int32_t roll = static_cast<int32_t>(NextRandom() % 100u);
  const int32_t answer = roll >= rule.threshold ? 1 : 0;
  if (outFlag != nullptr && answer == rule.flaggedAnswer) *outFlag = 1;
  return answer;
}
