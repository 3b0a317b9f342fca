// The armour selection's own rules: the list's part category that outlives
// the list, the colour steps over the five parts, the cancel that goes
// back to the backup only after a change, and the camera targets.

#include "game/realm/screens/select_protector_win.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "game/data/state/edit_officer_record.h"

namespace {

class ProtectorCategoryTest : public ::testing::Test {
 protected:
  void TearDown() override { SetProtectorCategory(kArmourAllParts); }
};

TEST_F(ProtectorCategoryTest, StartsOnAllPartsAndKeepsWhatTheLastListLeft) {
  EXPECT_EQ(GetProtectorCategory(), kArmourAllParts);
  SetProtectorCategory(2);
  EXPECT_EQ(GetProtectorCategory(), 2) << "the next list opens here";
  SetProtectorCategory(6);
  SetProtectorCategory(-1);
  EXPECT_EQ(GetProtectorCategory(), 2);
}

TEST_F(ProtectorCategoryTest, StepsWrapBetweenTheEndsOnlyOnAFreshPress) {
  struct Case {
    int32_t from;
    bool up;
    bool fresh;
    int32_t to;
    bool changed;
  };
  const Case cases[] = {{2, true, false, 3, true},  {2, false, false, 1, true}, {5, true, false, 5, false},
                        {5, true, true, 0, true},   {0, false, false, 0, false}, {0, false, true, 5, true},
                        {4, true, false, 5, true}};
  for (const Case& c : cases) {
    SetProtectorCategory(c.from);
    EXPECT_EQ(StepProtectorCategory(c.up, c.fresh), c.changed) << c.from << (c.up ? " up" : " down");
    EXPECT_EQ(GetProtectorCategory(), c.to) << c.from << (c.up ? " up" : " down");
  }
}

TEST(ArmourColour, APartStepsItsOwnByteAndAllPartsShareOneColour) {
  EditOfficerData officer{};
  const int32_t bytes[] = {51, 52, 54, 53, 55};
  auto* raw = reinterpret_cast<uint8_t*>(&officer);
  for (int32_t part = 0; part < kArmourPartCount; ++part) raw[bytes[part]] = static_cast<uint8_t>(part);

  int32_t common = 0;
  ASSERT_TRUE(StepArmourColour(&officer, 2, 1, &common));
  EXPECT_EQ(raw[54], 3) << "part 2 is byte 54";
  EXPECT_EQ(raw[53], 3) << "part 3 untouched";
  ASSERT_TRUE(StepArmourColour(&officer, 0, -1, &common));
  EXPECT_EQ(GetArmourPartColour(&officer, 0), 7) << "below 0 wraps to 7";

  common = 7;
  ASSERT_TRUE(StepArmourColour(&officer, kArmourAllParts, 1, &common));
  EXPECT_EQ(common, 0) << "above 7 wraps to 0";
  for (int32_t part = 0; part < kArmourPartCount; ++part) EXPECT_EQ(GetArmourPartColour(&officer, part), 0);
  ASSERT_TRUE(StepArmourColour(&officer, kArmourAllParts, -1, &common));
  for (int32_t part = 0; part < kArmourPartCount; ++part) EXPECT_EQ(GetArmourPartColour(&officer, part), 7);

  EXPECT_FALSE(StepArmourColour(&officer, 6, 1, &common));
  EXPECT_FALSE(StepArmourColour(nullptr, 0, 1, &common));
  EXPECT_FALSE(StepArmourColour(&officer, kArmourAllParts, 1, nullptr));
  EXPECT_EQ(GetArmourPartColour(&officer, 5), -1);
  EXPECT_EQ(WrapArmourColour(3, -19), 0);
  EXPECT_EQ(WrapArmourColour(INT32_MAX, 1), 0);
}

TEST(ArmourBackup, CancelRestoresOnlyAfterAChange) {
  EditOfficerData backup{};
  backup.flags = 1;
  backup.appearanceBytes[5] = 4;
  EditOfficerData work = backup;
  EXPECT_FALSE(RestoreArmourBackup(&work, &backup)) << "no change: the work copy stays";
  int32_t common = 0;
  StepArmourColour(&work, kArmourAllParts, 3, &common);
  ASSERT_NE(std::memcmp(&work, &backup, sizeof(work)), 0);
  EXPECT_TRUE(RestoreArmourBackup(&work, &backup));
  EXPECT_EQ(std::memcmp(&work, &backup, sizeof(work)), 0);
  EXPECT_FALSE(RestoreArmourBackup(nullptr, &backup));
  EXPECT_FALSE(RestoreArmourBackup(&work, nullptr));
}

TEST(ProtectorCameraTargets, ButtonsAndCategoriesShowTheirPart) {
  const struct {
    int32_t code;
    int32_t target;
  } buttons[] = {{48, 10}, {49, 10}, {50, 11}, {53, 12}, {54, 13}, {57, 14}, {58, 8}, {47, 8}, {-1, 8}};
  for (const auto& c : buttons) EXPECT_EQ(GetProtectorButtonTarget(c.code), c.target) << c.code;
  const struct {
    int32_t category;
    int32_t target;
  } categories[] = {{0, 10}, {4, 14}, {5, 1}, {-1, 1}};
  for (const auto& c : categories) EXPECT_EQ(GetProtectorCategoryTarget(c.category), c.target) << c.category;
}

TEST(ProtectorCameraTargets, DefaultsAndTheGenderTables) {
  ProtectorCameraTargets targets;
  std::memset(&targets, 0x5a, sizeof(targets));
  ResetProtectorCameraTargets(&targets);
  const ProtectorCameraTarget* record = GetProtectorItemSlot(&targets, 0, 14);
  ASSERT_NE(record, nullptr);
  const float expected[8] = {0, 0, 0, 0, 1000.0f, 1500.0f, 400.0f, 30.0f};
  for (int32_t i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(record->values[i], expected[i]) << i;
  for (int32_t word : record->words) EXPECT_EQ(word, -1);
  EXPECT_EQ(GetProtectorItemSlot(&targets, 0, 3), &targets.records[0][3]);
  EXPECT_EQ(GetProtectorItemSlot(&targets, 1, 3), &targets.records[1][3]);
  EXPECT_EQ(GetProtectorItemSlot(&targets, 7, 3), &targets.records[1][3]) << "any gender byte but 0";
  EXPECT_EQ(GetProtectorItemSlot(&targets, 0, 15), nullptr);
  EXPECT_EQ(GetProtectorItemSlot(&targets, 0, -1), nullptr);
  EXPECT_EQ(GetProtectorItemSlot(nullptr, 0, 1), nullptr);
}

}  // namespace
