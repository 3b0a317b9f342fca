// The armour selection's own rules: the list's part category that outlives
// the list, the colour steps over the five parts, the cancel that goes
// back to the backup only after a change, and the camera targets; then
// the control over the edit work world: its start, the list's choices and
// colour keys on the work officer, the list's cancel and keep, the
// preview reloads that move through the work slots, the completion that
// writes the look back, and the entrance's pad input.

#include "game/realm/screens/select_protector_win.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/pad_state_block.h"
#include "game/app/edit_selection.h"
#include "game/app/edit_table_access.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/edit_part_cells.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/screens/residence_scene_ops.h"
#include "game/ui/list_data_base.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/support/pad_press.h"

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

// ------------------------------------------------------------- the control

namespace protector_control {

struct SceneLog {
  std::vector<int32_t> spawns;  // edit person of each preview
  std::vector<int32_t> views;
  std::vector<int32_t> reloads;
  std::vector<const void*> targets;
  int32_t deletes = 0;
  bool idle = true;
  // Model waits shown and ended.
  int32_t waitsShown = 0;
  int32_t waitsEnded = 0;
  bool gallery = false;
};
SceneLog g_scene;

// Record part slots of parts 0..4.
constexpr int32_t kPartSlots[kArmourPartCount] = {5, 6, 8, 7, 9};
constexpr int32_t kOwnSlot = 3;
constexpr int32_t kPerson = 850 + kOwnSlot;

class SelectProtectorWinTest : public EditWorkFixture {
 protected:
  void SetUp() override {
    EditWorkFixture::SetUp();
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    ASSERT_TRUE(SetFrameRate(1));
    g_scene = SceneLog{};
    ops_.deletePreviewActor = [] { ++g_scene.deletes; };
    ops_.spawnOfficerPreview = [](int32_t row) { g_scene.spawns.push_back(row); };
    ops_.requestCameraView = [](int32_t kind) { g_scene.views.push_back(kind); };
    ops_.reloadOfficerModel = [](int32_t row) { g_scene.reloads.push_back(row); };
    ops_.isCharaRscLoaderIdle = [] { return g_scene.idle; };
    ops_.showCameraTarget = [](const void* record) { g_scene.targets.push_back(record); };
    ops_.showModelWait = [] { ++g_scene.waitsShown; };
    ops_.endModelWait = [] { ++g_scene.waitsEnded; };
    ops_.isGalleryViewShown = [] { return g_scene.gallery; };
    InstallResidenceSceneOps(&ops_);
    EditOfficer::InitWithParts(GetEditTableOfficer(kOwnSlot));
    for (int32_t part = 0; part < kArmourPartCount; ++part) SetPart(kOwnSlot, part, 10 + part);
    SetRealmPlayerOfficer(GetRealmPlayerRecord(), kPerson);
    SetWindowCallback(&win_, &ended_, [](void* count) { ++*static_cast<int32_t*>(count); });
    win_.SetUp();
  }
  void TearDown() override {
    SetProtectorCategory(kArmourAllParts);
    InstallResidenceSceneOps(nullptr);
    DestroyPadStateBlock();
    EditWorkFixture::TearDown();
  }

  static EditOfficerData* Data(int32_t slot) { return &GetEditTableOfficer(slot)->data; }
  static int32_t Part(int32_t slot, int32_t part) {
    return GetBodyPartModelId(GetEditTableOfficer(slot), kPartSlots[part]);
  }
  static void SetPart(int32_t slot, int32_t part, int32_t item) {
    Data(slot)->appearanceWords[kPartSlots[part]] = static_cast<int16_t>(item);
  }
  // Opens the list from part button `button` with the cursor on `item`.
  void OpenListOn(int32_t item, int32_t button = 0) {
    win_.entrance.itemCode = kProtectorFirstItemCode + button;
    win_.OnEntranceEvent(kProtectorEntranceDecided);
    UiListBase::SelectId(win_.list.Data(), item);
  }
  // Steps until the list takes input again (the reload and its wait).
  void SettleReload() {
    for (int32_t i = 0; i < 20 && (win_.reloadPending != 0 || win_.list.frozen != 0); ++i) win_.OnUpdate();
  }
  // Part 0 changed to 44 in the list and shown, then the list cancelled:
  // the backup is back in the work slot, its reload still to run.
  void CancelAChangeInTheList() {
    ASSERT_TRUE(win_.Start());
    SetProtectorCategory(0);
    OpenListOn(44);
    win_.OnListEvent(1);
    SettleReload();
    win_.OnListEvent(2);
    ASSERT_EQ(win_.reloadPending, 1);
  }
  bool Listed(int32_t item) {
    win_.list.RebuildList();
    const CUiListBase* data = win_.list.Data();
    for (int32_t p = 0; p < data->count; ++p) {
      if (data->sequence[p] == item) return true;
    }
    return false;
  }

  ResidenceSceneOps ops_;
  CSelectProtectorWin win_;
  int32_t ended_ = 0;
};

TEST_F(SelectProtectorWinTest, StartsOnlyForAPlayerMadeOfficerAndWorksOnACopy) {
  struct Case {
    int32_t officer;
    bool starts;
  };
  // Officers 1701 and 2008..2049 would edit the backup slot 851 or a work
  // slot, which the selection itself overwrites.
  for (const Case& c : {Case{12, false}, Case{849, false}, Case{850, true}, Case{kPerson, true}, Case{1701, false},
                        Case{2007, true}, Case{2008, false}, Case{2049, false}, Case{2050, false}, Case{-1, false}}) {
    SCOPED_TRACE(c.officer);
    CSelectProtectorWin win;
    int32_t handedBack = 0;
    SetWindowCallback(&win, &handedBack, [](void* count) { ++*static_cast<int32_t*>(count); });
    win.SetUp();
    SetRealmPlayerOfficer(GetRealmPlayerRecord(), c.officer);
    EXPECT_EQ(win.Start(), c.starts);
    EXPECT_EQ(win.entrance.state == 1, c.starts);
    // A refused start gives the owner its menu back at once.
    EXPECT_EQ(handedBack, c.starts ? 0 : 1);
  }
  SetRealmPlayerOfficer(GetRealmPlayerRecord(), kPerson);
  ASSERT_TRUE(win_.Start());
  EXPECT_EQ(win_.workSlot, kProtectorFirstWorkSlot);
  EXPECT_EQ(std::memcmp(win_.WorkOfficer(), Data(kOwnSlot), sizeof(EditOfficerData)), 0);
}

TEST_F(SelectProtectorWinTest, TheGenderFilterFollowsTheWorkOfficer) {
  struct Case {
    bool female;
    bool lists66And67;
  };
  for (const Case& c : {Case{false, false}, Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.female);
    const uint16_t flags = Data(kOwnSlot)->flags;
    Data(kOwnSlot)->flags = static_cast<uint16_t>(c.female ? flags | 0x2 : flags & ~0x2);
    ASSERT_TRUE(win_.Start());
    EXPECT_TRUE(Listed(65));
    EXPECT_EQ(Listed(66), c.lists66And67);
    EXPECT_EQ(Listed(67), c.lists66And67);
    // Content items need their registered content.
    EXPECT_FALSE(Listed(68));
  }
}

TEST_F(SelectProtectorWinTest, AChoiceDressesTheCategorysPartOrTheWholeSet) {
  struct Case {
    const char* what;
    int32_t category;
    int32_t item;
    int32_t expected[kArmourPartCount];
    bool reload;
  };
  const Case cases[] = {
      {"part 2", 2, 40, {10, 11, 40, 13, 14}, true},
      {"part 3 (stored before part 2)", 3, 41, {10, 11, 12, 41, 14}, true},
      {"the part it wears already", 1, 11, {10, 11, 12, 13, 14}, false},
      {"the whole set", kArmourAllParts, 42, {42, 42, 42, 42, 42}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(win_.Start());
    SetProtectorCategory(c.category);
    OpenListOn(c.item);
    ASSERT_EQ(win_.list.GetCurrentItem(), c.item);
    win_.OnListEvent(1);
    for (int32_t part = 0; part < kArmourPartCount; ++part) EXPECT_EQ(Part(win_.workSlot, part), c.expected[part]);
    EXPECT_EQ(win_.reloadPending != 0, c.reload);
    // The officer's own slot is untouched until the completion.
    EXPECT_EQ(Part(kOwnSlot, 2), 12);
    win_.OnListEvent(2);
    SettleReload();
    win_.CloseArmourControl();
  }
}

TEST_F(SelectProtectorWinTest, ColourKeysStepOnePartOrGiveAllFiveTheCommonColour) {
  struct Case {
    const char* what;
    int32_t category;
    int32_t code;
    int32_t before;
    int32_t expected[kArmourPartCount];
  };
  const Case cases[] = {
      {"part 1 up from 7 wraps to 0", 1, 6, 7, {3, 0, 3, 3, 3}},
      {"part 4 down", 4, 5, 5, {3, 3, 3, 3, 4}},
      {"all parts down from 0 wraps to 7", kArmourAllParts, 5, 0, {7, 7, 7, 7, 7}},
      {"all parts up from 7 wraps to 0", kArmourAllParts, 6, 7, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(win_.Start());
    for (int32_t part = 0; part < kArmourPartCount; ++part) {
      Data(win_.workSlot)->appearanceBytes[kArmourColourBytes[part] - 46] = 3;
    }
    if (c.category < kArmourPartCount) {
      Data(win_.workSlot)->appearanceBytes[kArmourColourBytes[c.category] - 46] = static_cast<uint8_t>(c.before);
    } else {
      win_.commonColour = c.before;
    }
    SetProtectorCategory(c.category);
    OpenListOn(20);
    win_.OnListEvent(c.code);
    for (int32_t part = 0; part < kArmourPartCount; ++part) {
      EXPECT_EQ(GetArmourPartColour(win_.WorkOfficer(), part), c.expected[part]) << part;
    }
    EXPECT_EQ(win_.reloadPending, 1);
    win_.OnListEvent(11);
    SettleReload();
    win_.CloseArmourControl();
  }
}

TEST_F(SelectProtectorWinTest, CancelInTheListRestoresTheBackupOnlyAfterAChangeAndKeepKeeps) {
  struct Case {
    const char* what;
    bool change;
    int32_t code;
    int32_t part0;
    bool reload;
  };
  const Case cases[] = {
      {"cancel after a change", true, 2, 10, true},
      {"cancel without a change", false, 2, 10, false},
      {"keep after a change", true, 11, 33, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(win_.Start());
    SetProtectorCategory(0);
    OpenListOn(33);
    if (c.change) {
      win_.OnListEvent(1);
      SettleReload();
    }
    const std::vector<int32_t> spawned = g_scene.spawns;
    win_.OnListEvent(c.code);
    EXPECT_EQ(Part(win_.workSlot, 0), c.part0);
    EXPECT_EQ(win_.reloadPending != 0, c.reload);
    EXPECT_EQ(win_.listOpen, 0);
    EXPECT_EQ(win_.inputChild, &win_.entrance);
    EXPECT_EQ(win_.cameraTarget, kProtectorTargetWhole);
    SettleReload();
    // A restored look is shown again.
    EXPECT_EQ(g_scene.spawns.size(), spawned.size() + (c.reload ? 1u : 0u));
    win_.CloseArmourControl();
  }
}

TEST_F(SelectProtectorWinTest, AReloadShowsTheWorkSlotMovesOnAndFreezesTheListUntilTheLoaderIsIdle) {
  ASSERT_TRUE(win_.Start());
  SetProtectorCategory(0);
  OpenListOn(50);
  win_.OnListEvent(1);
  // Decisions wait for the reload; colour keys do not.
  win_.OnListEvent(1);
  win_.OnListEvent(6);
  EXPECT_EQ(GetArmourPartColour(win_.WorkOfficer(), 0), WrapArmourColour(GetArmourPartColour(Data(kOwnSlot), 0), 1));
  win_.OnUpdate();
  EXPECT_EQ(g_scene.spawns, std::vector<int32_t>{kProtectorFirstWorkSlot + 850});
  EXPECT_EQ(g_scene.views.back(), 13);
  EXPECT_EQ(win_.workSlot, kProtectorFirstWorkSlot + 1);
  EXPECT_EQ(std::memcmp(win_.WorkOfficer(), Data(kProtectorFirstWorkSlot), sizeof(EditOfficerData)), 0);
  EXPECT_EQ(win_.list.frozen, 1);
  EXPECT_EQ(g_scene.waitsShown, 1);
  g_scene.idle = false;
  for (int32_t tick = 0; tick < 12; ++tick) win_.OnUpdate();
  EXPECT_EQ(win_.list.frozen, 1) << "the loader is still busy";
  EXPECT_EQ(g_scene.waitsEnded, 0) << "the wait stays up while the model loads";
  g_scene.idle = true;
  win_.OnUpdate();
  EXPECT_EQ(win_.list.frozen, 0);
  EXPECT_EQ(g_scene.waitsEnded, 1);
  win_.OnUpdate();
  EXPECT_EQ(g_scene.waitsEnded, 1) << "one end per preview";
  // The work slots come round after 1199.
  for (int32_t n = 0; n < 41; ++n) win_.RespawnPreview();
  EXPECT_EQ(win_.workSlot, kProtectorFirstWorkSlot);
}

TEST_F(SelectProtectorWinTest, CompletionWritesTheShownLookBackAndClosesOnceTheLoaderIsIdle) {
  ASSERT_TRUE(win_.Start());
  SetProtectorCategory(kArmourAllParts);
  OpenListOn(44);
  win_.OnListEvent(1);
  SettleReload();
  win_.OnListEvent(11);
  win_.entrance.itemCode = kProtectorCompletionCode;
  win_.OnEntranceEvent(kProtectorEntranceDecided);
  for (int32_t part = 0; part < kArmourPartCount; ++part) {
    EXPECT_EQ(Part(kOwnSlot, part), 44) << part;
    EXPECT_EQ(GetEditOfficerEntryOfPerson(GetEditOfficerTable(), kPerson)->appearanceWords[kPartSlots[part]], 44);
  }
  EXPECT_EQ(win_.applyPending, 1);
  g_scene.idle = false;
  win_.OnUpdate();
  EXPECT_TRUE(g_scene.reloads.empty());
  EXPECT_EQ(ended_, 0);
  g_scene.idle = true;
  win_.OnUpdate();
  EXPECT_EQ(g_scene.reloads, std::vector<int32_t>{kPerson});
  EXPECT_EQ(g_scene.views.back(), 11);
  EXPECT_EQ(ended_, 1);
  EXPECT_EQ(win_.inputChild, nullptr);
}

// A cancel in the list brings the backup back but the preview still shows
// the dropped change until its reload: a completion in between must not
// write that change into the officer.
TEST_F(SelectProtectorWinTest, CompletionWaitsForTheReloadOfARestoredLook) {
  ASSERT_NO_FATAL_FAILURE(CancelAChangeInTheList());
  win_.entrance.itemCode = kProtectorCompletionCode;
  win_.OnEntranceEvent(kProtectorEntranceDecided);
  EXPECT_EQ(win_.applyPending, 0);
  EXPECT_EQ(Part(kOwnSlot, 0), 10);
  SettleReload();
  win_.OnEntranceEvent(kProtectorEntranceDecided);
  EXPECT_EQ(win_.applyPending, 1);
  EXPECT_EQ(Part(kOwnSlot, 0), 10);
  EXPECT_EQ(GetEditOfficerEntryOfPerson(GetEditOfficerTable(), kPerson)->appearanceWords[kPartSlots[0]], 10);
}

// Until the loader lets the control close, the entrance still takes keys:
// a second completion (or a cancel) must not swap the old look back in.
TEST_F(SelectProtectorWinTest, NothingMoreIsTakenOnceTheCompletionIsChosen) {
  for (const int32_t second : {static_cast<int32_t>(kProtectorEntranceDecided), 2}) {
    SCOPED_TRACE(second);
    g_scene = SceneLog{};
    ended_ = 0;
    ASSERT_TRUE(win_.Start());
    SetProtectorCategory(0);
    OpenListOn(44);
    win_.OnListEvent(1);
    SettleReload();
    win_.OnListEvent(11);
    win_.entrance.itemCode = kProtectorCompletionCode;
    win_.OnEntranceEvent(kProtectorEntranceDecided);
    g_scene.idle = false;
    win_.OnUpdate();
    win_.OnEntranceEvent(second);
    EXPECT_EQ(Part(kOwnSlot, 0), 44);
    EXPECT_EQ(GetEditOfficerEntryOfPerson(GetEditOfficerTable(), kPerson)->appearanceWords[kPartSlots[0]], 44);
    EXPECT_EQ(win_.cancelPending, 0);
    g_scene.idle = true;
    win_.OnUpdate();
    EXPECT_EQ(g_scene.reloads, std::vector<int32_t>{kPerson});
    EXPECT_EQ(ended_, 1);
    SetPart(kOwnSlot, 0, 10);
  }
}

TEST_F(SelectProtectorWinTest, CancelDropsTheWorkCopyAndClosesWithoutARebuild) {
  ASSERT_TRUE(win_.Start());
  SetProtectorCategory(0);
  OpenListOn(44);
  win_.OnListEvent(1);
  SettleReload();
  win_.OnListEvent(11);
  win_.OnEntranceEvent(2);
  win_.OnUpdate();
  EXPECT_EQ(Part(kOwnSlot, 0), 10);
  EXPECT_TRUE(g_scene.reloads.empty());
  EXPECT_EQ(ended_, 1);
}

// The control keeps stepping after it closed: a reload still pending at a
// cancel must not bring a preview back into the residence.
TEST_F(SelectProtectorWinTest, ACancelDropsAPendingReload) {
  ASSERT_NO_FATAL_FAILURE(CancelAChangeInTheList());
  win_.OnEntranceEvent(2);
  const size_t spawned = g_scene.spawns.size();
  for (int32_t step = 0; step < 3; ++step) win_.OnUpdate();
  EXPECT_EQ(ended_, 1);
  EXPECT_EQ(g_scene.spawns.size(), spawned);
  EXPECT_EQ(win_.reloadPending, 0);
}

// Back at the entrance while the reload's model still loads, a cancel or
// the completion closes the control: the wait shown for that model goes
// with it rather than staying over the residence.
TEST_F(SelectProtectorWinTest, ClosingDuringAModelWaitEndsTheWait) {
  for (const bool complete : {false, true}) {
    SCOPED_TRACE(complete);
    g_scene = SceneLog{};
    ended_ = 0;
    ASSERT_TRUE(win_.Start());
    SetProtectorCategory(0);
    OpenListOn(44);
    win_.OnListEvent(1);
    win_.OnListEvent(11);
    g_scene.idle = false;
    win_.OnUpdate();
    ASSERT_EQ(win_.list.frozen, 1);
    ASSERT_EQ(g_scene.waitsShown, 1);
    win_.entrance.itemCode = kProtectorCompletionCode;
    win_.OnEntranceEvent(complete ? static_cast<int32_t>(kProtectorEntranceDecided) : 2);
    g_scene.idle = true;
    win_.OnUpdate();
    ASSERT_EQ(ended_, 1);
    EXPECT_EQ(g_scene.waitsEnded, 1);
    for (int32_t step = 0; step < 3; ++step) win_.OnUpdate();
    EXPECT_EQ(g_scene.waitsEnded, 1) << "one end per wait";
    SetPart(kOwnSlot, 0, 10);
  }
}

// Back from the list the entrance is on the button that opened it; a new
// start begins on the first button.
TEST_F(SelectProtectorWinTest, TheListGivesTheFocusBackToTheButtonThatOpenedIt) {
  for (const int32_t code : {2, 11}) {
    SCOPED_TRACE(code);
    ASSERT_TRUE(win_.Start());
    EXPECT_EQ(win_.entrance.focused, 0);
    win_.entrance.focused = 5;
    OpenListOn(20, 5);
    win_.OnListEvent(code);
    EXPECT_EQ(win_.entrance.focused, 5);
    EXPECT_EQ(win_.entrance.FocusedCode(), kProtectorFirstItemCode + 5);
    win_.CloseArmourControl();
  }
}

TEST_F(SelectProtectorWinTest, ZoomAndMovesShowTheButtonsPart) {
  ASSERT_TRUE(win_.Start());
  win_.entrance.zoom = 0;
  struct Case {
    int32_t code;
    int32_t item;
    int32_t target;
  };
  // Zoom in on part 2's colour, follow a move, zoom out, then a move
  // changes nothing.
  const Case cases[] = {{3, 53, 12}, {kProtectorEntranceDown, 54, 13}, {kProtectorEntranceDown, 58, 8},
                        {3, 58, 8}, {kProtectorEntranceUp, 50, 8}};
  for (const Case& c : cases) {
    win_.entrance.itemCode = c.item;
    win_.OnEntranceEvent(c.code);
    EXPECT_EQ(win_.cameraTarget, c.target) << c.code << " on " << c.item;
  }
  EXPECT_EQ(g_scene.targets.back(), GetProtectorItemSlot(&win_.entrance.targets, 0, 8));
}

TEST_F(SelectProtectorWinTest, TheListsKeysGiveTheirCodesAndTheSidesStepTheCategory) {
  ASSERT_TRUE(win_.Start());
  OpenListOn(20);
  std::vector<int32_t> codes;
  win_.list.eventTarget = &codes;
  win_.list.eventHandler = [](void* log, int32_t code) { static_cast<std::vector<int32_t>*>(log)->push_back(code); };
  struct Case {
    const char* what;
    uint32_t bits;
    bool fresh;
    int32_t category;  // before
    int32_t code;      // -1: none
    int32_t after;
  };
  const Case cases[] = {
      {"right from all parts wraps on a fresh press", kPadRight, true, 5, 16, 0},
      {"right from all parts holds on a repeat", kPadRight, false, 5, -1, 5},
      {"left from part 0 wraps", kPadLeft, true, 0, 15, 5},
      {"left from part 3", kPadLeft, false, 3, 15, 2},
      {"previous colour", 1u << 18, true, 2, 5, 2},
      {"next colour on a repeat", 1u << 19, false, 2, -1, 2},
      {"zoom", 1u << 20, true, 2, 3, 2},
      {"bit 23 is refused", 1u << 23, true, 2, -1, 2},
      {"keep", 0x8u, true, 2, 11, 2},
  };
  PadStateBlock* pads = GetPadStateBlock();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    codes.clear();
    SetProtectorCategory(c.category);
    pads->pads[0].pressed = c.fresh ? c.bits : 0;
    pads->pads[0].repeat = c.bits;
    pads->pads[0].held = c.bits;
    win_.list.Input();
    pads->pads[0] = {};
    win_.list.lastEvent[0] = -1;
    EXPECT_EQ(codes, c.code < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.code});
    EXPECT_EQ(GetProtectorCategory(), c.after);
  }
}

TEST_F(SelectProtectorWinTest, TheEntranceWaitsForItsPreviewAndTheCompletionKeyOnlyMovesTheFocus) {
  ASSERT_TRUE(win_.Start());
  PadStateBlock* pads = GetPadStateBlock();
  const uint32_t decide = GetButtonMaskA(pads);
  // The first preview is pending while a side key is held.
  pads->pads[0].held = kPadLeft | kPadRight;
  win_.entrance.focused = kProtectorEntranceCompletion;
  win_.entrance.respawnPending = 1;
  int32_t events = 0;
  win_.entrance.eventTarget = &events;
  win_.entrance.eventHandler = [](void* count, int32_t) { ++*static_cast<int32_t*>(count); };
  RunWithPad0Pressed(win_.entrance, decide);
  EXPECT_EQ(events, 0) << "the completion waits for the preview";
  // On the completion button the preview does not wait for the keys.
  win_.entrance.Update();
  EXPECT_EQ(g_scene.spawns.size(), 1u);
  EXPECT_EQ(win_.entrance.busy, 1);
  pads->pads[0].held = 0;
  g_scene.idle = false;
  for (int32_t tick = 0; tick < 10; ++tick) RunWithPad0Pressed(win_.entrance, decide);
  EXPECT_EQ(events, 0) << "busy locks the input";
  EXPECT_EQ(g_scene.waitsShown, 1);
  EXPECT_EQ(g_scene.waitsEnded, 0);
  g_scene.idle = true;
  RunWithPad0Pressed(win_.entrance, 0);
  EXPECT_EQ(win_.entrance.busy, 0);
  EXPECT_EQ(g_scene.waitsEnded, 1) << "the preview has loaded";
  win_.entrance.focused = 2;
  RunWithPad0Pressed(win_.entrance, 0x8u);
  EXPECT_EQ(win_.entrance.focused, kProtectorEntranceCompletion);
  EXPECT_EQ(events, 0);
  RunWithPad0Pressed(win_.entrance, decide);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(win_.entrance.itemCode, kProtectorCompletionCode);
}

// The part and colour buttons step the work officer's values with the
// side keys; the preview follows once the key comes up, and the
// officer's own slot is untouched until the completion.
TEST_F(SelectProtectorWinTest, TheButtonsStepTheWorkOfficerAndThePreviewWaitsForTheKey) {
  Data(kOwnSlot)->appearanceBytes[51 - 46] = 3;  // part 0's colour
  ASSERT_TRUE(win_.Start());
  EXPECT_EQ(GetSelectedEditOfficer(), win_.workSlot) << "the buttons read the work officer";
  EXPECT_EQ(win_.entrance.items[0].code, kProtectorFirstItemCode);
  EXPECT_EQ(win_.entrance.items[1].number, 3);
  EXPECT_EQ(win_.entrance.completionItem.code, kProtectorCompletionCode);
  PadStateBlock* pads = GetPadStateBlock();
  // The first preview, then its wait.
  win_.entrance.Update();
  ASSERT_EQ(g_scene.spawns.size(), 1u);
  for (int32_t tick = 0; tick < 20 && win_.entrance.busy != 0; ++tick) RunWithPad0Pressed(win_.entrance, 0);
  ASSERT_EQ(win_.entrance.busy, 0);

  struct Case {
    const char* what;
    int32_t button;
    uint32_t key;
  };
  for (const Case& c : {Case{"part 0 forward", 0, kPadRight}, Case{"part 0's colour forward", 1, kPadRight},
                        Case{"part 3's colour back", 7, kPadLeft}}) {
    SCOPED_TRACE(c.what);
    const EditOfficerData before = *win_.WorkOfficer();
    const size_t spawns = g_scene.spawns.size();
    win_.entrance.focused = c.button;
    pads->pads[0].held = c.key;
    RunWithPad0Pressed(win_.entrance, c.key);
    win_.entrance.Update();
    EXPECT_NE(std::memcmp(win_.WorkOfficer(), &before, sizeof before), 0) << "the value went into the work officer";
    EXPECT_EQ(win_.entrance.respawnPending, 1);
    win_.entrance.Update();
    EXPECT_EQ(g_scene.spawns.size(), spawns) << "no preview while the key is held";
    pads->pads[0].held = 0;
    win_.entrance.Update();
    ASSERT_EQ(g_scene.spawns.size(), spawns + 1);
    EXPECT_EQ(g_scene.spawns.back(), win_.workSlot - 1 + 850) << "the preview shows the changed slot";
    EXPECT_EQ(GetSelectedEditOfficer(), win_.workSlot) << "the buttons go on with the next work slot";
    for (int32_t tick = 0; tick < 20 && win_.entrance.busy != 0; ++tick) RunWithPad0Pressed(win_.entrance, 0);
  }
  EXPECT_NE(Part(win_.workSlot, 0), 10);
  EXPECT_EQ(GetArmourPartColour(win_.WorkOfficer(), 0), 4);
  EXPECT_EQ(GetArmourPartColour(win_.WorkOfficer(), 3), WrapArmourColour(GetArmourPartColour(Data(kOwnSlot), 3), -1));
  EXPECT_EQ(Part(kOwnSlot, 0), 10);
  EXPECT_EQ(GetArmourPartColour(Data(kOwnSlot), 0), 3);
}

// One column takes one value a frame, the part before its colour; the
// other columns are each visited on the same frame.
TEST_F(SelectProtectorWinTest, AColumnWhosePartChangedTakesItsColourOnTheNextFrame) {
  Data(kOwnSlot)->appearanceBytes[51 - 46] = 3;  // part 0's colour
  Data(kOwnSlot)->appearanceBytes[52 - 46] = 2;  // part 1's colour
  ASSERT_TRUE(win_.Start());
  win_.entrance.Update();
  for (int32_t tick = 0; tick < 20 && win_.entrance.busy != 0; ++tick) RunWithPad0Pressed(win_.entrance, 0);
  ASSERT_EQ(win_.entrance.busy, 0);
  PadStateBlock* pads = GetPadStateBlock();
  win_.entrance.focused = 0;
  pads->pads[0].held = kPadRight;
  RunWithPad0Pressed(win_.entrance, kPadRight);
  const int32_t slot = win_.workSlot;
  win_.entrance.items[1].number = 5;  // part 0's colour, same column
  win_.entrance.items[3].number = 6;  // part 1's colour, next column
  win_.entrance.Update();
  EXPECT_NE(Part(slot, 0), 10) << "the part is taken";
  EXPECT_EQ(GetArmourPartColour(Data(slot), 0), 3) << "its colour waits a frame";
  EXPECT_EQ(GetArmourPartColour(Data(slot), 1), 6) << "another column is visited all the same";
  EXPECT_EQ(win_.entrance.respawnPending, 1);
  win_.entrance.Update();
  EXPECT_EQ(GetArmourPartColour(Data(slot), 0), 5);
  EXPECT_EQ(win_.workSlot, slot) << "still held: nothing committed";
  pads->pads[0].held = 0;
  win_.entrance.Update();
  EXPECT_EQ(win_.workSlot, slot + 1) << "the key came up: one commit";
  EXPECT_EQ(GetArmourPartColour(Data(win_.workSlot), 0), 5);
}

// While a preview is built the entrance frames it whole once the gallery
// The residence has no editor running, so no edit selection record: the
// control makes one for its buttons, and leaves it selecting nothing once
// it closes.
TEST_F(SelectProtectorWinTest, TheButtonsWorkWithoutTheEditorsSelectionRecord) {
  FreeSharedWork48();
  Data(kOwnSlot)->appearanceBytes[51 - 46] = 3;  // part 0's colour
  ASSERT_TRUE(win_.Start());
  ASSERT_NE(GetSharedWork48(), nullptr);
  EXPECT_EQ(GetSelectedEditOfficer(), win_.workSlot);
  EXPECT_EQ(win_.entrance.items[1].number, 3) << "the colour button shows the work officer's colour";
  win_.entrance.Update();
  for (int32_t tick = 0; tick < 20 && win_.entrance.busy != 0; ++tick) RunWithPad0Pressed(win_.entrance, 0);
  ASSERT_EQ(win_.entrance.busy, 0);
  PadStateBlock* pads = GetPadStateBlock();
  win_.entrance.focused = 0;
  pads->pads[0].held = kPadRight;
  RunWithPad0Pressed(win_.entrance, kPadRight);
  win_.entrance.Update();
  pads->pads[0].held = 0;
  EXPECT_NE(Part(win_.workSlot, 0), 10) << "the part button stepped the work officer";
  win_.OnEntranceEvent(2);
  win_.OnUpdate();
  EXPECT_EQ(ended_, 1);
  EXPECT_EQ(GetSelectedEditOfficer(), -1) << "closed, nothing selected";
}

// Once the completion or the cancel is chosen the control only waits for
// the loader to close: a side key on a button must neither change the
// officer's look (after the completion it is his own, already stored
// slot) nor bring a preview back that nothing would take away.
TEST_F(SelectProtectorWinTest, TheButtonsTakeNoKeysWhileTheControlWaitsToClose) {
  PadStateBlock* pads = GetPadStateBlock();
  for (const bool complete : {true, false}) {
    SCOPED_TRACE(complete ? "completion" : "cancel");
    g_scene = SceneLog{};
    ended_ = 0;
    ASSERT_TRUE(win_.Start());
    win_.entrance.Update();
    for (int32_t tick = 0; tick < 20 && win_.entrance.busy != 0; ++tick) RunWithPad0Pressed(win_.entrance, 0);
    ASSERT_EQ(win_.entrance.busy, 0);
    win_.entrance.focused = kProtectorEntranceCompletion;
    win_.entrance.itemCode = kProtectorCompletionCode;
    win_.OnEntranceEvent(complete ? kProtectorEntranceDecided : 2);
    ASSERT_EQ(complete ? win_.applyPending : win_.cancelPending, 1);
    const EditOfficerData own = *Data(kOwnSlot);
    const size_t spawns = g_scene.spawns.size();
    g_scene.idle = false;
    win_.OnUpdate();
    // Down from the completion comes round to part 0, whose value the
    // right key steps.
    RunWithPad0Pressed(win_.entrance, 0x40u);
    win_.entrance.focused = 0;
    pads->pads[0].held = kPadRight;
    RunWithPad0Pressed(win_.entrance, kPadRight);
    win_.entrance.Update();
    pads->pads[0].held = 0;
    win_.entrance.Update();
    win_.OnUpdate();
    EXPECT_EQ(std::memcmp(Data(kOwnSlot), &own, sizeof own), 0) << "the officer's own slot";
    EXPECT_EQ(g_scene.spawns.size(), spawns) << "no preview after the close was chosen";
    g_scene.idle = true;
    win_.OnUpdate();
    EXPECT_EQ(ended_, 1);
    EXPECT_EQ(g_scene.waitsShown, g_scene.waitsEnded) << "no model wait left up";
  }
}

// view is up, as long as its zoom byte is set.
TEST_F(SelectProtectorWinTest, ThePreviewIsFramedWholeOnceTheGalleryViewIsUp) {
  ASSERT_TRUE(win_.Start());
  win_.entrance.Update();
  ASSERT_EQ(win_.entrance.busy, 1);
  g_scene.idle = false;
  g_scene.targets.clear();
  RunWithPad0Pressed(win_.entrance, 0);
  EXPECT_TRUE(g_scene.targets.empty()) << "the gallery view is not up yet";
  g_scene.gallery = true;
  RunWithPad0Pressed(win_.entrance, 0);
  ASSERT_FALSE(g_scene.targets.empty());
  EXPECT_EQ(g_scene.targets.back(), GetProtectorItemSlot(&win_.entrance.targets, 0, kProtectorTargetWhole));
  g_scene.targets.clear();
  win_.entrance.zoom = 0;
  RunWithPad0Pressed(win_.entrance, 0);
  EXPECT_TRUE(g_scene.targets.empty()) << "zoom byte clear";
}

// A part chosen in the list is in the work officer when the entrance
// comes back: its buttons read it anew rather than write their old value
// over it.
TEST_F(SelectProtectorWinTest, BackFromTheListTheButtonsKeepWhatTheListChose) {
  ASSERT_TRUE(win_.Start());
  SetProtectorCategory(0);
  OpenListOn(44);
  win_.OnListEvent(1);
  SettleReload();
  ASSERT_EQ(Part(win_.workSlot, 0), 44);
  win_.OnListEvent(11);
  for (int32_t step = 0; step < 3; ++step) win_.entrance.Update();
  EXPECT_EQ(Part(win_.workSlot, 0), 44);
  EXPECT_EQ(win_.entrance.respawnPending, 0) << "nothing changed at the entrance";
}

// The entrance's results run as the scene's commands over this control:
// the list's start sets the model scene's list mode, the keep (code 11)
// hands the work slot back as the viewer's and calls the owner, the
// completion leaves the officer's own slot the viewer's, the cancel
// gives the residence its view back.
TEST_F(SelectProtectorWinTest, TheEntrancesResultsRunAsSceneCommandsOverTheControl) {
  ASSERT_TRUE(win_.Start());
  EXPECT_EQ(win_.sceneMode, 3);
  OpenListOn(20, 2);
  EXPECT_EQ(win_.sceneMode, 4);
  EXPECT_EQ(win_.listOpen, 1);
  EXPECT_EQ(win_.cameraTarget, kProtectorTargetList);
  EXPECT_EQ(std::memcmp(win_.BackupOfficer(), win_.WorkOfficer(), sizeof(EditOfficerData)), 0);
  win_.OnListEvent(11);
  EXPECT_EQ(win_.sceneMode, 3) << "back at the entrance";

  SetSelectedEditOfficer(5);
  win_.OnEntranceEvent(11);
  EXPECT_EQ(GetSelectedEditOfficer(), win_.workSlot);
  EXPECT_EQ(ended_, 1) << "the owner's listener";

  win_.entrance.itemCode = kProtectorCompletionCode;
  win_.OnEntranceEvent(kProtectorEntranceDecided);
  EXPECT_EQ(win_.applyPending, 1);
  EXPECT_EQ(GetSelectedEditOfficer(), kOwnSlot) << "the officer's own slot is the viewer's";
  EXPECT_EQ(win_.officerRow, kPerson);
  EXPECT_EQ(win_.editPerson, GetProtectorPreviousSlot(win_.workSlot) + 850);
  win_.OnUpdate();
  EXPECT_EQ(win_.sceneMode, 0);

  ASSERT_TRUE(win_.Start());
  g_scene.views.clear();
  const int32_t deletes = g_scene.deletes;
  win_.OnEntranceEvent(2);
  EXPECT_EQ(win_.cancelPending, 1);
  EXPECT_EQ(g_scene.deletes, deletes + 1);
  EXPECT_EQ(g_scene.views, std::vector<int32_t>{11}) << "the residence's view back";
}

}  // namespace protector_control

}  // namespace
