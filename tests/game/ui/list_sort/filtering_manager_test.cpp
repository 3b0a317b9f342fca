// The filtering manager's pass rule and the slot's parameter clamp.

#include "game/ui/list_sort/filtering_manager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Each predicate records its calls so a test can see which slots asked.
std::vector<int32_t> g_filterCalls;
// Writes 0 to the call log, while AcceptAll writes 1 and RejectAll 2, so the log names the
// predicates asked and their order. The parameter shifts the parity: with 0, item 4 passes and
// item 3 does not.
bool AcceptEven(int32_t item, int32_t parameter) {
  g_filterCalls.push_back(0);
  return ((item + parameter) & 1) == 0;
}
bool AcceptAll(int32_t, int32_t) {
  g_filterCalls.push_back(1);
  return true;
}
bool RejectAll(int32_t, int32_t) {
  g_filterCalls.push_back(2);
  return false;
}

// A slot refuses when its predicate's answer equals rejectValue: 0 drops what the predicate turns
// down, 1 drops what it accepts.
struct SlotSpec {
  FilterPredicate predicate;
  bool enabled;
  uint8_t rejectValue;
};

struct TestCase {
  const char* name;
  std::vector<SlotSpec> slots;
  int32_t item;
  bool passes;
  std::vector<int32_t> calls;
};

// A null predicate refuses before the enabled flag counts: in the last case that slot is disabled,
// the item still fails, and the log holds only the 1 of the slot before it.
TEST(FilteringManagerTest, PassRuleVisitsTheSlotsInOrderUpToTheFirstRefusal) {
  const TestCase cases[] = {
      {"no configured slot passes everything", {}, 3, true, {}},
      {"all slots agree", {{&AcceptEven, true, 0}, {&AcceptAll, true, 0}}, 4, true, {0, 1}},
      {"first refusal ends the test", {{&AcceptEven, true, 0}, {&AcceptAll, true, 0}}, 3, false, {0}},
      {"a disabled slot is not asked", {{&RejectAll, false, 0}, {&AcceptEven, true, 0}}, 5, false, {0}},
      {"an inverted slot drops what its predicate accepts", {{&AcceptAll, true, 1}}, 1, false, {1}},
      {"an inverted slot keeps what its predicate refuses", {{&RejectAll, true, 1}}, 1, true, {2}},
      {"a slot without predicate refuses", {{nullptr, true, 0}}, 1, false, {}},
      {"even a disabled slot without predicate refuses", {{&AcceptAll, true, 0}, {nullptr, false, 0}}, 1, false,
       {1}},
  };
  for (const TestCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CFilter> slots;
    slots.reserve(c.slots.size());
    CFilteringManagerBase manager;
    for (const SlotSpec& s : c.slots) {
      slots.emplace_back(s.predicate, 0, 5, false);
      slots.back().enabled = s.enabled;
      slots.back().rejectValue = s.rejectValue;
    }
    // The pointers are taken in a second loop, once the vector has its final size, because growth
    // could move the slots.
    for (size_t i = 0; i < slots.size(); ++i) manager.filters[i] = &slots[i];
    manager.filterCount = static_cast<uint8_t>(slots.size());
    g_filterCalls.clear();
    EXPECT_EQ(manager.Test(c.item), c.passes);
    EXPECT_EQ(g_filterCalls, c.calls);
  }
}

TEST(FilteringManagerTest, OnlyConfiguredSlotsAreTestedAndTheirCountIsBounded) {
  CFilter accept(&AcceptAll, 0, 0, false);
  accept.enabled = true;
  CFilter reject(&RejectAll, 0, 0, false);
  reject.enabled = true;
  CFilteringManagerBase manager;
  manager.filters[0] = &accept;
  manager.filters[1] = &reject;  // present but not counted
  manager.filterCount = 1;
  EXPECT_TRUE(manager.Test(0));
  // A count past the slot array visits the 16 slots only; the unset ones
  // refuse like slots without predicate.
  manager.filterCount = 200;
  // Slot 1 now accepts, so the refusal can only come from the empty slots 2 to 15 that a count of
  // 200 brings in.
  manager.filters[1] = &accept;
  EXPECT_FALSE(manager.Test(0));
}

struct ClampCase {
  int32_t minimum, maximum, value, expected;
};

// The order of the two clamps matters only for a reversed range: with 5..2, value 0 is raised to 5
// and then lowered to 2, so both inputs end at the maximum.
TEST(FilteringManagerTest, ParametersAreRaisedToTheMinimumThenLoweredToTheMaximum) {
  const ClampCase cases[] = {
      {-1, 7, 15, 7}, {-1, 7, -5, -1}, {-1, 7, 3, 3}, {5, 2, 0, 2}, {5, 2, 9, 2},
  };
  for (const ClampCase& c : cases) {
    CFilter slot(&AcceptAll, c.minimum, c.maximum, false);
    EXPECT_EQ(slot.parameter, c.minimum);
    slot.SetParameter(c.value);
    EXPECT_EQ(slot.parameter, c.expected) << c.minimum << ".." << c.maximum << " <- " << c.value;
  }
  CFilter slot(&AcceptAll, 0, 23, false);
  CFilteringManagerBase manager;
  manager.filters[2] = &slot;
  manager.SetFilterParam(2, 30);
  EXPECT_EQ(slot.parameter, 23);
  // An index outside 0 to 15 or on an empty slot is ignored, and the 23 stored before stays.
  manager.SetFilterParam(16, 4);  // no such slot
  manager.SetFilterParam(-1, 4);
  manager.SetFilterParam(3, 4);  // null slot
  EXPECT_EQ(slot.parameter, 23);
}

TEST(FilteringManagerTest, NewSlotsStartDisabledAndEmptySlotsAreFixed) {
  CFilter configured(&AcceptAll, -1, 23, false);
  EXPECT_FALSE(configured.enabled);
  EXPECT_FALSE(configured.fixed);
  EXPECT_EQ(configured.rejectValue, 0);
  EXPECT_EQ(configured.maximum, 23);
  // An empty slot is fixed, so the steppers refuse it.
  const CFilter empty;
  EXPECT_EQ(empty.predicate, nullptr);
  EXPECT_TRUE(empty.fixed);
}

}  // namespace
