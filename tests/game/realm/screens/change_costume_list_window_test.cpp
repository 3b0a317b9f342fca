// The costume list: which costumes it lists, the preview that waits for the
// cursor to rest, and what decide and cancel leave in the officer's master
// row and stored choice.

#include "game/realm/screens/change_costume_list_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/data/state/character_record.h"
#include "game/data/state/costume_table.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_state_root.h"
#include "game/realm/screens/residence_scene_ops.h"
#include "game/render/light/light_manager.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/pad_press.h"
#include "tests/game/data/tables/text_table_fixture.h"

namespace {

namespace costume_filter = UiFilteringFunc::ChangeCostume;

struct PreviewLog {
  std::vector<int32_t> spawnedCostumes;  // the master row's costume at each spawn
  std::vector<int32_t> views;
  int32_t deletes = 0;
  int32_t purges = 0;
  int32_t reloads = 0;
  // Input to the code under test, not a log entry: false makes canLoadCostume refuse.
  bool accept = true;
};
PreviewLog g_log;
int32_t g_officer = 0;

constexpr int32_t kRow = 70;

CharacterRecord* Row() { return GetCharacterRecord(GetCharacterTable(), kRow); }

// Runs the real window over a real game state, with just the residence operations replaced. A test
// calls Make, feeds input through Step and Rest, then checks g_log, the master row and the stored
// progress.
class ChangeCostumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(InitGameState());
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    g_log = PreviewLog{};
    ops_.deletePreviewActor = [] { ++g_log.deletes; };
    ops_.purgeCharaRscSlots = [] { ++g_log.purges; };
    ops_.requestCameraView = [](int32_t kind) { g_log.views.push_back(kind); };
    // Person 12 matches neither the officer numbers nor row 70 used here, so passing the wrong
    // kind of id counts as a refusal.
    ops_.canLoadCostume = [](int32_t person, int32_t) { return g_log.accept && person == 12; };
    // A reload of another row adds 100, so an expected count of 1 proves both the number of
    // reloads and the row.
    ops_.reloadOfficerModel = [](int32_t row) { g_log.reloads += row == kRow ? 1 : 100; };
    // Reads the row at the moment of the spawn, which shows that the browsed costume was written
    // there first.
    ops_.spawnOfficerPreview = [](int32_t) { g_log.spawnedCostumes.push_back(Row()->costume); };
    InstallResidenceSceneOps(&ops_);
    // Row 0 of the flag table lists costumes 0..4 only.
    CostumeTable* table = GetCostumeTable();
    ASSERT_NE(table, nullptr);
    // Marks the whole row 0xff first, then opens costumes 0 to 4. Costume 3 gets 1 and the others
    // 0, so both listed values are covered.
    for (uint8_t& flag : table->flags[0]) flag = 0xff;
    for (int32_t k = 0; k < 5; ++k) table->flags[0][k] = k == 3 ? 1 : 0;
  }
  void TearDown() override {
    InstallResidenceSceneOps(nullptr);
    // The window goes while the pad block and the game state still exist; the heap, a member,
    // outlasts them all.
    window_.reset();
    DestroyPadStateBlock();
    ReleaseGameState();
  }
  // The window bound to `officer` (master row 70, person 12, wearing 0).
  void Make(int32_t officer) {
    g_officer = officer;
    // Whatever the officer number, the row is 70, so Row() serves officer 5 and officer 150 alike.
    SetRootOfficerCharacter(officer, kRow);
    Row()->person = 12;
    Row()->costume = 0;
    window_ = std::make_unique<CUiDominyChangeCostumeListWindow>();
    // The officer and the binding word have to be in place before SetUp, which hands the binding
    // on to the list.
    window_->officer = officer;
    window_->bindingWords[1] = 7;
    SetWindowCallback(window_.get(), &reported_, [](void* count) { ++*static_cast<int32_t*>(count); });
    window_->SetUp();
  }
  // One input step with `bits` newly pressed on pad 0 (0: nothing).
  void Step(uint32_t bits = 0) {
    RunWithPad0Pressed(*window_, bits);
  }
  // Lets one-line scrolls finish.
  void Rest(int32_t steps) {
    for (int32_t i = 0; i < steps; ++i) Step();
  }
  // The masks come from the pad block, so these helpers work only between its creation and
  // TearDown.
  static uint32_t Decide() { return GetButtonMaskA(GetPadStateBlock()); }
  static uint32_t Cancel() { return GetButtonMaskB(GetPadStateBlock()); }
  static GameProgressCopy* Progress() { return SelectProgressCopy(GetGameProgressData(), false); }

  ScopedProgramHeap heap_{8u << 20};
  ResidenceSceneOps ops_;
  std::unique_ptr<CUiDominyChangeCostumeListWindow> window_;
  int32_t reported_ = 0;
};

// Costumes 64 and -1 lie just outside the flag row's range and must be refused, not looked up.
TEST_F(ChangeCostumeTest, ListsTheCostumesTheFlagRowMarksZeroOrOne) {
  const struct {
    int32_t costume;
    bool kept;
  } cases[] = {{0, true}, {3, true}, {4, true}, {5, false}, {63, false}, {64, false}, {-1, false}};
  for (const auto& c : cases) EXPECT_EQ(costume_filter::IsMatchCategory(c.costume, 0), c.kept) << c.costume;
  Make(5);
  EXPECT_EQ(window_->Data()->count, 5);
  EXPECT_EQ(window_->listObject.binding[1], 7);
  ReleaseGameState();
  EXPECT_FALSE(costume_filter::IsMatchCategory(0, 0)) << "no table";
  // TearDown releases a game state, so the test puts one back after checking the case without a
  // table.
  ASSERT_TRUE(InitGameState());
}

// The characters past the flag table's rows have a fixed set of costumes,
// which they keep whether or not the table is loaded.
TEST_F(ChangeCostumeTest, CharactersPastTheTableKeepTheirFixedCostumes) {
  // Runs the same checks twice. Character 120 keeps costumes 0 to 8, nine in all, and character
  // 900 keeps costume 0 alone.
  const auto expect = [](const char* when) {
    for (int32_t costume = 0; costume < 64; ++costume) {
      EXPECT_EQ(costume_filter::IsMatchCategory(costume, 120), costume <= 8) << when << " " << costume;
      EXPECT_EQ(costume_filter::IsMatchCategory(costume, 900), costume == 0) << when << " " << costume;
    }
    EXPECT_FALSE(costume_filter::IsMatchCategory(64, 120)) << when;
  };
  expect("with the table");
  ReleaseGameState();
  expect("without the table");
  ASSERT_TRUE(InitGameState());
}

// Four idle steps are too few for the delay to run out, so costume 1 is never built. The thirty
// after the move back are enough, which leaves a single spawn, of costume 0.
TEST_F(ChangeCostumeTest, MovingAndBackWithinTheDelayBuildsNoPreviewOfTheCostumeBetween) {
  Make(5);
  Step(0x40);  // down to costume 1
  Rest(4);
  Step(0x10);  // back up to costume 0
  for (int32_t i = 0; i < 30; ++i) Step();
  ASSERT_EQ(g_log.spawnedCostumes.size(), 1u);
  EXPECT_EQ(g_log.spawnedCostumes[0], 0) << "only the costume the cursor rested on";
  EXPECT_EQ(g_log.views, (std::vector<int32_t>{kCameraViewModelPreview}));
  EXPECT_EQ(g_log.deletes, 2) << "each move drops the preview shown";
  EXPECT_EQ(g_log.purges, 2) << "and the loader slots it held";
}

// The preview works by writing the browsed costume into the master row, which is why cancel has
// something to undo.
TEST_F(ChangeCostumeTest, AfterTheDelayThePreviewShowsTheCostumeUnderTheCursor) {
  Make(5);
  Step(0x40);
  for (int32_t i = 0; i < 30; ++i) Step();
  EXPECT_EQ(g_log.spawnedCostumes, (std::vector<int32_t>{1}));
  EXPECT_EQ(Row()->costume, 1) << "the models show the browsed costume";
}

// The preset bytes are filled in on both passes and only the flag differs, so the flag alone
// decides whether the ambient becomes 0.75.
TEST_F(ChangeCostumeTest, ThePreviewIsLitByTheLightPresetOnlyWhenItWasRead) {
  LightManager* lights = CreateLightManager();
  ASSERT_NE(lights, nullptr);
  lights->InitDefaults();
  for (const bool read : {false, true}) {
    Make(5);
    ASSERT_EQ(window_->lightPresetRead, 0) << "no archive: the file cannot be read";
    float* ambient = lights->GetAmbient(0);
    ASSERT_NE(ambient, nullptr);
    // Set anew on each pass, to a value the preset does not hold. Both numbers are exact in
    // binary, so comparing for equality works.
    ambient[0] = 0.25f;
    const float preset[24] = {0.75f, 0.5f, 0.5f, 1.0f};  // the ambient first, the rest zero
    std::memcpy(window_->lightPreset, preset, sizeof preset);
    window_->lightPresetRead = read ? 1 : 0;
    Step(0x40);
    for (int32_t i = 0; i < 30; ++i) Step();
    ASSERT_FALSE(g_log.spawnedCostumes.empty());
    EXPECT_EQ(ambient[0], read ? 0.75f : 0.25f) << (read ? "read" : "not read");
  }
  DestroyLightManager();
}

// Browsing has left 1 in the row while the stored choice is still 0. Cancel restores the row at
// once and raises finishing; the following step reports to the owner and lowers it again.
TEST_F(ChangeCostumeTest, CancelPutsTheStoredCostumeBack) {
  SetCostumeOf(Progress(), 5, 0);
  Make(5);
  Step(0x40);
  for (int32_t i = 0; i < 30; ++i) Step();
  ASSERT_EQ(Row()->costume, 1);
  Step(Cancel());
  EXPECT_EQ(Row()->costume, 0);
  EXPECT_EQ(window_->finishing, 1);
  EXPECT_EQ(reported_, 0) << "the report comes with the next step";
  Step();
  EXPECT_EQ(reported_, 1);
  EXPECT_EQ(window_->finishing, 0);
  EXPECT_EQ(g_log.views.back(), kCameraViewResidence);
  EXPECT_EQ(GetCostumeOf(Progress(), 5), 0);
}

TEST_F(ChangeCostumeTest, CancelOnTheStoredCostumeWritesNothing) {
  SetCostumeOf(Progress(), 5, 0);
  Make(5);
  // Written after Make, with the cursor still on stored costume 0. If cancel wrote the row
  // regardless, the 9 would turn into 0.
  Row()->costume = 9;  // what another screen left there
  Step(Cancel());
  EXPECT_EQ(Row()->costume, 9);
  EXPECT_EQ(window_->finishing, 1);
}

// The decision comes before the preview delay is over, so the 1 in the row is the decision's own
// work and not left by a preview.
TEST_F(ChangeCostumeTest, DecideStoresTheChoiceOfTheFirstHundredOfficers) {
  SetCostumeOf(Progress(), 5, 0);
  Make(5);
  Step(0x40);
  Rest(4);
  Step(Decide());
  EXPECT_EQ(GetCostumeOf(Progress(), 5), 1);
  EXPECT_EQ(Row()->costume, 1);
  EXPECT_EQ(g_log.reloads, 1);
  EXPECT_EQ(window_->finishing, 1);
  Step();
  EXPECT_EQ(reported_, 1);
}

TEST_F(ChangeCostumeTest, AnOfficerPastTheHundredChangesOnlyTheMasterRow) {
  // A new game state holds zeros here, so comparing the whole array catches a write at any
  // officer's place.
  const uint8_t before[kProgressCostumeCount] = {};
  Make(150);
  Step(0x40);
  Rest(4);
  Step(Decide());
  EXPECT_EQ(Row()->costume, 1);
  EXPECT_EQ(std::memcmp(Progress()->costumes, before, sizeof(before)), 0);
  EXPECT_EQ(window_->finishing, 1);
}

// Officer 150 has no stored choice to fall back on; the 0 expected is what Make put in the row
// before browsing.
TEST_F(ChangeCostumeTest, CancelGivesAnOfficerPastTheHundredHisCostumeBack) {
  Make(150);
  Step(0x40);
  for (int32_t i = 0; i < 30; ++i) Step();
  ASSERT_EQ(Row()->costume, 1);
  Step(Cancel());
  EXPECT_EQ(Row()->costume, 0) << "the browsed costume does not stay";
}

TEST_F(ChangeCostumeTest, ACostumeTheLoaderRefusesCannotBeDecided) {
  g_log.accept = false;
  Make(5);
  Step(Decide());
  EXPECT_EQ(window_->finishing, 0);
  EXPECT_EQ(g_log.reloads, 0);
  InstallResidenceSceneOps(nullptr);
  // Allows the costume again, so the second refusal can come only from the missing operations
  // table.
  g_log.accept = true;
  Step(Decide());
  EXPECT_EQ(window_->finishing, 0) << "without a residence nothing is accepted";
  Step(Cancel());
  EXPECT_EQ(window_->finishing, 1) << "cancel always leaves";
}

}  // namespace

namespace {

// The costume line lays its own name out: a label, the worn mark and the
// name text back to back, the text empty (never null) before any Update.
TEST(ChangeCostumeLine, IsALineOfItsOwnWithAnEmptyTextUntilUpdated) {
  // Checked at compile time: the line cannot be passed where a CUiSimpleLine is wanted, and its
  // item is a COSTUME_ID, not a plain integer.
  static_assert(!std::is_base_of_v<CUiSimpleLine, CUiSimpleLineChangeCostume>);
  static_assert(std::is_same_v<decltype(CUiSimpleLineChangeCostume::item), COSTUME_ID>);
  CUiSimpleLineChangeCostume line;
  ASSERT_NE(line.text, nullptr);
  EXPECT_STREQ(line.text, "");
  EXPECT_EQ(line.item, COSTUME_ID{0});
  // Addresses are compared as integers to check the order of the members in memory.
  const auto at = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
  EXPECT_LT(at(&line.label), at(&line.wornMark));
  EXPECT_LT(at(&line.wornMark), at(&line.text));
  line.item = COSTUME_ID{37};
  EXPECT_EQ(line.GetItem(), COSTUME_ID{37});
}

}  // namespace

namespace {

// Main rows read "M" + their number, so a line's name shows the row taken:
// the subject's costume kind picks the row of the first eight costumes,
// the next forty share one row each, the rest have no name.
class ChangeCostumeLineName : public TextTableFixture {
 protected:
  void TearDown() override {
    // The subject is set outside any line object and would carry over into the next test.
    SetCostumeListSubject(-1);
    ReleaseGameState();
    TextTableFixture::TearDown();
  }
};

TEST_F(ChangeCostumeLineName, TheSubjectsKindPicksTheRowAndLateCostumesHaveNoName) {
  // The sixth count has to exceed the highest row read below, 16664; the other tables can stay
  // tiny.
  LoadNumberedTextTables({4, 4, 4, 4, 4, 16700, 4, 4, 4});
  ASSERT_TRUE(InitGameState());
  GetCostumeTable()->modelBytes[7] = 2;
  struct Case {
    int32_t subject;
    int32_t costume;
    const char* name;
  };
  // The first eight costumes read row 16577 + 8 * kind + costume: subject 7 has kind 2, so costume
  // 3 gives 16596, while subject 100 uses the rows of kind 0 and gets 16580. Costumes 8 to 47 read
  // 16617 + costume whatever the subject, so 10 gives 16627 and 47 gives 16664. From 48 on the
  // text is empty.
  const Case cases[] = {
      {7, 3, "M16596"},  {7, 0, "M16593"},  {7, 10, "M16627"}, {7, 47, "M16664"}, {7, 48, ""},
      {7, 63, ""},       {100, 3, "M16580"}, {150, 7, "M16584"}, {100, 20, "M16637"},
  };
  for (const Case& c : cases) {
    SetCostumeListSubject(c.subject);
    // A new line for each case, so no name is left over from the one before. The subject must be
    // set before Update, which picks the row by it.
    CUiSimpleLineChangeCostume line;
    line.item = static_cast<COSTUME_ID>(c.costume);
    line.Update();
    EXPECT_STREQ(line.text, c.name) << c.subject << " " << c.costume;
  }
}

}  // namespace
