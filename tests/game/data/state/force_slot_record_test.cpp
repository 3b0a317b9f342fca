// Force slots: accessor bounds, the initialiser and the achievement mark.

#include "game/data/state/force_slot_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/data/state/achievement_hook.h"
#include "game/data/state/state_services.h"
#include "tests/support/scoped_services.h"

namespace {

// Namespace scope lets the free function below reach the list once it is installed as the
// achievement hook. The list outlives a single test, so the test that reads it clears it first.
std::vector<int32_t> g_forceSlotEvents;
void RecordForceSlotEvent(int32_t event) { g_forceSlotEvents.push_back(event); }

class ForceSlotTest : public ::testing::Test {
 protected:
  // The 0x5A fill comes first so that a field the initialiser skips still holds the pattern, and a
  // plain zero cannot pass for a cleared byte.
  void SetUp() override {
    std::memset(&table_, 0x5A, sizeof table_);
    InitForceSlots(&table_);
  }
  ForceSlotRecord* At(int32_t i) { return GetForceSlotRecord(&table_, i); }
  ForceSlotTable table_;
  ScopedServices<&GetStateServices, &InstallStateServices> services_;
};

TEST_F(ForceSlotTest, InitialiserSetsListsAndWordToNoneAndClearsTheBytes) {
  for (const ForceSlotRecord& record : table_.records) {
    for (int32_t i = 0; i < kForceSlotListCount; ++i) {
      EXPECT_EQ(record.officers[i], -1);
      EXPECT_EQ(record.values[i], -1);
    }
    EXPECT_EQ(record.word, -1);
    for (uint8_t byte : record.bytes) EXPECT_EQ(byte, 0);
  }
  EXPECT_EQ(GetForceSlotRecord(&table_, 40), nullptr);
}

// A row's expected value tells which way the call went: the value itself when accepted, 3 when the
// second set was refused, -1 when the element or the stored word reads as none.
struct SlotSetterCase {
  const char* name;
  void (*set)(ForceSlotRecord*, int32_t element, int32_t value);
  int32_t (*get)(const ForceSlotRecord*, int32_t element);
  int32_t element;
  int32_t value;
  int32_t expected;  // after a first set of 3
};

// The word has no elements; these two adapters drop that argument so the word can share one table
// with the officer and value lists.
void SetWord(ForceSlotRecord* r, int32_t, int32_t v) { SetForceSlotWord(r, v); }
int32_t GetWord(const ForceSlotRecord* r, int32_t) { return GetForceSlotWord(r); }

const SlotSetterCase kSlotSetters[] = {
    {"officer 2102", SetForceSlotOfficer, GetForceSlotOfficer, 8, 2102, 2102},
    {"officer -1", SetForceSlotOfficer, GetForceSlotOfficer, 0, -1, -1},
    {"officer 2103 ignored", SetForceSlotOfficer, GetForceSlotOfficer, 0, 2103, 3},
    {"officer element 9 ignored", SetForceSlotOfficer, GetForceSlotOfficer, 9, 4, -1},
    {"value 63", SetForceSlotValue, GetForceSlotValue, 2, 63, 63},
    {"value 64 ignored", SetForceSlotValue, GetForceSlotValue, 2, 64, 3},
    {"word 12", SetWord, GetWord, 0, 12, 12},
    {"word 13 ignored", SetWord, GetWord, 0, 13, 3},
    {"word -2 reads as none", SetWord, GetWord, 0, -2, -1},
};

TEST_F(ForceSlotTest, SettersKeepEveryValueInItsSet) {
  for (const SlotSetterCase& c : kSlotSetters) {
    SCOPED_TRACE(c.name);
    // 3 is valid for all three setters and differs from the initial -1. Without it, "officer -1"
    // would pass even if the setter did nothing.
    c.set(At(5), c.element, 3);
    c.set(At(5), c.element, c.value);
    EXPECT_EQ(c.get(At(5), c.element), c.expected);
    c.set(nullptr, c.element, c.value);
    EXPECT_EQ(c.get(nullptr, c.element), -1);
  }
}

// Reads the field itself, since the getter turns a stored -2 into -1 and would hide the
// difference. -32769 keeps the 3: cut to 16 bits it becomes 32767, which is above 12.
TEST_F(ForceSlotTest, TheWordSetterTestsOnlyTheUpperBound) {
  struct Case {
    int32_t value;
    int16_t stored;  // after a first set of 3
  };
  const Case cases[] = {{12, 12}, {13, 3}, {-1, -1}, {-2, -2}, {-32768, -32768}, {-32769, 3}};
  for (const Case& c : cases) {
    SetForceSlotWord(At(5), 3);
    SetForceSlotWord(At(5), c.value);
    EXPECT_EQ(At(5)->word, c.stored) << c.value;
  }
}

TEST_F(ForceSlotTest, MarkingAchievedReportsEvent13AndSetsTheThirdByte) {
  g_forceSlotEvents.clear();
  services_->achievement = RecordForceSlotEvent;
  EXPECT_EQ(GetForceSlotAchieved(At(12)), 0);
  MarkForceSlotAchieved(At(12));
  // A null record must report nothing either, so two calls leave a single 13 in the list.
  MarkForceSlotAchieved(nullptr);
  EXPECT_EQ(g_forceSlotEvents, std::vector<int32_t>{13});
  EXPECT_EQ(GetForceSlotAchieved(At(12)), 1);
  EXPECT_EQ(At(12)->bytes[2], 1);
  EXPECT_EQ(At(12)->bytes[1], 0);
  EXPECT_EQ(GetForceSlotAchieved(At(11)), 0);
}

}  // namespace
