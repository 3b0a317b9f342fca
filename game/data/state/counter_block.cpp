/*
 * Changes, compares and serialises blocks of three counters, with the purse functions as thin
 * names over the same operations. Additions go through the shared clamped adder, which stops at
 * the bounds, whereas single setters and scaling drop a result that lies outside them. Only the
 * whole-block setter stores without a test. Type numbers do not match counter numbers, so access
 * by type goes through one mapping that setter, getter and comparison share.
 */
#include "game/data/state/counter_block.h"

#include <cmath>

#include "game/data/state/clamped_counter.h"
#include "game/data/state/master_field.h"
#include "game/data/tables/serial_stream.h"

// Sections: adders, purses, setters and getters, comparison, serialisation.

namespace {

bool InBounds(int32_t value) { return value >= kCounterMin && value <= kCounterMax; }

// Counter of a type number; null for a type outside 0..2.
int32_t* CounterOfType(CounterBlock* block, int32_t type) {
  // Types 1 and 2 are crossed: type 1 is counter 2 and type 2 is counter 1. The block is
  // dereferenced here, so callers test it for null first.
  switch (type) {
    case 0:
      return &block->counter0;
    case 1:
      return &block->counter2;
    case 2:
      return &block->counter1;
    default:
      return nullptr;
  }
}

void ScaleOne(int32_t* counter, float factor) {
  // Truncation comes before the range test. A counter of -7 times 0.5 gives -3.5 and stores -3,
  // while 999,999 times 2 is out of range and leaves the counter at 999,999 rather than clamping
  // it.
  const float product = std::trunc(static_cast<float>(*counter) * factor);
  // NaN fails both tests and is dropped like any other out-of-range product.
  if (product >= static_cast<float>(kCounterMin) && product <= static_cast<float>(kCounterMax)) {
    *counter = static_cast<int32_t>(product);
  }
}

}  // namespace

// ------------------------------------------------------------------ adders

int32_t AddClampedCounterFirst(CounterBlock* block, int32_t amount) {
  if (block == nullptr) return 0;
  return AddClampedInt32(&block->counter0, amount, kCounterMin, kCounterMax);
}

int32_t AddClampedCounterSecond(CounterBlock* block, int32_t amount) {
  if (block == nullptr) return 0;
  return AddClampedInt32(&block->counter1, amount, kCounterMin, kCounterMax);
}

int32_t AddClampedCounterThird(CounterBlock* block, int32_t amount) {
  if (block == nullptr) return 0;
  return AddClampedInt32(&block->counter2, amount, kCounterMin, kCounterMax);
}

void AddWithHistory(CounterBlock* block, const CounterBlock* amounts) {
  if (block == nullptr || amounts == nullptr) return;
  // Each amount is passed by value and touches only its own counter, so passing the same block as
  // both arguments simply doubles each counter within the bounds.
  AddClampedCounterThird(block, amounts->counter2);
  AddClampedCounterSecond(block, amounts->counter1);
  AddClampedCounterFirst(block, amounts->counter0);
}

void ScaleCounterBlock(CounterBlock* block, float factor) {
  if (block == nullptr) return;
  ScaleOne(&block->counter0, factor);
  ScaleOne(&block->counter1, factor);
  ScaleOne(&block->counter2, factor);
}

// ------------------------------------------------------------------ purses

int32_t AddClampedMoney(Purse* purse, int32_t amount) { return AddClampedCounterFirst(purse, amount); }

void AddPurseTo(const Purse* source, Purse* target) { AddWithHistory(target, source); }

void AddPurse(const CounterBlock* cost, Purse* purse) { AddWithHistory(purse, cost); }

bool IsPurseShortOf(const Purse* purse, const CounterBlock* cost) {
  // The cost is tested before the purse, so when both are missing the purse is not short.
  if (cost == nullptr) return false;
  if (purse == nullptr) return true;
  // The comparison is strict: a purse holding exactly the cost is enough. One counter below its
  // cost makes the purse short, however large the others are.
  return AnyCounterExceeds(cost, purse);
}

// --------------------------------------------------- setters and getters

void SetCounterByType(CounterBlock* block, int32_t type, int32_t value) {
  // A value out of bounds is ignored, not clamped: setting 1,000,000 keeps the old counter.
  if (block == nullptr || !InBounds(value)) return;
  if (int32_t* counter = CounterOfType(block, type)) *counter = value;
}

int32_t GetCounterByType(const CounterBlock* block, int32_t type) {
  if (block == nullptr) return 0;
  // The cast only lets the getter share the mapping with the setter; the result is held as a
  // pointer to const and nothing is written through it.
  const int32_t* counter = CounterOfType(const_cast<CounterBlock*>(block), type);
  return counter != nullptr ? *counter : 0;
}

void SetCounterFirst(CounterBlock* block, int32_t value) {
  if (block != nullptr && InBounds(value)) block->counter0 = value;
}

void SetCounterSecond(CounterBlock* block, int32_t value) {
  if (block != nullptr && InBounds(value)) block->counter1 = value;
}

void SetCounterThird(CounterBlock* block, int32_t value) {
  if (block != nullptr && InBounds(value)) block->counter2 = value;
}

int32_t GetCounterFirst(const CounterBlock* block) { return block != nullptr ? block->counter0 : 0; }
int32_t GetCounterSecond(const CounterBlock* block) { return block != nullptr ? block->counter1 : 0; }
int32_t GetCounterThird(const CounterBlock* block) { return block != nullptr ? block->counter2 : 0; }

void ClearCounterBlock(CounterBlock* block) { SetCounterBlock(block, 0, 0, 0); }

// Can leave counters outside the bounds, so new amounts worked out by rules belong in the adders
// or the single setters.
void SetCounterBlock(CounterBlock* block, int32_t counter0, int32_t counter1, int32_t counter2) {
  if (block == nullptr) return;
  block->counter0 = counter0;
  block->counter1 = counter1;
  block->counter2 = counter2;
}

// -------------------------------------------------------------- comparison

bool AnyCounterExceeds(const CounterBlock* a, const CounterBlock* b) {
  if (a == nullptr || b == nullptr) return false;
  // Types 0..2 reach all three counters, so the crossed mapping does not affect the result as long
  // as both sides use it.
  for (int32_t type = 0; type < 3; ++type) {
    if (GetCounterByType(a, type) > GetCounterByType(b, type)) return true;
  }
  return false;
}

// ----------------------------------------------------------- serialisation

bool SerializeCounterBlock(CArchive* archive, CounterBlock* block) {
  if (archive == nullptr) return false;
  // The lambda works on a copy of the block, so a read that runs out halfway cannot leave new and
  // old counters mixed.
  return SerializeThroughCopy(*archive, block, [&](CounterBlock& moved) {
    archive->SerializeDword(&moved.counter0);
    // Counter 2 goes before counter 1. Putting them in field order would swap the two values when
    // existing data is read.
    archive->SerializeDword(&moved.counter2);
    archive->SerializeDword(&moved.counter1);
  });
}
