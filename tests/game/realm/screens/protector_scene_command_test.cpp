// The armour selection's scene commands: the key table of the view
// targets, command 3 alternating between a key's part and the whole
// officer, commands 13 and 14 only while it shows a part, the list's start
// and the finished selection over the edit work slots, the release, and
// the key consumed by every call.

#include "game/realm/screens/protector_scene_command.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/app/game_system.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/realm/screens/residence_scene_ops.h"
#include "game/realm/screens/select_protector_win.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/game/app/idle_frame.h"

namespace protector_scene_command_test {

// These tests drive ProtectorSceneCommand on a frame whose operations are replaced by lambdas
// writing into g_log, so a test reads back which operations ran and with what arguments. The
// fixture starts each test from a fresh log, and Run sets the key, issues one command and checks
// that the key is gone. The frame keeps its state between calls, so a test can chain commands.
// Slot copies are followed in real edit table records, told apart by one marked word. Two plain
// tests cover the key and slot functions without a frame.
struct Log {
  std::vector<const void*> targets;
  int32_t deletes = 0;
  int32_t purges = 0;
  int32_t releases = 0;
  int32_t refreshes = 0;
  int32_t userCalls = 0;
  std::vector<int32_t> sceneModes;
  std::vector<std::pair<int32_t, int32_t>> slotRefreshes;
  std::vector<int32_t> stores;
  // The answer editSlotOfMasterRow gives for the player's row. A test sets -1 to play a player
  // without an edit slot, and the next SetUp puts 3 back.
  int32_t editSlot = 3;
};
Log g_log;

class ProtectorSceneCommandTest : public EditWorkFixture {
 protected:
  // The base fixture is set up first, because the slot tests write into edit table records. The
  // scene operations and the current frame are registered by address and point at members of this
  // object, so TearDown has to withdraw them.
  void SetUp() override {
    EditWorkFixture::SetUp();
    g_log = Log{};
    scene_.showCameraTarget = [](const void* record) { g_log.targets.push_back(record); };
    scene_.deletePreviewActor = [] { ++g_log.deletes; };
    scene_.purgeCharaRscSlots = [] { ++g_log.purges; };
    InstallResidenceSceneOps(&scene_);
    ResetProtectorCameraTargets(&entrance_.targets);
    frame_.entrance = &entrance_;
    frame_.list = &list_;
    frame_.gender = 1;
    frame_.ops.refreshSlotRecord = [] { ++g_log.refreshes; };
    frame_.ops.playerMasterRow = [] { return 77; };
    // Only row 77, the one playerMasterRow returns, finds a slot. A command looking up any other
    // row would get -1, and the finish test would see no stored record.
    frame_.ops.editSlotOfMasterRow = [](int32_t row) { return row == 77 ? g_log.editSlot : -1; };
    frame_.ops.refreshEditSlot = [](int32_t slot, int32_t source) { g_log.slotRefreshes.push_back({slot, source}); };
    frame_.ops.storeEditRecord = [](int32_t slot) { g_log.stores.push_back(slot); };
    frame_.ops.setSceneMode = [](int32_t mode) { g_log.sceneModes.push_back(mode); };
    frame_.ops.releaseSceneView = [] { ++g_log.releases; };
    GetGameSystem()->currentFrame.store(&screen_);
  }
  // Clears both global pointers into this fixture before the base class tears down its own state,
  // so nothing keeps the address of a destroyed member.
  void TearDown() override {
    GetGameSystem()->currentFrame.store(nullptr);
    InstallResidenceSceneOps(nullptr);
    EditWorkFixture::TearDown();
  }

  // Gender 1 here has to match frame_.gender from SetUp, or the expected addresses would come from
  // the other part of the table.
  const void* Target(int32_t item) const { return GetProtectorItemSlot(&entrance_.targets, 1, item); }
  // A slot told apart by its first appearance word.
  static void Mark(int32_t slot, int16_t mark) { GetEditTableOfficer(slot)->data.appearanceWords[0] = mark; }
  static int16_t MarkOf(int32_t slot) { return GetEditTableOfficer(slot)->data.appearanceWords[0]; }

  void Run(int32_t command, int32_t key) {
    frame_.pendingKey = key;
    ProtectorSceneCommand(&frame_, command);
    EXPECT_EQ(frame_.pendingKey, kProtectorNoKey) << "every call consumes the key";
  }

  ResidenceSceneOps scene_;
  CSelectProtectorEntrance entrance_;
  CSelectProtectorEntrance list_;
  ProtectorSceneFrame frame_;
  IdleFrame screen_;
};

TEST(ProtectorSceneKeys, EachPairOfDigitsNamesAPartAndTheColonItsOwnItem) {
  struct Case {
    int32_t key;
    int32_t item;
  };
  // Two digits share an item: '4' and '5' are digits 4 and 5, both halve to 2, and 10 + 2 gives
  // 12. The ':' follows '9' and the '/' precedes '0' in ASCII, so they test both edges of the
  // digit range. 100 and 200 are merely the caller's own item and fallback, handed back unchanged.
  const Case cases[] = {{'0', 10}, {'1', 10}, {'2', 11}, {'3', 11}, {'4', 12}, {'5', 12}, {'6', 13},
                        {'7', 13}, {'8', 14}, {'9', 14}, {':', 100}, {'a', 200}, {'/', 200}, {-1, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(GetProtectorKeyItem(c.key, 100, 200), c.item);
  }
}

TEST(ProtectorSceneKeys, TheSelectionMovesToThePreviousWorkSlotWithinItsRange) {
  struct Case {
    int32_t slot;
    int32_t previous;
  };
  // From 1159 to 1200 the result is one less. 1158 wraps round to 1199, and values far outside,
  // such as 0 and 5000, also land on 1199.
  const Case cases[] = {{1159, 1158}, {1199, 1198}, {1200, 1199}, {1158, 1199}, {0, 1199}, {5000, 1199}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    EXPECT_EQ(GetProtectorPreviousSlot(c.slot), c.previous);
  }
}

TEST_F(ProtectorSceneCommandTest, CommandThreeAlternatesBetweenTheKeysPartAndTheWholeOfficer) {
  struct Step {
    int32_t key;
    int32_t item;
    uint8_t toggle;
  };
  // The order matters, because the toggle carries over from step to step. At 0 the key's part is
  // shown and the toggle becomes 1; at 1 the whole officer is shown whatever the key, so '9' does
  // not reach part 14. The 'x' names no part and shows the whole officer, yet still flips the
  // toggle.
  const Step steps[] = {{'4', 12, 1}, {'4', kProtectorViewWhole, 0}, {'x', kProtectorViewWhole, 1},
                        {'9', kProtectorViewWhole, 0}, {'0', 10, 1}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.key);
    g_log.targets.clear();
    Run(3, s.key);
    EXPECT_EQ(frame_.viewTarget, s.item);
    ASSERT_EQ(g_log.targets.size(), 1u);
    EXPECT_EQ(g_log.targets[0], Target(s.item)) << "from the entrance's table of the frame's gender";
    EXPECT_EQ(frame_.toggle, s.toggle);
  }
}

TEST_F(ProtectorSceneCommandTest, CommandsThirteenAndFourteenMoveTheViewOnlyWhileAPartIsShown) {
  struct Case {
    uint8_t toggle;
    int32_t key;
    int32_t item;
  };
  // With the toggle at 0 even a valid '2' moves nothing. At 1, digits pick their part and ':' the
  // whole officer, while 'q' and the missing key leave the view alone, unlike command 3, which
  // falls back to the whole officer.
  const Case cases[] = {{0, '2', kProtectorNoView}, {1, '2', 11}, {1, '7', 13}, {1, ':', kProtectorViewWhole},
                        {1, 'q', kProtectorNoView}, {1, kProtectorNoKey, kProtectorNoView}};
  for (const int32_t command : {13, 14}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << command << " " << c.key << " toggle " << int{c.toggle});
      frame_.toggle = c.toggle;
      // Reset for each case, so an ignored key is seen as kProtectorNoView and not as the item
      // left by the case before.
      frame_.viewTarget = kProtectorNoView;
      g_log.targets.clear();
      Run(command, c.key);
      EXPECT_EQ(frame_.viewTarget, c.item);
      EXPECT_EQ(g_log.targets.size(), c.item == kProtectorNoView ? 0u : 1u);
      EXPECT_EQ(frame_.toggle, c.toggle) << "only command 3 flips the toggle";
    }
  }
}

TEST_F(ProtectorSceneCommandTest, CommandOneStartsTheListWithABackupOfTheWorkSlot) {
  frame_.slot = 1160;
  // Set to 1 so that the later check for 0 shows the command clearing it, and the marks 41 and 0
  // differ so that the backup copy is visible.
  frame_.toggle = 1;
  Mark(1160, 41);
  Mark(kArmourBackupSlot, 0);
  Run(1, '5');
  EXPECT_EQ(frame_.started, 1);
  EXPECT_EQ(entrance_.state, 2) << "the entrance set aside";
  EXPECT_EQ(frame_.viewTarget, kProtectorViewList);
  EXPECT_EQ(g_log.sceneModes, std::vector<int32_t>{kProtectorListSceneMode});
  EXPECT_EQ(frame_.toggle, 0);
  EXPECT_EQ(MarkOf(kArmourBackupSlot), 41);
  EXPECT_EQ(screen_.messageOwnerId, kProtectorListMessageOwner);
  EXPECT_EQ(frame_.done, 0);
  EXPECT_EQ(g_log.deletes, 0);
}

TEST_F(ProtectorSceneCommandTest, TheColonFinishesTheSelectionThroughThePlayersEditSlot) {
  frame_.slot = 1160;
  // Three different marks expose the order of the copies. Edit slot 3 goes over 1160 first, then
  // 1160 over 1159, so both end at 7; the reverse order would leave 2 in 1159.
  Mark(3, 7);
  Mark(1159, 1);
  Mark(1160, 2);
  Run(1, ':');
  EXPECT_EQ(g_log.refreshes, 1);
  EXPECT_EQ(g_log.deletes, 1);
  EXPECT_EQ(MarkOf(1160), 7) << "edit slot e over slot s";
  EXPECT_EQ(MarkOf(1159), 7) << "slot s over slot d";
  EXPECT_EQ(g_log.slotRefreshes, (std::vector<std::pair<int32_t, int32_t>>{{1159, 3}}));
  EXPECT_EQ(g_log.stores, std::vector<int32_t>{3});
  EXPECT_EQ(frame_.masterRow, 77);
  // The officer number follows the destination slot, not the starting one: 1159 + 850 = 2009.
  EXPECT_EQ(frame_.officer, 1159 + 850);
  EXPECT_EQ(frame_.done, 1);
  EXPECT_EQ(frame_.started, 0);
}

TEST_F(ProtectorSceneCommandTest, WithoutAnEditSlotTheFinishWritesNoEditRecord) {
  // With no edit slot the first copy is skipped, so the starting slot keeps its 5, while the copy
  // into the previous slot still takes place and replaces the 6.
  g_log.editSlot = -1;
  frame_.slot = kProtectorSceneFirstSlot;
  Mark(kProtectorSceneFirstSlot, 5);
  Mark(kProtectorSceneLastSlot, 6);
  Run(1, ':');
  EXPECT_TRUE(g_log.slotRefreshes.empty());
  EXPECT_TRUE(g_log.stores.empty());
  EXPECT_EQ(MarkOf(kProtectorSceneFirstSlot), 5);
  EXPECT_EQ(MarkOf(kProtectorSceneLastSlot), 5) << "the first work slot moves on to the last";
  EXPECT_EQ(frame_.officer, kProtectorSceneLastSlot + 850);
}

TEST_F(ProtectorSceneCommandTest, CommandTwoReleasesTheSceneAndElevenReachesTheScreen) {
  Run(2, '1');
  EXPECT_EQ(frame_.started, 1);
  EXPECT_EQ(frame_.released, 1);
  EXPECT_EQ(g_log.deletes, 1);
  EXPECT_EQ(g_log.purges, 1);
  EXPECT_EQ(g_log.releases, 1);

  Run(11, kProtectorNoKey);
  EXPECT_EQ(g_log.refreshes, 1);
  EXPECT_EQ(g_log.userCalls, 0) << "no callback set";
  // The callback runs only when both function and object are set, so they are added one at a time.
  // The slot record is refreshed on each of the three calls regardless, which gives the final
  // count of 3.
  frame_.userCallback = [](void*) { ++g_log.userCalls; };
  Run(11, kProtectorNoKey);
  EXPECT_EQ(g_log.userCalls, 0) << "not called without an object";
  frame_.userObject = &frame_;
  Run(11, kProtectorNoKey);
  EXPECT_EQ(g_log.userCalls, 1);
  EXPECT_EQ(g_log.refreshes, 3);
}

TEST_F(ProtectorSceneCommandTest, OtherCommandsOnlyConsumeTheKey) {
  // The frame is not reset between commands, so a change made by one of them would also show in
  // the checks after the next.
  for (const int32_t command : {0, 4, 10, 12, 15, -1}) {
    SCOPED_TRACE(command);
    Run(command, '3');
    EXPECT_EQ(frame_.viewTarget, kProtectorNoView);
    EXPECT_EQ(frame_.started, 0);
    EXPECT_EQ(frame_.toggle, 0);
    EXPECT_TRUE(g_log.targets.empty());
    EXPECT_EQ(g_log.refreshes, 0);
  }
  // A null frame must be accepted. It is called directly because Run works on frame_, and
  // returning without a crash is the whole check.
  ProtectorSceneCommand(nullptr, 3);
}

}  // namespace protector_scene_command_test
