#pragma once
// CounterBlock: the three signed money-like counters that every influence
// and every officer holds, each kept within -999,999..999,999. The realm
// rules call it a Purse (amount k is counter k) and a price of three
// amounts a cost triple.
//
// Sections: the record, adders, purses, setters and getters, comparison,
// serialisation.
//
// Rules that pick a counter by type number use type 0 -> counter 0,
// type 1 -> counter 2, type 2 -> counter 1; the serialised block follows
// the same order (counter 0, counter 2, counter 1).

#include <cstddef>
#include <cstdint>

class CArchive;

struct CounterBlock {
  int32_t counter0;
  int32_t counter1;
  int32_t counter2;
};
static_assert(sizeof(CounterBlock) == 12);
static_assert(offsetof(CounterBlock, counter1) == 4);
static_assert(offsetof(CounterBlock, counter2) == 8);

inline constexpr uint32_t kCounterBlockBytes = 12;

using Purse = CounterBlock;

// ------------------------------------------------------------------ adders
// Each returns the counter's value afterwards (0 for a null block).
int32_t AddClampedCounterFirst(CounterBlock* block, int32_t amount);
int32_t AddClampedCounterSecond(CounterBlock* block, int32_t amount);
int32_t AddClampedCounterThird(CounterBlock* block, int32_t amount);
// Adds amounts.counter2 to counter 2, then amounts.counter1 to counter 1,
// then amounts.counter0 to counter 0.
void AddWithHistory(CounterBlock* block, const CounterBlock* amounts);
// Each counter becomes counter x factor in single precision, truncated
// toward zero, but only when the product lies inside the bounds.
void ScaleCounterBlock(CounterBlock* block, float factor);

// ------------------------------------------------------------------ purses
// The realm's names for the same adders: AddClampedMoney is the adder of
// amount 0 (AddClampedCounterFirst); AddPurseTo adds every amount of
// `source` to the same amount of `target`, and AddPurse every amount of a
// cost triple to `purse`, each by the clamped rule. A missing purse or
// triple changes nothing; the source is never changed.
int32_t AddClampedMoney(Purse* purse, int32_t amount);
void AddPurseTo(const Purse* source, Purse* target);
void AddPurse(const CounterBlock* cost, Purse* purse);
// Some amount of the purse lies below the same amount of the cost triple.
// A missing purse cannot pay anything and is short of every cost; a
// missing cost asks for nothing.
bool IsPurseShortOf(const Purse* purse, const CounterBlock* cost);

// --------------------------------------------------- setters and getters
// By type (0, 1, 2); the value is stored only inside the bounds, other
// types change nothing and read 0.
void SetCounterByType(CounterBlock* block, int32_t type, int32_t value);
int32_t GetCounterByType(const CounterBlock* block, int32_t type);
// Store a value inside the bounds, ignore any other.
void SetCounterFirst(CounterBlock* block, int32_t value);
void SetCounterSecond(CounterBlock* block, int32_t value);
void SetCounterThird(CounterBlock* block, int32_t value);
int32_t GetCounterFirst(const CounterBlock* block);
int32_t GetCounterSecond(const CounterBlock* block);
int32_t GetCounterThird(const CounterBlock* block);
void ClearCounterBlock(CounterBlock* block);
// Stores three values as given, without a test: used to put back a block
// that was read from elsewhere as a whole.
void SetCounterBlock(CounterBlock* block, int32_t counter0, int32_t counter1, int32_t counter2);

// -------------------------------------------------------------- comparison
// True when some counter of a is greater than the same counter of b; false
// when either block is missing.
bool AnyCounterExceeds(const CounterBlock* a, const CounterBlock* b);

// ----------------------------------------------------------- serialisation
// Moves the 12 bytes counter 0, counter 2, counter 1 in the archive's
// direction and byte order; false when the archive ran out (the block is
// then left as it was).
bool SerializeCounterBlock(CArchive* archive, CounterBlock* block);
