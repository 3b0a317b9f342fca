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

namespace {

TEST(ProtectorModelChange, TheCopyGoesToTheFollowingSlotUntilTheTableEnds) {
  EXPECT_EQ(GetProtectorCopySlot(0), 1);
  EXPECT_EQ(GetProtectorCopySlot(1198), 1199);
  EXPECT_EQ(GetProtectorCopySlot(1199), 1158) << "no slot 1,200 to copy into";
  // No officer to copy: the caller gets no slot rather than one it would
  // fill from outside the table.
  EXPECT_EQ(GetProtectorCopySlot(1200), -1);
  EXPECT_EQ(GetProtectorCopySlot(5000), -1);
  EXPECT_EQ(GetProtectorCopySlot(-1), -1);
}

TEST(ProtectorModelChange, EndsNoSoonerThanEightTicksAndOnlyOnceTheLoaderIsIdle) {
  uint8_t pending = 1;
  int32_t counter = 0;
  int32_t frames = 0;
  while (!StepProtectorModelWait(&pending, &counter, 2, true)) ++frames;
  EXPECT_EQ(frames, 3) << "at two ticks a frame the fourth frame reaches 8";
  EXPECT_EQ(pending, 0);
  EXPECT_EQ(counter, 0);

  pending = 1;
  counter = 0;
  for (int32_t i = 0; i < 20; ++i) EXPECT_FALSE(StepProtectorModelWait(&pending, &counter, 1, false));
  EXPECT_EQ(pending, 1) << "a busy loader keeps the change pending";
  EXPECT_EQ(counter, 8) << "the counter stops at the delay";
  EXPECT_TRUE(StepProtectorModelWait(&pending, &counter, 1, true));

  EXPECT_FALSE(StepProtectorModelWait(&pending, &counter, 8, true)) << "nothing pending";
  EXPECT_FALSE(StepProtectorModelWait(nullptr, &counter, 8, true));
  EXPECT_FALSE(StepProtectorModelWait(&pending, nullptr, 8, true));
}

TEST(ProtectorEntranceInput, ButtonsGiveTheirItemAndTheCompletionBitFocusesTheLastButton) {
  constexpr uint32_t kDecide = 0x200000u;
  struct Case {
    const char* what;
    int32_t focused;
    uint32_t trigger;
    uint32_t repeat;
    bool pending;
    bool lock;
    int32_t code;
    int32_t item;
    bool focusCompletion;
    bool sound;
  };
  const Case cases[] = {
      {"decide on a part", 2, kDecide, 0, false, false, 1, 50, false, true},
      {"decide wins over a move", 0, kDecide | 0x10u, 0, false, false, 1, 48, false, true},
      {"up repeated", 4, 0, 0x10u, false, false, 13, 52, false, false},
      {"down pressed", 9, 0x40u, 0, false, false, 14, 57, false, false},
      {"completion decides", 10, kDecide, 0, false, false, 1, 58, false, true},
      {"completion refused while a change is pending", 10, kDecide, 0, true, false, 0, -1, false, false},
      {"completion bit from a part", 3, 0x08u, 0, false, false, 0, -1, true, true},
      {"completion bit repeated only", 3, 0, 0x08u, false, false, 0, -1, false, false},
      {"completion bit on the completion button", 10, 0x08u, 0, false, false, 0, -1, false, false},
      {"completion bit while locked", 3, 0x08u, 0, false, true, 0, -1, false, false},
      {"completion bit while pending", 3, 0x08u, 0, true, false, 0, -1, false, false},
      {"no button focused", -1, kDecide | 0x10u, 0, false, false, 0, -1, false, false},
      {"no button, completion bit", 11, 0x08u, 0, false, false, 0, -1, true, true},
  };
  for (const Case& c : cases) {
    const ProtectorEntranceOutcome out =
        DecideProtectorEntranceInput(c.focused, c.trigger, c.repeat, kDecide, c.pending, c.lock);
    EXPECT_EQ(out.resultCode, c.code) << c.what;
    EXPECT_EQ(out.item, c.item) << c.what;
    EXPECT_EQ(out.refreshTexture, c.code != 0) << c.what;
    EXPECT_EQ(out.focusCompletion, c.focusCompletion) << c.what;
    EXPECT_EQ(out.playDecide, c.sound) << c.what;
  }
}

}  // namespace
