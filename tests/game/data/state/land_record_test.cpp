// Lands: accessor bounds, the adjustment's clamped adder and the
// conversions from and to a scenario's land table.

#include "game/data/state/land_record.h"

#include <gtest/gtest.h>

#include "game/data/state/scenario_source_tables.h"

namespace {

// Fixture holding a land table by value, with each record initialised, so lands start without
// ruler and states.
class LandTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (LandRecord& land : table_.records) InitLandRecord(&land);
  }
  LandRecord* At(int32_t i) { return GetLandRecord(&table_, i); }
  LandTable table_{};
};

struct LandSetterCase {
  const char* name;
  void (*set)(LandRecord*, int32_t);
  // Getter and setter are plain function pointers. The state accessors also take an index, so
  // captureless lambdas fix that index to give them the same shape.
  int32_t (*get)(const LandRecord*);
  int32_t value;
  int32_t expected;  // after a first set of 5
};

// Most bounds are one-sided. A ruler is stored if it fits 16 signed bits, an adjustment from -128
// to 29 and a state from -128 to 15; outside these the earlier 5 stays. Reading a negative state
// through GetLandState gives -1, so the rows that look at the stored bits use GetLandByte.
const LandSetterCase kLandSetters[] = {
    {"ruler 2102", SetLandRuler, GetLandRuler, 2102, 2102},
    {"ruler -1", SetLandRuler, GetLandRuler, -1, -1},
    {"ruler 2103 stored", SetLandRuler, GetLandRuler, 2103, 2103},
    {"ruler -7 stored", SetLandRuler, GetLandRuler, -7, -7},
    {"ruler -32768 stored", SetLandRuler, GetLandRuler, -32768, -32768},
    {"ruler 32768 ignored", SetLandRuler, GetLandRuler, 32768, 5},
    {"adjustment 29", SetLandAdjustment, GetLandAdjustment, 29, 29},
    {"adjustment -30", SetLandAdjustment, GetLandAdjustment, -30, -30},
    {"adjustment 30 ignored", SetLandAdjustment, GetLandAdjustment, 30, 5},
    {"adjustment -31 stored", SetLandAdjustment, GetLandAdjustment, -31, -31},
    {"adjustment -128 stored", SetLandAdjustment, GetLandAdjustment, -128, -128},
    {"adjustment -129 ignored", SetLandAdjustment, GetLandAdjustment, -129, 5},
    {"trailing byte", SetLandTrailingByte, GetLandTrailingByte, 200, 200},
    {"state 0 = 15", [](LandRecord* r, int32_t v) { SetLandState(r, 0, v); },
     [](const LandRecord* r) { return GetLandState(r, 0); }, 15, 15},
    {"state 1 = -1 (none)", [](LandRecord* r, int32_t v) { SetLandState(r, 1, v); },
     [](const LandRecord* r) { return GetLandState(r, 1); }, -1, -1},
    {"state 16 ignored", [](LandRecord* r, int32_t v) { SetLandState(r, 1, v); },
     [](const LandRecord* r) { return GetLandState(r, 1); }, 16, 5},
    {"state -2 stored as byte 254", [](LandRecord* r, int32_t v) { SetLandState(r, 0, v); },
     [](const LandRecord* r) { return GetLandByte(r, 0); }, -2, 254},
    {"state -128 stored as byte 128", [](LandRecord* r, int32_t v) { SetLandState(r, 1, v); },
     [](const LandRecord* r) { return GetLandByte(r, 1); }, -128, 128},
    {"state -129 ignored", [](LandRecord* r, int32_t v) { SetLandState(r, 1, v); },
     [](const LandRecord* r) { return GetLandByte(r, 1); }, -129, 5},
    {"state -2 reads as none", [](LandRecord* r, int32_t v) { SetLandState(r, 0, v); },
     [](const LandRecord* r) { return GetLandState(r, 0); }, -2, -1},
};

TEST_F(LandTableTest, SettersKeepEveryFieldInItsSet) {
  for (const LandSetterCase& c : kLandSetters) {
    SCOPED_TRACE(c.name);
    // 5 is valid for each setter, so a result of 5 means that the second value was ignored.
    c.set(At(7), 5);
    c.set(At(7), c.value);
    EXPECT_EQ(c.get(At(7)), c.expected);
    c.set(nullptr, c.value);
    // With a null land the adjustment and the trailing byte read 0, as 0 is their neutral value,
    // and the ruler and states read -1. Comparing the function pointers picks the right answer.
    EXPECT_EQ(c.get(nullptr), c.get == GetLandAdjustment || c.get == GetLandTrailingByte ? 0 : -1);
  }
  EXPECT_EQ(GetLandRecord(&table_, 24), nullptr);
  EXPECT_EQ(GetLandRecord(&table_, -1), nullptr);
}

TEST_F(LandTableTest, LandBytesAndTheAdjustmentAdder) {
  SetLandState(At(0), 0, 7);
  SetLandAdjustment(At(0), -2);
  SetLandTrailingByte(At(0), 9);
  // Bytes 0 and 1 are the states, 2 the adjustment and 3 the trailing byte. The unset state 1
  // shows as 255 and the adjustment -2 as 254, since the bytes are read unsigned.
  const int32_t expected[6] = {7, 255, 254, 9, 0, 0};
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(GetLandByte(At(0), i), expected[i]) << i;
  EXPECT_EQ(GetLandByte(At(0), 6), -1);
  EXPECT_EQ(GetLandByte(At(0), -1), -1);
  // The adder clamps on both sides: -2 + 100 = 98 is held at 29, and then 29 - 100 = -71 is held
  // at -30, although the setter itself would store lower values.
  EXPECT_EQ(AddLandAdjustment(At(0), 100), 29);
  EXPECT_EQ(AddLandAdjustment(At(0), -100), -30);
  ClearLandAdjustment(At(0));
  EXPECT_EQ(GetLandAdjustment(At(0)), 0);
  EXPECT_EQ(AddLandAdjustment(nullptr, 1), 0);
}

TEST_F(LandTableTest, ScenarioConversionsCopyTheRulerAndBoundTheStates) {
  ScenarioLandTable scenario{};
  scenario.records[1] = {2102, {3, 16}};
  scenario.records[2] = {2103, {255, 0}};  // unchecked words from a file
  scenario.records[5].rulingOfficer = -1;
  // Earlier contents show what loading leaves alone: state 0 is kept when the scenario's byte is
  // invalid, while the adjustment goes back to 0.
  SetLandState(At(2), 0, 9);
  SetLandAdjustment(At(2), 12);
  InitLandTable(&table_, &scenario);
  EXPECT_EQ(GetLandRuler(At(1)), 2102);
  EXPECT_EQ(GetLandState(At(1), 0), 3);
  EXPECT_EQ(GetLandState(At(1), 1), -1);  // 16 is no state: the land keeps none
  EXPECT_EQ(GetLandRuler(At(2)), 2103);  // copied as it is
  // The scenario byte 255 is no state, so the 9 set before the load is still there.
  EXPECT_EQ(GetLandState(At(2), 0), 9);
  EXPECT_EQ(GetLandState(At(2), 1), 0);
  EXPECT_EQ(GetLandAdjustment(At(2)), 0);

  // The target starts zeroed, so a field that reads 0 after storing was either skipped or really
  // 0. Storing is stricter than loading: the live 2103 that was copied in is not written out.
  ScenarioLandTable back{};
  back.records[3].rulingOfficer = 77;
  At(3)->rulingOfficer = 3000;  // not an id: the scenario keeps its word
  StoreLandTable(&table_, &back);
  EXPECT_EQ(back.records[1].rulingOfficer, 2102);
  EXPECT_EQ(back.records[1].stateBytes[0], 3);
  EXPECT_EQ(back.records[1].stateBytes[1], 0);  // none is not stored
  EXPECT_EQ(back.records[3].rulingOfficer, 77);
  EXPECT_EQ(back.records[2].rulingOfficer, 0);  // 2103 is no id: not stored
  // -1 is a legal ruler meaning none, so it is written over the 0.
  EXPECT_EQ(back.records[5].rulingOfficer, -1);
}

}  // namespace
