/*
 * Keeps one static record that the note and record functions write and the getters read. Officer
 * values lie in plain arrays, each beside a bit set that alone decides whether a value counts. The
 * purse change is held as two parts, and recording either part rebuilds the total, so cost and
 * reward may come in either order. ClearCommandTally has to run before a command's first note, or
 * entries of the previous command remain visible.
 */
#include "game/realm/command_tally.h"

// Sections: the record, officers, the purse change.

#include <cstring>
#include <initializer_list>

namespace {

constexpr int32_t kPurseLimit = 999999;

CommandTallyRecord g_tally{};

bool IsTallyOfficer(int32_t officer) { return officer >= 0 && officer < kTallyOfficers; }

// Officer 70, for example, is bit 6 of word 2.
bool TestBit(const uint32_t* bits, int32_t n) { return (bits[n / 32] >> (n % 32) & 1u) != 0; }
void SetBit(uint32_t* bits, int32_t n) { bits[n / 32] |= 1u << (n % 32); }

// Any k other than 0 and 1 selects the third counter, so callers must keep k within 0..2.
int32_t* Amount(CounterBlock* block, int32_t k) {
  return k == 0 ? &block->counter0 : (k == 1 ? &block->counter1 : &block->counter2);
}

// Sums from zero each time, so recording a part again replaces its share of the total instead of
// adding to it.
void RebuildTotal(CommandPurseChange* change) {
  change->total = CounterBlock{0, 0, 0};
  for (const CounterBlock* part : {&change->costPart, &change->rewardPart}) {
    AddClampedCounterFirst(&change->total, part->counter0);
    AddClampedCounterSecond(&change->total, part->counter1);
    AddClampedCounterThird(&change->total, part->counter2);
  }
}

}  // namespace

// ---------------------------------------------------------------- the record

CommandTallyRecord* GetCommandTally() { return &g_tally; }

void ClearCommandTally() {
  // Clearing the bits is enough to hide the old levels and merits, because the getters test the
  // bit before they read the arrays.
  std::memset(g_tally.levelNoted, 0, sizeof(g_tally.levelNoted));
  std::memset(g_tally.meritNoted, 0, sizeof(g_tally.meritNoted));
  g_tally.purseChange = CommandPurseChange{};
}

// ------------------------------------------------------------------ officers

void NoteOfficerLevel(int32_t officer, int32_t level) {
  if (!IsTallyOfficer(officer)) return;
  SetBit(g_tally.levelNoted, officer);
  // The level is kept in one signed byte, so it has to fit -128..127.
  g_tally.levelBefore[officer] = static_cast<int8_t>(level);
}

void NoteOfficerMerit(int32_t officer, int32_t amount) {
  if (!IsTallyOfficer(officer)) return;
  SetBit(g_tally.meritNoted, officer);
  // A later note replaces the earlier one: 30 followed by 20 reads back as 20, not 50.
  g_tally.meritGiven[officer] = amount;
}

bool IsOfficerLevelNoted(int32_t officer) { return IsTallyOfficer(officer) && TestBit(g_tally.levelNoted, officer); }
bool IsOfficerMeritNoted(int32_t officer) { return IsTallyOfficer(officer) && TestBit(g_tally.meritNoted, officer); }

int32_t GetNotedOfficerLevel(int32_t officer) {
  // A noted level of 0 looks the same as no note; IsOfficerLevelNoted tells them apart.
  return IsOfficerLevelNoted(officer) ? g_tally.levelBefore[officer] : 0;
}

int32_t GetNotedOfficerMerit(int32_t officer) {
  return IsOfficerMeritNoted(officer) ? g_tally.meritGiven[officer] : 0;
}

// ---------------------------------------------------------- the purse change

const CommandPurseChange* GetCommandPurseChange() { return &g_tally.purseChange; }

void RecordCommandCost(const int32_t cost[3]) {
  CommandPurseChange& change = g_tally.purseChange;
  for (int32_t k = 0; k < 3; ++k) {
    // After a clear, a cost of 500, 0 and 2000000 stores -500 and 0 and leaves the third entry at
    // 0. A negative cost turns into a gain.
    if (cost[k] >= -kPurseLimit && cost[k] <= kPurseLimit) *Amount(&change.costPart, k) = -cost[k];
  }
  RebuildTotal(&change);
}

void RecordCommandReward(const int32_t reward[3]) {
  CommandPurseChange& change = g_tally.purseChange;
  // The reward replaces all three entries without the range test that costs go through.
  change.rewardPart = CounterBlock{reward[0], reward[1], reward[2]};
  RebuildTotal(&change);
}
